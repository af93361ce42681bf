/*
 * Records the pose of the limp body's parts once at creation, reapplies it at each switch-on, and
 * keeps the standing figure's visibility opposite to its own.
 */
#include "character/Ragdoll.h"

#include "platform/core/type_registry.h"

void Ragdoll::reflect(quelmo::TypeBuilder<Ragdoll>& t) {
  t.field("figure", &Ragdoll::figure);
}

void Ragdoll::onCreate() {
  // Every part below, in hierarchy order, with its pose relative to its parent as the template has it.
  std::vector<quelmo::SceneObject*> open{&object()};
  while (!open.empty()) {
    quelmo::SceneObject* o = open.back();
    open.pop_back();
    for (quelmo::SceneObject* child : o->children()) {
      // The root itself is not recorded; RPGMovement::Return resets its position.
      rest_.push_back({quelmo::Ref<quelmo::SceneObject>(child), child->transform().localPosition(),
                       child->transform().localRotation()});
      open.push_back(child);
    }
  }
}

void Ragdoll::onEnable() {
  for (const Rest& r : rest_) {
    // Poses are local, so the order of restoring does not matter; parts that no longer exist are
    // skipped.
    if (quelmo::SceneObject* part = r.part.get()) part->transform().setLocalPositionAndRotation(r.position, r.rotation);
  }
  if (quelmo::SceneObject* f = figure.get()) f->setActive(false);
}

void Ragdoll::onDisable() {
  if (quelmo::SceneObject* f = figure.get()) f->setActive(true);
}
