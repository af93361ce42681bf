// The small behaviours the single-player scenes are built from: the pause menu, the hill terrain, the
// fly path and the side-on camera.

#include "missions/KXFlyPath.h"
#include "missions/KXHillTerrain.h"
#include "missions/KXPauseMenu.h"
#include "missions/KXSideCamera.h"
#include "platform/input/input.h"
#include "platform/physics/physics_system.h"
#include "platform/render/mesh_renderer.h"
#include "tests/missions/mission_fixture.h"

namespace quelmo::testing {
namespace {

// Counts its repeating invocation: something of the game that must stand still while paused.
class Clockwork : public Behaviour {
 public:
  // The name by which the scene JSON below asks for this behaviour.
  static constexpr const char* kTypeName = "Clockwork";
  // Registered by name because invokeRepeating() is given the text "tick" and not a function.
  static void reflect(TypeBuilder<Clockwork>& t) { t.op("tick", &Clockwork::tick); }
  // The first tick comes after 0.2 s and then one every 0.2 s, about five in a second of game
  // time.
  void onStart() override { invokeRepeating("tick", 0.2f, 0.2f); }
  void tick() { ++ticks; }
  int ticks = 0;
};

class ScenePartsTest : public MissionFixture {};

TEST_F(ScenePartsTest, EscapePausesTheGameAndTheMenusButtonsResumeLeaveOrQuit) {
  scene("Menu", "[]");
  // The panel is a child of the pause object, and the field refers to it by its path from the
  // root.
  scene("Level", R"([
    {"name": "Machine", "components": [{"type": "Clockwork"}]},
    {"name": "Pause", "components": [{"type": "KXPauseMenu", "fields": {"panel": {"ref": "Pause/Panel"}}}],
     "children": [{"name": "Panel"}]}])");
  // Clockwork belongs to this test alone, so it is added to the registry here; the scene couldn't
  // name it otherwise.
  start({"Menu", "Level"}, [](TypeRegistry& r) { r.add<Clockwork>(); });
  load("Level");
  auto& pause = componentOf<TarnHeliproject::KXPauseMenu>(*engine, "Pause");
  auto& clockwork = componentOf<Clockwork>(*engine, "Machine");
  Input& input = inputOf(*engine);
  // Press and release fall in separate steps, so each call is a complete keystroke and the next
  // one counts as a new press. It works in a pause too, since the engine still reads input then.
  auto press = [&](const char* key) {
    input.queueKey(key, true);
    engine->step();
    input.queueKey(key, false);
    engine->step();
  };
  EXPECT_EQ(engine->find("Panel"), nullptr) << "hidden while playing";
  runFor(1);
  press("Escape");
  ASSERT_TRUE(engine->paused());
  EXPECT_NE(engine->find("Panel"), nullptr);
  // Both values are taken after the pause began. The 100 steps that follow would be 2 s and about
  // ten ticks in a running game, so equality shows that the clock and the repeating call both
  // stopped.
  const int ticks = clockwork.ticks;
  const double gameTime = engine->time();
  engine->run(100);
  EXPECT_EQ(clockwork.ticks, ticks);
  EXPECT_EQ(engine->time(), gameTime);
  press("Escape");
  EXPECT_FALSE(engine->paused());
  EXPECT_EQ(engine->find("Panel"), nullptr);
  runFor(1);
  // One second holds about five ticks; asking for four leaves room for where in its interval the
  // pause caught the timer.
  EXPECT_GE(clockwork.ticks, ticks + 4);

  // RESUME, DEMO MENU, QUIT are bound to these.
  pause.pause();
  // Called by name, the way a button does it, and not as a C++ method.
  engine->callOperation(pause, "resume");
  EXPECT_FALSE(engine->paused());
  pause.pause();
  engine->callOperation(pause, "backToMenu");
  // The scene change is complete only after a step.
  engine->step();
  EXPECT_EQ(engine->sceneName(), "Menu");
  EXPECT_FALSE(engine->paused()) << "the menu runs";
  load("Level");
  // The earlier reference belonged to the level that was left, so the component is looked up
  // again.
  engine->callOperation(componentOf<TarnHeliproject::KXPauseMenu>(*engine, "Pause"), "quitGame");
  EXPECT_TRUE(engine->quitRequested());
  EXPECT_TRUE(errors().empty());
}

TEST_F(ScenePartsTest, TheHillTerrainIsSolidWhereItIsDrawnFlatWhereAskedAndRingedWhereAsked) {
  // The object stands off the origin and below zero, so a mix-up of local and world coordinates
  // would show in the heights.
  scene("Land", R"([{"name": "Land", "position": [100, -2, 50], "components": [
    {"type": "Rigidbody", "fields": {"isKinematic": true, "useGravity": false}},
    {"type": "TerrainCollider"}, {"type": "MeshRenderer"},
    {"type": "KXHillTerrain", "fields": {"size": [1200, 1000], "samples": 97, "seed": 3, "hillHeight": 80,
      "flatAreas": [[0, 0, 150]], "flatBlend": 60, "ringRadius": 320, "ringWidth": 60, "ringHeight": 120}}]}])");
  start({"Land"});
  load("Land");
  auto& terrain = componentOf<TarnHeliproject::KXHillTerrain>(*engine, "Land");
  auto& renderer = componentOf<MeshRenderer>(*engine, "Land");
  ASSERT_TRUE(renderer.mesh.model) << "the renderer draws the landscape";
  // With 97 samples a side the grid has 96 cells each way, about 12.5 by 10.4 units, which is why
  // the probes below allow a height error of 3.
  EXPECT_EQ(renderer.mesh.model->model.mesh.vertices.size(), 97u * 97u);
  physics::PhysicsSystem& physics = physics::physicsOf(*engine);
  struct Probe {
    float x, z;  // world
  };
  for (Probe p : {Probe{100, 50}, Probe{180, 10}, Probe{400, 80}, Probe{-300, -250}, Probe{600, 400},
                  Probe{-150, 300}}) {
    SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.z));
    // The ray starts at 500, far above an 80 unit hill with the 120 unit ring.
    auto hit = physics.raycast(Vec3(p.x, 500, p.z), kVecDown);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, &object("Land"));
    // The collider's grid and the smooth heights agree to within the grid's interpolation.
    EXPECT_NEAR(hit->point.y, terrain.heightAt(Vec3(p.x, 0, p.z)), 3.0f);
  }
  // The flat area is centred on local (0, 0), which is world (100, 50). The second point is 120
  // units away, still inside the 150 given for the area.
  EXPECT_FLOAT_EQ(terrain.heightAt(Vec3(100, 0, 50)), -2.0f) << "the flat area lies at the object's height";
  EXPECT_FLOAT_EQ(terrain.heightAt(Vec3(220, 0, 50)), -2.0f);
  // This point and the next are both 320 units from the centre, one along x and one along z, right
  // on the ring's radius.
  EXPECT_GT(terrain.heightAt(Vec3(420, 0, 50)), 70.0f) << "the ring stands around the valley";
  EXPECT_GT(terrain.heightAt(Vec3(100, 0, -270)), 70.0f);
  // Loading the scene again reuses the mesh rather than making the renderer another copy.
  auto first = renderer.mesh.model;
  // The model was copied beforehand because this load replaces the scene that the renderer
  // reference points into.
  load("Land");
  EXPECT_EQ(componentOf<MeshRenderer>(*engine, "Land").mesh.model, first);
}

TEST_F(ScenePartsTest, TheFlyPathKeepsItsSpeedAlongTheCurveFacesAheadAndEnds) {
  scene("Sky", R"([{"name": "Flyer", "components": [{"type": "KXFlyPath", "fields": {
      "points": [[0, 20, 0], [0, 20, 100], [100, 20, 200], [200, 20, 200]], "speed": 25, "startDelay": 1,
      "spinParts": ["Rotor"], "spinBase": [[-90, 0, 0]], "spinRates": [[0, 500, 0]]}}],
    "children": [{"name": "Rotor"}]}])");
  start({"Sky"});
  load("Sky");
  auto& path = componentOf<TarnHeliproject::KXFlyPath>(*engine, "Flyer");
  Transform& t = object("Flyer").transform();
  // load() has already run one step, so 0.98 s more brings the time to 1.00 s, just when the start
  // delay ends.
  runFor(0.98);
  EXPECT_NEAR(glm::distance(t.position(), Vec3(0, 20, 0)), 0.0f, 1e-3f) << "waits for its start";
  // Two seconds at 25 units a second make 50 units, half of the first 100 unit leg.
  runFor(2);
  EXPECT_NEAR(t.position().z, 50.0f, 1.5f) << "25 units a second along the first straight";
  EXPECT_NEAR(t.position().x, 0.0f, 8.0f) << "the curve swings out a little before the turn";
  // A dot product of 0.95 allows the nose to be about 18 degrees off the straight.
  EXPECT_GT(glm::dot(t.forward(), Vec3(0, 0, 1)), 0.95f) << "nose ahead";
  Vec3 before = t.position();
  engine->step();
  // One step of 0.02 s at speed 25 must cover 0.5 units, measured on the curve itself.
  EXPECT_NEAR(glm::distance(before, t.position()), 25.0f * 0.02f, 0.02f);
  // The straight lines between the points add up to about 341 units, or 14 s at this speed, so 20
  // s more is ample even for the longer curve.
  runFor(20);
  EXPECT_TRUE(path.finished());
  EXPECT_NEAR(glm::distance(t.position(), Vec3(200, 20, 200)), 0.0f, 0.1f);
  // The rotor turns about the body's up at 500 degrees a second from its flat pose.
  const Quat spin = object("Rotor").transform().localRotation();
  // The base pose of -90 degrees about x turns local z to point up, and a spin about up leaves it
  // there. The check thus holds at any rotor angle and tests the axis, not the rate.
  EXPECT_NEAR(glm::dot(spin * Vec3(0, 0, 1), Vec3(0, 1, 0)), 1.0f, 1e-3f) << "lying flat";
}

TEST_F(ScenePartsTest, TheSideCameraKeepsItsOffsetFromThePlayerAndLooksAcrossThePlane) {
  scene("Side", R"([
    {"name": "Heli", "tag": "Player", "position": [300, 30, 0]},
    {"name": "camera2D", "position": [0, 10, -70], "components": [
      {"type": "KXSideCamera", "fields": {"offset": [0, 6, -70], "followRate": 4, "minHeight": 10}}]}])");
  start({"Side"});
  load("Side");
  runFor(3);
  Transform& cam = object("camera2D").transform();
  // The player at (300, 30, 0) plus the offset (0, 6, -70).
  EXPECT_NEAR(glm::distance(cam.position(), Vec3(300, 36, -70)), 0.0f, 0.1f);
  EXPECT_NEAR(glm::dot(cam.forward(), Vec3(0, 0, 1)), 1.0f, 1e-5f);
  // With the player on the ground the offset alone would give a height of 6, so the minimum of 10
  // has to take over.
  object("Heli").transform().setPosition(Vec3(320, 0, 0));
  runFor(3);
  EXPECT_NEAR(cam.position().y, 10.0f, 0.1f) << "never below its lowest";
}

}  // namespace
}  // namespace quelmo::testing
