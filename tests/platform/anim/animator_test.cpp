// The animation controller on real content: clips sampled between keys, triggers and exit times moving
// between states, blends by one and two parameters, fades, playback speed and the enabled flag.

#include <glm/geometric.hpp>

#include "platform/anim/anim.h"
#include "platform/anim/animator.h"
#include "tests/platform/physics/scene_fixture.h"

namespace quelmo::testing {
namespace {

using anim::Animator;

// A gun whose barrel slides back 1 unit over 0.1 s and returns by 0.5 s on "Fire", and turns its
// turret about y with a 1 s looping swing while idle.
const std::string kGun = R"([{"name": "Gun", "components": [{"type": "Animator", "fields": {
  "parameters": [{"name": "Fire", "trigger": true}],
  "states": [
    {"name": "Idle", "clip": {"loop": true, "length": 1, "tracks": [{"path": "Turret", "keys": [
      {"t": 0, "rotation": [0, 0, 0]}, {"t": 0.5, "rotation": [0, 90, 0]}, {"t": 1, "rotation": [0, 0, 0]}]}]}},
    {"name": "Recoil", "clip": {"tracks": [{"path": "Turret/Barrel", "keys": [
      {"t": 0, "position": [0, 0, 2]}, {"t": 0.1, "position": [0, 0, 1]}, {"t": 0.5, "position": [0, 0, 2]}]}]}}],
  "transitions": [
    {"from": "any", "to": "Recoil", "trigger": "Fire"},
    {"from": "Recoil", "to": "Idle", "exitTime": 1}]}}],
  "children": [{"name": "Turret", "children": [{"name": "Barrel", "position": [0, 0, 2]}]}]}])";

class AnimatorTest : public SceneFixture {
 protected:
  AnimatorTest() { anim::registerTypes(*registry); }
  Animator& animator(const std::string& name = "Gun") const { return get<Animator>(name); }
  Vec3 local(const std::string& path) const {
    return obj("Gun").findChild(path)->transform().localPosition();
  }
  float yaw(const std::string& path) const {
    return quatToEuler(obj("Gun").findChild(path)->transform().localRotation()).y;
  }
};

TEST_F(AnimatorTest, TriggerPlaysTheRecoilBetweenItsKeysAndExitTimeReturnsToIdle) {
  load(kGun);  // the first frame: 0.02 s of Idle
  Animator& a = animator();
  EXPECT_EQ(a.currentState(), "Idle");
  steps(4);  // 0.1 s of the 1 s swing
  EXPECT_NEAR(yaw("Turret"), 18, 0.01f);
  a.setTrigger("Fire");
  EXPECT_TRUE(a.isTriggerSet("Fire"));
  steps(1);
  EXPECT_EQ(a.currentState(), "Recoil");
  EXPECT_FALSE(a.isTriggerSet("Fire")) << "the transition consumes its trigger";
  EXPECT_NEAR(yaw("Turret"), 0, 0.01f) << "a part the playing clip leaves out goes back to its rest pose";
  EXPECT_NEAR(local("Turret/Barrel").z, 2, 1e-5f);
  steps(1);  // 0.02 s in: a fifth of the way back
  EXPECT_NEAR(local("Turret/Barrel").z, 1.8f, 1e-4f);
  steps(4);  // 0.1 s: fully back
  EXPECT_NEAR(local("Turret/Barrel").z, 1.0f, 1e-4f);
  steps(5);  // 0.2 s: a quarter of the return
  EXPECT_NEAR(local("Turret/Barrel").z, 1.25f, 1e-4f);
  // "any" re-enters the playing state: a second shot restarts the recoil.
  a.setTrigger("Fire");
  steps(2);
  EXPECT_NEAR(local("Turret/Barrel").z, 1.8f, 1e-4f);
  steps(25);  // past 0.5 s: the exit time has sent it back
  EXPECT_EQ(a.currentState(), "Idle");
  EXPECT_NEAR(local("Turret/Barrel").z, 2, 1e-5f);
  expectNoErrors();
}

TEST_F(AnimatorTest, PlaybackSpeedScalesTimeAndDisablingFreezesThePose) {
  load(kGun);
  Animator& a = animator();
  a.speed = 5;
  a.setTrigger("Fire");
  steps(2);  // 0.02 s at 5x: 0.1 s of clip
  EXPECT_NEAR(local("Turret/Barrel").z, 1.0f, 1e-4f);
  a.setEnabled(false);
  obj("Gun").findChild("Turret/Barrel")->transform().setLocalPosition({0, 3, 1});
  steps(10);
  EXPECT_EQ(local("Turret/Barrel"), Vec3(0, 3, 1)) << "disabled, it writes nothing";
  a.setEnabled(true);
  steps(1);  // time went on from where it stopped: 0.2 s of clip
  EXPECT_NEAR(local("Turret/Barrel").z, 1.25f, 1e-4f);
  a.speed = 0;
  steps(3);
  EXPECT_NEAR(local("Turret/Barrel").z, 1.25f, 1e-4f);
}

TEST_F(AnimatorTest, LoopingClipWrapsAndPlayJumpsToAStateAtATime) {
  load(kGun);
  Animator& a = animator();
  steps(74);  // with the first frame, 1.5 s: half way through the second swing
  EXPECT_NEAR(yaw("Turret"), 90, 0.01f);
  EXPECT_NEAR(a.normalizedTime(), 1.5f, 1e-4f);
  a.play("Recoil", 0.2f);  // 0.1 s into the clip
  a.update(0);
  EXPECT_NEAR(local("Turret/Barrel").z, 1.0f, 1e-4f);
  EXPECT_THROW(a.play("Jump"), std::invalid_argument);
  EXPECT_THROW(a.setFloat("Fire", 1), std::invalid_argument) << "a trigger is not a float";
  EXPECT_THROW(a.setTrigger("Reload"), std::invalid_argument);
}

// A walker: its leg swings forward in "walk", sideways in "strafeL"/"strafeR", rests in "idle"; "Speed"
// and "Direction" place the blend. Also a line blend by "Speed" alone, and a fade into "Sit".
const std::string kWalker = R"([{"name": "Walker", "components": [{"type": "Animator", "fields": {
  "parameters": ["Speed", {"name": "Direction"}, {"name": "Sit", "trigger": true}],
  "states": [
    {"name": "Move", "blend": {"x": "Direction", "y": "Speed", "clips": [
      {"at": [0, 0], "clip": {"tracks": [{"path": "Leg", "keys": [{"t": 0, "position": [0, 0, 0]}]}]}},
      {"at": [0, 1], "clip": "anims/walk"},
      {"at": [-1, 1], "clip": {"tracks": [{"path": "Leg", "keys": [{"t": 0, "position": [-1, 0, 0]}]}]}},
      {"at": [1, 1], "clip": {"tracks": [{"path": "Leg", "keys": [{"t": 0, "position": [1, 0, 0]}]}]}}]}},
    {"name": "Line", "blend": {"x": "Speed", "clips": [
      {"at": 0, "clip": {"tracks": [{"path": "Leg", "keys": [{"t": 0, "position": [0, 0, 0]}]}]}},
      {"at": 2, "clip": {"tracks": [{"path": "Leg", "keys": [{"t": 0, "position": [0, 0, 4]}]}]}}]}},
    {"name": "Sit", "clip": {"tracks": [{"path": "Leg", "keys": [{"t": 0, "position": [0, -2, 0]}]}]}}],
  "transitions": [{"from": "Move", "to": "Sit", "trigger": "Sit", "duration": 0.1}]}}],
  "children": [{"name": "Leg"}]}])";

class WalkerTest : public AnimatorTest {
 protected:
  void SetUp() override {
    writeFile(dir / "resources" / "anims" / "walk.json",
              R"({"loop": true, "tracks": [{"path": "Leg", "keys": [{"t": 0, "position": [0, 0, 1]}]}]})");
    load(kWalker);
  }
  Vec3 leg() const { return obj("Walker").findChild("Leg")->transform().localPosition(); }
};

TEST_F(WalkerTest, TwoParameterBlendIsExactAtItsClipsAndMixesBetween) {
  Animator& a = animator("Walker");
  struct Case {
    float speed, direction;
    Vec3 leg;
  } cases[] = {
      {0, 0, {0, 0, 0}},          {1, 0, {0, 0, 1}},       {1, -1, {-1, 0, 0}},
      {1, 1, {1, 0, 0}},          {0.5f, 0, {0, 0, 0.5f}},  // half way from idle to walk
      {1, 0.5f, {0.5f, 0, 0.5f}},                           // half way from walk to strafe right
      {2, 0, {0, 0, 1}},                                    // beyond the walk point: walk alone
  };
  for (const auto& c : cases) {
    a.setFloat("Speed", c.speed);
    a.setFloat("Direction", c.direction);
    a.update(0.02f);
    EXPECT_NEAR(glm::distance(leg(), c.leg), 0, 1e-4f)
        << "Speed " << c.speed << " Direction " << c.direction << ": leg at " << leg().x << ", " << leg().z;
  }
}

TEST_F(WalkerTest, LineBlendMixesItsTwoNeighboursAndHoldsItsEnds) {
  Animator& a = animator("Walker");
  a.play("Line");
  for (auto [speed, z] :
       {std::pair{0.0f, 0.0f}, {0.5f, 1.0f}, {1.5f, 3.0f}, {2.0f, 4.0f}, {3.0f, 4.0f}, {-1.0f, 0.0f}}) {
    a.setFloat("Speed", speed);
    a.update(0.02f);
    EXPECT_NEAR(leg().z, z, 1e-4f) << "Speed " << speed;
  }
}

TEST_F(WalkerTest, TriggeredFadeMixesTheTwoStatesOverItsDuration) {
  Animator& a = animator("Walker");
  a.setFloat("Speed", 1);
  a.update(0.02f);
  a.setTrigger("Sit");
  a.update(0.02f);  // the fade begins: all walk
  EXPECT_TRUE(a.inTransition());
  EXPECT_NEAR(glm::distance(leg(), Vec3(0, 0, 1)), 0, 1e-4f);
  a.update(0.05f);  // half way
  EXPECT_NEAR(glm::distance(leg(), Vec3(0, -1, 0.5f)), 0, 1e-4f);
  a.update(0.05f);
  EXPECT_FALSE(a.inTransition());
  EXPECT_EQ(a.currentState(), "Sit");
  EXPECT_NEAR(glm::distance(leg(), Vec3(0, -2, 0)), 0, 1e-4f);
}

TEST_F(AnimatorTest, RotationsTakeTheShorterArcAndMissingPartsAreReportedOnce) {
  load(
      R"([{"name": "Gun", "components": [{"type": "Animator", "fields": {"states": [{"name": "Turn", "clip": {
    "tracks": [{"path": "Turret", "keys": [{"t": 0, "rotation": [0, 350, 0]}, {"t": 1, "rotation": [0, 10, 0]}]},
               {"path": "Gone", "keys": [{"t": 0, "position": [1, 1, 1]}]}]}}]}}],
    "children": [{"name": "Turret"}]}])",
      "Test", false);
  steps(24);  // with the first frame, half way: through 0, not round by 180
  EXPECT_NEAR(std::fmod(yaw("Turret") + 180, 360) - 180, 0, 0.05f);
  EXPECT_EQ(engine->log().countContaining("no part \"Gone\""), 1u);
}

TEST_F(AnimatorTest, ContentFaultsNameTheFieldAndWhatIsWrong) {
  struct Case {
    const char* fields;
    const char* says;
  } cases[] = {
      {R"("states": [{"name": "A", "clip": {"tracks": [{"path": "P", "keys": [{"t": 1, "position": [0, 0, 0]},
         {"t": 0.5, "position": [1, 0, 0]}]}]}}])",
       "comes before the previous key"},
      {R"("states": [{"name": "A", "clip": {"tracks": [{"path": "P", "keys": [{"t": 0}]}]}}])",
       "needs a position or a rotation"},
      {R"("states": [{"name": "A", "clip": "anims/none"}])", "no clip file"},
      {R"("states": [{"name": "A", "clip": "../secret"}])", "bad animation clip path"},
      {R"("states": [{"name": "A"}])", "either \"clip\" or \"blend\""},
      {R"("transitions": [{"from": "A", "to": "B", "when": [{"parameter": "S", "greater": 1, "less": 2}]}])",
       "a condition is"},
      {R"("parameters": [{"name": "S", "kind": "float"}])", "unknown parameter field \"kind\""},
  };
  for (const auto& c : cases) {
    load(std::string(R"([{"name": "Gun", "components": [{"type": "Animator", "fields": {)") + c.fields +
             "}}]}]",
         "Test", false);
    bool found = false;
    for (const auto& e : engine->log().entries())
      found |= e.level == LogLevel::Error && e.text.find(c.says) != std::string::npos;
    EXPECT_TRUE(found) << "expected an error saying: " << c.says;
  }
}

}  // namespace
}  // namespace quelmo::testing
