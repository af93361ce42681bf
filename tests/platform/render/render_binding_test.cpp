// The scene binding of the renderer on a real headless engine: scenes from content with cameras, mesh
// renderers, lights and render settings become the frame the renderer draws.

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/camera_component.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_system.h"
#include "platform/render/render_types_registration.h"
#include "platform/scene/content_scenes.h"
#include "tests/platform/render/scene_change_content.h"
#include "tests/support/test_paths.h"

namespace quelmo {
namespace {

// Writes small content folders to disk, loads them into a headless engine and compares the frame
// RenderSystem built, its counters and its pixels with what the JSON asked for. The fixture holds
// the folder, the type registry and the current engine; load() writes a scene, replaces the engine
// and loads it. Tests then change components through component() or root(), call step() and read
// the result through drawn() and itemOf(), because changes show up in the next frame. The last
// test skips the engine and runs the content checker over a scene of mistakes.
void write(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // engine reads it. Opening truncates, which lets load() rewrite the same scene file several
  // times in one test.
  std::ofstream(p, std::ios::binary) << text;
}

void writeBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(p.parent_path());
  // Written with an explicit length, since the float data contains zero bytes that would end a C
  // string.
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// One triangle with a green base colour, its buffer in a file beside it.
void writeTriangleModel(const std::filesystem::path& gltf) {
  // Three corners of three floats make 9 * 4 = 36 bytes. The byteLength, count, min and max in the
  // JSON below repeat these facts and must change together with the positions.
  std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  std::vector<uint8_t> bytes(positions.size() * sizeof(float));
  std::memcpy(bytes.data(), positions.data(), bytes.size());
  writeBytes(gltf.parent_path() / "triangle.bin", bytes);
  write(gltf, R"({"asset": {"version": "2.0"},
    "buffers": [{"byteLength": 36, "uri": "triangle.bin"}],
    "bufferViews": [{"buffer": 0, "byteLength": 36}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                   "min": [0, 0, 0], "max": [1, 1, 0]}],
    "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [0, 1, 0, 1]}}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "material": 0}]}]})");
}

class RenderBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scene files name components by type, so the registry has to know them before load()
    // runs.
    render::registerTypes(*registry);
    write(dir / "build.json", R"({"scenes": ["Test"]})");
  }

  // Takes the text of a JSON array of objects. The previous engine goes away here, so references
  // from component(), root() or system() must be fetched again after a second load(). With
  // withRender false the scene loads without a render system, and the caller installs it later.
  Engine& load(const std::string& objects, bool withRender = true) {
    // Wraps the array: "[...]" becomes {"objects": [...]}.
    write(dir / "scenes/Test.json", R"({"objects": )" + objects + "}");
    EngineConfig c;
    c.name = "render-test";
    c.registry = registry;
    c.seed = 1;
    c.captureLog = true;
    c.contentDir = dir;
    // The pixel positions and screen points in the tests are worked out for 320 x 200; changing
    // the size means recalculating them.
    c.screenWidth = 320;
    c.screenHeight = 200;
    // The new engine is constructed before the assignment destroys the old one, so in a second
    // load() both exist for a moment.
    engine = std::make_unique<Engine>(c);
    installContent(*engine);
    if (withRender) render::installRender(*engine, true);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // return a reference.
    EXPECT_TRUE(engine->loadSceneNow("Test"));
    return *engine;
  }
  // Needs an installed renderer: of() gives null without one, as the late-install test checks.
  RenderSystem& system() { return *RenderSystem::of(*engine); }
  template <class T>
  T& component(const std::string& object) {
    // This lookup serves active objects. For an inactive one such as "Hidden" the tests go through
    // root().
    SceneObject* o = engine->scene().find(object);
    if (!o) throw std::runtime_error("no active object " + object);
    // The pointer is dereferenced unchecked, so the object must carry a T.
    return *o->getComponent<T>();
  }
  // Compares names among the scene's top-level objects, active or not, and returns the first
  // match. Children are not searched.
  SceneObject& root(const std::string& name) {
    for (SceneObject* r : engine->scene().roots())
      if (r->name() == name) return *r;
    throw std::runtime_error("no root " + name);
  }
  // The objects whose renderers were in the last frame, in frame order.
  std::vector<std::string> drawn() {
    std::vector<std::string> names;
    // An entry turns null when its renderer has been destroyed since the frame was built. Being
    // listed does not mean being visible: objects culled by the camera are in the list as well.
    for (const auto& r : system().lastFrameRenderers())
      names.push_back(r ? r->object().name() : "(destroyed)");
    return names;
  }
  // Renderers and items run in parallel, so the index of the matching renderer is the index of its
  // draw item. The result refers into the last frame; fetch it again after a step().
  const render::DrawItem& itemOf(const std::string& name) {
    const auto& renderers = system().lastFrameRenderers();
    for (size_t i = 0; i < renderers.size(); ++i)
      if (renderers[i] && renderers[i]->object().name() == name) return system().lastFrame().items[i];
    throw std::runtime_error(name + " was not in the frame");
  }

  // Members are destroyed in reverse order, so the engine goes before the folder path and this
  // registry reference.
  std::shared_ptr<TypeRegistry> registry = std::make_shared<TypeRegistry>();
  std::filesystem::path dir = testing::freshTestFolder();
  std::unique_ptr<Engine> engine;
};

// A camera at (0, 1, -10) looking along +z with a far plane at 100, and boxes around it.
constexpr const char* kBoxes = R"([
  {"name": "Eye", "position": [0, 1, -10], "components": [{"type": "Camera", "fields": {"farClipPlane": 100}}]},
  {"name": "Ahead", "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "materials": ["#ff0000"]}}]},
  {"name": "Behind", "position": [0, 0, -30], "components": [{"type": "MeshRenderer", "fields": {"mesh": "Box"}}]},
  {"name": "Far", "position": [0, 0, 200], "components": [{"type": "MeshRenderer", "fields": {"mesh": "box"}}]},
  {"name": "Off", "position": [0, 0, 5],
   "components": [{"type": "MeshRenderer", "enabled": false, "fields": {"mesh": "cylinder"}}]},
  {"name": "Hidden", "active": false, "position": [-2, 0, 0],
   "components": [{"type": "MeshRenderer", "fields": {"mesh": "capsule"}}]},
  {"name": "Two", "position": [2, 0, 0], "scale": [2, 2, 2], "components": [{"type": "MeshRenderer", "fields": {
     "mesh": "sphere", "materials": ["#00ff00", {"color": [0, 0, 1, 0.5], "unlit": true, "tiling": [2, 3]}],
     "castShadows": false}}]}
])";

// Follows one list through three kinds of change: switching components, switching whole objects
// and destroying. Both the membership and the order of the list are checked.
TEST_F(RenderBinding, DrawListFollowsEnabledActiveAndDestroyedAndCullsOutsideTheView) {
  load(kBoxes);
  engine->step();
  // "Off" has a disabled component and "Hidden" an inactive object, so neither is listed. "Box"
  // and "box" name the same mesh.
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Ahead", "Behind", "Far", "Two"}));
  EXPECT_EQ(system().renderer().stats().cameras, 1);
  // Four are listed and two drawn. From the camera at z -10, "Behind" at z -30 lies 20 units to
  // the back and "Far" at z 200 lies 210 units ahead, beyond the far plane at 100.
  EXPECT_EQ(system().renderer().stats().itemsDrawn, 2)
      << "Behind is behind the camera, Far past its far plane";

  const render::DrawItem& two = itemOf("Two");
  EXPECT_EQ(two.mesh, system().renderer().primitiveMesh(render::PrimitiveShape::Sphere));
  EXPECT_FALSE(two.castsShadows);
  // Translation times scale: a vertex is scaled first and moved afterwards, so the object stays at
  // x = 2. The other order would put it at x = 4.
  EXPECT_EQ(two.world, glm::scale(glm::translate(glm::mat4(1), glm::vec3(2, 0, 0)), glm::vec3(2)));
  ASSERT_EQ(two.materials.size(), 2u);
  EXPECT_EQ(two.materials[0].color, glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(two.materials[1].color, glm::vec4(0, 0, 1, 0.5f));
  EXPECT_TRUE(two.materials[1].unlit);
  EXPECT_EQ(two.materials[1].textureScale, glm::vec2(2, 3));

  component<MeshRenderer>("Ahead").setEnabled(false);
  // The object is active and just its component is disabled, whereas "Hidden" below has an enabled
  // component on an inactive object. Both routes have to end in the list.
  root("Off").getComponent<MeshRenderer>()->setEnabled(true);
  root("Hidden").setActive(true);
  engine->step();
  // Renderers that become active join at the end, in the order they were switched on, while the
  // others keep their places.
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Behind", "Far", "Two", "Off", "Hidden"}));
  // "Two", "Off" and "Hidden" are in view; "Behind" and "Far" are still culled.
  EXPECT_EQ(system().renderer().stats().itemsDrawn, 3);

  // Destroyed this frame: still there until the end of the frame, but no longer drawn.
  engine->destroy(*engine->find("Two"));
  engine->step();
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Behind", "Far", "Off", "Hidden"}));
  // Deactivating the object takes its renderer out just as disabling the component does.
  root("Hidden").setActive(false);
  engine->step();
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Behind", "Far", "Off"}));
}

TEST_F(RenderBinding, MaterialsAndMeshesSwapAtRunTime) {
  // A 2 x 2 picture, so the size check further down can recognise it.
  render::Image picture(2, 2, 0xff00ffffu);
  std::filesystem::create_directories(dir / "resources/textures");
  // Content refers to this file as "textures/check": relative to the resources folder and without
  // the extension. The model below follows the same pattern.
  ASSERT_TRUE(render::writePng(dir / "resources/textures/check.png", picture));
  writeTriangleModel(dir / "resources/models/triangle.gltf");
  load(kBoxes);
  auto& two = component<MeshRenderer>("Two");
  // "Two" starts with slots 0 and 1. Writing slot 1 replaces it, and writing slot 2, one past the
  // end, appends a third.
  two.setMaterial(1, Color{1, 0, 0, 1});
  two.setMaterial(2, Color{0, 0, 0, 1});
  // With three slots, writing index 4 would leave a gap and throws. Reading is stricter: index 3
  // already throws, although it is the next slot that could be written.
  EXPECT_THROW(two.setMaterial(4, Color{}), std::out_of_range);
  EXPECT_THROW(two.material(3), std::out_of_range);
  engine->step();
  ASSERT_EQ(itemOf("Two").materials.size(), 3u);
  EXPECT_EQ(itemOf("Two").materials[1].color, glm::vec4(1, 0, 0, 1));
  EXPECT_FALSE(itemOf("Two").materials[1].unlit) << "the whole material is replaced";

  // Calls the operation by its name, with the colour wrapped in a Value. The loop after the next
  // step shows that it recolours the three slots together.
  EXPECT_TRUE(engine->callOperation(two, "SetColor", Value(Color{0, 0, 1, 1})));
  auto& ahead = component<MeshRenderer>("Ahead");
  // The list has to be emptied first: the red material from the scene would otherwise take the
  // place of the model's own green.
  ahead.setMaterials({});
  ahead.setMesh("models/triangle");
  engine->step();
  for (const auto& m : itemOf("Two").materials) EXPECT_EQ(m.color, glm::vec4(0, 0, 1, 1));
  const render::DrawItem& model = itemOf("Ahead");
  // The bounds are optional, so they are checked before being dereferenced.
  std::optional<render::Bounds> bounds = system().renderer().meshBounds(model.mesh);
  ASSERT_TRUE(bounds);
  EXPECT_NEAR(bounds->size().x, 1.0f, 1e-5f) << "the glTF triangle, not a box";
  ASSERT_EQ(model.materials.size(), 1u) << "a model without materials draws in its own colours";
  EXPECT_EQ(model.materials[0].color, glm::vec4(0, 1, 0, 1));

  // A texture material by path, and a mesh name no one knows (logged once, nothing drawn).
  MeshMaterial textured;
  // A plain string is the short form of a material. Here it is a texture path, where kBoxes uses
  // "#ff0000" for a colour.
  nlohmann::json def = "textures/check";
  // The smallest context fromJson can work with. It hands over the engine and ignores deferred
  // object references, since a texture path does not refer to a scene object.
  struct Ctx : LoadContext {
    Engine& e;
    explicit Ctx(Engine& x) : e(x) {}
    Engine& engine() override { return e; }
    void deferReference(const std::string&, const std::string&, std::function<bool(SceneObject&)>) override {}
  } ctx(*engine);
  std::string error;
  ASSERT_TRUE(FieldTraits<MeshMaterial>::fromJson(def, textured, ctx, error)) << error;
  ahead.setMaterials({textured});
  // Setting an unknown mesh does not throw; the problem is logged when the object should be drawn.
  component<MeshRenderer>("Behind").setMesh("models/none");
  // Two frames rather than one, so that the count of 1 below shows the message is not repeated per
  // frame.
  engine->run(2);
  render::TextureId texture = itemOf("Ahead").materials[0].texture;
  EXPECT_EQ(system().renderer().textureName(texture), "textures/check");
  EXPECT_EQ(system().renderer().textureSize(texture), glm::ivec2(2, 2));
  // "Behind" is still enabled but drops out for want of a mesh. "Ahead" keeps its first place
  // through the mesh and material changes.
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Ahead", "Far", "Two"}));
  EXPECT_EQ(engine->log().countContaining("Mesh \"models/none\" cannot be drawn"), 1u);
}

// The renderer's copies of pictures and meshes follow the scenes that use them: a scene change releases
// what only the old scene drew and keeps (without a second upload) what the new one draws too.
TEST_F(RenderBinding, ASceneChangeReleasesTheTexturesAndMeshesOnlyTheOldSceneUsed) {
  testing::writeSceneChangeContent(dir);
  // The engine is set up by hand because load() would write and open the scene "Test", while this
  // test moves between "Old" and "New".
  EngineConfig c;
  c.name = "render-test";
  c.registry = registry;
  c.seed = 1;
  c.captureLog = true;
  c.contentDir = dir;
  engine = std::make_unique<Engine>(c);
  installContent(*engine);
  render::installRender(*engine, true);
  ASSERT_TRUE(engine->loadSceneNow("Old"));
  // Something that outlives scenes (a value kept in the statics) holds a picture of its own.
  std::string error;
  // The local variable plays the part of the long-lived holder: the resource stays in use until
  // kept.reset() further down.
  auto kept = engine->resources().load<TextureResource>("textures/kept", error);
  ASSERT_TRUE(kept) << error;
  // Asks for the renderer's copy directly, as no object in the test's frames is looked up for this
  // picture.
  const render::TextureId keptId = system().textureFor(kept);
  engine->step();
  const render::TextureId shared = itemOf("Shared").materials[0].texture;
  const render::TextureId old = itemOf("Gone").materials[0].texture;
  const render::MeshId model = itemOf("Model").mesh;
  const render::Renderer& renderer = system().renderer();
  // Later checks expect some of these to be gone, which would prove nothing had they not existed
  // here.
  ASSERT_TRUE(renderer.alive(shared) && renderer.alive(old) && renderer.alive(model) &&
              renderer.alive(keptId));
  // The three textures are shared, old and kept; the one mesh is the triangle model.
  EXPECT_EQ(system().textureCopies(), 3u);
  EXPECT_EQ(system().meshCopies(), 1u);

  ASSERT_TRUE(engine->loadSceneNow("New"));
  // The checks wait for a frame of the new scene, so they see what it draws as well as what was
  // dropped.
  engine->step();
  EXPECT_EQ(itemOf("Again").materials[0].texture, shared) << "the same copy: not uploaded again";
  EXPECT_TRUE(renderer.alive(shared));
  EXPECT_FALSE(renderer.alive(old));
  EXPECT_FALSE(renderer.alive(model));
  EXPECT_TRUE(renderer.alive(keptId));
  // Of three textures, shared survives because the new scene draws it and kept because the test
  // holds it. The old one is gone.
  EXPECT_EQ(system().textureCopies(), 2u);
  EXPECT_EQ(system().meshCopies(), 0u);
  Resources& cache = engine->resources();
  // The resource cache is separate from the renderer's copies. A release has to reach both, or the
  // memory would stay in use on one side.
  EXPECT_TRUE(cache.cached<TextureResource>("textures/shared"));
  EXPECT_TRUE(cache.cached<TextureResource>("textures/kept"));
  EXPECT_FALSE(cache.cached<TextureResource>("textures/old")) << "the pixels go with the copy";
  EXPECT_FALSE(cache.cached<MeshResource>("models/triangle"));

  // Back in the old scene its pictures and mesh are loaded and drawn again.
  kept.reset();
  ASSERT_TRUE(engine->loadSceneNow("Old"));
  engine->step();
  // With the scene changed and its last holder reset, the kept picture has nothing left to keep it
  // alive.
  EXPECT_FALSE(renderer.alive(keptId));
  // Both scenes draw this picture, so its id has lasted through two scene changes.
  EXPECT_EQ(itemOf("Shared").materials[0].texture, shared);
  EXPECT_TRUE(renderer.alive(itemOf("Gone").materials[0].texture));
  // Looked up by name, because the reloaded picture need not get the id it had before.
  EXPECT_EQ(renderer.textureName(itemOf("Gone").materials[0].texture), "textures/old");
  EXPECT_TRUE(renderer.alive(itemOf("Model").mesh));
  // Shared and old; kept no longer counts.
  EXPECT_EQ(system().textureCopies(), 2u);
}

TEST_F(RenderBinding, SunPointLightsAmbientAndFogComeFromTheScene) {
  // "Dim" comes before "Sun" on purpose: taking the first directional light instead of the
  // brightest would give intensity 0.3. The two spellings of "directional" show that case does not
  // matter.
  load(R"([
    {"name": "Eye", "components": [{"type": "Camera"}]},
    {"name": "Dim", "rotation": [90, 0, 0], "components": [{"type": "Light",
      "fields": {"type": "directional", "intensity": 0.3}}]},
    {"name": "Sun", "rotation": [45, 0, 0], "components": [{"type": "Light",
      "fields": {"type": "Directional", "intensity": 1.2, "color": "#ff8000"}}]},
    {"name": "Lamp", "position": [1, 2, 3], "components": [{"type": "Light",
      "fields": {"type": "point", "intensity": 2, "range": 7, "color": [0, 1, 0]}}]},
    {"name": "Unlit", "components": [{"type": "Light", "enabled": false, "fields": {"type": 1}}]},
    {"name": "Look", "components": [{"type": "RenderSettings", "fields": {"ambientColor": [0.1, 0.2, 0.3],
      "fog": true, "fogMode": "exponentialSquared", "fogColor": "#ffffff", "fogDensity": 0.05,
      "fogStart": 5, "fogEnd": 50}}]}
  ])");
  engine->step();
  const render::FrameScene& f = system().lastFrame();
  EXPECT_TRUE(f.sun.enabled);
  EXPECT_FLOAT_EQ(f.sun.intensity, 1.2f) << "the brightest directional light is the sun";
  // The green part of #ff8000 is 0x80 = 128, about 0.502 on the scale from 0 to 1.
  EXPECT_NEAR(f.sun.color.g, 128 / 255.0f, 1e-6f);
  glm::vec3 forward = engine->find("Sun")->transform().forward();
  // The sun shines along its object's forward axis, so the direction points away from the light.
  EXPECT_NEAR(glm::distance(f.sun.direction, forward), 0.0f, 1e-6f);
  // At 45 degrees y is -sin(45°), about -0.71, which leaves room below the limit of -0.5.
  EXPECT_LT(f.sun.direction.y, -0.5f) << "tilted 45 degrees down";
  // "Lamp" alone; the disabled light is left out.
  ASSERT_EQ(f.pointLights.size(), 1u);
  EXPECT_EQ(f.pointLights[0].position, glm::vec3(1, 2, 3));
  // The colour arrives as written, without the intensity of 2 multiplied in.
  EXPECT_EQ(f.pointLights[0].color, glm::vec3(0, 1, 0));
  EXPECT_FLOAT_EQ(f.pointLights[0].range, 7.0f);
  EXPECT_EQ(f.ambient, glm::vec3(0.1f, 0.2f, 0.3f));
  EXPECT_TRUE(f.fog.enabled);
  EXPECT_EQ(f.fog.mode, render::FogMode::ExponentialSquared);
  EXPECT_FLOAT_EQ(f.fog.density, 0.05f);
  // The end distance is passed on even though the exponential mode works with the density.
  EXPECT_FLOAT_EQ(f.fog.end, 50.0f);

  // The two directional lights go by different routes, one by its component and one by its object.
  // Removing the sun alone would promote "Dim".
  component<Light>("Sun").setEnabled(false);
  engine->find("Dim")->setActive(false);
  component<RenderSettings>("Look").setEnabled(false);
  engine->step();
  EXPECT_FALSE(system().lastFrame().sun.enabled) << "no directional light left";
  EXPECT_FALSE(system().lastFrame().fog.enabled);
  // Without active settings the frame falls back to the defaults of a new FrameScene, not to the
  // last values.
  EXPECT_EQ(system().lastFrame().ambient, render::FrameScene{}.ambient);
}

// The main camera is picked among enabled cameras on active objects: tagged ones first, then the
// greatest depth, then the earliest in the hierarchy. No step() is needed between loading and
// asking.
TEST_F(RenderBinding, MainCameraIsTheTaggedOneElseTheDeepest) {
  struct Case {
    const char* what;
    const char* objects;
    const char* expected;  // empty: none
  };
  // Hierarchy order visits an object's children before its next sibling. In the tie case A, a
  // child of P, therefore precedes the root B. In the case with two tags B precedes its child C,
  // and A's depth of 9 does not help it against a tag.
  const Case cases[] = {
      {"highest depth", R"([{"name": "A", "components": [{"type": "Camera", "fields": {"depth": 0}}]},
                           {"name": "B", "components": [{"type": "Camera", "fields": {"depth": 2}}]}])",
       "B"},
      {"the tag beats depth", R"([{"name": "A", "tag": "MainCamera", "components": [{"type": "Camera"}]},
                                  {"name": "B", "components": [{"type": "Camera", "fields": {"depth": 2}}]}])",
       "A"},
      {"a disabled tagged camera does not count",
       R"([{"name": "A", "tag": "MainCamera", "components": [{"type": "Camera", "enabled": false}]},
           {"name": "B", "components": [{"type": "Camera", "fields": {"depth": -1}}]}])",
       "B"},
      {"nor one on an inactive object",
       R"([{"name": "P", "active": false, "children": [{"name": "A", "tag": "MainCamera",
              "components": [{"type": "Camera", "fields": {"depth": 5}}]}]},
           {"name": "B", "components": [{"type": "Camera"}]}])",
       "B"},
      {"ties go to the first in the hierarchy",
       R"([{"name": "P", "children": [{"name": "A", "components": [{"type": "Camera", "fields": {"depth": 1}}]}]},
           {"name": "B", "components": [{"type": "Camera", "fields": {"depth": 1}}]}])",
       "A"},
      {"two tagged: the first in the hierarchy",
       R"([{"name": "A", "components": [{"type": "Camera", "fields": {"depth": 9}}]},
           {"name": "B", "tag": "MainCamera", "children": [{"name": "C", "tag": "MainCamera",
              "components": [{"type": "Camera"}]}], "components": [{"type": "Camera"}]}])",
       "B"},
      {"no camera", R"([{"name": "A"}])", ""},
  };
  for (const Case& c : cases) {
    // The cases share the same checks, so a failure needs the case's name to be told apart.
    SCOPED_TRACE(c.what);
    load(c.objects);
    Camera* main = system().mainCamera();
    if (*c.expected == 0) {
      EXPECT_EQ(main, nullptr);
    } else {
      // Ends the whole test on failure, since the next line dereferences the pointer.
      ASSERT_NE(main, nullptr);
      EXPECT_EQ(main->object().name(), c.expected);
    }
  }

  // Hierarchy order, not the order of enabling: B's camera was enabled first.
  load(R"([{"name": "A", "components": [{"type": "Camera", "enabled": false}]},
           {"name": "B", "components": [{"type": "Camera"}]}])");
  root("A").getComponent<Camera>()->setEnabled(true);
  EXPECT_EQ(system().mainCamera()->object().name(), "A");
  // Both enabled cameras are listed, not just the main one.
  EXPECT_EQ(system().cameras().size(), 2u);
}

TEST_F(RenderBinding, CamerasDrawInDepthOrderIntoTheirViewports) {
  // "Top" stands first in the file but must be drawn last, so file order cannot pass for depth
  // order. Its viewport starts at 0.5 * 320 = pixel 160; "Under" covers the whole screen.
  load(R"([
    {"name": "Top", "components": [{"type": "Camera", "fields": {"depth": 1, "clearColor": "#0000ff",
      "viewportRect": {"x": 0.5, "width": 0.5}}}]},
    {"name": "Under", "components": [{"type": "Camera", "fields": {"depth": 0, "clearColor": "#ff0000"}}]}
  ])");
  engine->step();
  // The headless renderer produces a real picture too. Without any meshes in the scene, the pixels
  // show the clear colours alone.
  render::Image frame = system().renderer().captureFrame();
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 200);
  EXPECT_EQ(frame.pixel(10, 100)[0], 255) << "the left half is the lower camera's";
  EXPECT_EQ(frame.pixel(300, 100)[2], 255) << "the right half is the higher camera's, drawn last";
  // No red is left under the blue: the higher camera's clear replaces what was drawn before.
  EXPECT_EQ(frame.pixel(300, 100)[0], 0);

  component<Camera>("Top").setEnabled(false);
  component<Camera>("Under").setEnabled(false);
  // A frame without cameras must still be cleared, or the previous picture would remain.
  engine->step();
  frame = system().renderer().captureFrame();
  EXPECT_EQ(frame.pixel(160, 100)[0], 0) << "no camera: black";
  EXPECT_EQ(frame.pixel(160, 100)[2], 0);
}

TEST_F(RenderBinding, ScreenPointsAndWorldPointsConvertBothWays) {
  // The array form of viewportRect is x, y, width, height. "Eye" therefore covers the right half,
  // x from 160 to 320, and the points tested below lie inside it.
  load(R"([
    {"name": "Eye", "position": [3, 2, -5], "rotation": [10, 30, 0],
     "components": [{"type": "Camera", "fields": {"fieldOfView": 45, "viewportRect": [0.5, 0, 0.5, 1]}}]},
    {"name": "Canvas", "position": [0, 0, 0], "components": [{"type": "Camera",
      "fields": {"projection": "screen", "depth": 5, "clearMode": "nothing"}}]},
    {"name": "Panel", "position": [40, 10, 0], "components": [{"type": "Camera",
      "fields": {"projection": "screen"}}]}
  ])");
  auto& eye = component<Camera>("Eye");
  // The third component is a depth, tried close to the camera, at middle distance and far off.
  for (Vec3 screen : {Vec3(200, 20, 4), Vec3(319, 199, 50), Vec3(240, 100, 0.5f)}) {
    Vec3 back = eye.worldToScreenPoint(eye.screenToWorldPoint(screen));
    EXPECT_NEAR(glm::distance(back, screen), 0.0f, 1e-2f);
  }
  // The viewport's centre is 160 + 160 / 2 = 240 across and 200 / 2 = 100 up.
  render::Ray ray = eye.screenPointToRay(Vec2(240, 100));
  EXPECT_NEAR(glm::distance(ray.direction, engine->find("Eye")->transform().forward()), 0.0f, 1e-4f)
      << "the viewport's centre looks straight ahead";

  // The interface's camera: its world is screen pixels, so depth 0 lands where the pointer is.
  auto& canvas = component<Camera>("Canvas");
  // One world unit is one pixel and this camera sits at the origin, so world and screen
  // coordinates agree, corners and depth included.
  for (Vec3 screen : {Vec3(0, 0, 0), Vec3(123.5f, 77.25f, 0), Vec3(320, 200, 0), Vec3(10, 20, 3)}) {
    Vec3 world = canvas.screenToWorldPoint(screen);
    EXPECT_NEAR(glm::distance(world, screen), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(canvas.worldToScreenPoint(world), screen), 0.0f, 1e-3f);
  }
  // Moved, it keeps its own origin at the screen's bottom left.
  EXPECT_NEAR(glm::distance(component<Camera>("Panel").screenToWorldPoint(Vec3(5, 5, 0)), Vec3(45, 15, 0)),
              0.0f, 1e-3f);
  // In this projection rays run parallel along +z and start at the pixel itself, instead of
  // spreading from a single eye point.
  render::Ray straight = canvas.screenPointToRay(Vec3(100, 50, 9));
  EXPECT_NEAR(glm::distance(straight.direction, Vec3(0, 0, 1)), 0.0f, 1e-5f);
  EXPECT_NEAR(straight.origin.x, 100.0f, 1e-3f);
  EXPECT_EQ(system().mainCamera(), &canvas) << "untagged, the deepest camera is the main one";
}

TEST_F(RenderBinding, QualityScreenshotsAndLateInstall) {
  // The scene is loaded without a renderer, so its components are enabled before there is a render
  // system to join.
  load(R"([{"name": "Eye", "components": [{"type": "Camera", "fields": {"clearColor": "#204060"}}]},
           {"name": "Box", "position": [0, 0, 5], "components": [{"type": "MeshRenderer", "fields": {"mesh": "box"}}]}])",
       false);
  EXPECT_EQ(RenderSystem::of(*engine), nullptr);
  RenderSystem& rs = render::installRender(*engine, true);
  EXPECT_EQ(&render::installRender(*engine, true), &rs) << "installed once";
  EXPECT_TRUE(rs.headless());
  EXPECT_EQ(rs.screenSize(), Vec2(320, 200));

  // Set on the engine; the renderer's own level is compared after the next frame.
  engine->setQualityLevel(0);
  auto shot = dir / "shots/now.png";
  auto later = dir / "shots/later.png";
  // The first picture is taken with the next frame, the second once the engine's time reaches 0.05
  // s.
  rs.requestScreenshot(shot.string());
  rs.scheduleScreenshot(0.05, later.string());
  engine->step();
  EXPECT_EQ(drawn(), std::vector<std::string>{"Box"}) << "components enabled before the install are drawn";
  EXPECT_EQ(rs.renderer().qualityLevel(), 0);
  EXPECT_TRUE(std::filesystem::exists(shot));
  EXPECT_FALSE(std::filesystem::exists(later));
  EXPECT_EQ(rs.scheduledScreenshots().size(), 1u);
  // A step is 1/60 s and the first frame was at t = 0. Two more reach 2/60 = 0.033 s, and the one
  // after reaches 3/60 = 0.05 s, when the picture is due.
  engine->run(2);
  EXPECT_FALSE(std::filesystem::exists(later)) << "t = 1/30 s is before 0.05 s";
  engine->step();
  EXPECT_TRUE(std::filesystem::exists(later)) << "t = 0.05 s";
  EXPECT_TRUE(rs.scheduledScreenshots().empty());
  EXPECT_TRUE(engine->log().contains("Saved screenshot " + later.string()));
  // Reads the saved file back, so the check covers writing as well as drawing.
  auto image = render::loadImage(later);
  ASSERT_TRUE(image);
  // #204060 is the clear colour. The corner pixel is far from the box in the middle of the view.
  EXPECT_EQ(image->pixel(5, 5)[0], 0x20);
  EXPECT_EQ(image->pixel(5, 5)[2], 0x60);

  // Two requests for the same frame: one whose folder has to be created, one that cannot be
  // written. The failure ends up in the log and does not stop the engine or the other picture.
  rs.requestScreenshot((dir / "missing-folder-is-made/x.png").string());
  rs.requestScreenshot("/proc/not-writable.png");
  engine->step();
  EXPECT_TRUE(std::filesystem::exists(dir / "missing-folder-is-made/x.png"));
  EXPECT_EQ(engine->log().countContaining("Screenshot /proc/not-writable.png could not be saved"), 1u);
}

// Needs no engine: the checker works from the registry and the folder alone.
TEST(RenderContent, BadValuesAreReportedWithTheirField) {
  auto dir = testing::freshTestFolder();
  auto registry = std::make_shared<TypeRegistry>();
  render::registerTypes(*registry);
  write(dir / "build.json", R"({"scenes": ["Bad"]})");
  // Each object carries one mistake in one field, so every expected message can be tied to its
  // object.
  write(dir / "scenes/Bad.json", R"({"objects": [
    {"name": "A", "components": [{"type": "MeshRenderer", "fields": {"mesh": "pyramid"}}]},
    {"name": "B", "components": [{"type": "MeshRenderer", "fields": {"materials": [{"colour": [1, 0, 0]}]}}]},
    {"name": "C", "components": [{"type": "MeshRenderer", "fields": {"materials": ["textures/none"]}}]},
    {"name": "D", "components": [{"type": "Light", "fields": {"type": "spot"}}]},
    {"name": "E", "components": [{"type": "Camera", "fields": {"viewportRect": [0, 0, 1]}}]},
    {"name": "F", "components": [{"type": "Camera", "fields": {"projection": "fisheye"}}]},
    {"name": "G", "components": [{"type": "RenderSettings", "fields": {"fogMode": "thick"}}]},
    {"name": "H", "components": [{"type": "MeshRenderer", "fields": {"mesh": "../outside"}}]}
  ]})");
  auto problems = checkContent(registry, dir);
  std::vector<std::string> texts;
  for (const auto& p : problems) texts.push_back(p.text());
  // Object and text must match in the same problem; the right message reported for the wrong
  // object does not count.
  auto has = [&](const std::string& object, const std::string& part) {
    for (const auto& p : problems)
      if (p.objectPath == object && p.text().find(part) != std::string::npos) return true;
    return false;
  };
  // Eight objects, eight problems: checking goes on after the first mistake, and no mistake is
  // reported twice.
  EXPECT_EQ(problems.size(), 8u) << ::testing::PrintToString(texts);
  EXPECT_TRUE(has("A", "mesh \"pyramid\" is no primitive")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(has("B", "unknown material property \"colour\"")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(has("C", "texture \"textures/none\": no picture")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(has("D", "expected a light type")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(has("E", "expected a rectangle")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(has("F", "expected a projection")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(has("G", "expected a fog mode")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(has("H", "bad mesh path")) << ::testing::PrintToString(texts);
}

}  // namespace
}  // namespace quelmo
