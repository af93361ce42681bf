// GenderPref over the real room service: the driver figure each peer shows for the preference of the
// car's owner, the buffered exit, and the peer that joins after the driver got out and back in.

#include "world/GenderPref.h"

#include <gtest/gtest.h>

#include "platform/net/net_system.h"
#include "platform/scene/content_scenes.h"
#include "platform/storage/storage_system.h"
#include "tests/platform/net/engine_peers.h"
#include "tests/support/engine_lookup.h"
#include "tests/support/test_paths.h"
#include "world/world.h"

namespace quelmo::testing {
namespace {

using net::netOf;

class DriverFigures : public ::testing::Test {
 protected:
  DriverFigures() {
    net::registerTypes(*registry_);
    world::registerTypes(*registry_);
    content_ = freshTestFolder();
    writeTextFile(content_ / "build.json", R"({"scenes": ["Yard"]})");
    writeTextFile(content_ / "scenes/Yard.json", R"({"objects": []})");
    // The man's figure shows in the template, so "as the template left it" tells from empty.
    const std::string figures = R"("children": [{"name": "Man"}, {"name": "Woman", "active": false}])";
    writeTextFile(content_ / "resources/Test/Car.json", R"({"object": {"name": "Car", "components": [
      {"type": "NetworkView"},
      {"type": "GenderPref", "fields": {"modelMan": {"ref": "Car/Man"}, "modelWoman": {"ref": "Car/Woman"}}}],
      )" + figures + "}}");
    writeTextFile(content_ / "resources/Test/HalfCar.json", R"({"object": {"name": "HalfCar", "components": [
      {"type": "NetworkView"},
      {"type": "GenderPref", "fields": {"modelWoman": {"ref": "HalfCar/Woman"}}}],
      "children": [{"name": "Man", "active": false}, {"name": "Woman"}]}})");
  }
  // A peer in the room "yard" whose preference "Sex" is `sex` (none for an empty text).
  Engine& peer(const std::string& name, const std::string& sex) { return peerOf(peers_, name, sex); }
  Engine& peerOf(EnginePeers& peers, const std::string& name, const std::string& sex) {
    Engine& e = peers.addEngine(name, registry_, content_, 7);
    if (!sex.empty()) preferencesOf(e).setString("Sex", sex);
    installContent(e);
    net::installNet(e);
    EXPECT_TRUE(e.loadSceneNow("Yard"));
    peers.joinRoom(e, name, "yard");
    return e;
  }
  GenderPref& carOn(Engine& e, const GenderPref& owners) { return carOf(peers_, e, owners); }
  static GenderPref& carOf(EnginePeers& peers, Engine& e, const GenderPref& owners) {
    const uint32_t id = owners.networkView()->id();
    EXPECT_TRUE(peers.runUntil([&] { return netOf(e).view(id) != nullptr; }));
    return *netOf(e).view(id)->object().getComponent<GenderPref>();
  }
  static bool manShown(const GenderPref& g) { return g.object().findChild("Man")->activeSelf(); }
  static bool womanShown(const GenderPref& g) { return g.object().findChild("Woman")->activeSelf(); }

  std::shared_ptr<TypeRegistry> registry_ = std::make_shared<TypeRegistry>();
  std::filesystem::path content_;
  EnginePeers peers_;
};

TEST_F(DriverFigures, EveryPeerShowsTheFigureOfTheOwnersPreference) {
  struct Case {
    const char* sex;  // "" for none
    const char* expectedGender;
    bool man, woman;  // what every peer shows once the car started
  };
  // The template shows the man; a preference other than "man" or "woman" changes nothing.
  const Case cases[] = {{"woman", "woman", false, true},
                        {"man", "man", true, false},
                        {"", "No Name", true, false},
                        {"robot", "robot", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedGender);
    EnginePeers room;
    Engine& a = peerOf(room, "a", c.sex);
    Engine& b = peerOf(room, "b", "woman");
    auto* owner = netOf(a).instantiate("Test/Car", Vec3(0), kQuatIdentity)->getComponent<GenderPref>();
    a.step();
    EXPECT_EQ(owner->getGender, c.expectedGender);
    GenderPref& copy = carOf(room, b, *owner);
    room.settle();
    EXPECT_EQ(copy.getGender, "woman") << "each peer reads its own preference";
    for (const GenderPref* g : {owner, &copy}) {
      EXPECT_EQ(manShown(*g), c.man);
      EXPECT_EQ(womanShown(*g), c.woman);
    }
    // Getting out empties the car everywhere; back in shows the owner's figure again.
    owner->DriverExit();
    room.settle();
    for (const GenderPref* g : {owner, &copy}) EXPECT_FALSE(manShown(*g) || womanShown(*g));
    owner->DriverIn();
    room.settle();
    if (std::string(c.expectedGender) == "man" || std::string(c.expectedGender) == "woman") {
      for (const GenderPref* g : {owner, &copy}) {
        EXPECT_EQ(manShown(*g), c.man);
        EXPECT_EQ(womanShown(*g), c.woman);
      }
    } else {
      for (const GenderPref* g : {owner, &copy}) EXPECT_FALSE(manShown(*g) || womanShown(*g)) << "stays empty";
    }
  }
}

TEST_F(DriverFigures, AnExitWithoutAManFigureChangesNothing) {
  Engine& a = peer("a", "No Name");
  auto* owner = netOf(a).instantiate("Test/HalfCar", Vec3(0), kQuatIdentity)->getComponent<GenderPref>();
  peers_.settle(5);
  ASSERT_TRUE(womanShown(*owner));
  owner->DriverExit();
  peers_.settle(5);
  EXPECT_TRUE(womanShown(*owner)) << "without modelMan the exit hides nothing";
  expectNoErrors(a);
}

TEST_F(DriverFigures, APeerThatJoinsLaterSeesEachCarsCurrentDriver) {
  Engine& a = peer("a", "woman");
  auto* outAndIn = netOf(a).instantiate("Test/Car", Vec3(0), kQuatIdentity)->getComponent<GenderPref>();
  auto* out = netOf(a).instantiate("Test/Car", Vec3(5, 0, 0), kQuatIdentity)->getComponent<GenderPref>();
  auto* neverOut = netOf(a).instantiate("Test/Car", Vec3(10, 0, 0), kQuatIdentity)->getComponent<GenderPref>();
  peers_.settle(5);
  outAndIn->DriverExit();
  out->DriverExit();
  peers_.settle(5);
  outAndIn->DriverIn();
  peers_.settle(5);
  EXPECT_TRUE(outAndIn->driverIn());
  EXPECT_FALSE(out->driverIn());

  Engine& c = peer("c", "man");
  GenderPref& lateOutAndIn = carOn(c, *outAndIn);
  GenderPref& lateOut = carOn(c, *out);
  GenderPref& lateNeverOut = carOn(c, *neverOut);
  peers_.settle();
  EXPECT_TRUE(womanShown(lateOutAndIn) && !manShown(lateOutAndIn)) << "not left empty by the buffered exit";
  EXPECT_TRUE(womanShown(lateNeverOut) && !manShown(lateNeverOut));
  EXPECT_FALSE(womanShown(lateOut) || manShown(lateOut)) << "the buffered exit still empties the parked car";
  // The owner's own view is unchanged by the announcement.
  EXPECT_TRUE(womanShown(*outAndIn));
  // Only the owner announces: another peer's forged calls are refused everywhere.
  lateOutAndIn.networkView()->rpc("SetGender", net::CallTarget::All, false, std::string("man"));
  lateOutAndIn.networkView()->rpc("driverExitRPC", net::CallTarget::All, true);
  ASSERT_TRUE(peers_.runUntil([&] { return a.log().countContaining("refused: not sent by the owner") >= 2; }));
  peers_.settle();
  EXPECT_TRUE(womanShown(*outAndIn) && !manShown(*outAndIn));
  EXPECT_TRUE(womanShown(lateOutAndIn) && !manShown(lateOutAndIn));
}

}  // namespace
}  // namespace quelmo::testing
