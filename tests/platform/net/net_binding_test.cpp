// The engine's binding to the room service, with a real server on loopback and several engines in one
// process: networked objects, remote calls, room callbacks, destroys.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/platform/net/net_peers.h"

namespace quelmo::testing {
namespace {

using net::CallTarget;
using net::netOf;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

class NetBindingTest : public ::testing::Test {
 protected:
  // The test framework builds a new fixture for every test, so players are numbered from 1 again
  // in each: the first to join is actor 1 and the master.
  NetPeers peers;
};

// Alice finds no room to join, so her random join fails before she enters one of her own as
// master. Bob then finds that room, which is why his journal has no random-failed lines.
TEST_F(NetBindingTest, CallbacksFollowTheLobbyFlow) {
  Engine& a = peers.addEngine("a", "Lobby");
  peers.connect(a, "alice");
  ASSERT_TRUE(peers.runUntil([&] { return netOf(a).inRoom(); })) << netOf(a).connectionStateName();
  // Active, enabled receivers only, in hierarchy order.
  EXPECT_THAT(journal(a), ElementsAre("cb connected", "echo:cb connected", "cb lobby", "echo:cb lobby",
                                      "cb random-failed", "echo:cb random-failed", "cb joined room",
                                      "echo:cb joined room"));
  EXPECT_TRUE(netOf(a).isMasterClient());

  Engine& b = peers.addEngine("b", "Lobby");
  peers.connect(b, "bob");
  // The two engines learn of the join in different rounds, so the wait covers both sides before
  // either journal is read.
  ASSERT_TRUE(peers.runUntil([&] { return netOf(b).inRoom() && netOf(a).playerCountInRoom() == 2; }));
  EXPECT_THAT(journal(b), ElementsAre("cb connected", "echo:cb connected", "cb lobby", "echo:cb lobby",
                                      "cb joined room", "echo:cb joined room"));
  EXPECT_EQ(journal(a).back(), "echo:cb entered 2 bob");
  EXPECT_FALSE(netOf(b).isMasterClient());
  EXPECT_EQ(netOf(b).localPlayer().actor, 2u);
  EXPECT_EQ(netOf(b).playerNameOf(1), "alice");
  EXPECT_EQ(netOf(b).connectionStateName(), "Joined");
}

TEST_F(NetBindingTest, InstantiateGivesIdsAndOwnerBeforeTheFirstHook) {
  Engine& a = peers.joinRoom("alice");
  Engine& b = peers.joinRoom("bob");
  // Joining has already written callback lines; they are cleared so the exact matches below see
  // only what the instantiate causes.
  journal(a).clear();
  journal(b).clear();

  SceneObject* mine = netOf(a).instantiate("Net/Avatar", Vec3(1, 2, 3), angleAxis(90, kVecUp));
  ASSERT_NE(mine, nullptr);
  auto* view = mine->getComponent<net::NetworkView>();
  ASSERT_NE(view, nullptr);
  const uint32_t id = view->id();
  // Ids below kSceneViewIdEnd are left to views that come with the scene, such as the Clock's 7.
  // Objects made at run time are numbered from there up.
  EXPECT_GE(id, protocol::kSceneViewIdEnd);
  EXPECT_EQ(netOf(a).view(id), view);
  // In the same call: created, owned, and its announcement already run here.
  EXPECT_THAT(journal(a), ElementsAre("create avatar view=" + std::to_string(id) + " owner=1 mine=1",
                                      "Sendname avatar alice from 1"));

  // Waits for two lines and not just for the view, because the remote call that follows the
  // creation may run in a later round.
  ASSERT_TRUE(peers.runUntil([&] { return netOf(b).view(id) != nullptr && journal(b).size() >= 2; }));
  net::NetworkView* copy = netOf(b).view(id);
  EXPECT_THAT(journal(b), ElementsAre("create avatar view=" + std::to_string(id) + " owner=1 mine=0",
                                      "Sendname avatar alice from 1"));
  EXPECT_FALSE(copy->isSceneView());
  EXPECT_EQ(copy->ownerName(), "alice");
  EXPECT_EQ(copy->object().transform().position(), Vec3(1, 2, 3));
  EXPECT_LT(angleBetween(copy->object().transform().rotation(), angleAxis(90, kVecUp)), 0.01f);
}

TEST_F(NetBindingTest, EveryViewOfATemplateGetsItsIdInHierarchyOrder) {
  Engine& a = peers.joinRoom("alice");
  Engine& b = peers.joinRoom("bob");
  SceneObject* pair = netOf(a).instantiate("Net/Pair", {}, kQuatIdentity);
  ASSERT_NE(pair, nullptr);
  const uint32_t outer = pair->getComponent<net::NetworkView>()->id();
  const uint32_t inner = pair->findChild("Inner")->getComponent<net::NetworkView>()->id();
  // The parent's view is numbered first and the child's next. Every peer must walk the template in
  // the same order, or an id would name different objects on different peers.
  EXPECT_EQ(inner, outer + 1);
  ASSERT_TRUE(peers.runUntil([&] { return netOf(b).view(inner) != nullptr; }));
  EXPECT_EQ(netOf(b).view(inner)->object().name(), "Inner");
  EXPECT_EQ(netOf(b).view(outer)->object().name(), "Pair");
  // A call through the child's view reaches the child's copy only.
  journal(b).clear();
  // The third argument says whether the call is buffered for late joiners; this one is live only.
  ASSERT_TRUE(netOf(a).view(inner)->rpc("Shout", CallTarget::Others, false, 5));
  ASSERT_TRUE(peers.runUntil([&] { return !journal(b).empty(); }));
  EXPECT_THAT(journal(b), ElementsAre("Shout inner 5 from 1"));
}

TEST_F(NetBindingTest, LateJoinerGetsTheCachedObjectsThenTheBufferedCallsInOrder) {
  Engine& a = peers.joinRoom("alice");
  Engine& b = peers.joinRoom("bob");
  SceneObject* x = netOf(a).instantiate("Net/Avatar", {}, kQuatIdentity);
  ASSERT_NE(x, nullptr);
  const uint32_t xId = x->getComponent<net::NetworkView>()->id();
  // Bob creates his pair only after seeing the avatar, which fixes the order of the two in the
  // room and so the order carol must get them in.
  ASSERT_TRUE(peers.runUntil([&] { return netOf(b).view(xId) != nullptr; }));
  SceneObject* y = netOf(b).instantiate("Net/Pair", {}, kQuatIdentity);
  ASSERT_NE(y, nullptr);
  const uint32_t yId = y->getComponent<net::NetworkView>()->id();
  ASSERT_TRUE(peers.runUntil([&] { return netOf(a).view(yId) != nullptr; }));
  auto* xView = x->getComponent<net::NetworkView>();
  ASSERT_TRUE(xView->rpc("Shout", CallTarget::All, true, 1));
  ASSERT_TRUE(xView->rpc("Shout", CallTarget::Others, true, 2));
  ASSERT_TRUE(xView->rpc("Shout", CallTarget::All, false, 3));  // live only: a late joiner never sees it
  // Bob runs all three of alice's calls, the live one included. Only then is call 4 sent, so its
  // place after them is certain.
  ASSERT_TRUE(peers.runUntil([&] { return linesStartingWith(b, "Shout").size() == 3; }));
  ASSERT_TRUE(y->getComponent<net::NetworkView>()->rpc("Shout", CallTarget::All, true, 4));
  // Alice also ends with three lines, but different ones: 1 and 3 ran on her side as sender, 2 was
  // for the others only, and 4 came from bob.
  ASSERT_TRUE(peers.runUntil([&] { return linesStartingWith(a, "Shout").size() == 3; }));

  Engine& c = peers.joinRoom("carol");
  // For carol the three are 1, 2 and 4, the buffered ones. The settle afterwards gives a wrongly
  // kept call 3 time to show up.
  ASSERT_TRUE(peers.runUntil([&] { return linesStartingWith(c, "Shout").size() == 3; }));
  peers.settle();
  const std::string xs = std::to_string(xId), ys = std::to_string(yId);
  // The scene's own Clock is created before the connection and so has owner 0. After the join come
  // all cached objects, then all buffered calls, so a call never runs before its object exists.
  // The avatar's name announcement leads the calls because it was sent during the instantiate.
  EXPECT_THAT(journal(c), ElementsAre("create clock view=7 owner=0 mine=0", "cb connected", "cb lobby",
                                      "cb joined room", "create avatar view=" + xs + " owner=1 mine=0",
                                      "create pair view=" + ys + " owner=2 mine=0",
                                      "create inner view=" + std::to_string(yId + 1) + " owner=2 mine=0",
                                      "Sendname avatar alice from 1", "Shout avatar 1 from 1",
                                      "Shout avatar 2 from 1", "Shout pair 4 from 2"));
}

// Who runs a call, by sender and target group: the sender at once (before any traffic) or later, and
// which of the others.
struct TargetCase {
  const char* name;
  int sender;  // 0 = alice (master), 1 = bob (owns the object), 2 = carol
  CallTarget target;
  bool buffered;
  // True when rpc() itself runs the call on the sender before it returns, with no round of traffic
  // in between.
  bool runsAtOnceOnSender;
  // Indices of the peers that run the call once it has travelled; a sender that already ran it is
  // not listed again.
  std::vector<int> runLater;
};

// The test framework finds this by the type's namespace and prints the name in failures; without
// it the struct would appear as raw bytes.
void PrintTo(const TargetCase& c, std::ostream* out) {
  *out << c.name;
}

// The fixture already derives from the plain test class, so the parameter comes in through the
// interface class and the test base is not inherited twice.
class TargetGroupTest : public NetBindingTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(TargetGroupTest, RunsOnExactlyTheGroup) {
  const TargetCase& row = GetParam();
  // A braced list is evaluated left to right, so the joins happen in this order: index 0 is actor
  // 1 and master, index 1 is actor 2, index 2 is actor 3.
  std::vector<Engine*> all{&peers.joinRoom("alice"), &peers.joinRoom("bob"), &peers.joinRoom("carol")};
  SceneObject* object = netOf(*all[1]).instantiate("Net/Pair", {}, kQuatIdentity);
  ASSERT_NE(object, nullptr);
  const uint32_t id = object->getComponent<net::NetworkView>()->id();
  // The sender may be any of the three and calls through its own copy, so both other peers must
  // have the view first.
  ASSERT_TRUE(peers.runUntil([&] { return netOf(*all[0]).view(id) && netOf(*all[2]).view(id); }));
  for (Engine* e : all) journal(*e).clear();

  ASSERT_TRUE(netOf(*all[row.sender]).view(id)->rpc("Shout", row.target, row.buffered, 42));
  // Read before any round is run, so a line here can only come from inside rpc().
  EXPECT_EQ(journal(*all[row.sender]).size(), row.runsAtOnceOnSender ? 1u : 0u) << "at once on the sender";
  // Waits only for peers that should run the call. When the list is empty this holds at once, and
  // the settle below is what gives an unwanted run time to appear.
  ASSERT_TRUE(peers.runUntil([&] {
    for (int p : row.runLater)
      if (journal(*all[p]).empty()) return false;
    return true;
  }));
  peers.settle();
  // Indices start at 0 and actors at 1, so a call from index 2 reads "from 3".
  const std::string line = "Shout pair 42 from " + std::to_string(row.sender + 1);
  for (int p = 0; p < 3; ++p) {
    // Matching the whole journal against a single line also catches a call that runs twice, for
    // instance once at once and again when the server sends it back.
    const bool expected = (p == row.sender && row.runsAtOnceOnSender) ||
                          std::find(row.runLater.begin(), row.runLater.end(), p) != row.runLater.end();
    if (expected) {
      EXPECT_THAT(journal(*all[p]), ElementsAre(line)) << "peer " << p;
    } else {
      // The message is built only when the check fails, so front() is never taken from an empty
      // journal.
      EXPECT_TRUE(journal(*all[p]).empty()) << "peer " << p << " ran " << journal(*all[p]).front();
    }
  }
}

// Buffering does not change who runs a call among the peers present: both All rows reach everyone,
// and both Others rows leave out the sender. A call to the master made by the master runs at once
// and has nobody left to reach.
INSTANTIATE_TEST_SUITE_P(
    Table, TargetGroupTest,
    ::testing::Values(TargetCase{"AllFromTheOwner", 1, CallTarget::All, false, true, {0, 2}},
                      TargetCase{"AllBufferedFromAnother", 2, CallTarget::All, true, true, {0, 1}},
                      TargetCase{"Others", 1, CallTarget::Others, false, false, {0, 2}},
                      TargetCase{"OthersBuffered", 0, CallTarget::Others, true, false, {1, 2}},
                      TargetCase{"MasterFromAnother", 2, CallTarget::MasterClient, false, false, {0}},
                      TargetCase{"MasterFromTheMaster", 0, CallTarget::MasterClient, false, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetBindingTest, ArgumentsTravelTypedAndObjectsByTheirViews) {
  Engine& a = peers.joinRoom("alice");
  Engine& b = peers.joinRoom("bob");
  SceneObject* pair = netOf(a).instantiate("Net/Pair", {}, kQuatIdentity);
  ASSERT_NE(pair, nullptr);
  const uint32_t id = pair->getComponent<net::NetworkView>()->id();
  ASSERT_TRUE(peers.runUntil([&] { return netOf(b).view(id) != nullptr; }));
  journal(b).clear();
  SceneObject* clock = a.find("Clock");
  // A pointer to alice's Clock means nothing to bob, so the argument travels as the Clock's view
  // and comes out as bob's own Clock.
  ASSERT_TRUE(pair->getComponent<net::NetworkView>()->rpc("Place", CallTarget::Others, false,
                                                          Vec3(1.5f, -2, 3), Quat(0, 0, 1, 0), clock));
  ASSERT_TRUE(peers.runUntil([&] { return !journal(b).empty(); }));
  EXPECT_THAT(journal(b), ElementsAre("Place pair (1.5,-2,3) (0,0,1,0) Clock"));
}

TEST_F(NetBindingTest, UnregisteredNamesAndWrongArgumentsAreNeitherSentNorRun) {
  Engine& a = peers.joinRoom("alice");
  Engine& b = peers.joinRoom("bob");
  auto* clock = a.find("Clock")->getComponent<net::NetworkView>();
  journal(a).clear();
  journal(b).clear();
  struct Row {
    // Held as a function so that each call is made inside the loop, next to the check of its own
    // log line.
    std::function<bool()> send;
    std::string logged;
  };
  std::vector<Row> rows{
      {[&] { return clock->rpc("Kaboom", CallTarget::All, false); },
       "Remote call \"Kaboom\" through \"Clock\": no component of the object registers it as a remote call"},
      {[&] { return clock->rpc("Shout", CallTarget::All, false, std::string("loud")); },
       "Remote call \"Shout\" through \"Clock\": Probe takes (int), not (string)"},
      {[&] { return clock->rpc("Shout", CallTarget::All, false); },
       "Remote call \"Shout\" through \"Clock\": Probe takes (int), not ()"},
      {[&] {
         return clock->rpc("Place", CallTarget::All, false, Vec3(0), Quat(1, 0, 0, 0), a.find("Watch"));
       },
       "Remote call \"Place\" through \"Clock\": argument 3: the object \"Watch\" has no networked view, so "
       "other "
       "peers cannot find it"},
  };
  for (const Row& row : rows) {
    // The refusal has to show in two ways, the false result and a message naming the call, the
    // object and the reason. Arguments are counted from 1 in these messages, so the Watch is
    // argument 3.
    EXPECT_FALSE(row.send());
    EXPECT_TRUE(a.log().contains(row.logged)) << row.logged;
  }
  peers.settle();
  // Every row targets All, which runs on the sender at once when accepted. An empty journal on
  // alice's side therefore shows that the check comes before the local run as well as before
  // sending.
  EXPECT_TRUE(journal(a).empty());
  EXPECT_TRUE(journal(b).empty());
}

TEST_F(NetBindingTest, ACallWhileDisconnectedRunsNowhere) {
  Engine& a = peers.joinRoom("alice");
  Engine& b = peers.joinRoom("bob");
  netOf(a).disconnect();
  ASSERT_TRUE(
      peers.runUntil([&] { return netOf(a).connectionState() == net::ConnectionState::Disconnected; }));
  // Bob's count falling to 1 shows he has been told of the leave, so its callback line is in his
  // journal before it is cleared.
  ASSERT_TRUE(peers.runUntil([&] { return netOf(b).playerCountInRoom() == 1; }));
  journal(a).clear();
  journal(b).clear();
  auto* clock = a.find("Clock")->getComponent<net::NetworkView>();
  // Alice was the master and All includes the sender, so two of these targets would have run on
  // her at once inside the room. Outside one, none may run, not even locally.
  for (CallTarget target : {CallTarget::All, CallTarget::MasterClient, CallTarget::Others}) {
    EXPECT_FALSE(clock->rpc("Shout", target, false, 1));
  }
  EXPECT_EQ(a.log().countContaining("so it reaches no peer"), 3u);
  peers.settle();
  EXPECT_TRUE(journal(a).empty());
  EXPECT_TRUE(journal(b).empty());
}

TEST_F(NetBindingTest, ALeaversObjectsAreDestroyedEverywhere) {
  Engine& a = peers.joinRoom("alice");
  Engine& b = peers.joinRoom("bob");
  Engine& c = peers.joinRoom("carol");
  // A Ref turns false once its object is destroyed, so it can be held across the leave and tested
  // afterwards, where a plain pointer would dangle.
  Ref<SceneObject> first = netOf(b).instantiate("Net/Avatar", {}, kQuatIdentity);
  Ref<SceneObject> second = netOf(b).instantiate("Net/Pair", {}, kQuatIdentity);
  ASSERT_TRUE(first && second);
  const uint32_t ids[] = {first->getComponent<net::NetworkView>()->id(),
                          second->getComponent<net::NetworkView>()->id()};
  // The pair was made last, so its arrival on a peer stands for the avatar's too, and both ids can
  // be looked up below.
  ASSERT_TRUE(peers.runUntil([&] { return netOf(a).view(ids[1]) && netOf(c).view(ids[1]); }));
  Ref<SceneObject> onA = &netOf(a).view(ids[0])->object();
  Ref<SceneObject> onC = &netOf(c).view(ids[1])->object();
  for (Engine* e : {&a, &b, &c}) journal(*e).clear();

  ASSERT_TRUE(netOf(b).leaveRoom());
  ASSERT_TRUE(peers.runUntil([&] { return !onA && !onC && !first && !second; }));
  for (Engine* e : {&a, &c}) {
    // The destroys take effect at the end of a frame; the leave may be told in the same one.
    EXPECT_THAT(journal(*e), UnorderedElementsAre("destroy avatar", "destroy pair", "destroy inner",
                                                  "cb player-left 2 bob"))
        << e->config().name;
    EXPECT_EQ(netOf(*e).view(ids[0]), nullptr);
  }
  // The leaver let go of the room's objects too.
  EXPECT_THAT(journal(b), ElementsAre("cb left", "destroy avatar", "destroy pair", "destroy inner"));
}

TEST_F(NetBindingTest, TheMasterSwitchIsToldEverywhereAndCarriesTheSceneViews) {
  Engine& a = peers.joinRoom("alice");
  Engine& b = peers.joinRoom("bob");
  Engine& c = peers.joinRoom("carol");
  // The Clock is part of the scene, and its owner is whoever is master, here actor 1.
  auto* clockB = b.find("Clock")->getComponent<net::NetworkView>();
  ASSERT_TRUE(clockB->isSceneView());
  EXPECT_EQ(clockB->ownerActor(), 1u);
  EXPECT_FALSE(clockB->isMine());
  journal(b).clear();
  journal(c).clear();
  // This destroys the engine, so `a` must not be used from here on; the rest looks at bob and
  // carol only.
  peers.removeEngine(a);  // gone without a word, like a process that ends
  ASSERT_TRUE(
      peers.runUntil([&] { return !journal(b).empty() && !linesStartingWith(c, "cb master").empty(); }));
  peers.settle();
  // Both peers must hear of the leave first and of the new master second, and must name the same
  // one.
  EXPECT_THAT(linesStartingWith(b, "cb"), ElementsAre("cb player-left 1 alice", "cb master 2 bob"));
  EXPECT_THAT(linesStartingWith(c, "cb"), ElementsAre("cb player-left 1 alice", "cb master 2 bob"));
  EXPECT_TRUE(netOf(b).isMasterClient());
  // This is the same view object as before the switch: ownership moved to bob without the Clock
  // being made again.
  EXPECT_TRUE(clockB->isMine());
  EXPECT_EQ(clockB->ownerName(), "bob");
  EXPECT_FALSE(c.find("Clock")->getComponent<net::NetworkView>()->isMine());
}

TEST_F(NetBindingTest, DestroyTakesEffectAtTheEndOfTheFrameThenEverywhere) {
  Engine& a = peers.joinRoom("alice");
  Engine& b = peers.joinRoom("bob");
  Ref<SceneObject> mine = netOf(a).instantiate("Net/Avatar", {}, kQuatIdentity);
  const uint32_t id = mine->getComponent<net::NetworkView>()->id();
  ASSERT_TRUE(peers.runUntil([&] { return netOf(b).view(id) != nullptr; }));
  Ref<SceneObject> copy = &netOf(b).view(id)->object();

  // Only the owner destroys through the room service.
  EXPECT_FALSE(netOf(b).destroy(*copy));
  EXPECT_TRUE(b.log().contains("Room service: destroy: view " + std::to_string(id) + " belongs to actor 1"));
  // Alice is the master, so the Clock counts as hers, and destroying it is refused all the same.
  EXPECT_FALSE(netOf(a).destroy(*a.find("Clock")));

  ASSERT_TRUE(netOf(a).destroy(*mine));
  EXPECT_TRUE(mine) << "still there until the end of the frame";
  // Steps alice alone, without polling the server, which shows that her own object goes at the end
  // of her frame and does not wait for an answer.
  a.step();
  EXPECT_FALSE(mine);
  ASSERT_TRUE(peers.runUntil([&] { return !copy; }));
}

TEST_F(NetBindingTest, DestroyPlayerObjectsTakesAllOfMineAndNothingElse) {
  Engine& a = peers.joinRoom("alice");
  Engine& b = peers.joinRoom("bob");
  Ref<SceneObject> a1 = netOf(a).instantiate("Net/Avatar", {}, kQuatIdentity);
  Ref<SceneObject> a2 = netOf(a).instantiate("Net/Pair", {}, kQuatIdentity);
  Ref<SceneObject> b1 = netOf(b).instantiate("Net/Avatar", {}, kQuatIdentity);
  const uint32_t b1Id = b1->getComponent<net::NetworkView>()->id();
  ASSERT_TRUE(
      peers.runUntil([&] { return netOf(a).view(b1Id) != nullptr && netOf(b).playerCountInRoom() == 2; }));
  ASSERT_TRUE(
      peers.runUntil([&] { return netOf(b).view(a2->getComponent<net::NetworkView>()->id()) != nullptr; }));
  // The result counts objects and not views: the pair has two views but adds one, so avatar and
  // pair give 2.
  EXPECT_EQ(netOf(a).destroyPlayerObjects(), 2);
  a.step();
  EXPECT_FALSE(a1);
  EXPECT_FALSE(a2);
  EXPECT_NE(netOf(a).view(b1Id), nullptr);
  // Three lines for two objects, because the pair's child writes its own. Bob's avatar is of the
  // same template as alice's and has to survive, so the choice goes by owner.
  ASSERT_TRUE(peers.runUntil([&] { return linesStartingWith(b, "destroy").size() == 3; }));
  EXPECT_TRUE(b1);
}

TEST_F(NetBindingTest, ALocalDestroyIgnoresLaterTraffic) {
  Engine& a = peers.joinRoom("alice");
  Engine& b = peers.joinRoom("bob");
  SceneObject* mine = netOf(a).instantiate("Net/Pair", {}, kQuatIdentity);
  const uint32_t id = mine->getComponent<net::NetworkView>()->id();
  ASSERT_TRUE(peers.runUntil([&] { return netOf(b).view(id) != nullptr; }));
  Ref<SceneObject> copy = &netOf(b).view(id)->object();
  // Bob does not own the object, yet he may drop his own copy; alice's stays as it is.
  netOf(b).destroyLocally(*copy);
  b.step();
  EXPECT_FALSE(copy);
  journal(b).clear();
  // Both the call and the destroy now reach bob for a view he no longer has. They must pass
  // without a journal line and without costing him his place in the room.
  ASSERT_TRUE(mine->getComponent<net::NetworkView>()->rpc("Shout", CallTarget::All, false, 1));
  ASSERT_TRUE(netOf(a).destroy(*mine));
  peers.settle();
  EXPECT_TRUE(journal(b).empty());
  EXPECT_TRUE(netOf(b).inRoom());
}

TEST_F(NetBindingTest, PausedDispatchHoldsCallsInOrderUntilResumed) {
  Engine& a = peers.joinRoom("alice");
  Engine& b = peers.joinRoom("bob");
  auto* clock = a.find("Clock")->getComponent<net::NetworkView>();
  journal(b).clear();
  netOf(b).setDispatchPaused(true);
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(clock->rpc("Shout", CallTarget::Others, false, i));
  // The engine keeps stepping while paused, so the calls have time to arrive and must be held, not
  // dropped or run.
  peers.settle(60);
  EXPECT_TRUE(journal(b).empty());
  netOf(b).setDispatchPaused(false);
  ASSERT_TRUE(peers.runUntil([&] { return journal(b).size() == 3; }));
  EXPECT_THAT(journal(b),
              ElementsAre("Shout clock 1 from 1", "Shout clock 2 from 1", "Shout clock 3 from 1"));
}

TEST_F(NetBindingTest, InstantiateOutsideARoomOrOfABadTemplateMakesNothing) {
  // Added but never connected, so the refusal reports the Disconnected state.
  Engine& a = peers.addEngine("a");
  EXPECT_EQ(netOf(a).instantiate("Net/Avatar", {}, kQuatIdentity), nullptr);
  EXPECT_TRUE(a.log().contains("Networked instantiate of \"Net/Avatar\": not in a room (Disconnected)"));
  Engine& b = peers.joinRoom("bob");
  EXPECT_EQ(netOf(b).instantiate("Net/Plain", {}, kQuatIdentity), nullptr);
  EXPECT_TRUE(
      b.log().contains("Networked instantiate of \"Net/Plain\": a networked template has 1..16 NetworkView "
                       "components, this one 0"));
  EXPECT_EQ(netOf(b).instantiate("Net/Nothing", {}, kQuatIdentity), nullptr);
  // One frame is run so that anything left behind by a refused instantiate would show up, either
  // as an object in the scene or as a line in the journal.
  b.step();
  EXPECT_EQ(findAny(b, "Plain"), nullptr);
  EXPECT_TRUE(linesStartingWith(b, "create plain").empty()) << "a refused object never runs a hook";
}

}  // namespace
}  // namespace quelmo::testing
