#pragma once

// What a behaviour sees of the engine, and no more: the component base and its hooks, handles
// (Ref<T>), scene objects and their named messages, timed routines and delayed invocations, the log
// and the time. A behaviour's header includes this one (a template field, std::shared_ptr<const
// Template>, needs no more: Template is declared here); its .cpp includes platform/core/engine.h only
// when it needs the engine itself (instantiating, scene loads, systems, randomness, statics), and
// platform/core/type_registry.h for its reflect function. A system's header includes
// platform/core/engine_system.h.
//
// What a hook may do (the engine enforces it; engine.h has the details):
// - create objects and add components: they are created at once and start before their first frame
//   hook; an object made under a parent that is being destroyed is put at the scene's root instead
//   (logged as an error);
// - destroy objects and components: the destroy takes effect at the end of the frame, so the target
//   still exists (and receives no more frame hooks) until then;
// - send named messages, also to its own object from inside a message's receiver: every receiver that
//   had the operation when a message was sent receives it once, with its own argument;
// - load a scene: the load happens between frames, after this frame's deferred destroys.

#include <string_view>

#include "platform/core/component.h"
#include "platform/core/engine_log.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/value.h"

namespace quelmo {

class Engine;
class Template;
template <class C>
class TypeBuilder;

// A behaviour: a component of the game with shortcuts to its engine.
class Behaviour : public Component {
 public:
  // Calls the operation `method` of this behaviour once after `delay` game seconds.
  void invoke(std::string_view method, float delay);
  // Calls it after `delay`, then every `period` seconds, until cancelled.
  void invokeRepeating(std::string_view method, float delay, float period);
  void cancelInvoke(std::string_view method);
  void cancelInvoke();
  bool isInvoking(std::string_view method) const;
  // Runs `r` at once up to its first wait; it ends with its object (destroyed or deactivated).
  void startRoutine(Routine r);
  void stopAllRoutines();
  EngineLog& log() const;
  // Game time at the start of this frame in seconds (inside physics hooks, the physics step's time).
  double time() const;
  // This frame's length in seconds (inside physics hooks, the fixed step).
  float deltaTime() const;
  // The first active object of that name in the scene, or null.
  SceneObject* find(std::string_view name) const;
  // Destroys `o` and its subtree at the end of the frame, or once `delay` seconds have passed.
  void destroy(SceneObject& o, float delay = 0) const;
};

}  // namespace quelmo
