// KXHeliDamageControl and KXTrigerCheckOnFly: hard contacts, missiles, the wreck's timings.

#include "helicopter/KXHeliDamageControl.h"
#include "tests/helicopter/heli_fixture.h"

namespace quelmo::testing {
namespace {

using TarnHeliproject::KXHeliDamageControl;

// Builds contacts by hand, so that a test chooses the speed exactly, and counts the explosions
// that result.
class DamageTest : public HeliFixture {
 protected:
  // A contact as the physics binding reports it to the helicopter.
  ContactInfo contactWith(SceneObject& other, float speed) const {
    ContactInfo c;
    c.otherCollider = other.getComponent("BoxCollider");
    c.otherObject = &other;
    c.relativeVelocity = Vec3(0, speed, 0);
    // One contact point with an upward normal. The explosion's expected place is worked out from
    // these two vectors.
    c.points.push_back({Vec3(1, 2, 3), Vec3(0, 1, 0), 0});
    return c;
  }
  size_t explosions() const {
    size_t n = 0;
    engine->scene().visitActive([&](SceneObject& o) {
      // The comparison adds 1 for a match and 0 otherwise. Inactive objects are not visited, so
      // they are not counted.
      n += o.name() == "HeliExplosion";
      return true;
    });
    return n;
  }
};

const std::string kRock =
    R"({"name": "Rock", "position": [50, 0, 0], "components": [{"type": "BoxCollider"}]})";
// Like the rock apart from its tag, so a difference in the reactions comes from the tag. Both
// stand far from the helicopter until a test moves them.
const std::string kMissile =
    R"({"name": "Missile", "tag": "missile", "position": [60, 0, 0], "components": [{"type": "BoxCollider"}]})";

TEST_F(DamageTest, AContactAtTheThresholdIsLoggedAndOnlyAFasterOneDestroys) {
  struct Case {
    float speed;
    const char* logged;
    bool destroys;
  };
  // With a factor of 1 the comparison is strict: 1.0 is logged but harmless, and 1.01 destroys.
  for (Case c : {Case{0.5f, "collision : 0.5", false}, Case{1.0f, "collision : 1", false},
                 Case{1.01f, "collision : 1.01", true}, Case{30, "collision : 30", true}}) {
    SCOPED_TRACE(c.speed);
    // Each case loads the level afresh, because a helicopter that is already wrecked ignores
    // further contacts.
    load("[" + heliAt("Heli", {0, 20, 0}) + "," + kRock + "]");
    floatInAir();
    // Takes the camera switcher's place as the listener, and has to be there before the contact to
    // count the hand-over.
    auto* camera = obj("Heli").addComponent<MessageLog>();
    auto& damage = get<KXHeliDamageControl>("Heli");
    damage.collisionFactor = 1;
    steps(1);
    damage.onContact(contactWith(obj("Rock"), c.speed));
    EXPECT_TRUE(engine->log().contains(c.logged));
    EXPECT_EQ(damage.desroying, c.destroys);
    EXPECT_EQ(camera->cameraHandOvers, c.destroys ? 1 : 0);
    steps(1);
    EXPECT_EQ(explosions(), c.destroys ? 1u : 0u);
    EXPECT_EQ(engine->find("HeliExplosionSound") != nullptr, c.destroys);
    if (!c.destroys) continue;
    // (1, 2, 3) + 2 x (0, 1, 0) = (1, 4, 3).
    EXPECT_EQ(engine->find("HeliExplosion")->transform().position(), Vec3(1, 4, 3)) << "point + 2 x normal";
    // The sound is placed at the helicopter, not at the contact point.
    EXPECT_NEAR(glm::distance(engine->find("HeliExplosionSound")->transform().position(), Vec3(0, 20, 0)), 0,
                0.01f);

    // Later contacts do nothing; the wreck flies on until 4.5 s after the first.
    engine->log().clearEntries();
    damage.onContact(contactWith(obj("Rock"), 50));
    EXPECT_EQ(engine->log().countContaining("collision"), 0u);
    // One step has run since the contact, so one frame is taken off to get back to its time.
    const double hit = engine->time() - 1.0 / 60;
    runUntil(hit + 4.45);
    EXPECT_NE(engine->find("Heli"), nullptr);
    runUntil(hit + 4.55);
    EXPECT_EQ(engine->find("Heli"), nullptr);
  }
}

TEST_F(DamageTest, MissilesAreIgnoredByTheDamageAndTheLandingChecks) {
  load("[" + kFollowCamera + "," + heliAt("Heli", {0, 20, 0}) + "," + kMissile + "," + kRock + "]");
  floatInAir();
  steps(1);
  auto& damage = get<KXHeliDamageControl>("Heli");
  damage.onContact(contactWith(obj("Missile"), 80));
  // Even at speed 80 there is no log line, so missiles are sorted out before the speed is
  // reported.
  EXPECT_EQ(engine->log().countContaining("collision"), 0u);
  EXPECT_FALSE(damage.desroying);

  // A missile inside the landing trigger leaves the flying flag alone; a rock does not. Both sit just
  // below the skids, in the trigger only.
  ASSERT_TRUE(heli().flying);
  obj("Missile").transform().setPosition({0, 19.3f, 0.5f});
  // Three frames are 0.05 s, enough for at least two physics steps of 0.02 s, so the trigger
  // notices the move.
  steps(3);
  EXPECT_TRUE(heli().flying);
  // The missile stays where it is, so the change of the flag is due to the rock alone.
  obj("Rock").transform().setPosition({0, 19.3f, 0.5f});
  steps(3);
  EXPECT_FALSE(heli().flying);
  obj("Rock").transform().setPosition({50, 0, 0});
  steps(3);
  // The flag returns while the missile is still inside the trigger, so the missile does not count
  // as ground on the way out either.
  EXPECT_TRUE(heli().flying);
  expectNoErrors();
}

TEST_F(DamageTest, DroppedFromHeightTheHelicopterIsDestroyedByTheGround) {
  load("[" + kGround + "," + kFollowCamera + "," + heliAt("Heli", {0, 12, 0}) + "]");
  // With the engine stopped there is no lift to slow the fall.
  heli().atStartEngineIsStoped = true;
  // Without drag, 12 units take about 1.56 s at 9.81, so 2 s leave time for the impact.
  runUntil(2);
  ASSERT_TRUE(get<KXHeliDamageControl>("Heli").desroying);
  // One line although the wreck may go on touching the ground, since contacts after the destroying
  // one are not logged.
  ASSERT_EQ(engine->log().countContaining("collision : "), 1u);
  for (const auto& e : engine->log().entries())
    if (e.text.starts_with("collision : ")) {
      // The prefix "collision : " is 12 characters long, so the number starts there.
      EXPECT_NEAR(std::stof(e.text.substr(12)), 10.8f, 1.0f);  // 12 units down, slowed by the body's drag
    }
  // The impact came before 2 s, so the removal 4.5 s later falls before 6.5 s.
  runUntil(7);
  EXPECT_EQ(engine->find("Heli"), nullptr);
  expectNoErrors();
}

}  // namespace
}  // namespace quelmo::testing
