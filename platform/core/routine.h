#pragma once

// Timed routines: C++20 coroutines owned by a behaviour and resumed by the frame loop.
//
//   [[nodiscard]] Routine Door::openLater(float seconds) {
//     co_await wait(seconds);
//     open();
//   }
//   ...  startRoutine(openLater(3));
//
// Starting a routine runs it at once up to its first wait. A wait resumes in the first routine step of
// the frame loop at which game time has reached its end. Routines end when their object is destroyed or
// deactivated, not when the behaviour is disabled.
//
// For GCC 12: routines are member functions taking parameters by value; no coroutine lambdas, no lambdas
// or temporaries with destructors inside a co_await expression, no routine awaiting another.

#include <coroutine>
#include <cstdint>
#include <exception>

namespace quelmo {

class Engine;

enum class WaitKind : uint8_t { None, Time, Frame, PhysicsStep, Until, SceneLoad };

class Routine {
 public:
  struct promise_type {
    Engine* engine = nullptr;
    WaitKind kind = WaitKind::None;
    int64_t wakeNs = 0;
    uint64_t wakeFrame = 0;
    bool (*predicate)(const void*) = nullptr;
    const void* predicateSelf = nullptr;
    int sceneLoadId = 0;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = o.handle_;
      o.handle_ = nullptr;
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  // Hands the frame over to the engine.
  Handle release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  Handle handle_ = nullptr;
};

// co_await wait(seconds): resumes once game time has advanced by `seconds` (0: this frame's routine step
// when begun before it).
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
inline WaitSeconds wait(double seconds) { return WaitSeconds{seconds}; }

// co_await nextFrame(): the routine step of the next frame.
struct WaitFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
inline WaitFrame nextFrame() { return {}; }

// co_await nextPhysicsStep(): after the physics hooks of the next physics step.
struct WaitPhysicsStep {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
inline WaitPhysicsStep nextPhysicsStep() { return {}; }

// co_await until(this, &Door::isOpen): checked at each routine step. Trivially destructible, so it is
// safe inside a co_await expression on GCC 12.
struct WaitUntil {
  bool (*predicate)(const void*);
  const void* self;
  bool await_ready() const noexcept { return predicate(self); }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
template <class C>
struct UntilThunk {
  template <bool (C::*F)() const>
  static bool call(const void* self) {
    return (static_cast<const C*>(self)->*F)();
  }
};
// until<&Door::isOpen>(this)
template <auto F, class C>
WaitUntil until(const C* self) {
  return WaitUntil{&UntilThunk<C>::template call<F>, self};
}

// co_await sceneLoad(id): resumes once the background load `id` (from Engine::loadSceneInBackground)
// has completed.
struct WaitSceneLoad {
  int id;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
inline WaitSceneLoad sceneLoad(int id) { return WaitSceneLoad{id}; }

}  // namespace quelmo
