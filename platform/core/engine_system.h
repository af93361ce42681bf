#pragma once

// The interface of the engine's systems (physics, audio, rendering, input, the interface, the room
// service, ...): what a system's header needs of the engine, without the engine itself.

namespace quelmo {

class Component;
class Engine;
class Scene;
class SceneObject;
class TypeRegistry;  // systems register their component types

// A part of the engine that takes part in the frame loop. Each phase is called at its place in the
// frame order (see Engine::step).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void pollInput() {}
  virtual void pointerEvents() {}
  virtual void networkDispatch() {}
  // The library step of one physics step (after the physics hooks), with its contact events.
  virtual void physicsStep() {}
  virtual void streamWrites() {}
  // Before each behaviour's onGui (the interface resets its colour and skin per behaviour).
  virtual void beforeGuiHook(Component&) {}
  virtual void render() {}
  virtual void gui() {}
  virtual void networkFlush() {}
  // Once per frame, after everything else (audio renders its samples here).
  virtual void endFrame() {}
  virtual void sceneUnloading(Scene&) {}
  // The new scene exists, still empty; its objects are created next.
  virtual void sceneStarting(Scene&) {}
  // The new scene's objects exist, and the resource cache has dropped what only the old scene used
  // (Resources::releaseUnused): a system drops its own copies of those here.
  virtual void sceneLoaded(Scene&) {}
  // Just before the object's components are destroyed (deferred destroy, or scene unload).
  virtual void objectDestroying(SceneObject&) {}
};

}  // namespace quelmo
