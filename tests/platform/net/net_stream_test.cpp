// State streams through the binding (TransformView, send times, late joiners), scene views and scene
// loads, and connecting with the stored settings.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/net/transform_view.h"
#include "platform/scene/content_scenes.h"
#include "server/embedded_server.h"
#include "tests/platform/net/net_peers.h"

namespace quelmo::testing {
namespace {

using net::CallTarget;
using net::netOf;
using net::TransformView;
using ::testing::ElementsAre;

// GoogleTest builds a new fixture for each test, so every test begins with its own service and an
// empty room, and the first peer to join is actor 1.
class NetStreamTest : public ::testing::Test {
 protected:
  NetPeers peers;
};

// Alice owns the walker, bob follows it live, and carol joins after the owner has stopped writing.
// Value n of the counter identifies a record, which links what was written to what was read.
TEST_F(NetStreamTest, RecordsArriveInOrderWithTheirSendTimesThenTheLastOneReachesALateJoiner) {
  Engine& a = peers.joinRoom("alice");
  Engine& b = peers.joinRoom("bob");
  SceneObject* walker = netOf(a).instantiate("Net/Walker", {}, kQuatIdentity);
  ASSERT_NE(walker, nullptr);
  auto* view = walker->getComponent<net::NetworkView>();
  auto* motion = walker->getComponent<TransformView>();
  auto* counter = walker->getComponent<Counter>();
  // A view has the same id on each peer, so alice's id finds bob's copy. The copy exists only
  // after some rounds, hence the wait before taking pointers into it.
  ASSERT_TRUE(peers.runUntil([&] { return netOf(b).view(view->id()) != nullptr; }));
  SceneObject& copy = netOf(b).view(view->id())->object();
  auto* copyMotion = copy.getComponent<TransformView>();
  auto* copyCounter = copy.getComponent<Counter>();

  // The owner walks along x and turns, handing over its speeds; then stands still.
  bool sawSpeeds = false;
  // The predicate also drives the walker, moving it before each check. Its x and its angle in
  // degrees follow the number of records written: after 3 records it stands at x = 3, turned by 3
  // degrees. The speeds are latched with |= because one sighting is enough.
  ASSERT_TRUE(peers.runUntil([&] {
    walker->transform().setPositionAndRotation(Vec3(static_cast<float>(counter->written), 0, 0),
                                               angleAxis(static_cast<float>(counter->written), kVecUp));
    motion->setSynchronizedValues(Vec3(1, 0, 0), 30);
    sawSpeeds |=
        copyMotion->synchronizedVelocity() == Vec3(1, 0, 0) && copyMotion->synchronizedTurnSpeed() == 30;
    return copyCounter->reads.size() >= 5;
  }));
  EXPECT_TRUE(sawSpeeds) << "the synchronised speeds travel with the pose";
  // Zero speeds matter for carol below: a pose with a speed would be carried forward by the
  // record's age, and her exact comparison with the resting position would fail.
  motion->setSynchronizedValues(Vec3(0), 0);
  // Waits for a record written after the stop. With 6 written so far, record 6 may still hold the
  // old speeds, while record 7 must hold the final pose.
  const int32_t stoodStill = counter->written + 1;
  ASSERT_TRUE(peers.runUntil([&] { return copyCounter->reads.back().value >= stoodStill; }));
  view->setSync(net::ViewSync::Off);  // the owner stops writing
  // Lets records already on their way arrive, so that the last value read can be compared with the
  // last one written.
  peers.settle();
  ASSERT_GE(copyCounter->reads.size(), 6u);
  for (size_t i = 0; i < copyCounter->reads.size(); ++i) {
    SCOPED_TRACE(i);
    const Counter::Read& r = copyCounter->reads[i];
    // Both bounds are ASSERTs because the value is used as an index into writtenAt just below.
    ASSERT_GE(r.value, 1);
    ASSERT_LE(r.value, counter->written);
    // Sent no earlier than written (one clock), and no later than read (two clocks, a few ms apart).
    EXPECT_GE(r.sendTime, counter->writtenAt[r.value - 1]);
    EXPECT_LE(r.sendTime, r.readAt + 0.01);
    if (i > 0) {
      // Values must rise but need not be adjacent, so a record left out is accepted while a
      // repeated or reordered one is not.
      EXPECT_GT(r.value, copyCounter->reads[i - 1].value);
      EXPECT_GT(r.sendTime, copyCounter->reads[i - 1].sendTime);
    }
  }
  const int32_t last = copyCounter->reads.back().value;
  EXPECT_EQ(last, counter->written);
  EXPECT_TRUE(counter->reads.empty()) << "the owner never reads its own stream";
  // The copy comes to rest on the owner's pose.
  const Vec3 rest = walker->transform().position();
  ASSERT_TRUE(peers.runUntil([&] { return distance(copy.transform().position(), rest) < 1e-3f; }))
      << copy.transform().position().x << " for " << rest.x;
  EXPECT_LT(angleBetween(copy.transform().rotation(), walker->transform().rotation()), 0.05f);

  // The owner's sync is still Off, so the one record carol reads can only be one kept from before
  // she joined.
  Engine& c = peers.joinRoom("carol");
  ASSERT_TRUE(peers.runUntil([&] { return netOf(c).view(view->id()) != nullptr; }));
  SceneObject& late = netOf(c).view(view->id())->object();
  // Right after the instantiate: the record it was last sent, placing the copy at once.
  ASSERT_EQ(late.getComponent<Counter>()->reads.size(), 1u);
  EXPECT_EQ(late.getComponent<Counter>()->reads[0].value, last);
  EXPECT_EQ(late.transform().position(), rest);
}

// Clock comes from Arena.json, not from an instantiate, so each engine has its own object under
// the fixed id 7. Alice joined first and is the master, which makes her actor 1 the owner on both
// engines.
TEST_F(NetStreamTest, SceneViewsHaveFixedIdsAndTheMasterStreamsThem) {
  Engine& a = peers.joinRoom("alice");
  Engine& b = peers.joinRoom("bob");
  for (Engine* e : {&a, &b}) {
    net::NetworkView* clock = netOf(*e).view(7);
    ASSERT_NE(clock, nullptr) << e->config().name;
    EXPECT_EQ(clock->object().name(), "Clock");
    EXPECT_TRUE(clock->isSceneView());
    EXPECT_EQ(clock->ownerActor(), 1u);
  }
  EXPECT_TRUE(netOf(a).view(7)->isMine());
  auto* readsOnB = &b.find("Clock")->getComponent<Counter>()->reads;
  ASSERT_TRUE(peers.runUntil([&] { return readsOnB->size() >= 2; }));
  EXPECT_EQ(b.find("Clock")->getComponent<Counter>()->written, 0) << "only the master writes a scene view";
  // Drops the create and callback lines, so that ElementsAre below can match the whole journal.
  journal(a).clear();
  // Bob does not own the view, yet may call through it; the expected line names him, actor 2, as
  // the sender.
  ASSERT_TRUE(netOf(b).view(7)->rpc("Shout", CallTarget::Others, false, 9));
  ASSERT_TRUE(peers.runUntil([&] { return !journal(a).empty(); }));
  EXPECT_THAT(journal(a), ElementsAre("Shout clock 9 from 2"));
}

TEST_F(NetStreamTest, ASceneLoadLetsGoOfTheNetworkedObjectsAndRegistersTheNewSceneViews) {
  Engine& a = peers.joinRoom("alice");
  Engine& b = peers.joinRoom("bob");
  // Held as Ref, not as plain pointers, because a Ref tests false once its object is gone, which
  // is what the wait below polls.
  Ref<SceneObject> avatar = netOf(a).instantiate("Net/Pair", {}, kQuatIdentity);
  const uint32_t id = avatar->getComponent<net::NetworkView>()->id();
  ASSERT_TRUE(peers.runUntil([&] { return netOf(b).view(id) != nullptr; }));
  Ref<SceneObject> copy = &netOf(b).view(id)->object();
  // Taken before the load, since the new scene has a "Clock" too and a later lookup by name would
  // find that one.
  Ref<SceneObject> oldClock = b.find("Clock");

  b.loadScene("Arena");
  ASSERT_TRUE(peers.runUntil([&] { return !copy && !oldClock; }));
  EXPECT_TRUE(avatar) << "the owner's object stays";
  EXPECT_EQ(netOf(b).view(id), nullptr);
  ASSERT_NE(netOf(b).view(7), nullptr);
  EXPECT_EQ(&netOf(b).view(7)->object(), b.find("Clock"));

  journal(b).clear();
  // The call on the avatar goes out first. Once the later clock call has shown up, the earlier one
  // has had its chance, and the extra rounds of settle() leave room for stragglers; bob's journal
  // must still hold the clock line alone.
  ASSERT_TRUE(avatar->getComponent<net::NetworkView>()->rpc("Shout", CallTarget::Others, false, 1));
  ASSERT_TRUE(netOf(a).view(7)->rpc("Shout", CallTarget::Others, false, 2));
  ASSERT_TRUE(peers.runUntil([&] { return !journal(b).empty(); }));
  peers.settle();
  EXPECT_THAT(journal(b), ElementsAre("Shout clock 2 from 1"));
}

// The engine never connects, so the ids are checked when the scene's views register, not when a
// room is joined. Bad ids are logged while the scene itself still loads, and the first holder of
// id 9 keeps it although a second one asks.
TEST_F(NetStreamTest, SceneViewIdsTheRoomCannotTakeAreNamedWithTheirObjects) {
  Engine& e = peers.addEngine("e", "Bad");
  EXPECT_TRUE(
      e.log().contains("NetworkView of \"High\": registerSceneView: scene view ids are 1..999, not 1500"));
  EXPECT_TRUE(e.log().contains("NetworkView of \"Second\": view id 9 is taken by \"First\""));
  EXPECT_EQ(&netOf(e).view(9)->object(), e.find("First"));
}

// TransformView on a copy, without a room: the clock stands at 0, so records sent at 0 are not carried
// forward, and each frame shows the approach alone.
class TransformViewCopyTest : public ::testing::Test {
 protected:
  TransformViewCopyTest() : engine(makeConfig()) {
    SceneObject& o = engine.createObject("Copy");
    view = o.addComponent<net::NetworkView>();
    motion = o.addComponent<TransformView>();
    engine.step();  // started
  }
  static EngineConfig makeConfig() {
    auto registry = std::make_shared<TypeRegistry>();
    net::registerTypes(*registry);
    EngineConfig c;
    c.name = "copy";
    c.registry = registry;
    c.seed = 1;
    c.captureLog = true;
    return c;
  }
  // Hands the copy a record without any network. The values must be in the order TransformView
  // reads them: position, rotation, velocity, turn speed. Nothing may remain afterwards, which
  // shows that the copy consumed the entire record.
  void receive(Vec3 position, Quat rotation, Vec3 velocity, float turnSpeed, double sendTime = 0) {
    net::StateStream stream(1, 2, sendTime,
                            {protocol::Vec3{position.x, position.y, position.z},
                             protocol::Quat{rotation.x, rotation.y, rotation.z, rotation.w},
                             protocol::Vec3{velocity.x, velocity.y, velocity.z}, turnSpeed});
    motion->onSerializeState(stream);
    EXPECT_EQ(stream.remaining(), 0u);
  }
  Transform& pose() { return motion->transform(); }
  Engine engine;
  net::NetworkView* view = nullptr;
  TransformView* motion = nullptr;
};

// No frame runs between the record and the checks, so the pose must have been set on receipt and
// not approached.
TEST_F(TransformViewCopyTest, TheFirstRecordPlacesTheCopy) {
  receive(Vec3(4, 0, 2), angleAxis(45, kVecUp), Vec3(0), 0);
  EXPECT_EQ(pose().position(), Vec3(4, 0, 2));
  EXPECT_LT(angleBetween(pose().rotation(), angleAxis(45, kVecUp)), 0.01f);
}

TEST_F(TransformViewCopyTest, MovesAtTheSynchronisedSpeedOrFasterWhenBehind) {
  struct Row {
    const char* name;
    float speed;  // synchronised, units per second
    float gap;    // how far the new pose is
    float expectedStep;
  };
  // The expected steps hold for an engine frame of 1/60 s. For the slow walker, speed 1 alone
  // would cover 0.017, but catching up covers 10 * 1 / 60 = 0.167, and the larger one wins.
  const float dt = 1.0f / 60;
  for (const Row& row : {Row{"fast walker", 30, 0.2f, 0.2f},                  // 0.5 a frame: there in one
                         Row{"slow walker behind", 1, 1.0f, 10 * 1.0f * dt},  // catching up: gap x 10/s
                         Row{"beyond the teleport distance", 1, 6, 6}}) {
    SCOPED_TRACE(row.name);
    // The rows share one copy, and only its very first record places it at once. Later rows
    // therefore reset both the target, with a record at the origin, and the position, or they
    // would start from where the last row ended.
    receive(Vec3(0), kQuatIdentity, Vec3(0), 0);
    pose().setPosition(Vec3(0));
    receive(Vec3(row.gap, 0, 0), kQuatIdentity, Vec3(row.speed, 0, 0), 0);
    engine.step();
    EXPECT_NEAR(pose().position().x, row.expectedStep, 1e-4f);
  }
}

TEST_F(TransformViewCopyTest, TurnsAtTheSynchronisedTurnSpeed) {
  receive(Vec3(0), kQuatIdentity, Vec3(0), 0);
  // 600 degrees per second over 1/60 s is 10, so the copy is halfway after the first step and on
  // the target after the second.
  receive(Vec3(0), angleAxis(20, kVecUp), Vec3(0), 600);  // 10 degrees a frame
  engine.step();
  EXPECT_NEAR(angleBetween(pose().rotation(), kQuatIdentity), 10, 0.05f);
  engine.step();
  EXPECT_NEAR(angleBetween(pose().rotation(), angleAxis(20, kVecUp)), 0, 0.05f);
}

TEST_F(TransformViewCopyTest, CarriesThePoseForwardForAtMostTheExtrapolationLimit) {
  // Sent at 10.0 from x = 1 with speed 2. At 10.25 the age is 0.25 s, giving 1 + 2 * 0.25 = 1.5;
  // at 20.0 the age is cut to 0.5 s, giving 2; at 9.0 it would be negative and counts as 0. The
  // turn works alike: 90 * 0.5 = 45 degrees.
  receive(Vec3(1, 0, 0), kQuatIdentity, Vec3(2, 0, 0), 90, 10.0);
  EXPECT_EQ(motion->targetPosition(10.25), Vec3(1.5f, 0, 0));
  EXPECT_EQ(motion->targetPosition(9.0), Vec3(1, 0, 0)) << "a record from the future is not carried back";
  EXPECT_EQ(motion->targetPosition(20.0), Vec3(2, 0, 0)) << "0.5 s at most";
  EXPECT_NEAR(angleBetween(motion->targetRotation(10.5), angleAxis(45, kVecUp)), 0, 0.05f);
}

TEST_F(TransformViewCopyTest, ARecordOfTheWrongShapeLeavesTheCopyAsItWas) {
  receive(Vec3(3, 0, 0), kQuatIdentity, Vec3(0), 0);
  // The first value is a valid position and the second has the wrong type, so the error comes
  // after (9, 9, 9) was read. The target must still be x = 3 at the end: nothing of a record is
  // kept until all of it has been read.
  net::StateStream shortRecord(1, 2, 0, {protocol::Vec3{9, 9, 9}, 1.0f});
  try {
    motion->onSerializeState(shortRecord);
    ADD_FAILURE() << "no error";
  } catch (const net::StreamError& e) {
    EXPECT_STREQ(e.what(), "state stream of view 1: value 2 is float, not quaternion");
  }
  EXPECT_EQ(motion->targetPosition(0), Vec3(3, 0, 0));
}

// ---------------------------------------------------------------- connecting with the stored settings

class EmbeddedForTest : public net::EmbeddedService {
 public:
  // Takes over a server that is already running; it lives as long as this adapter does.
  explicit EmbeddedForTest(std::unique_ptr<server::EmbeddedServer> s) : server_(std::move(s)) {}
  uint16_t port() const override { return server_->port(); }

 private:
  std::unique_ptr<server::EmbeddedServer> server_;
};

// Adds stored settings and a counted embedded service to the peers. `started` tells whether the
// embedded service was asked for, which the lobby state alone would not show.
class ConnectUsingSettingsTest : public NetStreamTest {
 protected:
  net::NetSettings settings(std::string serverOverride = "") {
    net::NetSettings s;
    s.serverOverride = std::move(serverOverride);
    // The factory captures the fixture and counts each call before trying to start, so a failed
    // start is counted as well.
    s.embeddedService = [this]() -> protocol::Result<std::unique_ptr<net::EmbeddedService>> {
      ++started;
      auto made = server::EmbeddedServer::start(server::ServerSettings{});
      if (!made.ok()) return protocol::Result<std::unique_ptr<net::EmbeddedService>>::failure(made.error());
      return std::unique_ptr<net::EmbeddedService>(
          std::make_unique<EmbeddedForTest>(std::move(made).value()));
    };
    return s;
  }
  // Called after the engine was added, because the folder comes from the engine, and before
  // connectUsingSettings, which reads the file.
  void store(Engine& e, const std::string& json) {
    std::filesystem::create_directories(e.configDir());
    std::ofstream(e.configDir() / "room-service.json") << json;
  }
  bool reachesTheLobby(Engine& e) {
    return peers.runUntil([&] { return netOf(e).connectionState() == net::ConnectionState::JoinedLobby; });
  }
  int started = 0;
};

TEST_F(ConnectUsingSettingsTest, WithoutStoredSettingsTheEmbeddedServiceStartsOnce) {
  Engine& e = peers.addEngine("e", "Arena", settings());
  ASSERT_TRUE(netOf(e).connectUsingSettings("Quelmo_2_UPD"));
  ASSERT_TRUE(reachesTheLobby(e)) << netOf(e).connectionStateName();
  const uint16_t port = netOf(e).embeddedPort();
  EXPECT_NE(port, 0);
  // A port other than the shared test server's shows that the engine really reached the embedded
  // one.
  EXPECT_NE(port, peers.server().port());
  ASSERT_TRUE(netOf(e).connectUsingSettings("Quelmo_2_UPD"));  // reconnects to the same one
  ASSERT_TRUE(reachesTheLobby(e));
  EXPECT_EQ(started, 1);
  EXPECT_EQ(netOf(e).embeddedPort(), port);
}

// One engine has only a stored address. The other has a file asking for the embedded service and a
// command-line address, which must win over the file.
TEST_F(ConnectUsingSettingsTest, AStoredAddressOrTheCommandLineOneIsUsedInstead) {
  const std::string port = std::to_string(peers.server().port());
  Engine& stored = peers.addEngine("stored", "Arena", settings());
  store(stored, R"({"address": "127.0.0.1", "port": )" + port + R"(, "appId": "quelmo-test"})");
  Engine& overridden = peers.addEngine("overridden", "Arena", settings("127.0.0.1:" + port));
  store(overridden, R"({"address": "embedded"})");
  for (Engine* e : {&stored, &overridden}) {
    ASSERT_TRUE(netOf(*e).connectUsingSettings("1.0")) << e->config().name;
    ASSERT_TRUE(reachesTheLobby(*e)) << e->config().name;
  }
  // Two sessions on the test server and no factory call together show that both engines went to
  // the given address.
  EXPECT_EQ(peers.server().stats().sessions, 2u);
  EXPECT_EQ(started, 0);
}

TEST_F(ConnectUsingSettingsTest, SettingsThatCannotBeUsedAreNamed) {
  struct Row {
    const char* stored;  // null: no file
    const char* commandLine;
    bool withFactory;
    std::string logged;
  };
  // The rows cover an override without a port, a stored port outside the range, and no settings at
  // all with no factory to fall back on.
  const std::vector<Row> rows{
      {nullptr, "nohost", true, "Room service settings: server address \"nohost\" is not HOST:PORT"},
      {R"({"port": 0})", "", true, "\"port\" must be a port number 1..65535"},
      {nullptr, "", false, "the settings ask for the embedded service"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.logged);
    net::NetSettings s = settings(row.commandLine);
    if (!row.withFactory) s.embeddedService = nullptr;
    // Each row gets a new engine, even though the name repeats, so the count of one message covers
    // that row's log alone.
    Engine& e = peers.addEngine("e", "Arena", std::move(s));
    if (row.stored) store(e, row.stored);
    EXPECT_FALSE(netOf(e).connectUsingSettings("1.0"));
    EXPECT_EQ(e.log().countContaining(row.logged), 1u);
    EXPECT_EQ(netOf(e).connectionState(), net::ConnectionState::Disconnected);
  }
  // Two of the rows do have a factory, so this shows that settings are rejected before the
  // embedded service is started.
  EXPECT_EQ(started, 0);
}

}  // namespace
}  // namespace quelmo::testing
