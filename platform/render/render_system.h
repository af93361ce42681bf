#pragma once

// The scene binding of the renderer: each frame it turns the active scene's cameras, mesh renderers,
// lights and render settings into a FrameScene and draws it; windowed, it also pumps the window's events
// into Input and swaps the window.
//
//   render::installRender(engine, /*headless=*/true);            // tests, the headless runner
//   render::installRender(engine, false, window.get());           // the game; `window` outlives the engine
//   RenderSystem::of(engine)->mainCamera()->screenToWorldPoint(p);
//
// Phases (it runs before every other system in each, so input queued here counts in the same frame):
// - pollInput: pump window events; keys (SDL names, "Mouse0".."Mouse2" for the buttons) and the mouse
//   position (pixels, origin bottom left: y = drawable height - window y) go to Input; the raw SDL
//   events go to the listeners; a resize updates the engine's screen size; closing quits the engine.
// - render: beginFrame, then the scene's drawing cameras (rising depth, each into its viewport), its
//   renderers, the sun (the brightest directional light), point lights, ambient light and fog, and
//   after the meshes the particles of the emitters a camera sees (none when headless). The
//   renderer's quality level follows Engine::qualityLevel(). Without a drawing camera the screen is black.
// - endFrame (after the interface drew in the gui phase): screenshots that are due, then the swap.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/engine_system.h"
#include "platform/render/frame_scene.h"
#include "platform/render/renderer.h"
#include "platform/render/renderer_copies.h"
#include "platform/render/window.h"

union SDL_Event;

namespace quelmo {

class Camera;
class Light;
class MeshRenderer;
class RenderSettings;
class MeshResource;
class TextureResource;
struct MeshSource;

class RenderSystem : public EngineSystem {
 public:
  // `window` null: a headless renderer of the engine's configured screen size. Otherwise a GL renderer
  // on the window, whose context must be current; the window must outlive the engine. Throws
  // std::runtime_error with the reason when the GL renderer cannot start.
  RenderSystem(Engine& engine, render::Window* window);
  ~RenderSystem() override;
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;

  // The engine's render system, or null when it has none.
  static RenderSystem* of(Engine& engine);

  Engine& engine() const { return engine_; }
  render::Renderer& renderer() { return *renderer_; }
  render::Window* window() { return window_; }  // null when headless
  bool headless() const { return window_ == nullptr; }
  // The screen in pixels: the window's drawable size, or the configured size when headless.
  Vec2 screenSize() const;

  // Every raw SDL event of the window, in arrival order, during pollInput (the interface's backend
  // needs them). Listeners stay for the system's life.
  void addWindowEventListener(std::function<void(const SDL_Event&)> listener);
  // This frame's window events in plain form (empty when headless).
  const std::vector<render::WindowEvent>& windowEvents() const { return events_; }

  // The scene's main camera: the first drawing camera (hierarchy order) whose object is tagged
  // "MainCamera", else the first drawing camera with the highest depth; null when no camera draws.
  Camera* mainCamera();
  // The drawing cameras, in the order they were enabled.
  std::vector<Camera*> cameras() const;

  // Saves the framebuffer as a PNG at the end of this frame (of the next, when called between frames),
  // after the interface drew. Headless: the renderer's capture (each camera's clear colour in its
  // viewport). The result is logged: "Saved screenshot <path>" or an error naming the reason.
  void requestScreenshot(std::string path);
  // The same at the end of the first frame whose time (Engine::clockTime) has reached `gameSeconds`.
  void scheduleScreenshot(double gameSeconds, std::string path);
  struct ScheduledScreenshot {
    double seconds;
    std::string path;
  };
  // Scheduled screenshots not taken yet.
  const std::vector<ScheduledScreenshot>& scheduledScreenshots() const { return scheduled_; }

  // The renderer's copy of a mesh or texture, made on first use and kept while the resource lives (its
  // users and the engine's cache): a scene change releases the copies of what only the old scene used
  // and keeps those of what the new one uses. None (logged once per name) when the mesh cannot be
  // resolved.
  render::MeshId meshFor(const MeshSource& source);
  render::TextureId textureFor(const std::shared_ptr<const TextureResource>& texture);
  // How many renderer copies of textures and glTF meshes are held now.
  size_t textureCopies() const { return textures_.size(); }
  size_t meshCopies() const { return models_.size(); }

  // What the last render phase drew: the frame scene (its spans stay valid until the next render) and,
  // for each of its items, the renderer it came from (empty once destroyed).
  const render::FrameScene& lastFrame() const { return frame_; }
  const std::vector<Ref<MeshRenderer>>& lastFrameRenderers() const { return frameRenderers_; }

  void pollInput() override;
  void render() override;
  void endFrame() override;
  void sceneUnloading(Scene& scene) override;
  void sceneLoaded(Scene& scene) override;

 private:
  friend class Camera;
  friend class Light;
  friend class MeshRenderer;
  friend class RenderSettings;
  // Components join while enabled on an active object (onEnable / onDisable); leaving only clears the
  // slot, and the lists are compacted, order kept, at the next render.
  template <class T>
  void track(std::vector<T*>& list, T& c);
  template <class T>
  void untrack(std::vector<T*>& list, T& c);
  template <class T>
  static void compact(std::vector<T*>& list);
  void track(Camera& c);
  void track(Light& c);
  void track(MeshRenderer& c);
  void track(RenderSettings& c);
  void untrack(Camera& c);
  void untrack(Light& c);
  void untrack(MeshRenderer& c);
  void untrack(RenderSettings& c);
  // Components already enabled when the system is added.
  void adopt(Scene& scene);
  void buildFrame();
  void takeScreenshot(const std::string& path);
  render::MeshId meshForModel(const std::shared_ptr<const MeshResource>& model);
  // The glTF mesh a source names (loaded on first use for paths set at run time); null for primitives.
  std::shared_ptr<const MeshResource> modelOf(const MeshSource& source);

  Engine& engine_;
  render::Window* window_;
  std::unique_ptr<render::Renderer> renderer_;
  std::vector<std::function<void(const SDL_Event&)>> listeners_;
  std::vector<render::WindowEvent> events_;
  std::set<std::string> keysHeld_;  // released when the window loses focus

  std::vector<Camera*> cameras_;
  std::vector<Light*> lights_;
  std::vector<MeshRenderer*> renderers_;
  std::vector<RenderSettings*> settings_;
  bool holes_ = false;

  render::RendererCopies<MeshResource, render::MeshId> models_;  // an invalid id: the mesh failed
  // Meshes named at run time, resolved for the scene (null: failed, logged once a scene).
  std::map<std::string, std::shared_ptr<const MeshResource>, std::less<>> namedModels_;
  render::RendererCopies<TextureResource, render::TextureId> textures_;

  // The frame being drawn, reused so a warm frame allocates nothing.
  render::FrameScene frame_;
  std::vector<render::Camera> frameCameras_;
  std::vector<render::DrawItem> frameItems_;
  std::vector<render::Material> frameMaterials_;
  std::vector<std::pair<size_t, size_t>> frameMaterialRanges_;
  std::vector<Ref<MeshRenderer>> frameRenderers_;
  std::vector<render::PointLight> framePointLights_;
  std::vector<render::ParticleBatch> frameParticleBatches_;
  std::vector<render::ParticleInstance> frameParticles_;

  std::vector<std::string> requested_;
  std::vector<ScheduledScreenshot> scheduled_;
};

namespace render {

// Adds the render system to `engine` (once; later calls return the one there is) before every other
// system. Headless: the renderer's headless mode at the engine's configured screen size. Windowed:
// `window` (open, its context current, outliving the engine) is required; throws std::invalid_argument
// without one and std::runtime_error when the GL renderer cannot start.
quelmo::RenderSystem& installRender(Engine& engine, bool headless, Window* window = nullptr);

// The binding's names in this namespace as well, beside the engine-independent renderer.
using quelmo::RenderSystem;

}  // namespace render

using render::installRender;

}  // namespace quelmo
