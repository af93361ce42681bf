/*
 * Advances a scene of objects and components frame by frame and decides when their hooks run. One
 * step() moves the clock, feeds input and network events to the systems, runs starts, physics
 * steps, frame hooks, due routines and timed calls, then drawing, and leaves destroys and a
 * requested scene switch to the end. Hooks can ask for such work at any moment, so requests go
 * into queues (pendingStarts_, destroyQueue_, invocations_, pendingLoad_) that later stages drain,
 * mostly through Ref handles that give null once the target is gone. Loops that call hooks go by
 * index or over a copy, because a hook may add to the very list being walked.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace quelmo {
namespace {

// Per thread, so engines stepped on different threads do not see each other here. Engine::Scope
// sets it around code that may call current().
thread_local Engine* gCurrent = nullptr;

// Rounds to the nearest nanosecond instead of truncating, so a product that lands a hair under a
// whole number does not come out one short.
int64_t toNs(double seconds) {
  return static_cast<int64_t>(std::llround(seconds * 1e9));
}

// The steady clock does not jump when the system's date is set. Its value has no meaning by
// itself; only the difference of two readings does.
int64_t wallNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// An empty variable counts as unset. XDG_DATA_HOME=/x gives /x/quelmo; without it the result is
// $HOME/.local/share/quelmo, and without HOME a folder relative to the working directory.
std::filesystem::path xdgFolder(const char* variable, const char* fallback) {
  if (const char* v = std::getenv(variable); v && *v) return std::filesystem::path(v) / "quelmo";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : ".") / fallback / "quelmo";
}

// Visits the parent before its children, depth first. The callers here only collect or flag
// objects in f, so the child lists stay still during the walk; hooks run afterwards, from the
// collected list.
template <class F>
void forSubtree(SceneObject& o, F&& f) {
  f(o);
  for (SceneObject* c : o.children()) forSubtree(*c, f);
}

}  // namespace

Engine* Engine::current() {
  return gCurrent;
}

// Remembers the engine that was current before, so nested scopes, even of two different engines,
// unwind to the right one. Scopes must end in reverse order of creation, which block lifetime
// gives.
Engine::Scope::Scope(Engine& e) : previous_(gCurrent) {
  gCurrent = &e;
}
Engine::Scope::~Scope() {
  gCurrent = previous_;
}

Resources& resourcesOf(Engine& engine) {
  return engine.resources();
}
TypeRegistry& registryOf(Engine& engine) {
  return engine.registry();
}

Engine::Engine(EngineConfig config) : config_(std::move(config)) {
  // The registry is a shared pointer: several engines may be handed the same one, and an engine
  // configured without one gets its own.
  if (!config_.registry) config_.registry = std::make_shared<TypeRegistry>();
  log_ = std::make_unique<EngineLog>(config_.name, config_.logToStdout, config_.captureLog);
  resources_ = std::make_unique<Resources>(config_.contentDir);
  resources_->registerLoader<TextResource>([this](const std::string& path, std::string& error) {
    return loadTextResource(*resources_, path, error);
  });
  configDir_ = config_.configDir.empty() ? xdgFolder("XDG_CONFIG_HOME", ".config") : config_.configDir;
  dataDir_ = config_.dataDir.empty() ? xdgFolder("XDG_DATA_HOME", ".local/share") : config_.dataDir;
  // Without a configured seed, two draws are combined, one shifted into the upper 32 bits. The
  // seed is logged below, so a run's random sequence can be had again by passing that number as
  // config.seed.
  seed_ = config_.seed ? *config_.seed
                       : (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
  rng_.seed(seed_);
  screenWidth_ = config_.screenWidth;
  screenHeight_ = config_.screenHeight;
  wallStartNs_ = wallNowNs();
  // The first step() does not touch the delta, so hooks of that frame see one nominal frame step
  // instead of zero.
  deltaNs_ = toNs(config_.frameStep);
  // An unnamed scene with build index -1 stands in until a load replaces it, so scene_ can be used
  // without a null check between construction and the first load.
  scene_ = std::make_unique<Scene>(*this, "", -1);
  log_->info("Random seed " + std::to_string(seed_));
}

Engine::~Engine() {
  Scope scope(*this);
  // Hooks that run while the scene goes (onDisable, onDestroy, room-service callbacks) may ask for a
  // scene load; there is none to switch to any more.
  tearingDown_ = true;
  pendingLoad_.reset();
  if (scene_) {
    // The systems hear of the unloading while the objects are still whole, and they outlive the
    // scene, because onDisable and onDestroy hooks may still call into them.
    forEachSystem([&](EngineSystem& s) { s.sceneUnloading(*scene_); });
    destroyAllObjects();
    reportLiveObjects();
    flushDeadRoutines();
    scene_.reset();
  }
  // What is left here was not marked dead, yet its suspended coroutine frame still belongs to the
  // engine and has to be freed by hand.
  for (auto& r : routines_) r.handle.destroy();
  routines_.clear();
  // Emptied before the systems go, so that a lookup from one system's destructor cannot hit a
  // remembered pointer to another already gone. Such a lookup may fill the table again, hence the
  // second clear.
  systemBySlot_.clear();
  systems_.clear();
  systemBySlot_.clear();
}

// The folder is made on the first call, not in the constructor, so an engine that stores nothing
// leaves no folder behind. There is one attempt and its error is dropped: a returned path does not
// prove that the folder exists.
const std::filesystem::path& Engine::dataDir() {
  if (!dataDirMade_) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir_, ec);
    dataDirMade_ = true;
  }
  return dataDir_;
}

// Grows the table to fit the slot: remembering slot 5 in a table of two entries resizes it to six,
// with slots 2 to 4 at their defaults.
void Engine::rememberSystem(uint32_t slot, void* system) const {
  if (systemBySlot_.size() <= slot) systemBySlot_.resize(slot + 1);
  systemBySlot_[slot] = {system, true};
}

// With a fixed step this is game time, which depends on frames alone and stands still during a
// pause. Otherwise it is real time since construction, pauses included.
double Engine::timeSinceStart() const {
  if (config_.fixedStep) return timeNs_ * 1e-9;
  return (wallNowNs() - wallStartNs_) * 1e-9;
}

void Engine::setQualityLevel(int level, bool) {
  // Out-of-range levels are pulled in, not refused: 7 becomes 3 and -1 becomes 0. The second
  // argument has no effect.
  qualityLevel_ = std::clamp(level, 0, 3);
}

void Engine::setScreenSize(int w, int h) {
  screenWidth_ = w;
  screenHeight_ = h;
}

// Both ends can come up, and swapped bounds are accepted: randomInt(3, 1) draws from 1, 2 and 3.
int32_t Engine::randomInt(int32_t lo, int32_t hi) {
  if (hi < lo) std::swap(lo, hi);
  return std::uniform_int_distribution<int32_t>(lo, hi)(rng_);
}

float Engine::randomFloat(float lo, float hi) {
  if (hi < lo) std::swap(lo, hi);
  // Returns without drawing, so the generator does not advance and later numbers stay the same as
  // if this call had not been made.
  if (hi == lo) return lo;
  // Both ends included: draw on a fine integer grid.
  uint32_t k = std::uniform_int_distribution<uint32_t>(0, 1u << 24)(rng_);
  // A float holds every integer up to 2^24 exactly, so the division loses nothing: k = 0 gives lo,
  // k = 2^24 gives a factor of exactly 1, and for 2 to 4 the middle k = 2^23 gives 3.
  return lo + (hi - lo) * (static_cast<float>(k) / static_cast<float>(1u << 24));
}

// ---------------------------------------------------------------- lifecycle

bool Engine::mayRun(const Component& c) const {
  // Asks for started_, not just enabled_, so no frame hook reaches a component before its onStart
  // turn. runHook() asks just before each call, so a component that an earlier hook disabled or
  // marked for destruction is skipped in that same pass.
  const SceneObject& o = *c.object_;
  return c.started_ && c.enabled_ && !c.destroyed_ && o.activeInHierarchy_ && !o.destroyPending_;
}

// The two flags keep a component to one place in the queue and one onStart in its life, however
// often it is enabled and disabled.
void Engine::queueStart(Component& c) {
  if (c.started_ || c.startQueued_) return;
  c.startQueued_ = true;
  pendingStarts_.emplace_back(&c);
}

void Engine::componentAdded(Component& c) {
  table_.add(c);
  // Registered even if the object is inactive, since mayRun() filters at call time. The early
  // return below leaves created_ false, so a later objectActivated() still runs onCreate.
  scene_->registerHooks(c);
  SceneObject& o = *c.object_;
  if (o.constructing_ || !o.activeInHierarchy_ || o.destroyPending_) return;
  o.everActive_ = true;
  Scope scope(*this);
  c.created_ = true;
  if (c.typeInfo().hasHook(Hook::Create)) guarded(c, "onCreate", [&] { c.onCreate(); });
  // Checked again because onCreate may have disabled the component, deactivated its object or
  // destroyed either.
  if (c.enabled_ && o.activeInHierarchy_ && !o.destroyPending_ && !c.destroyed_) {
    sendEnable(c);
    queueStart(c);
  }
}

void Engine::sendEnable(Component& c) {
  // Set before the hook runs, so if onEnable disables its own component, sendDisable() sees the
  // flag and the matching onDisable is sent.
  c.enableSent_ = true;
  if (c.typeInfo().hasHook(Hook::Enable)) guarded(c, "onEnable", [&] { c.onEnable(); });
}

void Engine::sendDisable(Component& c) {
  // onDisable goes only to a component that was sent onEnable, so the two stay paired. Clearing
  // the flag before the call also stops a second onDisable if the hook disables the component
  // again.
  if (!c.enableSent_) return;
  c.enableSent_ = false;
  if (c.typeInfo().hasHook(Hook::Disable)) guarded(c, "onDisable", [&] { c.onDisable(); });
}

void Engine::runCreate(SceneObject& root) {
  // Hierarchy order; objects made by a hook meanwhile are not part of this walk.
  std::vector<Ref<SceneObject>> order;
  forSubtree(root, [&](SceneObject& o) { order.emplace_back(&o); });
  // The Refs matter: an onCreate early in the list may destroy or deactivate an object further
  // down, which then gives null or fails the activity test.
  for (auto& ref : order) {
    SceneObject* o = ref.get();
    if (!o || !o->activeInHierarchy_) continue;
    objectActivated(*o);
  }
}

// Two passes, so that all onCreate hooks of the object have run before its first onEnable, which
// may then rely on sibling components. onCreate runs for disabled components too; onEnable does
// not. On reactivation created_ skips the first pass, while enableSent_, cleared by
// objectDeactivated(), lets onEnable run again.
void Engine::objectActivated(SceneObject& o) {
  o.everActive_ = true;
  // Index loop: onCreate may add components.
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    // Tested on each turn, because the hook just called may have deactivated or destroyed the
    // whole object.
    if (o.destroyPending_ || !o.activeInHierarchy_) return;
    if (c.destroyed_) continue;
    if (!c.created_) {
      c.created_ = true;
      if (c.typeInfo().hasHook(Hook::Create)) guarded(c, "onCreate", [&] { c.onCreate(); });
    }
  }
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (o.destroyPending_ || !o.activeInHierarchy_) return;
    if (c.destroyed_ || !c.enabled_ || !c.created_ || c.enableSent_) continue;
    sendEnable(c);
    queueStart(c);
  }
}

void Engine::objectDeactivated(SceneObject& o) {
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (c.destroyed_ || !c.created_) continue;
    sendDisable(c);
  }
  // Deactivating an object ends its routines for good; reactivating does not bring them back.
  // Merely disabling a component leaves its routines running, as runRoutines() does not look at
  // enabled_.
  clearRoutinesOf(o);
}

// Expects enabled_ to hold the new value already. On an inactive or half-built object nothing is
// sent: objectActivated() reads enabled_ when the time comes.
void Engine::componentEnabledChanged(Component& c) {
  SceneObject& o = *c.object_;
  if (!o.activeInHierarchy_ || !c.created_ || c.destroyed_ || o.constructing_) return;
  Scope scope(*this);
  if (c.enabled_) {
    if (!c.enableSent_) sendEnable(c);
    queueStart(c);
  } else {
    sendDisable(c);
  }
}

// The limit of 16 rounds keeps a chain of onStart hooks that each add another component from
// holding up the frame endlessly. What remains stays queued for the next call.
void Engine::runPendingStarts() {
  // Components created by an onStart start in the same pass.
  for (int round = 0; round < 16 && !pendingStarts_.empty(); ++round) {
    std::vector<Ref<Component>> batch;
    batch.swap(pendingStarts_);
    for (auto& ref : batch) {
      Component* c = ref.get();
      if (!c) continue;
      // Cleared before the tests below: a component skipped because it is disabled or inactive
      // right now must be able to queue again when it is enabled.
      c->startQueued_ = false;
      if (c->started_ || c->destroyed_ || !c->enabled_) continue;
      const SceneObject& o = *c->object_;
      if (!o.activeInHierarchy_ || o.destroyPending_) continue;
      c->started_ = true;
      if (c->typeInfo().hasHook(Hook::Start)) guarded(*c, "onStart", [&] { c->onStart(); });
    }
  }
}

void Engine::runHook(Hook h) {
  auto& list = scene_->hookList(h);
  // The count is taken once, so components registered by a hook wait for the next pass. Null
  // entries are passed over here and dropped later by compactHookLists(), which keeps indices
  // steady during the walk.
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (!c || !mayRun(*c)) continue;
    switch (h) {
      case Hook::Frame:
        guarded(*c, "onFrame", [&] { c->onFrame(); });
        break;
      case Hook::LateFrame:
        guarded(*c, "onLateFrame", [&] { c->onLateFrame(); });
        break;
      case Hook::PhysicsStep:
        guarded(*c, "onPhysicsStep", [&] { c->onPhysicsStep(); });
        break;
      case Hook::Gui:
        forEachSystem([&](EngineSystem& s) { s.beforeGuiHook(*c); });
        guarded(*c, "onGui", [&] { c->onGui(); });
        break;
      default:
        break;
    }
  }
}

// Throttles by object name, hook and message, so same-named objects share one entry. A hook that
// throws the same text at 60 frames a second is logged at once, then about every 5 seconds of game
// time with a count near 300. Nothing may escape from here, so a failure while logging is
// swallowed.
void Engine::reportFailure(Component& c, const char* hook, const std::string& what) noexcept {
  try {
    FailureKey key{c.object_ ? c.object_->name() : std::string("?"), hook, what};
    auto it = failures_.find(key);
    if (it == failures_.end()) {
      failures_[key] = {timeNs_, 0};
      log_->error("Exception in " + key.hook + " of \"" + key.object + "\" (" + c.typeName() + "): " + what);
      return;
    }
    ++it->second.unlogged;
    if (timeNs_ - it->second.lastLoggedNs >= toNs(5.0)) {
      log_->error("Exception in " + key.hook + " of \"" + key.object + "\" (" + c.typeName() + "): " + what +
                  " (repeated " + std::to_string(it->second.unlogged) + " times)");
      it->second.lastLoggedNs = timeNs_;
      it->second.unlogged = 0;
    }
  } catch (...) {
  }
}

// ---------------------------------------------------------------- the frame

void Engine::setNextFrameSeconds(double seconds) {
  // Good for one step: step() sets it back to -1, which means the configured frame step. It has no
  // effect when fixedStep is on.
  nextFrameSeconds_ = seconds;
}

// The order of the stages is the contract that hooks rely on: input before starts, starts before
// frame hooks, routines between onFrame and onLateFrame, destroys after drawing, and a scene
// switch once the frame's hooks are done.
void Engine::step() {
  Scope scope(*this);
  inStep_ = true;
  // The first step runs its stages without moving the clock or the frame count, so the opening
  // frame happens at the starting time.
  if (started_) {
    ++frameCount_;
    int64_t previous = clockNs_;
    if (config_.fixedStep) {
      // Computed from the frame count instead of summed, so rounding does not pile up. At 1/60 s,
      // sixty rounded steps of 16666667 ns would add up to 1000000020, while frame 60 computed
      // this way is exactly 1000000000.
      clockNs_ = toNs(static_cast<double>(frameCount_) * config_.frameStep);
    } else {
      double dt = nextFrameSeconds_ > 0 ? nextFrameSeconds_ : config_.frameStep;
      // A long stall counts as a quarter second at most: a 2 s hang moves the clock by 0.25 s,
      // which bounds how far things jump in one frame.
      clockNs_ += toNs(std::min(dt, 0.25));
    }
    // During a pause clockNs_ and the frame count go on while timeNs_ stands still. Waits in
    // seconds and timed calls therefore hold, but WaitFrame routines keep resuming.
    deltaNs_ = paused_ ? 0 : clockNs_ - previous;
    timeNs_ += deltaNs_;
  }
  started_ = true;
  nextFrameSeconds_ = -1;

  forEachSystem([&](EngineSystem& s) { s.pollInput(); });
  forEachSystem([&](EngineSystem& s) { s.pointerEvents(); });
  forEachSystem([&](EngineSystem& s) { s.networkDispatch(); });
  runPendingStarts();
  runPhysicsSteps();
  // A second pass, so components made by the physics hooks get onStart before this frame's
  // onFrame.
  runPendingStarts();
  runHook(Hook::Frame);
  runDueRoutinesAndInvocations();
  runHook(Hook::LateFrame);
  forEachSystem([&](EngineSystem& s) { s.streamWrites(); });
  forEachSystem([&](EngineSystem& s) { s.render(); });
  runHook(Hook::Gui);
  forEachSystem([&](EngineSystem& s) { s.gui(); });
  runDeferredDestroys();
  forEachSystem([&](EngineSystem& s) { s.networkFlush(); });
  // Comes after the frame's hooks and destroys, since switching scenes destroys the objects whose
  // code ran in the stages above.
  runPendingLoad();
  forEachSystem([&](EngineSystem& s) { s.endFrame(); });
  stats_.objects = scene_->objectCount();
  // The table holds objects as well as components, so what remains after taking off the objects is
  // the component count.
  stats_.components = table_.liveCount() - stats_.objects;
  inStep_ = false;
}

void Engine::run(int frames) {
  // The quit request is looked at between frames: the frame in which it was made still runs to its
  // end.
  for (int i = 0; i < frames && !quitRequested_; ++i) step();
}

void Engine::runPhysicsSteps() {
  int steps = 0;
  while (physicsTimeNs_ + kPhysicsStepNs <= timeNs_) {
    if (steps == kMaxPhysicsStepsPerFrame) {
      // Whole steps are skipped and the remainder is kept: if time is 3.4 steps ahead when the
      // limit is hit, physics time moves by 3 and the 0.4 counts toward the next frame.
      int64_t behind = (timeNs_ - physicsTimeNs_) / kPhysicsStepNs;
      physicsTimeNs_ += behind * kPhysicsStepNs;
      diagnostics("physics").warn("{}: dropped {} physics steps this frame", config_.name, behind);
      break;
    }
    // Moved before the hooks run, so they see the time at the end of the step being made.
    physicsTimeNs_ += kPhysicsStepNs;
    inPhysics_ = true;
    runHook(Hook::PhysicsStep);
    runRoutines(WaitKind::PhysicsStep);
    forEachSystem([&](EngineSystem& s) { s.physicsStep(); });
    inPhysics_ = false;
    ++steps;
  }
}

// ---------------------------------------------------------------- routines and invocations

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.kind = WaitKind::Time;
  // Counted from the frame's time, not from the moment of the call, so waits begun in the same
  // frame with the same length come due together. Negative waits count as zero.
  p.wakeNs = p.engine->timeNs_ + toNs(std::max(0.0, seconds));
}

void WaitFrame::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.kind = WaitKind::Frame;
  // Suspended in frame 10, it is due from frame 11 on, paused or not.
  p.wakeFrame = p.engine->frameCount_ + 1;
}

void WaitPhysicsStep::await_suspend(Routine::Handle h) const noexcept {
  // No wake time is needed: the next physics step resumes it, which can happen several times in
  // one frame.
  h.promise().kind = WaitKind::PhysicsStep;
}

void WaitUntil::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.kind = WaitKind::Until;
  p.predicate = predicate;
  // Whatever self points to has to live as long as the wait, since runRoutines() hands it to the
  // predicate at each poll.
  p.predicateSelf = self;
}

void WaitSceneLoad::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.kind = WaitKind::SceneLoad;
  p.sceneLoadId = id;
}

// Takes over the coroutine frame and runs it at once, up to its first wait, before returning to
// the caller. A refused routine has to be destroyed here, as nobody else holds the handle after
// release().
void Engine::startRoutine(Component& owner, Routine routine) {
  Routine::Handle h = routine.release();
  if (!h) return;
  if (!owner.object_->activeInHierarchy_ || owner.destroyed_) {
    log_->error("Routine of \"" + owner.object_->name() + "\" not started: the object is inactive");
    h.destroy();
    return;
  }
  // Must come before the first resume: the waits read the engine's time and frame count through
  // the promise.
  h.promise().engine = this;
  routines_.push_back({Ref<Component>(&owner), &owner, h, frameCount_, ~0ull, false});
  ++owner.liveRoutines_;
  resume(routines_.size() - 1);
}

// Takes an index because the routine may start others, which can reallocate routines_ and leave a
// reference dangling. The raised hook depth makes loadSceneNow() defer while routine code is on
// the stack.
void Engine::resume(size_t index) {
  Scope scope(*this);
  const HookDepth depth(hookDepth_);
  Routine::Handle h = routines_[index].handle;
  h.promise().kind = WaitKind::None;
  h.resume();
  // The vector may have grown while the routine ran.
  RoutineEntry& r = routines_[index];
  if (h.done()) {
    if (h.promise().error) {
      Component* owner = r.owner.get();
      try {
        std::rethrow_exception(h.promise().error);
      } catch (const std::exception& e) {
        if (owner) reportFailure(*owner, "routine", e.what());
      } catch (...) {
        if (owner) reportFailure(*owner, "routine", "unknown exception");
      }
    }
    // A routine that stopped itself while running is already marked and counted down by
    // stopRoutines(); without this test liveRoutines_ would drop twice.
    if (!r.dead) {
      r.dead = true;
      if (Component* owner = r.owner.get()) --owner->liveRoutines_;
    }
  }
}

void Engine::runRoutines(WaitKind kind) {
  // Routines started by a resumed one lie beyond n and have already run to their first wait, so
  // this pass leaves them alone.
  const size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry& r = routines_[i];
    if (r.dead) continue;
    Component* owner = r.owner.get();
    if (!owner) {
      r.dead = true;
      continue;
    }
    if (!owner->object_->activeInHierarchy_ || owner->object_->destroyPending_) continue;
    auto& p = r.handle.promise();
    bool due = false;
    // Physics waits are matched only in the physics pass and may resume repeatedly within a frame.
    // The pass from runDueRoutinesAndInvocations() handles the other four kinds, whatever name it
    // is called with.
    if (kind == WaitKind::PhysicsStep) {
      due = p.kind == WaitKind::PhysicsStep;
    } else if (r.lastResumedFrame != frameCount_ || p.kind == WaitKind::Frame) {
      switch (p.kind) {
        case WaitKind::Time:
          due = timeNs_ >= p.wakeNs && r.lastResumedFrame != frameCount_;
          break;
        case WaitKind::Frame:
          due = frameCount_ >= p.wakeFrame;
          break;
        case WaitKind::Until:
          due = r.lastResumedFrame != frameCount_ && p.predicate(p.predicateSelf);
          break;
        case WaitKind::SceneLoad:
          due = loadDone(p.sceneLoadId);
          break;
        default:
          break;
      }
    }
    if (due) {
      // A routine resumes at most once per routine step: its next wait(0) is for the next frame.
      r.lastResumedFrame = frameCount_;
      resume(i);
    }
  }
}

// Only marks. The routine being stopped may be the one now running, or runRoutines() may be in
// mid-loop, so the entry and its frame stay until flushDeadRoutines().
void Engine::stopRoutines(Component& owner) {
  for (auto& r : routines_) {
    if (!r.dead && r.ownerRaw == &owner) {
      r.dead = true;
      --owner.liveRoutines_;
    }
  }
}

void Engine::clearRoutinesOf(SceneObject& o) {
  for (auto& c : o.components_)
    if (c->liveRoutines_) stopRoutines(*c);
}

size_t Engine::routineCount() const {
  size_t n = 0;
  for (auto& r : routines_)
    if (!r.dead) ++n;
  return n;
}

// Destroying a coroutine that is not suspended is undefined behaviour, so this must not be called
// from within a routine. remove_if tests each entry once, so no handle is destroyed twice.
void Engine::flushDeadRoutines() {
  auto it = std::remove_if(routines_.begin(), routines_.end(), [](RoutineEntry& r) {
    if (!r.dead) return false;
    r.handle.destroy();
    return true;
  });
  routines_.erase(it, routines_.end());
}

void Engine::invoke(Component& owner, std::string_view method, float delay, float repeatPeriod) {
  Symbol s(method);
  // The name is checked when the call is asked for, so a misspelt one is reported at its source
  // and not silently when it falls due.
  if (!owner.typeInfo().findOp(s)) {
    log_->error("Invoke: \"" + std::string(method) + "\" is not an operation of " + owner.typeName() +
                " on \"" + owner.object_->name() + "\"");
    return;
  }
  // -1 marks a one-time call. A period of 0 does repeat: the due time then moves by 1 ns per call,
  // which gives one call per frame while time runs.
  int64_t period = repeatPeriod < 0 ? -1 : toNs(repeatPeriod);
  // Due on the clock that the frame checks invocations against: the frame's time, also when asked for in
  // a physics hook (where time() is the physics step's).
  invocations_.push_back({Ref<Component>(&owner), s, timeNs_ + toNs(std::max(0.0f, delay)), period, true});
}

// Only clears alive: erasing here would shift the indices that runDueRoutinesAndInvocations()
// holds while a called operation cancels others.
void Engine::cancelInvoke(Component& owner, std::string_view method) {
  Symbol s = Symbol::find(method);
  for (auto& i : invocations_)
    if (i.alive && i.method == s && i.owner.get() == &owner) i.alive = false;
}

void Engine::cancelInvoke(Component& owner) {
  for (auto& i : invocations_)
    if (i.alive && i.owner.get() == &owner) i.alive = false;
}

// A one-time call no longer counts while its operation runs, as its entry is cleared just before;
// a repeating one still does.
bool Engine::isInvoking(Component& owner, std::string_view method) const {
  Symbol s = Symbol::find(method);
  for (auto& i : invocations_)
    if (i.alive && i.method == s && i.owner.get() == &owner) return true;
  return false;
}

void Engine::runDueRoutinesAndInvocations() {
  runRoutines(WaitKind::Time);

  // Indices stay valid while operations invoke more (those are appended); entries go after the loop.
  std::vector<std::pair<int64_t, size_t>> due;  // (due time, index)
  for (size_t i = 0; i < invocations_.size(); ++i) {
    const Invocation& inv = invocations_[i];
    if (inv.alive && inv.dueNs <= timeNs_) due.emplace_back(inv.dueNs, i);
  }
  std::sort(due.begin(), due.end());  // by due time, then in the order they were asked for
  for (const auto& entry : due) {
    Invocation& inv = invocations_[entry.second];
    if (!inv.alive) continue;  // cancelled by an earlier call of this frame
    Component* owner = inv.owner.get();
    if (!owner) {
      inv.alive = false;
      continue;
    }
    const Symbol method = inv.method;
    if (inv.periodNs < 0)
      inv.alive = false;
    else
      inv.dueNs += std::max<int64_t>(inv.periodNs, 1);
    // `inv` may move from here on: the call can invoke again.
    if (const OpInfo* op = owner->typeInfo().findOp(method)) {
      guarded(*owner, "invoke", [&] { op->call(*owner, Value()); });
    }
  }
  invocations_.erase(std::remove_if(invocations_.begin(), invocations_.end(),
                                    [](const Invocation& i) { return !i.alive || i.owner.empty(); }),
                     invocations_.end());

  // Only marks here; the objects go in runDeferredDestroys() at the end of this same frame.
  for (auto& d : timedDestroys_) {
    if (d.dueNs <= timeNs_) {
      if (SceneObject* o = d.object.get()) markDestroy(*o);
      d.object.reset();
    }
  }
  timedDestroys_.erase(std::remove_if(timedDestroys_.begin(), timedDestroys_.end(),
                                      [](const TimedDestroy& d) { return d.object.empty(); }),
                       timedDestroys_.end());
}

// ---------------------------------------------------------------- calls by name

bool Engine::callOperation(Component& component, std::string_view op, const Value& arg) {
  // Exceptions from the operation reach the caller here, unlike in callOperationOn(), which runs
  // each component's call under guarded(). False means that the component has no such operation.
  Scope scope(*this);
  const OpInfo* info = component.typeInfo().findOp(Symbol::find(op));
  if (!info) return false;
  info->call(component, arg);
  return true;
}

bool Engine::callOperationOn(SceneObject& object, std::string_view op, const Value& arg) {
  Scope scope(*this);
  Symbol s = Symbol::find(op);
  // A string_view need not end in a null character, so guarded() gets its C string from this copy.
  const std::string name(op);
  bool any = false;
  for (size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    if (c.destroyed_) continue;
    if (const OpInfo* info = c.typeInfo().findOp(s)) {
      any = true;
      guarded(c, name.c_str(), [&] { info->call(c, arg); });
    }
  }
  if (!any) log_->error("\"" + object.name() + "\" has no operation \"" + std::string(op) + "\"");
  return any;
}

// ---------------------------------------------------------------- instantiate and destroy

SceneObject& Engine::instantiate(std::string_view path, Vec3 position, Quat rotation, SceneObject* parent) {
  auto t = resources_->require<Template>(std::string(path));
  return instantiate(*t, position, rotation, parent);
}

SceneObject& Engine::instantiate(const Template& t, Vec3 position, Quat rotation, SceneObject* parent,
                                 const std::function<void(SceneObject&)>& beforeHooks) {
  Scope scope(*this);
  return t.instantiate(*scene_, position, rotation, parent, beforeHooks);
}

// The whole subtree is flagged at once, which silences its hooks for the rest of the frame, but
// only the top is queued, because destroyNow() walks the subtree itself. If a child was queued
// earlier, whichever comes second finds a null Ref.
void Engine::markDestroy(SceneObject& o) {
  if (o.destroyPending_) return;
  forSubtree(o, [](SceneObject& x) { x.destroyPending_ = true; });
  destroyQueue_.emplace_back(&o);
}

void Engine::destroy(SceneObject& object, float delaySeconds) {
  if (object.destroyed_) return;
  // The delay runs on game time, so a pause stretches it. Zero or less means the end of this
  // frame.
  if (delaySeconds > 0) {
    timedDestroys_.push_back({Ref<SceneObject>(&object), timeNs_ + toNs(delaySeconds)});
    return;
  }
  markDestroy(object);
}

void Engine::destroy(Component& component) {
  if (component.destroyed_) return;
  // No pending flag is set, so the component keeps getting hooks until the end of the frame.
  // Queueing it twice does no harm, as destroyComponentNow() returns for one already destroyed.
  componentDestroyQueue_.emplace_back(&component);
}

// Works in phases over the whole subtree: flag, tell the systems, run hooks, detach, then withdraw
// from the tables. An onDestroy can thus still reach its parent and children, none of which is
// marked destroyed yet. Memory is not freed here; the objects stay in the scene's list until a
// later sweep or the scene's end.
void Engine::destroyNow(SceneObject& root, bool runHooks) {
  std::vector<SceneObject*> subtree;
  forSubtree(root, [&](SceneObject& o) { subtree.push_back(&o); });
  // From here on the subtree takes no new children (Scene::makeObject, SceneObject::setParent), so the
  // list above stays the whole subtree while its hooks run.
  for (SceneObject* o : subtree) {
    o->destroyPending_ = true;
    o->dying_ = true;
  }
  for (SceneObject* o : subtree) forEachSystem([&](EngineSystem& s) { s.objectDestroying(*o); });
  for (SceneObject* o : subtree) {
    for (size_t i = 0; runHooks && i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.destroyed_ || !c.created_) continue;
      sendDisable(c);
      if (c.typeInfo().hasHook(Hook::Destroy)) guarded(c, "onDestroy", [&] { c.onDestroy(); });
    }
    clearRoutinesOf(*o);
  }
  root.detach();
  for (SceneObject* o : subtree) {
    for (auto& c : o->components_) {
      if (c->destroyed_) continue;
      c->destroyed_ = true;
      scene_->unregisterHooks(*c);
      table_.remove(*c);
    }
    ++o->componentsVersion_;
    o->destroyed_ = true;
    table_.remove(*o);
  }
  scene_->treeChanged();
  scene_->objectsDestroyed_ = true;
}

void Engine::destroyAllObjects() {
  // onDestroy hooks may make new objects (an explosion where a thing was); they go in the next round.
  constexpr int kRounds = 8;
  for (int round = 0; round < kRounds && !scene_->roots().empty(); ++round) {
    // A copy, because destroyNow() detaches roots from the list being walked, and a Ref, because
    // one object's hook may destroy another root.
    std::vector<Ref<SceneObject>> roots(scene_->roots().begin(), scene_->roots().end());
    for (auto& r : roots)
      if (SceneObject* o = r.get()) destroyNow(*o);
  }
  if (!scene_->roots().empty()) {
    std::string names;
    for (SceneObject* o : scene_->roots()) names += (names.empty() ? "\"" : ", \"") + o->name() + "\"";
    log_->error("Objects made by onDestroy hooks in " + std::to_string(kRounds) +
                " rounds of unloading the scene, destroyed without their hooks: " + names);
    // After the last round the hooks are left out, since they are what keeps making new objects.
    // Systems are still told and routines still stopped.
    std::vector<Ref<SceneObject>> roots(scene_->roots().begin(), scene_->roots().end());
    for (auto& r : roots)
      if (SceneObject* o = r.get()) destroyNow(*o, false);
  }
}

// Runs after destroyAllObjects(), on scene switches as well as at teardown, so what it finds could
// not be reached from the roots. It runs no hooks and names at most 20 objects, though the count
// covers all of them.
void Engine::reportLiveObjects() {
  std::string names;
  size_t count = 0;
  for (auto& o : scene_->objects_) {
    if (o->destroyed_) continue;
    ++count;
    if (count <= 20) names += (names.empty() ? "\"" : ", \"") + o->name() + "\"";
  }
  if (count == 0) return;
  // Their memory goes with the scene: no reference may reach them after that.
  for (auto& o : scene_->objects_) {
    if (o->destroyed_) continue;
    for (auto& c : o->components_) {
      c->destroyed_ = true;
      table_.remove(*c);
    }
    o->destroyed_ = true;
    table_.remove(*o);
  }
  scene_->treeChanged();
  const std::string text = std::to_string(count) + " object" + (count == 1 ? "" : "s") +
                           " still alive at the engine's teardown: " + names + (count > 20 ? ", ..." : "");
  log_->error(text);
  diagnostics("core").error("{}: {}", config_.name, text);
}

void Engine::destroyComponentNow(Component& c) {
  if (c.destroyed_) return;
  SceneObject& o = *c.object_;
  if (c.created_) {
    sendDisable(c);
    if (c.typeInfo().hasHook(Hook::Destroy)) guarded(c, "onDestroy", [&] { c.onDestroy(); });
  }
  stopRoutines(c);
  c.destroyed_ = true;
  scene_->unregisterHooks(c);
  table_.remove(c);
  ++o.componentsVersion_;
  scene_->treeChanged();
  if (c.wantsTransformChanges) --o.transformListeners_;
  auto& list = o.components_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
  if (it == list.end()) return;
  // Freed only after the hook lists have dropped it.
  scene_->graveyard_.push_back(std::move(*it));
  list.erase(it);
}

void Engine::runDeferredDestroys() {
  // The queues are swapped out because onDestroy hooks may queue more, which the next round takes.
  // After 16 rounds the rest waits for the next frame.
  for (int round = 0; round < 16 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++round) {
    std::vector<Ref<SceneObject>> objects;
    objects.swap(destroyQueue_);
    for (auto& ref : objects)
      if (SceneObject* o = ref.get()) destroyNow(*o);
    std::vector<Ref<Component>> comps;
    comps.swap(componentDestroyQueue_);
    for (auto& ref : comps)
      if (Component* c = ref.get()) destroyComponentNow(*c);
  }
  // Has to come before the objects and the graveyard are freed below, so that no hook list still
  // refers to freed components.
  scene_->compactHookLists();
  if (scene_->objectsDestroyed_) {
    // Only in frames that destroyed objects: a pass over every object each frame would cost a frame
    // that destroys nothing in proportion to the scene.
    auto& objs = scene_->objects_;
    objs.erase(std::remove_if(objs.begin(), objs.end(), [](auto& o) { return o->destroyed_; }), objs.end());
    scene_->objectsDestroyed_ = false;
  }
  scene_->graveyard_.clear();
  flushDeadRoutines();
}

// ---------------------------------------------------------------- scenes

void Engine::loadScene(std::string_view name) {
  if (tearingDown_) return;
  if (sceneSource_ && sceneSource_->buildIndex(name) < 0) {
    log_->error("Scene \"" + std::string(name) + "\" is not in the build list");
    return;
  }
  // There is a single slot, so a later request replaces an earlier one, whose id is then not
  // completed by this path. With framesLeft 0 the switch comes at the end of the current frame.
  pendingLoad_ = PendingLoad{nextLoadId_++, std::string(name), false, 0, 0};
}

void Engine::loadScene(int buildIndex) {
  std::string name = sceneSource_ ? sceneSource_->sceneName(buildIndex) : std::string();
  if (name.empty()) {
    log_->error("No scene with build index " + std::to_string(buildIndex));
    return;
  }
  loadScene(name);
}

int Engine::loadSceneInBackground(std::string_view name, int priority) {
  if (tearingDown_) return 0;
  if (sceneSource_ && sceneSource_->buildIndex(name) < 0) {
    log_->error("Scene \"" + std::string(name) + "\" is not in the build list");
    return 0;
  }
  int id = nextLoadId_++;
  // framesLeft is 1, so a load asked for in frame 10 is counted down at the end of frame 10 and
  // carried out at the end of frame 11. A returned 0 means that nothing was queued.
  pendingLoad_ = PendingLoad{id, std::string(name), true, 1, priority};
  return id;
}

int Engine::loadSceneInBackground(int buildIndex, int priority) {
  std::string name = sceneSource_ ? sceneSource_->sceneName(buildIndex) : std::string();
  if (name.empty()) {
    log_->error("No scene with build index " + std::to_string(buildIndex));
    return 0;
  }
  return loadSceneInBackground(name, priority);
}

bool Engine::loadDone(int id) const {
  return std::find(completedLoads_.begin(), completedLoads_.end(), id) != completedLoads_.end();
}

float Engine::loadProgress(int id) const {
  if (loadDone(id)) return 1.0f;
  // Reports 0 until the countdown is over and 0.9 while the switch is still to come; 1 follows
  // only once the id is among the completed loads.
  if (pendingLoad_ && pendingLoad_->id == id) return pendingLoad_->framesLeft > 0 ? 0.0f : 0.9f;
  return 0.0f;
}

void Engine::runPendingLoad() {
  if (!pendingLoad_) return;
  if (pendingLoad_->framesLeft > 0) {
    --pendingLoad_->framesLeft;
    return;
  }
  PendingLoad load = *pendingLoad_;
  // Emptied before the switch, so that a load requested by the new scene's start-up code is kept
  // and not wiped afterwards.
  pendingLoad_.reset();
  int index = sceneSource_ ? sceneSource_->buildIndex(load.name) : -1;
  switchScene(load.name, index);
  // Recorded even if the switch failed, so a wait on this id ends either way.
  completedLoads_.push_back(load.id);
}

bool Engine::loadSceneNow(std::string_view name) {
  if (inStep_ || hookDepth_ > 0) {
    // Switching here would destroy the objects whose code is running.
    log_->error("loadSceneNow(\"" + std::string(name) +
                "\") inside the frame loop: the scene loads at the end of the frame instead");
    loadScene(name);
    return false;
  }
  if (!sceneSource_) {
    log_->error("No scene source: cannot load \"" + std::string(name) + "\"");
    return false;
  }
  int index = sceneSource_->buildIndex(name);
  if (index < 0) {
    log_->error("Scene \"" + std::string(name) + "\" is not in the build list");
    return false;
  }
  return switchScene(std::string(name), index);
}

bool Engine::switchScene(const std::string& name, int buildIndex) {
  if (tearingDown_) return false;
  Scope scope(*this);
  forEachSystem([&](EngineSystem& s) { s.sceneUnloading(*scene_); });
  destroyAllObjects();
  reportLiveObjects();
  // Cleared only now, because the old scene's onDisable and onDestroy hooks may have queued more
  // while it was taken down.
  destroyQueue_.clear();
  componentDestroyQueue_.clear();
  timedDestroys_.clear();
  invocations_.clear();
  pendingStarts_.clear();
  flushDeadRoutines();
  scene_ = std::make_unique<Scene>(*this, name, buildIndex);
  sceneStartNs_ = timeNs_;
  paused_ = false;
  forEachSystem([&](EngineSystem& s) { s.sceneStarting(*scene_); });
  std::string error;
  // By now the old scene is gone, so a failure does not return to it: the engine carries on with
  // the new scene as far as it was filled, and sceneLoaded is still sent.
  bool ok = sceneSource_ && sceneSource_->populate(*scene_, error);
  if (!ok) log_->error("Scene \"" + name + "\" could not be loaded: " + error);
  // What the old scene alone used goes now (the systems drop their copies of it in sceneLoaded); what
  // the new scene's objects hold stays cached, so it is neither read nor uploaded again.
  resources_->releaseUnused();
  forEachSystem([&](EngineSystem& s) { s.sceneLoaded(*scene_); });
  if (ok) log_->info("Loaded scene \"" + name + "\" (build index " + std::to_string(buildIndex) + ")");
  return ok;
}

}  // namespace quelmo
