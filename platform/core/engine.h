#pragma once

// One Engine per peer: it owns time, the seeded random source, the log, the active scene, the resource
// cache, the block of process-wide statics and the systems (physics, audio,
// rendering, room service, ...) that plug into the frame loop. Nothing of an engine is global, so
// tests run several peers in one process and drive them all from one thread with step().

#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <spdlog/spdlog.h>

#include "platform/core/behaviour.h"
#include "platform/core/component.h"
#include "platform/core/engine_log.h"
#include "platform/core/engine_system.h"
#include "platform/core/resources.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/core/symbol.h"
#include "platform/core/template.h"
#include "platform/core/type_registry.h"
#include "platform/core/value.h"

namespace quelmo {

// Builds scenes from content. platform/scene provides the implementation.
class SceneSource {
 public:
  virtual ~SceneSource() = default;
  // The scene's name for a build index, or empty when there is none.
  virtual std::string sceneName(int buildIndex) const = 0;
  // The build index of a scene name, or -1.
  virtual int buildIndex(std::string_view name) const = 0;
  virtual int sceneCount() const = 0;
  // Creates the objects of scene `name` in `scene` (with finishConstruction); false with `error` set
  // when the scene cannot be loaded.
  virtual bool populate(Scene& scene, std::string& error) = 0;
};

struct EngineConfig {
  std::string name = "engine";             // tells peers apart in diagnostics
  std::shared_ptr<TypeRegistry> registry;  // made empty when not given
  std::optional<uint64_t> seed;            // from the system when not given; logged either way
  std::filesystem::path contentDir = "content";
  std::filesystem::path configDir;  // preferences and settings; empty: $XDG_CONFIG_HOME/quelmo
  std::filesystem::path dataDir;    // persistent data; empty: $XDG_DATA_HOME/quelmo
  double frameStep = 1.0 / 60.0;    // seconds per step() when fixedStep
  bool fixedStep = true;            // false: frame time from the wall clock
  bool logToStdout = false;
  bool captureLog = false;
  bool touch = false;  // the touch variant of content values
  bool headless = true;
  int screenWidth = 1280;
  int screenHeight = 720;
};

// What a hook (and an operation called by name, a routine step or a delayed invocation) may do:
// - Create objects and add components. They exist at once; on an active object onCreate and onEnable
//   run at once and onStart before the object's first frame hook (this frame's pending starts or the
//   next frame's). A parent whose destroy is taking effect (its onDisable / onDestroy are running)
//   takes no children: the object is made at the scene's root and an error is logged; the same parent
//   refuses setParent. An object made while the scene unloads is destroyed with the scene.
// - Destroy objects and components. The destroy takes effect at the end of the frame (or once its delay
//   has passed); until then the object exists, is found, and runs no frame, physics or interface hook.
//   A destroy asked for by onDisable / onDestroy takes effect in the same end-of-frame pass.
// - Send named messages, also to the object whose receiver is running: every component that had the
//   operation when a message was sent receives it once, with that message's argument; one added by a
//   receiver receives the next message.
// - Load a scene (loadScene, loadSceneInBackground): the switch happens at the end of the frame, after
//   the deferred destroys. loadSceneNow inside the frame loop or a hook becomes loadScene (logged).
// When the engine or a scene goes, every object is destroyed with its hooks, also the objects those
// hooks make (in up to 8 rounds; past that they go without hooks, logged); an object still alive after
// that is named in the log and on standard error.
class Engine {
 public:
  static constexpr int64_t kPhysicsStepNs = 20'000'000;
  static constexpr int kMaxPhysicsStepsPerFrame = 5;

  explicit Engine(EngineConfig config);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine that is dispatching at the moment (set around every step and entry point), or null.
  static Engine* current();
  // Marks an engine current for a scope (tests and entry points from outside the frame loop).
  class Scope {
   public:
    explicit Scope(Engine& e);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Engine* previous_;
  };

  const EngineConfig& config() const { return config_; }
  TypeRegistry& registry() { return *config_.registry; }
  EngineLog& log() { return *log_; }
  Resources& resources() { return *resources_; }
  const std::filesystem::path& configDir() const { return configDir_; }
  // The persistent data folder, made on first use.
  const std::filesystem::path& dataDir();

  // --- systems ---
  template <class T>
  T& addSystem(std::unique_ptr<T> s) {
    T& ref = *s;
    systems_.push_back(std::move(s));
    systemBySlot_.clear();
    return ref;
  }
  // Adds a system that runs before all others in each phase (the headless runner's script player).
  template <class T>
  T& addSystemFirst(std::unique_ptr<T> s) {
    T& ref = *s;
    systems_.insert(systems_.begin(), std::move(s));
    systemBySlot_.clear();
    return ref;
  }
  // The first system that is a T, or null. The answer is kept per T until a system is added, so
  // asking every frame costs a table look-up.
  template <class T>
  T* system() const {
    const uint32_t slot = typeSlot<T>();
    if (slot < systemBySlot_.size() && systemBySlot_[slot].known) return static_cast<T*>(systemBySlot_[slot].system);
    T* found = nullptr;
    for (auto& s : systems_)
      if ((found = dynamic_cast<T*>(s.get()))) break;
    rememberSystem(slot, found);
    return found;
  }
  void setSceneSource(std::unique_ptr<SceneSource> source) { sceneSource_ = std::move(source); }
  SceneSource* sceneSource() const { return sceneSource_.get(); }

  // --- the frame loop ---
  // One frame in the fixed order: input poll, widget pointer events, room-service dispatch, pending
  // onStart, physics steps (physics hooks, physics-step routines, library step and its events), pending
  // onStart, onFrame, due routines and invocations, onLateFrame, state-stream writes, render, onGui and
  // widgets, deferred destroys, network flush, pending scene load.
  void step();
  // step() n times.
  void run(int frames);
  // Sets the next frame's length (wall-clock runs); fixed-step runs use the config's frame step.
  void setNextFrameSeconds(double seconds);

  // --- time (seconds unless the name says otherwise) ---
  int64_t timeNs() const { return inPhysics_ ? physicsTimeNs_ : timeNs_; }
  // Game time at the start of this frame; inside physics hooks, the time of the physics step.
  double time() const { return timeNs() * 1e-9; }
  // Frame time; inside physics hooks, the fixed step.
  float deltaTime() const { return inPhysics_ ? 0.02f : static_cast<float>(deltaNs_ * 1e-9); }
  float fixedDeltaTime() const { return 0.02f; }
  // Time since the engine started: game time in fixed-step runs, the wall clock otherwise.
  double timeSinceStart() const;
  // Game time stands still while paused: frames still run (input, widgets, interface, rendering), but
  // deltaTime is 0 and no physics step, routine wait or invocation comes due. A scene load unpauses.
  void setPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }
  // Seconds of frames run since the engine started, paused ones included: what the runner's scripts
  // and screenshots go by, so they carry on while the game is paused.
  double clockTime() const { return clockNs_ * 1e-9; }
  int64_t clockTimeNs() const { return clockNs_; }
  double timeSinceSceneLoad() const { return (timeNs_ - sceneStartNs_) * 1e-9; }
  uint64_t frameCount() const { return frameCount_; }
  bool inPhysicsStep() const { return inPhysics_; }
  // Frame-rate cap; -1 for none. Wall-clock runs pace to it; fixed-step runs keep their step.
  int targetFrameRate() const { return targetFrameRate_; }
  void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  int qualityLevel() const { return qualityLevel_; }
  void setQualityLevel(int level, bool applyExpensiveChanges = true);
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  void setScreenSize(int w, int h);
  bool touch() const { return config_.touch; }
  bool headless() const { return config_.headless; }
  void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // --- randomness (the seed is logged at start) ---
  uint64_t seed() const { return seed_; }
  // Integer in lo..hi, both included.
  int32_t randomInt(int32_t lo, int32_t hi);
  // Float in lo..hi.
  float randomFloat(float lo, float hi);
  // 0..1.
  float randomValue() { return randomFloat(0, 1); }

  // --- scenes ---
  Scene& scene() { return *scene_; }
  const std::string& sceneName() const { return scene_->name(); }
  int sceneBuildIndex() const { return scene_->buildIndex(); }
  // Loads at the end of this frame, replacing the current scene. Unknown names are logged as errors.
  void loadScene(std::string_view name);
  void loadScene(int buildIndex);
  void reloadScene() {
    loadScene(scene_->buildIndex() >= 0 ? std::string_view(scene_->name()) : scene_->name());
  }
  // Loads over a few frames while the current scene runs, then switches. Returns the load's id for
  // loadProgress and co_await sceneLoad(id).
  int loadSceneInBackground(std::string_view name, int priority = 0);
  int loadSceneInBackground(int buildIndex, int priority = 0);
  // 0..1; 1 once the load has completed (also for unknown ids of completed loads).
  float loadProgress(int id) const;
  bool loadDone(int id) const;
  // The priority the background load under way was asked with; -1 while none is under way.
  int backgroundLoadPriority() const {
    return pendingLoad_ && pendingLoad_->background ? pendingLoad_->priority : -1;
  }
  // Loads immediately (tests, the runner's start); the previous scene is destroyed first. Not from
  // inside the frame loop or a hook: there it is logged and becomes loadScene (false is returned).
  bool loadSceneNow(std::string_view name);

  // --- objects ---
  SceneObject& createObject(std::string name, SceneObject* parent = nullptr) {
    return scene_->createObject(std::move(name), parent);
  }
  // Instantiates a template resource ("VantroVehicles/KXHelicopterReal") or a loaded template. Throws
  // ContentError when the template cannot be loaded.
  SceneObject& instantiate(std::string_view path, Vec3 position = Vec3(0), Quat rotation = Quat(1, 0, 0, 0),
                           SceneObject* parent = nullptr);
  SceneObject& instantiate(const Template& t, Vec3 position = Vec3(0), Quat rotation = Quat(1, 0, 0, 0),
                           SceneObject* parent = nullptr,
                           const std::function<void(SceneObject&)>& beforeHooks = nullptr);
  // Destroys the object and its subtree at the end of the frame (or once `delaySeconds` have passed,
  // then at the end of that frame). Until then it still exists.
  void destroy(SceneObject& object, float delaySeconds = 0);
  void destroy(Component& component);

  SceneObject* find(std::string_view name) const { return scene_->find(name); }
  SceneObject* findWithTag(std::string_view tag) const { return scene_->findWithTag(tag); }
  std::vector<SceneObject*> findAllWithTag(std::string_view tag) const { return scene_->findAllWithTag(tag); }
  template <class T>
  T* findObjectOfType() const {
    return scene_->findObjectOfType<T>();
  }
  template <class T>
  std::vector<T*> findObjectsOfType() const {
    return scene_->findObjectsOfType<T>();
  }

  // --- calls by name ---
  // Calls the public operation `op` on `component`; false when it has none. Exceptions reach the caller.
  bool callOperation(Component& component, std::string_view op, const Value& arg = {});
  // The runner's and widgets' path: the operation on every component of the object that has it;
  // failures are logged, never thrown.
  bool callOperationOn(SceneObject& object, std::string_view op, const Value& arg = {});

  // --- delayed invocation (by method name, on one behaviour) ---
  void invoke(Component& owner, std::string_view method, float delay, float repeatPeriod = -1);
  void cancelInvoke(Component& owner, std::string_view method);
  void cancelInvoke(Component& owner);
  bool isInvoking(Component& owner, std::string_view method) const;

  // --- routines ---
  // Takes the routine and runs it at once up to its first wait.
  void startRoutine(Component& owner, Routine routine);
  void stopRoutines(Component& owner);
  size_t routineCount() const;

  // --- process-wide statics of the game: one block per engine (one engine in the game) ---
  template <class T>
  T& statics() {
    auto& slot = statics_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *std::static_pointer_cast<T>(slot);
  }

  // --- hooks and failures ---
  // Runs `f` for `c`'s hook `hook` with the failure policy: an exception is logged with the object's
  // name and the hook, once per object, hook and message, then as a repeat count every 5 s.
  template <class F>
  void guarded(Component& c, const char* hook, F&& f) noexcept {
    const HookDepth depth(hookDepth_);
    try {
      f();
    } catch (const std::exception& e) {
      reportFailure(c, hook, e.what());
    } catch (...) {
      reportFailure(c, hook, "unknown exception");
    }
  }
  void reportFailure(Component& c, const char* hook, const std::string& what) noexcept;
  // Delivers a hook to one component if it may run (started, enabled, active, not being destroyed).
  bool mayRun(const Component& c) const;

  // Used by SceneObject / Scene.
  void componentAdded(Component& c);
  void runCreate(SceneObject& root);
  void objectActivated(SceneObject& o);
  void objectDeactivated(SceneObject& o);
  void componentEnabledChanged(Component& c);
  void queueStart(Component& c);

  // Allocation-free look-ups for the frame statistics overlay.
  struct FrameStats {
    double phaseMs[8] = {};
    size_t objects = 0;
    size_t components = 0;
  };
  const FrameStats& frameStats() const { return stats_; }

 private:
  struct Invocation {
    Ref<Component> owner;
    Symbol method;
    int64_t dueNs;
    int64_t periodNs;  // < 0: once
    bool alive;
  };
  struct RoutineEntry {
    Ref<Component> owner;
    Component* ownerRaw;
    Routine::Handle handle;
    uint64_t startedFrame;
    uint64_t lastResumedFrame;
    bool dead;
  };
  struct TimedDestroy {
    Ref<SceneObject> object;
    int64_t dueNs;
  };
  struct PendingLoad {
    int id;
    std::string name;
    bool background;
    int framesLeft;
    int priority;
  };
  struct FailureKey {
    std::string object, hook, message;
    bool operator<(const FailureKey& o) const {
      return std::tie(object, hook, message) < std::tie(o.object, o.hook, o.message);
    }
  };
  struct FailureCount {
    int64_t lastLoggedNs;
    uint64_t unlogged;
  };

  // Calls f on every system by index: a system may add another during a phase (the new one joins the
  // phase after this one).
  template <class F>
  void forEachSystem(F&& f) {
    const size_t n = systems_.size();
    for (size_t i = 0; i < n && i < systems_.size(); ++i) f(*systems_[i]);
  }
  void runPendingStarts();
  void sendEnable(Component& c);
  void sendDisable(Component& c);
  void runPhysicsSteps();
  void runHook(Hook h);
  void runDueRoutinesAndInvocations();
  void runRoutines(WaitKind kind);
  void resume(size_t index);
  void markDestroy(SceneObject& o);
  void runDeferredDestroys();
  // Runs the subtree's onDisable / onDestroy (unless runHooks is false) and frees its slots.
  void destroyNow(SceneObject& o, bool runHooks = true);
  // Destroys every object of the scene, also those its hooks make meanwhile (scene change, teardown).
  void destroyAllObjects();
  // Names, in the log and on standard error, objects that are still alive once every root has gone.
  void reportLiveObjects();
  void destroyComponentNow(Component& c);
  void runPendingLoad();
  bool switchScene(const std::string& name, int buildIndex);
  void clearRoutinesOf(SceneObject& o);
  void flushDeadRoutines();
  friend struct WaitSeconds;
  friend struct WaitFrame;
  friend struct WaitPhysicsStep;
  friend struct WaitUntil;
  friend struct WaitSceneLoad;

  EngineConfig config_;
  std::unique_ptr<EngineLog> log_;
  std::unique_ptr<Resources> resources_;
  std::filesystem::path configDir_;
  std::filesystem::path dataDir_;
  bool dataDirMade_ = false;
  std::vector<std::unique_ptr<EngineSystem>> systems_;
  struct KnownSystem {
    void* system = nullptr;  // already the T* of its slot's class
    bool known = false;
  };
  mutable std::vector<KnownSystem> systemBySlot_;  // by type slot; cleared when a system is added
  void rememberSystem(uint32_t slot, void* system) const;
  std::unique_ptr<SceneSource> sceneSource_;
  std::unique_ptr<Scene> scene_;
  ObjectTable table_;

  uint64_t seed_ = 0;
  std::mt19937_64 rng_;

  int64_t timeNs_ = 0;
  int64_t clockNs_ = 0;  // timeNs_ plus the time spent paused
  bool paused_ = false;
  int64_t deltaNs_ = 0;
  int64_t physicsTimeNs_ = 0;
  int64_t sceneStartNs_ = 0;
  uint64_t frameCount_ = 0;
  bool started_ = false;
  bool inPhysics_ = false;
  double nextFrameSeconds_ = -1;
  int64_t wallStartNs_ = 0;
  int targetFrameRate_ = -1;
  int qualityLevel_ = 3;
  int screenWidth_;
  int screenHeight_;
  bool quitRequested_ = false;
  bool tearingDown_ = false;  // in ~Engine: no more scene loads

  std::vector<Ref<Component>> pendingStarts_;
  std::vector<Invocation> invocations_;
  std::vector<RoutineEntry> routines_;
  bool inStep_ = false;
  int hookDepth_ = 0;  // hooks, operations and routine steps running now
  struct HookDepth {
    int& depth;
    explicit HookDepth(int& d) : depth(d) { ++depth; }
    ~HookDepth() { --depth; }
    HookDepth(const HookDepth&) = delete;
    HookDepth& operator=(const HookDepth&) = delete;
  };
  std::vector<TimedDestroy> timedDestroys_;
  std::vector<Ref<SceneObject>> destroyQueue_;
  std::vector<Ref<Component>> componentDestroyQueue_;
  std::optional<PendingLoad> pendingLoad_;
  std::vector<int> completedLoads_;
  int nextLoadId_ = 1;
  std::map<FailureKey, FailureCount> failures_;
  std::map<std::type_index, std::shared_ptr<void>> statics_;
  FrameStats stats_;

  friend class Scene;
  friend class SceneObject;
};

}  // namespace quelmo
