// Particles on a real headless engine: emitters from content burst, emit and trail, keep to their
// bounds on live particles (per emitter and per scene), end and remove their object, linger after their
// object when asked, move in closed form, and reach a renderer only where a camera sees them (and
// never headless).

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_system.h"
#include "platform/render/render_types_registration.h"
#include "platform/scene/content_scenes.h"
#include "tests/support/engine_lookup.h"
#include "tests/support/test_paths.h"

namespace quelmo {
namespace {

// Each test gets its own folder and registry. SetUp registers the component types and writes the
// scene list; the test must then call load() before emitter() or particles(), as both dereference
// the engine that load() creates.
class Particles : public ::testing::Test {
 protected:
  void SetUp() override {
    render::registerTypes(*registry);
    testing::writeTextFile(dir / "build.json", R"({"scenes": ["Test"]})");
  }

  // One emitter "E" with these fields (JSON object text), plus `more` objects.
  Engine& load(const std::string& fields, const std::string& more = "", bool withRender = true) {
    // The pieces are joined as plain text, so fields must be a whole JSON object, and more must
    // begin with a comma because it follows the first object in the list.
    testing::writeTextFile(dir / "scenes/Test.json", R"({"objects": [{"name": "E", "components": [
        {"type": "ParticleEmitter", "fields": )" + fields +
                                                         "}]}" + more + "]}");
    EngineConfig c;
    c.name = "particles";
    c.registry = registry;
    // A fixed seed makes the random lives, speeds and directions come out the same on every run.
    c.seed = 7;
    c.captureLog = true;
    c.contentDir = dir;
    // One step() advances time by 0.02 s, so the tests count frames as time: 50 steps make a
    // second.
    c.frameStep = 0.02;
    engine = std::make_unique<Engine>(c);
    installContent(*engine);
    if (withRender) render::installRender(*engine, true);
    EXPECT_TRUE(engine->loadSceneNow("Test"));
    testing::expectNoErrors(*engine);
    return *engine;
  }
  // Looks the component up again on every call, so a test need not hold a reference across frames
  // in which objects may be removed.
  ParticleEmitter& emitter(const std::string& name = "E") {
    return testing::componentOf<ParticleEmitter>(*engine, name);
  }
  ParticleSystem& particles() { return ParticleSystem::of(*engine); }

  // Declared before the engine, and so destroyed after it.
  std::shared_ptr<TypeRegistry> registry = std::make_shared<TypeRegistry>();
  std::filesystem::path dir = testing::freshTestFolder();
  std::unique_ptr<Engine> engine;
};

TEST_F(Particles, BoundsOnLiveParticlesHoldPerEmitterAndPerScene) {
  // Two emitters that would each make 500 a second for 4 s; each may hold 60, the scene 90.
  load(R"({"rate": 500, "lifeTime": [4, 4], "maxParticles": 60})",
       R"(, {"name": "F", "components": [{"type": "ParticleEmitter", "fields":
            {"rate": 500, "lifeTime": [4, 4], "maxParticles": 60}}]})");
  // The limit is below the 60 + 60 the two emitters could hold together, so it has to cut in
  // before both are full.
  particles().setSceneLimit(90);
  size_t most = 0;
  // 100 frames are 2 s, less than the 4 s each particle lives, so none dies and the counts can
  // only grow up to their limits.
  for (int i = 0; i < 100; ++i) {
    engine->step();
    ASSERT_LE(emitter("E").liveCount(), 60u);
    ASSERT_LE(emitter("F").liveCount(), 60u);
    ASSERT_EQ(size_t(particles().liveCount()), emitter("E").liveCount() + emitter("F").liveCount());
    ASSERT_LE(particles().liveCount(), 90);
    most = std::max(most, emitter("E").liveCount() + emitter("F").liveCount());
  }
  EXPECT_EQ(most, 90u) << "the scene's limit was reached and held";
  EXPECT_LT(emitter("F").liveCount(), 60u) << "the scene ran out before the second emitter was full";

  // Room in the scene again: both fill up to their own bound.
  particles().setSceneLimit(1000);
  // The two are 30 particles short between them, and at 500 a second each can make 10 a frame, so
  // five frames are enough.
  for (int i = 0; i < 5; ++i) engine->step();
  EXPECT_EQ(emitter("E").liveCount(), 60u);
  EXPECT_EQ(emitter("F").liveCount(), 60u);
  EXPECT_EQ(particles().liveCount(), 120);
}

TEST_F(Particles, ABurstEndsAndRemovesItsObjectWhileALoopingEmitterGoesOn) {
  // Both emitters set autoDestroy, so the difference in outcome comes from looping being off in
  // the first.
  load(R"({"burst": 12, "lifeTime": [0.3, 0.5], "startSpeed": [1, 3], "spread": 180, "looping": false,
           "autoDestroy": true})",
       R"(, {"name": "Loop", "components": [{"type": "ParticleEmitter", "fields": {"rate": 50,
            "lifeTime": [0.2, 0.2], "autoDestroy": true}}]})");
  engine->step();
  EXPECT_EQ(emitter().liveCount(), 12u) << "the burst comes at once";
  EXPECT_FALSE(emitter().emitting());
  // Starts at 1 because the step that made the burst has already run. The cap of 100 stops the
  // loop if the object is never removed.
  int frames = 1;
  while (engine->find("E") && frames < 100) {
    engine->step();
    ++frames;
  }
  EXPECT_EQ(engine->find("E"), nullptr) << "the burst's object is removed once its last particle died";
  EXPECT_GE(frames * 0.02, 0.3) << "not before the shortest life";
  // The longest life is 0.5 s; the remaining 0.06 s allows three frames for the removal to take
  // effect.
  EXPECT_LE(frames * 0.02, 0.56) << "and just after the longest";
  EXPECT_NE(engine->find("Loop"), nullptr) << "a looping emitter is never done";
  // With the burst's object gone, none of its particles may still be counted.
  EXPECT_EQ(size_t(particles().liveCount()), emitter("Loop").liveCount());
}

TEST_F(Particles, ATrailIsSpreadAlongTheEmittersPathAndLingersAfterItsObject) {
  load(R"({"ratePerDistance": 2, "lifeTime": [3, 3], "maxParticles": 1000, "keepOnDestroy": true})");
  // Runs one frame at rest first, so that the jump below is the only distance the emitter has
  // covered.
  engine->step();
  ASSERT_EQ(emitter().liveCount(), 0u) << "standing still emits nothing";
  SceneObject& e = testing::objectNamed(*engine, "E");
  e.transform().setPosition({0, 0, 10});  // ten units in one frame
  engine->step();
  // The cloud belongs to the emitter, so this reference is used only before the object is
  // destroyed.
  const ParticleCloud& cloud = emitter().cloud();
  // Two particles per unit over ten units make 20.
  ASSERT_EQ(cloud.size(), 20u);
  // Both start outside the path from 0 to 10, so the first particle replaces them.
  float minZ = 100, maxZ = -100;
  for (const auto& p : cloud.particles) {
    minZ = std::min(minZ, p.position.z);
    maxZ = std::max(maxZ, p.position.z);
    // Birth times count from the cloud's epoch, so the engine's time has to be shifted by it
    // before the two can be compared.
    EXPECT_LE(p.birth, float(engine->time() - cloud.epoch)) << "born during the frame that moved it";
  }
  EXPECT_LT(minZ, 1.0f) << "from where it was";
  EXPECT_GT(maxZ, 9.0f) << "to where it is";

  // Destroyed with its object, the trail stays in the scene until its particles die.
  engine->destroy(e);
  engine->step();
  EXPECT_EQ(engine->find("E"), nullptr);
  // The emitter is gone with its object, but the system keeps the cloud and still counts its 20
  // particles as live.
  EXPECT_EQ(particles().lingeringCount(), 1u);
  EXPECT_EQ(particles().liveCount(), 20);
  // 160 frames are 3.2 s, a little over the 3 s life; the loop stops sooner if the trail is gone.
  for (int i = 0; i < 160 && particles().lingeringCount(); ++i) engine->step();
  EXPECT_EQ(particles().lingeringCount(), 0u);
  EXPECT_EQ(particles().liveCount(), 0);
}

TEST_F(Particles, MotionIsClosedFormUnderGravityAndDrag) {
  load(R"({"burst": 1, "lifeTime": [5, 5], "startSpeed": [10, 10], "direction": [0, 1, 0], "gravity": 1,
           "sizes": [1, 3], "colors": ["#ffffffff", "#ffffff00"]})",
       R"(, {"name": "Dragged", "components": [{"type": "ParticleEmitter", "fields": {"burst": 1,
            "lifeTime": [5, 5], "startSpeed": [10, 10], "drag": 2}}]})");
  engine->step();
  // The first step made the particle, so these 50 bring its age to one second out of five.
  for (int i = 0; i < 50; ++i) engine->step();  // one second
  std::vector<render::ParticleInstance> out;
  emitter().writeInstances(out);
  ASSERT_EQ(out.size(), 1u);
  // 10 - 4.905 gives a height of 5.095.
  EXPECT_NEAR(out[0].position.y, 10 * 1.0f - 0.5f * 9.81f * 1.0f, 1e-3) << "thrown up, falling back";
  EXPECT_NEAR(out[0].size, 1 + 2 * 0.2f, 1e-3) << "a fifth of its life: a fifth of the way to 3";
  // Alpha runs from 1 to 0 over the life, so a fifth of the way leaves 0.8.
  EXPECT_NEAR(out[0].color.a, 0.8f, 1e-3);
  out.clear();
  emitter("Dragged").writeInstances(out);
  ASSERT_EQ(out.size(), 1u);
  // This comes to 10 x 0.8647 / 2, about 4.32. The length is compared because this emitter names
  // no direction.
  EXPECT_NEAR(glm::length(out[0].position), 10 * (1 - std::exp(-2.0f)) / 2, 1e-3)
      << "drag 2 for a second: (1 - e^-2) / 2 of the speed";
}

TEST_F(Particles, OnlyEmittersACameraSeesAreBuiltForDrawingAndHeadlessNothingIsDrawn) {
  // The emitter sits 20 units ahead of "Eye"; "Behind" 20 units behind it.
  load(R"({"burst": 30, "lifeTime": [9, 9], "startSpeed": [1, 1], "spread": 180})",
       R"(, {"name": "Behind", "position": [0, 0, -40], "components": [{"type": "ParticleEmitter", "fields":
            {"burst": 30, "lifeTime": [9, 9]}}]},
          {"name": "Eye", "position": [0, 0, -20], "components": [{"type": "Camera"}]})");
  engine->step();
  EXPECT_EQ(particles().liveCount(), 60) << "both simulate";
  EXPECT_TRUE(RenderSystem::of(*engine)->lastFrame().particles.empty()) << "a headless frame draws none";
  EXPECT_EQ(RenderSystem::of(*engine)->renderer().stats().particlesDrawn, 0);

  // What a drawing renderer would be handed: the emitter in view, not the one behind the camera.
  auto renderer = render::Renderer::create(render::RendererSettings{.headless = true});
  // This second renderer is only there to be passed to buildBatches, and is given a frame size
  // first.
  renderer->beginFrame({320, 200});
  render::Camera eye;
  eye.world = testing::objectNamed(*engine, "Eye").transform().localToWorld();
  std::vector<render::ParticleBatch> batches;
  std::vector<render::ParticleInstance> instances;
  particles().buildBatches(*renderer, std::span<const render::Camera>(&eye, 1), batches, instances);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].particles.size(), 30u);
  EXPECT_EQ(instances.size(), 30u) << "nothing was built for the emitter behind the camera";
  // The spread of 180 degrees throws particles to both sides of the emitter at z = 0, so the
  // bounds must straddle it.
  EXPECT_LT(batches[0].bounds.min.z, 0.0f);
  EXPECT_GT(batches[0].bounds.max.z, 0.0f);

  // The rotation is applied in the camera's own frame, so it stays at z = -20 and now looks
  // towards -z, with "Behind" 20 units ahead.
  eye.world = glm::rotate(eye.world, glm::radians(180.0f), glm::vec3(0, 1, 0));  // turned round
  // The vectors still hold the first result. One batch afterwards shows that the call replaces
  // their contents and does not add to them.
  particles().buildBatches(*renderer, std::span<const render::Camera>(&eye, 1), batches, instances);
  ASSERT_EQ(batches.size(), 1u);
  // "Behind" sits at z = -40 and the first emitter at 0, so a bound below -30 can only belong to
  // the former.
  EXPECT_LT(batches[0].bounds.max.z, -30.0f) << "now only the other one";
}

TEST_F(Particles, ContentNamesTheBlendingAndShapeAndRefusesOthersByName) {
  load(R"({"blend": "additive", "shape": "spark"})");
  EXPECT_EQ(emitter().blend, render::ParticleBlend::Additive);
  EXPECT_EQ(emitter().shape, render::ParticleShape::Spark);

  // Overwrites the scene on disk and loads it directly, because the fixture's load() expects an
  // error-free log and would fail the test here.
  testing::writeTextFile(dir / "scenes/Test.json", R"({"objects": [{"name": "E", "components": [
      {"type": "ParticleEmitter", "fields": {"blend": "glow"}}]}]})");
  engine->loadSceneNow("Test");
  bool named = false;
  // Both texts must appear in the same error entry; two separate messages with one each would not
  // do.
  for (const auto& e : engine->log().entries())
    named |= e.level == LogLevel::Error && e.text.find("blend") != std::string::npos &&
             e.text.find("\"additive\"") != std::string::npos;
  EXPECT_TRUE(named) << "the error names the field and the choices";
}

}  // namespace
}  // namespace quelmo
