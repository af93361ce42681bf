#pragma once

// A loaded scene: its objects, in hierarchy order, and the per-hook lists the frame loop walks.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace quelmo {

class Engine;

class Scene {
 public:
  Scene(Engine& engine, std::string name, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& engine() const { return engine_; }
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }

  // A new object, active, at the end of `parent`'s children (or of the roots). A parent whose destroy is
  // taking effect (its onDisable / onDestroy are running) takes no children: the object is made at the
  // root and the error logged.
  SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
  // A new object whose components' hooks wait until finishConstruction(root) (content loading).
  SceneObject& createObjectForConstruction(std::string name, SceneObject* parent);
  // Runs onCreate / onEnable for a subtree built with createObjectForConstruction.
  void finishConstruction(SceneObject& root);

  const std::vector<SceneObject*>& roots() const { return roots_; }

  // Look-ups over active objects in hierarchy order (depth first, creation order); first match.
  // A name with "/" is a path from a root ("Root/Child").
  SceneObject* find(std::string_view name) const;
  SceneObject* findWithTag(std::string_view tag) const;
  std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
  template <class T>
  T* findObjectOfType() const {
    T* found = nullptr;
    visitActive([&](SceneObject& o) {
      if (!found) found = o.getComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> findObjectsOfType() const {
    std::vector<T*> out;
    visitActive([&](SceneObject& o) {
      for (T* t : o.getComponents<T>()) out.push_back(t);
      return true;
    });
    return out;
  }
  // Calls f(object) over active objects in hierarchy order until it returns false.
  template <class F>
  void visitActive(F&& f) const {
    for (SceneObject* r : roots_)
      if (!visitActive(*r, f)) return;
  }
  // Every object, active or not, in hierarchy order.
  template <class F>
  void visitAll(F&& f) const {
    for (SceneObject* r : roots_) visitAll(*r, f);
  }
  size_t objectCount() const { return objects_.size(); }
  // Changes whenever the shape of the tree may have changed: an object made, destroyed, re-parented,
  // re-ordered among its siblings, activated or deactivated; a component added, destroyed, enabled or
  // disabled. What is derived from the tree (the interface's widget order) is kept until it changes.
  uint64_t treeVersion() const { return treeVersion_; }

  // Components that override `hook`, in creation order (entries may be null after a destroy).
  std::vector<Component*>& hookList(Hook h) { return hookLists_[static_cast<int>(h)]; }

 private:
  friend class Engine;
  friend class SceneObject;
  friend class Component;
  void treeChanged() { ++treeVersion_; }
  template <class F>
  static bool visitActive(SceneObject& o, F& f) {
    if (!o.activeInHierarchy()) return true;
    if (!f(o)) return false;
    for (SceneObject* c : o.children())
      if (!visitActive(*c, f)) return false;
    return true;
  }
  template <class F>
  static void visitAll(SceneObject& o, F& f) {
    f(o);
    for (SceneObject* c : o.children()) visitAll(*c, f);
  }
  SceneObject& makeObject(std::string name, SceneObject* parent, bool constructing);
  void registerHooks(Component& c);
  void unregisterHooks(Component& c);
  void compactHookLists();

  Engine& engine_;
  std::string name_;
  int buildIndex_;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<std::unique_ptr<Component>> graveyard_;
  std::vector<SceneObject*> roots_;
  std::array<std::vector<Component*>, kHookCount> hookLists_;
  bool hookListsDirty_ = false;
  uint64_t nextCreationOrder_ = 1;
  uint64_t treeVersion_ = 0;
  bool objectsDestroyed_ = false;  // objects_ holds destroyed objects to drop at the end of the frame
};

}  // namespace quelmo
