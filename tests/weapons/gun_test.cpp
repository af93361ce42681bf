// The machine gun: its fire control (the two checks per frame, the delay, the frozen timer while it may
// not shoot), what a shot does on the owner's peer (the impact at the hit point, "ApplyDamage" once,
// nothing destroyed), the tracer, the sound, and the reticle at the integer-half centre.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/physics/shape_colliders.h"
#include "platform/render/particle_emitter.h"
#include "platform/ui/gui_system.h"
#include "tests/weapons/weapons_fixture.h"
#include "weapons/KXBulletImpact.h"

namespace quelmo::testing {
namespace {

using TarnHeliproject::KXHeliWeapons;

class GunTest : public WeaponsFixture {
 protected:
  Engine& loadGun(float delay, bool active = true, bool canShoot = true) {
    return load("[" + kGround + R"(,
      {"name": "Gun", "tag": "Player", "position": [0, 1, 0], "components": [{"type": "KXHeliWeapons", "fields": {
         "gun_Emitter_Object": {"ref": "Gun/Muzzle"}, "weapon_Fire_Delay": )" +
                std::to_string(delay) + R"(, "isMachineGunActive": )" + (active ? "true" : "false") +
                R"(, "canShoot": )" + (canShoot ? "true" : "false") + R"(,
         "muzzleFlash": "Test/Shot", "tracer": "Effects/Tracer", "bullet_Impact_Prefab": "Effects/BulletImpact",
         "damage": 7, "gunSound": "sounds/gunShot"}}],
       "children": [{"name": "Muzzle", "position": [0, 0, 1],
                     "components": [{"type": "AudioSource", "fields": {"playOnAwake": false}}]}]},
      {"name": "Wall", "tag": "destructible", "position": [0, 1, 30], "components": [
         {"type": "BoxCollider", "fields": {"size": [10, 10, 1]}}, {"type": "DamageProbe"}]}])");
  }
  KXHeliWeapons& gun() const { return get<KXHeliWeapons>("Gun"); }

  // Runs one frame per entry: "T" the touch button is held, "C" the left mouse button, "E" the key E
  // (a letter in consecutive frames is held, not pressed again); returns the shots of each frame.
  std::vector<int> fire(const std::vector<std::string>& frames) {
    std::vector<int> shots;
    std::string held;
    for (const std::string& f : frames) {
      if (f.find('T') != std::string::npos)
        gun().gotMachineGunShootDOWN();
      else
        gun().gotMachineGunShootUP();
      for (auto [letter, key] : {std::pair{'C', "Mouse0"}, std::pair{'E', "E"}}) {
        const bool now = f.find(letter) != std::string::npos, before = held.find(letter) != std::string::npos;
        if (now != before) input().queueKey(key, now);
      }
      held = f;
      const int before = spawned("Shot");
      engine->step();
      shots.push_back(spawned("Shot") - before);
    }
    input().queueKey("Mouse0", false);
    input().queueKey("E", false);
    return shots;
  }
};

TEST_F(GunTest, FireControlChecksTheClickThenTheKeyEachAgainstTheDelay) {
  struct Case {
    const char* what;
    float delay;
    std::vector<std::string> frames;
    std::vector<int> shots;
  };
  const std::vector<std::string> sixIdle(6, "");
  auto after = [](std::vector<std::string> a, std::vector<std::string> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"at delay 0 the held touch button passes both checks: two shots a frame",
       0,
       {"T", "T", "T"},
       {2, 2, 2}},
      {"a click with it adds nothing", 0, {"TC"}, {2}},
      {"a click and E in one frame fire once", 0.05f, after(sixIdle, {"CE"}), {0, 0, 0, 0, 0, 0, 1}},
      {"a click before the delay has passed fires nothing", 0.05f, {"C", "E"}, {0, 0}},
      {"held, the button fires again once the timer reaches the delay",
       0.09f,
       std::vector<std::string>(13, "T"),
       {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
      {"holding a key does not repeat", 0, {"E", "E", "E"}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    loadGun(c.delay);
    EXPECT_EQ(fire(c.frames), c.shots);
  }
  // After a shot the timer holds that frame's duration, not 0.
  loadGun(0);
  fire({"E"});
  EXPECT_FLOAT_EQ(gun().weapon_Fire_Timer, engine->deltaTime());
}

TEST_F(GunTest, WhileItMayNotShootNothingFiresAndTheTimerStands) {
  for (bool active : {false, true}) {
    SCOPED_TRACE(active ? "canShoot off" : "not mounted");
    loadGun(0, active, !active);
    EXPECT_EQ(fire({"TCE", "T", "T"}), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(gun().weapon_Fire_Timer, 0);
  }
  // _canShoot enables firing whatever its argument.
  gun()._canShoot(false);
  EXPECT_TRUE(gun().canShoot);
  EXPECT_EQ(fire({"T"}), (std::vector<int>{2}));
}

TEST_F(GunTest, AShotHitsWhereTheGunAimsDamagesOnceAndDestroysNothing) {
  loadGun(0);
  fire({"E"});
  auto& wall = get<DamageProbe>("Wall");
  EXPECT_EQ(wall.received, (std::vector<float>{7})) << "the gun's damage, once";
  EXPECT_EQ(live("Wall"), 1) << "the gun destroys no destructible";
  SceneObject& impact = obj("BulletImpact");
  EXPECT_NEAR(impact.transform().position().z, 29.5f, 1e-3) << "on the wall's face";
  EXPECT_NEAR(glm::dot(impact.transform().forward(), Vec3(0, 0, -1)), 1, 1e-3)
      << "facing back along the normal";
  engine->step();
  EXPECT_TRUE(impact.findChild("Dust")->activeSelf()) << "static scenery raises dust";
  EXPECT_FALSE(impact.findChild("Sparks")->activeSelf());
  EXPECT_TRUE(obj("Muzzle").getComponent<audio::AudioSource>()->isPlaying()) << "the gun sound";
  expectNoErrors();

  // A tracer lives as long as it takes to reach the hit.
  auto* tracer = engine->find("Tracer");
  ASSERT_NE(tracer, nullptr);
  EXPECT_NEAR(tracer->getComponent<ParticleEmitter>()->lifeTime.y, 28.5f / 550, 1e-4);

  // Something with a rigid body rings as metal.
  SceneObject& crate = engine->createObject("Crate");
  crate.transform().setPosition({0, 1, 10});
  crate.addComponent<physics::BoxCollider>();
  crate.addComponent<physics::Rigidbody>()->useGravity = false;
  crate.addComponent<DamageProbe>();
  for (int i = 0; i < 3; ++i) engine->step();
  fire({"E", ""});
  EXPECT_EQ(get<DamageProbe>("Crate").received.size(), 1u);
  EXPECT_EQ(wall.received.size(), 1u) << "the crate took the second shot";
  bool sparks = false;
  engine->scene().visitActive([&](SceneObject& o) {
    if (o.name() == "Sparks") sparks = true;
    return true;
  });
  EXPECT_TRUE(sparks);
}

TEST_F(GunTest, TheReticleDrawsAtTheIntegerHalfCentreWhileTheAimingCameraIsOn) {
  loadGun(0);
  engine->setScreenSize(1081, 721);
  ui::GuiSystem::of(*engine);
  auto textures = [&] {
    std::vector<ui::GuiRect> rects;
    for (const auto& call : ui::GuiSystem::of(*engine).immediate().lastFrame())
      if (call.kind == ui::GuiCallKind::Texture) rects.push_back(call.rect);
    return rects;
  };
  steps(2);
  EXPECT_TRUE(textures().empty());
  obj("Gun").sendMessage("cameraAIM", Value(true));
  steps(2);
  EXPECT_EQ(textures(), (std::vector<ui::GuiRect>{{490, 310, 100, 100}})) << "1081 / 2 - 50 = 490";
  obj("Gun").sendMessage("cameraAIM", Value(false));
  steps(2);
  EXPECT_TRUE(textures().empty());
}

}  // namespace
}  // namespace quelmo::testing
