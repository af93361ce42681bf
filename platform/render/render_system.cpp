/*
 * Connects an engine's scene to the renderer: window events become engine input, and tracked
 * cameras, lights, meshes and settings become a frame description that is drawn, then saved or
 * shown. A tracked component knows its list slot; untracking only blanks that slot, and the next
 * frame build closes the gaps. In a frame, pollInput feeds the input, render builds and draws, and
 * endFrame takes screenshots before the swap. Material spans point into a member vector, which
 * must not change until the renderer is done. Renderer copies of resources are made on demand and
 * released once their resource is gone.
 */
#include "platform/render/render_system.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/camera_component.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_resources.h"
#include "platform/render/render_settings.h"

namespace quelmo {
namespace {

// Throws when no renderer can be made, so a constructed RenderSystem has one. A null window means
// headless, with the screen size taken from the engine's configuration.
std::unique_ptr<render::Renderer> makeRenderer(Engine& engine, render::Window* window) {
  render::RendererSettings settings;
  settings.headless = window == nullptr;
  settings.qualityLevel = engine.qualityLevel();
  settings.headlessScreenSize = glm::ivec2(engine.config().screenWidth, engine.config().screenHeight);
  // The GL device needs a current context, so this must come before Renderer::create.
  if (window) window->makeCurrent();
  std::string error;
  auto renderer = render::Renderer::create(settings, &error);
  if (!renderer) throw std::runtime_error("the renderer cannot start: " + error);
  if (window) {
    // A software rasteriser holds the world scene's 30 frames per second only at the plain level.
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString returns null on failure, and a std::string must not be built from a null
    // pointer.
    std::string glRenderer = name ? name : "";
    if (glRenderer.find("llvmpipe") != std::string::npos || glRenderer.find("softpipe") != std::string::npos) {
      // This only lowers the level: 3 becomes 1, while 0 stays 0.
      if (engine.qualityLevel() > 1) engine.setQualityLevel(1);
      engine.log().info("Software renderer (" + glRenderer + "): quality level " +
                        std::to_string(engine.qualityLevel()));
    }
  }
  // The settings were filled in before the level could be lowered above, so the renderer is given
  // the final one here.
  renderer->setQualityLevel(engine.qualityLevel());
  return renderer;
}

// Sibling indices from the root down; hierarchy order is their lexicographic order.
std::vector<int> hierarchyPath(const SceneObject& o) {
  std::vector<int> path;
  for (const SceneObject* p = &o; p; p = p->parent()) path.push_back(p->siblingIndex());
  std::reverse(path.begin(), path.end());
  return path;
}

// A parent comes before its children, since a shorter path that is a prefix sorts first: {0, 2} is
// before {0, 2, 1}, which is before {1}.
bool hierarchyBefore(const SceneObject& a, const SceneObject& b) {
  return hierarchyPath(a) < hierarchyPath(b);
}

render::Material toRenderMaterial(const MeshMaterial& m, render::TextureId texture) {
  render::Material r;
  r.color = Vec4(m.color.r, m.color.g, m.color.b, m.color.a);
  r.texture = texture;
  r.textureScale = m.tiling;
  r.textureOffset = m.offset;
  r.unlit = m.unlit;
  return r;
}

// Indexed by the window's button number; pollInput rejects numbers outside 0..2 before it looks
// here.
constexpr const char* kMouseButtons[] = {"Mouse0", "Mouse1", "Mouse2"};

}  // namespace

RenderSystem::RenderSystem(Engine& engine, render::Window* window)
    : engine_(engine), window_(window), renderer_(makeRenderer(engine, window)) {
  if (window_) {
    window_->setRawEventListener([this](const SDL_Event& e) {
      // Listeners belong to other systems; one that throws must not stop the frame loop.
      for (size_t i = 0; i < listeners_.size(); ++i) {
        try {
          listeners_[i](e);
        } catch (const std::exception& ex) {
          engine_.log().error(std::string("window event listener failed: ") + ex.what());
        }
      }
    });
    glm::ivec2 size = window_->drawableSize();
    engine_.setScreenSize(size.x, size.y);
  }
  // Components enabled before this system existed found nothing to track them, so they are picked
  // up now.
  adopt(engine_.scene());
}

RenderSystem::~RenderSystem() {
  // The window outlives the engine; it must not call back into a system that is gone.
  if (window_) window_->setRawEventListener(nullptr);
  // Components may outlive this system. With system_ null, their later untracking is skipped
  // instead of reaching a destroyed object. Slots blanked since the last compaction are null,
  // hence the checks.
  for (auto* c : cameras_)
    if (c) c->system_ = nullptr;
  for (auto* c : lights_)
    if (c) c->system_ = nullptr;
  for (auto* c : renderers_)
    if (c) c->system_ = nullptr;
  for (auto* c : settings_)
    if (c) c->system_ = nullptr;
}

RenderSystem* RenderSystem::of(Engine& engine) {
  return engine.system<RenderSystem>();
}

Vec2 RenderSystem::screenSize() const {
  return Vec2(static_cast<float>(engine_.screenWidth()), static_cast<float>(engine_.screenHeight()));
}

void RenderSystem::addWindowEventListener(std::function<void(const SDL_Event&)> listener) {
  if (listener) listeners_.push_back(std::move(listener));
}

// ---------------------------------------------------------------- tracked components

template <class T>
void RenderSystem::track(std::vector<T*>& list, T& c) {
  // Makes tracking repeatable: a component reported both by adopt and by its own onEnable still
  // gets one slot.
  if (c.system_ == this) return;
  c.system_ = this;
  c.slot_ = list.size();
  list.push_back(&c);
}

// Blanks the slot instead of erasing it, so the slot_ of the other components stays right and the
// cost does not grow with the list. The list holds nulls until buildFrame compacts it.
template <class T>
void RenderSystem::untrack(std::vector<T*>& list, T& c) {
  if (c.system_ != this) return;
  list[c.slot_] = nullptr;
  c.system_ = nullptr;
  holes_ = true;
}

// Slides the remaining entries down in their old order and rewrites their slots: {a, null, b}
// becomes {a, b}, with b going from slot 2 to slot 1. The write position never passes the read
// position, so this works in place.
template <class T>
void RenderSystem::compact(std::vector<T*>& list) {
  size_t n = 0;
  for (T* c : list) {
    if (!c) continue;
    c->slot_ = n;
    list[n++] = c;
  }
  list.resize(n);
}

void RenderSystem::track(Camera& c) {
  track(cameras_, c);
}
void RenderSystem::track(Light& c) {
  track(lights_, c);
}
void RenderSystem::track(MeshRenderer& c) {
  track(renderers_, c);
}
void RenderSystem::track(RenderSettings& c) {
  track(settings_, c);
}
void RenderSystem::untrack(Camera& c) {
  untrack(cameras_, c);
}
void RenderSystem::untrack(Light& c) {
  untrack(lights_, c);
}
void RenderSystem::untrack(MeshRenderer& c) {
  untrack(renderers_, c);
}
void RenderSystem::untrack(RenderSettings& c) {
  untrack(settings_, c);
}

// Skips components that are not yet created or not enabled; they are tracked when they become
// enabled, as RenderSettings::onEnable does.
void RenderSystem::adopt(Scene& scene) {
  scene.visitActive([&](SceneObject& o) {
    for (const auto& comp : o.components()) {
      if (!comp->created() || !comp->isActiveAndEnabled()) continue;
      if (auto* c = dynamic_cast<Camera*>(comp.get()))
        track(*c);
      else if (auto* l = dynamic_cast<Light*>(comp.get()))
        track(*l);
      else if (auto* r = dynamic_cast<MeshRenderer*>(comp.get()))
        track(*r);
      else if (auto* s = dynamic_cast<RenderSettings*>(comp.get()))
        track(*s);
    }
    return true;
  });
}

// ---------------------------------------------------------------- cameras

Camera* RenderSystem::mainCamera() {
  // A drawing camera tagged MainCamera wins whatever its depth, the first in the hierarchy if
  // there are several. Otherwise the greatest depth wins, with ties going to the first in the
  // hierarchy: of depths 0, 5 and 5, the earlier 5. The result is null when no camera draws. This
  // can run between an untrack and the next compaction, so null slots are skipped.
  Camera* tagged = nullptr;
  Camera* deepest = nullptr;
  for (Camera* c : cameras_) {
    if (!c || !c->drawing()) continue;
    if (c->object().compareTag("MainCamera") && (!tagged || hierarchyBefore(c->object(), tagged->object())))
      tagged = c;
    if (!deepest || c->depth > deepest->depth ||
        (c->depth == deepest->depth && hierarchyBefore(c->object(), deepest->object())))
      deepest = c;
  }
  return tagged ? tagged : deepest;
}

// The result is in tracking order, not sorted by depth or hierarchy.
std::vector<Camera*> RenderSystem::cameras() const {
  std::vector<Camera*> out;
  for (Camera* c : cameras_)
    if (c && c->drawing()) out.push_back(c);
  return out;
}

// ---------------------------------------------------------------- resources

render::MeshId RenderSystem::meshForModel(const std::shared_ptr<const MeshResource>& model) {
  return models_.get(
      model,
      [&] {
        try {
          return renderer_->createMesh(model->model.mesh);
        } catch (const std::invalid_argument& e) {
          // A mesh the renderer rejects is logged and gives a default id instead of an exception,
          // so one bad model does not stop the rest of the frame.
          engine_.log().error("Mesh \"" + model->path() + "\" cannot be drawn: " + e.what());
          return render::MeshId{};
        }
      },
      [&](render::MeshId gone) { renderer_->destroyMesh(gone); });
}

std::shared_ptr<const MeshResource> RenderSystem::modelOf(const MeshSource& source) {
  // No lookup is needed when the model is already there, when nothing is set or when a primitive
  // is named; the returned model may then be null.
  if (source.model || source.empty() || source.primitive) return source.model;
  // A path set at run time: resolved once, through the resource cache.
  auto it = namedModels_.find(source.name);
  if (it != namedModels_.end()) return it->second;
  render::ensureRenderResourceLoaders(engine_);
  std::string error;
  auto model = engine_.resources().load<MeshResource>(source.name, error);
  if (!model) engine_.log().error("Mesh \"" + source.name + "\" cannot be drawn: " + error);
  // A failed load is stored as null too, so its error is logged once per scene and not in every
  // frame.
  namedModels_.emplace(source.name, model);
  return model;
}

// Gives the same choice of mesh as buildFrame, which makes it itself because it also needs the
// model for its base colours.
render::MeshId RenderSystem::meshFor(const MeshSource& source) {
  if (source.primitive) return renderer_->primitiveMesh(*source.primitive);
  auto model = modelOf(source);
  return model ? meshForModel(model) : render::MeshId{};
}

render::TextureId RenderSystem::textureFor(const std::shared_ptr<const TextureResource>& texture) {
  if (!texture) return {};
  return textures_.get(
      texture,
      [&] {
        render::TextureSettings settings;
        settings.name = texture->path();
        return renderer_->createTexture(texture->image, settings);
      },
      [&](render::TextureId gone) { renderer_->destroyTexture(gone); });
}

// These entries share ownership of their models. Dropping them here lets a model that nothing else
// holds go away, so that sceneLoaded can release its renderer copy.
void RenderSystem::sceneUnloading(Scene&) {
  // Run-time mesh names are resolved again in the next scene, through the resource cache.
  namedModels_.clear();
}

// Waits until the new scene has loaded: a resource that scene also holds keeps its renderer copy,
// and only copies whose resource is gone are destroyed.
void RenderSystem::sceneLoaded(Scene&) {
  textures_.releaseGone([&](render::TextureId gone) { renderer_->destroyTexture(gone); });
  models_.releaseGone([&](render::MeshId gone) { renderer_->destroyMesh(gone); });
}

// ---------------------------------------------------------------- frame phases

void RenderSystem::pollInput() {
  if (!window_) return;
  events_.clear();
  window_->pollEvents(events_);
  Input& input = inputOf(engine_);
  // Window positions count down from the top and input positions up from the bottom: in a window
  // 600 high, y = 100 becomes 500.
  const float height = static_cast<float>(window_->drawableSize().y);
  std::optional<Vec2> mouse;
  for (const auto& e : events_) {
    switch (e.kind) {
      case render::WindowEventKind::Quit:
        engine_.quit();
        break;
      case render::WindowEventKind::KeyDown:
      case render::WindowEventKind::KeyUp: {
        // Auto-repeat is not a new press, so it is not queued.
        if (e.repeat) break;
        std::string name = render::keyName(e.key);
        if (name.empty()) break;
        bool down = e.kind == render::WindowEventKind::KeyDown;
        input.queueKey(name, down);
        // keysHeld_ mirrors what was queued as down, so that losing the focus can release exactly
        // those keys and buttons.
        if (down)
          keysHeld_.insert(name);
        else
          keysHeld_.erase(name);
        break;
      }
      case render::WindowEventKind::MouseDown:
      case render::WindowEventKind::MouseUp: {
        mouse = Vec2(e.position.x, height - e.position.y);
        // The position is stored before this test, so a click with an unmapped button still
        // updates the mouse position.
        if (e.button < 0 || e.button > 2) break;
        bool down = e.kind == render::WindowEventKind::MouseDown;
        input.queueKey(kMouseButtons[e.button], down);
        if (down)
          keysHeld_.insert(kMouseButtons[e.button]);
        else
          keysHeld_.erase(kMouseButtons[e.button]);
        break;
      }
      case render::WindowEventKind::MouseMove:
        mouse = Vec2(e.position.x, height - e.position.y);
        break;
      case render::WindowEventKind::FocusLost:
        // The releases happen elsewhere; nothing may stay held down.
        for (const auto& k : keysHeld_) input.queueKey(k, false);
        keysHeld_.clear();
        break;
      default:
        break;
    }
  }
  // Only the last position of this poll is queued; with no mouse event, none is.
  if (mouse) input.queueMousePosition(*mouse);
  // The size is compared at each poll, so a resize is noticed without an event for it.
  glm::ivec2 size = window_->drawableSize();
  if (size.x != engine_.screenWidth() || size.y != engine_.screenHeight())
    engine_.setScreenSize(size.x, size.y);
}

void RenderSystem::buildFrame() {
  // This has to come first: the loops below dereference list entries without a null check. For the
  // same reason nothing may be untracked while they run.
  if (holes_) {
    compact(cameras_);
    compact(lights_);
    compact(renderers_);
    compact(settings_);
    holes_ = false;
  }
  frame_ = render::FrameScene{};

  frameCameras_.clear();
  for (Camera* c : cameras_)
    if (c->drawing()) frameCameras_.push_back(c->frame());
  if (frameCameras_.empty()) {
    // Nothing draws: show black rather than whatever the back buffer holds.
    render::Camera black;
    black.clearColor = Vec4(0, 0, 0, 1);
    // An empty mask leaves this camera nothing to draw but its clear colour.
    black.cullingMask = 0;
    frameCameras_.push_back(black);
  }

  // Materials first, into one list; the items' spans point into it once it is complete.
  frameItems_.clear();
  frameMaterials_.clear();
  frameMaterialRanges_.clear();
  frameRenderers_.clear();
  for (MeshRenderer* r : renderers_) {
    if (!r->isActiveAndEnabled() || r->object().destroyPending()) continue;
    std::shared_ptr<const MeshResource> model = modelOf(r->mesh);
    // A primitive takes precedence over a model when both are set.
    render::MeshId mesh = r->mesh.primitive ? renderer_->primitiveMesh(*r->mesh.primitive)
                          : model           ? meshForModel(model)
                                            : render::MeshId{};
    // Leaving before anything is appended keeps the item, range and renderer lists the same
    // length.
    if (!mesh.valid()) continue;
    // Ranges are kept as a first index and a count, because pointers would dangle when the vector
    // grows. A renderer that adds 2 materials after 3 earlier ones gets {3, 2}.
    size_t first = frameMaterials_.size();
    // A renderer's own materials replace all of the model's base colours; the two are not merged.
    // A primitive without materials gets an empty range.
    if (!r->materials.empty()) {
      for (const auto& m : r->materials)
        frameMaterials_.push_back(toRenderMaterial(m, textureFor(m.texture)));
    } else if (model) {
      for (const auto& c : model->model.baseColors) {
        render::Material m;
        m.color = c;
        frameMaterials_.push_back(m);
      }
    }
    render::DrawItem item;
    item.mesh = mesh;
    item.world = r->transform().localToWorld();
    item.castsShadows = r->castShadows;
    frameItems_.push_back(item);
    frameMaterialRanges_.emplace_back(first, frameMaterials_.size() - first);
    frameRenderers_.emplace_back(r);
  }
  // Items and ranges were appended together, so index i means the same renderer in both. From here
  // on frameMaterials_ must not grow.
  for (size_t i = 0; i < frameItems_.size(); ++i) {
    auto [first, count] = frameMaterialRanges_[i];
    frameItems_[i].materials = std::span<const render::Material>(frameMaterials_.data() + first, count);
  }

  const Light* sun = nullptr;
  framePointLights_.clear();
  for (const Light* l : lights_) {
    if (!l->shining()) continue;
    if (l->type == LightType::Directional) {
      // Just one directional light becomes the sun. The comparison is strict, so of two equally
      // intense ones the first tracked is kept.
      if (!sun || l->intensity > sun->intensity) sun = l;
    } else {
      render::PointLight p;
      p.position = l->transform().position();
      p.color = Vec3(l->color.r, l->color.g, l->color.b);
      p.intensity = l->intensity;
      p.range = l->range;
      framePointLights_.push_back(p);
    }
  }
  if (sun) {
    frame_.sun.direction = sun->transform().forward();
    frame_.sun.color = Vec3(sun->color.r, sun->color.g, sun->color.b);
    frame_.sun.intensity = sun->intensity;
  } else {
    frame_.sun.enabled = false;
  }

  // The first usable entry in tracking order wins. Disabling a component and enabling it again
  // moves it to the end of that order. Without any, the frame keeps its default ambient light and
  // fog.
  for (const RenderSettings* s : settings_) {
    if (!s->isActiveAndEnabled() || s->object().destroyPending()) continue;
    frame_.ambient = Vec3(s->ambientColor.r, s->ambientColor.g, s->ambientColor.b);
    frame_.fog = s->fogSettings();
    break;
  }

  frame_.cameras = frameCameras_;
  frame_.items = frameItems_;
  frame_.pointLights = framePointLights_;

  // Particles are simulated by their emitters; only a drawing renderer turns them into billboards, and
  // only for the emitters a camera sees.
  frameParticleBatches_.clear();
  if (!renderer_->headless()) {
    if (auto* particles = engine_.system<ParticleSystem>())
      particles->buildBatches(*renderer_, frameCameras_, frameParticleBatches_, frameParticles_);
  }
  frame_.particles = frameParticleBatches_;
}

void RenderSystem::render() {
  // The engine's level can change between frames; it is passed on before beginFrame so that the
  // whole frame is drawn at one level.
  if (renderer_->qualityLevel() != engine_.qualityLevel()) renderer_->setQualityLevel(engine_.qualityLevel());
  glm::ivec2 size =
      window_ ? window_->drawableSize() : glm::ivec2(engine_.screenWidth(), engine_.screenHeight());
  renderer_->beginFrame(size);
  buildFrame();
  renderer_->render(frame_);
}

// Only queued here: endFrame saves it once the frame is drawn, so a request made during a frame
// shows that frame complete.
void RenderSystem::requestScreenshot(std::string path) {
  requested_.push_back(std::move(path));
}

void RenderSystem::scheduleScreenshot(double gameSeconds, std::string path) {
  scheduled_.push_back({gameSeconds, std::move(path)});
}

void RenderSystem::takeScreenshot(const std::string& path) {
  std::string error;
  if (renderer_->saveScreenshot(path, &error))
    engine_.log().info("Saved screenshot " + path);
  else
    engine_.log().error("Screenshot " + path + " could not be saved: " + error);
}

void RenderSystem::endFrame() {
  // Frame time (pauses included) is whole nanoseconds; a frame that lands a hair before the asked time
  // still counts.
  const double now = engine_.clockTime() + 1e-6;
  // The index moves on only when nothing is erased, because erasing brings the next entry into
  // slot i. With the margin added to `now`, a shot asked for at 2.0 is taken by a frame at
  // 1.9999995.
  for (size_t i = 0; i < scheduled_.size();) {
    if (scheduled_[i].seconds <= now) {
      requested_.push_back(std::move(scheduled_[i].path));
      scheduled_.erase(scheduled_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  // This must come before the swap, after which the back buffer's contents are undefined.
  for (const auto& path : requested_) takeScreenshot(path);
  requested_.clear();
  if (window_) {
    // A negative target frame rate is treated as 0, and the window is told only when the cap
    // changes.
    int cap = std::max(engine_.targetFrameRate(), 0);
    if (window_->frameRateCap() != cap) window_->setFrameRateCap(cap);
    window_->swap();
  }
}

namespace render {

// An engine gets one render system: a later call returns the existing one and ignores its other
// arguments. A headless system ignores the window even if one is passed; a windowed one without a
// window throws.
quelmo::RenderSystem& installRender(Engine& engine, bool headless, Window* window) {
  if (auto* existing = quelmo::RenderSystem::of(engine)) return *existing;
  if (!headless && !window)
    throw std::invalid_argument("installRender: a windowed render system needs an open window");
  auto system = std::make_unique<quelmo::RenderSystem>(engine, headless ? nullptr : window);
  return engine.addSystemFirst(std::move(system));
}

}  // namespace render
}  // namespace quelmo
