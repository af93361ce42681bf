#pragma once

// Scene objects: a name, a tag, an active flag, a parent and ordered children, a transform and
// components. Objects belong to their scene; code holds them through Ref<SceneObject>.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/symbol.h"
#include "platform/core/transform.h"
#include "platform/core/value.h"

namespace quelmo {

class Scene;

enum class Receiver { Required, NotRequired };

class SceneObject : public Object {
 public:
  SceneObject(Scene& scene, std::string name);
  ~SceneObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Runs onCreate (first activation), onEnable / onDisable and ends routines, for the whole subtree.
  void setActive(bool on);
  // True once destruction of the object (or an ancestor) has been requested to take effect this frame.
  bool destroyPending() const { return destroyPending_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return scene_; }
  Engine& engine() const;

  SceneObject* parent() const { return parent_; }
  const std::vector<SceneObject*>& children() const { return children_; }
  // Re-parents; with keepWorld the world pose is kept, else the local one. Refused (and logged) while
  // the object or the new parent is being destroyed.
  void setParent(SceneObject* parent, bool keepWorld = true);
  int siblingIndex() const;
  void setAsLastSibling();
  void setAsFirstSibling();
  // Direct child by name, or a path "A/B/C" below this object; includes inactive children.
  SceneObject* findChild(std::string_view path) const;
  bool isDescendantOf(const SceneObject& other) const;
  // "Root/Child/This".
  std::string path() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* getComponent() const {
    for (auto& c : components_) {
      if (!c->destroyed_)
        if (T* t = c->casts_->cast<T>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (T* t = c->casts_->cast<T>(c.get())) out.push_back(t);
    return out;
  }
  Component* getComponent(std::string_view typeName) const;
  // First match in this object and its descendants, depth first; active objects only unless asked.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (SceneObject* c : children_)
      if (T* t = c->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (T* t = o->getComponent<T>()) return t;
    return nullptr;
  }

  // Adds a component; on an active object its onCreate and onEnable run at once.
  template <class T>
  T* addComponent();
  Component* addComponent(const struct TypeInfo& type);

  // Named messages: the operation `op` on every component that has it (enabled or not) of this object;
  // upwards through its parents; or of this object and all its descendants. Inactive objects receive
  // nothing. A missing receiver is logged as an error when one is required. Returns whether any
  // component received it.
  bool sendMessage(std::string_view op, const Value& arg = {}, Receiver r = Receiver::Required);
  bool sendMessageUpwards(std::string_view op, const Value& arg = {}, Receiver r = Receiver::Required);
  bool broadcastMessage(std::string_view op, const Value& arg = {}, Receiver r = Receiver::Required);

 private:
  friend class Scene;
  friend class Engine;
  friend class Transform;
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (T* t = c->casts_->cast<T>(c.get())) out.push_back(t);
    for (SceneObject* c : children_) c->collectInChildren<T>(out, includeInactive);
  }
  // Takes the object out of its parent's children (or the scene's roots); parent_ becomes null.
  void detach();
  int deliver(Symbol op, const Value& arg);
  int deliverNested(Symbol op, const Value& arg);
  void updateActiveInHierarchy();
  void transformChanged(bool notify);

  // What the frame loop reads of every object (the flags, the tree, the components, the transform)
  // comes first, so that it shares as few cache lines as it can; names and message caches follow.
  Scene& scene_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool everActive_ = false;
  bool destroyPending_ = false;
  bool dying_ = false;  // its destroy is taking effect: its onDisable / onDestroy hooks are running
  bool destroyed_ = false;
  bool constructing_ = false;
  int transformListeners_ = 0;
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Transform transform_;
  std::string name_;
  std::string tag_ = "Untagged";
  uint64_t creationOrder_ = 0;
  // Receivers of the last message name, rebuilt when the name or the components change, never while a
  // message to this object is being delivered (delivering_ > 0).
  struct Receiver_ {
    Component* component;
    const struct OpInfo* op;
  };
  std::vector<Receiver_> receivers_;
  Symbol receiversFor_;
  uint64_t receiversVersion_ = ~0ull;
  uint64_t componentsVersion_ = 0;
  int delivering_ = 0;
};

template <class T>
T* findComponentFor(SceneObject& o) {
  return o.getComponent<T>();
}

}  // namespace quelmo
