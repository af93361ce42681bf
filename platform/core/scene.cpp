/*
 * Owns one scene's objects and keeps the owning list, the ordered tree and the per-hook component
 * lists in step. Objects come out of makeObject, either usable at once or held in construction
 * until finishConstruction settles their activity and runs the create step. Look-ups walk the
 * active part of the tree, and destroyed components stay in the hook lists until a compaction.
 */
#include "platform/core/scene.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace quelmo {

Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : engine_(engine), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() = default;

SceneObject& Scene::makeObject(std::string name, SceneObject* parent, bool constructing) {
  if (parent && parent->dying_) {
    // The parent's subtree is already on its way out; a child added now would outlive it.
    engine_.log().error("\"" + name + "\" made under \"" + parent->path() +
                        "\" while that is being destroyed: put at the scene's root");
    parent = nullptr;
  }
  auto owned = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject& o = *owned;
  engine_.table_.add(o);
  o.creationOrder_ = nextCreationOrder_++;
  treeChanged();
  o.constructing_ = constructing;
  objects_.push_back(std::move(owned));
  o.parent_ = parent;
  if (parent)
    parent->children_.push_back(&o);
  else
    roots_.push_back(&o);
  // A root counts as having an active parent. The flag is set directly, not through
  // updateActiveInHierarchy, because the new object has no components to activate yet.
  o.activeInHierarchy_ = o.activeSelf_ && (!parent || parent->activeInHierarchy_);
  // The flag also stands for an ancestor's pending destroy, so a child added late has to inherit
  // it.
  if (parent && parent->destroyPending_) o.destroyPending_ = true;
  if (o.activeInHierarchy_ && !constructing) o.everActive_ = true;
  return o;
}

SceneObject& Scene::createObject(std::string name, SceneObject* parent) {
  return makeObject(std::move(name), parent, false);
}

SceneObject& Scene::createObjectForConstruction(std::string name, SceneObject* parent) {
  return makeObject(std::move(name), parent, true);
}

void Scene::finishConstruction(SceneObject& root) {
  // Clear the flag on the whole subtree first, recompute activity top-down, then run the hooks in
  // hierarchy order.
  std::vector<SceneObject*> order;
  auto collect = [&](SceneObject& o) { order.push_back(&o); };
  visitAll(root, collect);
  for (SceneObject* o : order) {
    o->constructing_ = false;
    // Parents come before their children in `order`, so the parent flag read here is already
    // recomputed.
    o->activeInHierarchy_ = o->activeSelf_ && (!o->parent_ || o->parent_->activeInHierarchy_);
  }
  treeChanged();
  Engine::Scope scope(engine_);
  engine_.runCreate(root);
}

SceneObject* Scene::find(std::string_view name) const {
  // "A/B/C" asks each active root named "A" for "B/C". A root without that path does not end the
  // search, since root names may repeat.
  if (name.find('/') != std::string_view::npos) {
    size_t slash = name.find('/');
    std::string_view rootName = name.substr(0, slash);
    for (SceneObject* r : roots_) {
      if (r->activeInHierarchy() && r->name() == rootName) {
        SceneObject* o = r->findChild(name.substr(slash + 1));
        if (o && o->activeInHierarchy()) return o;
      }
    }
    return nullptr;
  }
  SceneObject* found = nullptr;
  visitActive([&](SceneObject& o) {
    if (o.name() == name && !o.destroyed_) found = &o;
    return found == nullptr;
  });
  return found;
}

SceneObject* Scene::findWithTag(std::string_view tag) const {
  SceneObject* found = nullptr;
  visitActive([&](SceneObject& o) {
    if (o.tag() == tag && !o.destroyed_) found = &o;
    return found == nullptr;
  });
  return found;
}

std::vector<SceneObject*> Scene::findAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  visitActive([&](SceneObject& o) {
    if (o.tag() == tag && !o.destroyed_) out.push_back(&o);
    return true;
  });
  return out;
}

void Scene::registerHooks(Component& c) {
  uint32_t mask = c.typeInfo().hookMask;
  for (int h = 0; h < kHookCount; ++h) {
    // Bit h of the mask stands for hook h: a mask of 5 puts the component in lists 0 and 2.
    if (mask & (1u << h)) hookLists_[h].push_back(&c);
  }
}

void Scene::unregisterHooks(Component&) {
  // Destroyed components are dropped from the lists in one pass at the end of the frame's destroys,
  // before they are freed (a search per component would make unloading large scenes quadratic).
  hookListsDirty_ = true;
}

void Scene::compactHookLists() {
  if (!hookListsDirty_) return;
  for (auto& list : hookLists_) {
    // remove_if keeps the order of what stays, so the lists remain in creation order.
    list.erase(std::remove_if(list.begin(), list.end(), [](Component* c) { return !c || c->destroyed_; }),
               list.end());
  }
  hookListsDirty_ = false;
}

}  // namespace quelmo
