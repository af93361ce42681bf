/*
 * Keeps an object's place in the tree, its effective activity and its components consistent, and
 * delivers named messages to those components. Changes to the tree or to activity raise the
 * scene's tree version, and adding a component also raises a local version that outdates the
 * cached receiver list. Activity is worked out from parent to child. Messages to one object, its
 * ancestors or its subtree all go through deliver, which switches to a separate list when the
 * object is already delivering.
 */
#include "platform/core/scene_object.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace quelmo {
namespace {

// Counts the deliveries in progress on one object for the length of a scope (exceptions included).
struct DeliveryDepth {
  int& depth;
  explicit DeliveryDepth(int& d) : depth(d) { ++depth; }
  ~DeliveryDepth() { --depth; }
  // A copy would lower the count a second time when it ends, so copying is barred.
  DeliveryDepth(const DeliveryDepth&) = delete;
  DeliveryDepth& operator=(const DeliveryDepth&) = delete;
};

}  // namespace

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(scene), transform_(*this), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

Engine& SceneObject::engine() const {
  return scene_.engine();
}

// Recomputes the flag from the object's own switch and its parent, and goes on to the children
// only if it changed, since otherwise their result cannot change either. Under construction the
// flags move without any engine call.
void SceneObject::updateActiveInHierarchy() {
  bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  scene_.treeChanged();
  if (constructing_) {
    for (SceneObject* c : children_) c->updateActiveInHierarchy();
    return;
  }
  // Activation goes parent first, deactivation children first: with A over B, the engine is told A
  // then B on the way up, and B then A on the way down.
  if (now) {
    engine().objectActivated(*this);
    for (SceneObject* c : children_) c->updateActiveInHierarchy();
  } else {
    for (SceneObject* c : children_) c->updateActiveInHierarchy();
    engine().objectDeactivated(*this);
  }
}

void SceneObject::setActive(bool on) {
  if (activeSelf_ == on) return;
  Engine::Scope scope(engine());
  activeSelf_ = on;
  updateActiveInHierarchy();
}

void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
  if (parent == parent_) return;
  // Moving an object under itself or its own descendant would close the tree into a loop, and
  // walks along parent_ would not end.
  if (parent && (parent == this || parent->isDescendantOf(*this))) return;
  if (dying_ || (parent && parent->dying_)) {
    engine().log().error("\"" + path() + "\" not moved under \"" + (parent ? parent->path() : std::string()) +
                         "\": " + (dying_ ? "it" : "the new parent") + " is being destroyed");
    return;
  }
  // The world pose is read before detach because it is computed through the old parent.
  Vec3 p = transform_.position();
  Quat q = transform_.rotation();
  detach();
  parent_ = parent;
  if (parent_)
    parent_->children_.push_back(this);
  else
    scene_.roots_.push_back(this);
  scene_.treeChanged();
  if (keepWorld) transform_.setWorldPoseQuietly(p, q);
  // Without keepWorld the same local pose now means another world pose, so the cached one must be
  // marked dirty. With it, this is the single notice listeners get, sent once the pose is in
  // place.
  transform_.changed(true);
  updateActiveInHierarchy();
}

void SceneObject::detach() {
  auto& siblings = parent_ ? parent_->children_ : scene_.roots_;
  auto it = std::find(siblings.begin(), siblings.end(), this);
  if (it != siblings.end()) siblings.erase(it);
  parent_ = nullptr;
  scene_.treeChanged();
}

int SceneObject::siblingIndex() const {
  const auto& sib = parent_ ? parent_->children_ : scene_.roots_;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void SceneObject::setAsLastSibling() {
  auto& sib = parent_ ? parent_->children_ : scene_.roots_;
  auto it = std::find(sib.begin(), sib.end(), this);
  // With B moved, [A, B, C, D] becomes [A, C, D, B]: the others keep their order.
  if (it != sib.end()) std::rotate(it, it + 1, sib.end());
  scene_.treeChanged();
}

void SceneObject::setAsFirstSibling() {
  auto& sib = parent_ ? parent_->children_ : scene_.roots_;
  auto it = std::find(sib.begin(), sib.end(), this);
  // With C moved, [A, B, C, D] becomes [C, A, B, D].
  if (it != sib.end()) std::rotate(sib.begin(), it, it + 1);
  scene_.treeChanged();
}

SceneObject* SceneObject::findChild(std::string_view path) const {
  const SceneObject* at = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (SceneObject* c : at->children_) {
      // The first live child of that name is final: if two are called "A" and only the second has
      // a "B", the path "A/B" gives null.
      if (!c->destroyed_ && c->name_ == part) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    at = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  // An empty path never leaves this object and gives null, not the object itself.
  return const_cast<SceneObject*>(at == this ? nullptr : at);
}

bool SceneObject::isDescendantOf(const SceneObject& other) const {
  for (const SceneObject* p = parent_; p; p = p->parent_)
    if (p == &other) return true;
  return false;
}

std::string SceneObject::path() const {
  return parent_ ? parent_->path() + "/" + name_ : name_;
}

Component* SceneObject::getComponent(std::string_view typeName) const {
  for (auto& c : components_)
    if (!c->destroyed_ && c->typeName() == typeName) return c.get();
  return nullptr;
}

Component* SceneObject::addComponent(const TypeInfo& type) {
  if (!type.create) throw std::logic_error("component type " + type.name + " cannot be created");
  std::unique_ptr<Component> c = type.create();
  Component& ref = *c;
  ref.object_ = this;
  ref.engine_ = &engine();
  ref.type_ = &type;
  // These links must be set before componentAdded runs, since getComponent<T> goes through casts_
  // of the live components it checks.
  ref.casts_ = &type.casts;
  components_.push_back(std::move(c));
  ++componentsVersion_;
  scene_.treeChanged();
  if (ref.wantsTransformChanges) ++transformListeners_;
  engine().componentAdded(ref);
  return &ref;
}

void SceneObject::transformChanged(bool notify) {
  // Stale matrices are markDirty's concern; this walk only tells listeners, so a quiet change ends
  // here.
  if (!notify) return;
  if (transformListeners_) {
    for (auto& c : components_)
      if (c->wantsTransformChanges && !c->destroyed_) c->onTransformChanged();
  }
  for (SceneObject* child : children_) child->transformChanged(true);
}

int SceneObject::deliver(Symbol op, const Value& arg) {
  if (op.empty()) return 0;
  if (delivering_ > 0) return deliverNested(op, arg);
  if (receiversFor_ != op || receiversVersion_ != componentsVersion_) {
    receivers_.clear();
    for (auto& c : components_) {
      if (c->destroyed_) continue;
      if (const OpInfo* info = c->typeInfo().findOp(op)) receivers_.push_back({c.get(), info});
    }
    receiversFor_ = op;
    receiversVersion_ = componentsVersion_;
  }
  const size_t n = receivers_.size();
  if (n == 0) return 0;
  // While the cached list is walked no send to this object touches it (nested sends take their own
  // list), so every receiver found here gets this message and its argument once. Components added by a
  // receiver get the next message; destroyed ones stay in memory until the end of the frame.
  const DeliveryDepth depth(delivering_);
  for (size_t i = 0; i < n; ++i) {
    const Receiver_ r = receivers_[i];
    if (!r.component->destroyed_) r.op->call(*r.component, arg);
  }
  // Counts the receivers found, not the calls made: if the first of three destroys the third, two
  // are called and 3 is returned.
  return static_cast<int>(n);
}

int SceneObject::deliverNested(Symbol op, const Value& arg) {
  // A send from inside a receiver of this object: a list of its own, so the outer walk is untouched.
  constexpr size_t kInline = 8;
  Receiver_ inlineList[kInline];
  std::vector<Receiver_> heapList;
  size_t n = 0;
  for (auto& c : components_) {
    if (c->destroyed_) continue;
    const OpInfo* info = c->typeInfo().findOp(op);
    if (!info) continue;
    if (n < kInline) {
      inlineList[n] = {c.get(), info};
    } else {
      // The ninth receiver moves the list to the heap: the eight inline entries are copied once
      // and it is appended, so the order holds.
      if (heapList.empty()) heapList.assign(inlineList, inlineList + kInline);
      heapList.push_back({c.get(), info});
    }
    ++n;
  }
  const Receiver_* list = n > kInline ? heapList.data() : inlineList;
  const DeliveryDepth depth(delivering_);
  for (size_t i = 0; i < n; ++i)
    if (!list[i].component->destroyed_) list[i].op->call(*list[i].component, arg);
  return static_cast<int>(n);
}

namespace {
void noReceiver(SceneObject& o, std::string_view op) {
  o.engine().log().error("Message \"" + std::string(op) + "\" to \"" + o.name() + "\" has no receiver");
}
}  // namespace

bool SceneObject::sendMessage(std::string_view op, const Value& arg, Receiver r) {
  if (!activeInHierarchy_) return false;
  Symbol s = Symbol::find(op);
  bool got = deliver(s, arg) > 0;
  if (!got && r == Receiver::Required) noReceiver(*this, op);
  return got;
}

bool SceneObject::sendMessageUpwards(std::string_view op, const Value& arg, Receiver r) {
  Symbol s = Symbol::find(op);
  bool got = false;
  // An inactive object is passed over without ending the climb, so active ancestors above it still
  // receive the message.
  for (SceneObject* o = this; o; o = o->parent_) {
    if (o->activeInHierarchy_ && o->deliver(s, arg) > 0) got = true;
  }
  if (!got && r == Receiver::Required) noReceiver(*this, op);
  return got;
}

bool SceneObject::broadcastMessage(std::string_view op, const Value& arg, Receiver r) {
  if (!activeInHierarchy_) return false;
  Symbol s = Symbol::find(op);
  // Collect first: receivers may reparent or create objects while the message travels.
  std::vector<Ref<SceneObject>> targets;
  std::vector<SceneObject*> stack{this};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (!o->activeInHierarchy_) continue;
    targets.emplace_back(o);
    // Pushed in reverse so that the first child is popped first: [A, B] goes on as B, A, and A's
    // subtree is collected before B.
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
  }
  bool got = false;
  for (auto& t : targets) {
    // An earlier receiver may have deactivated or destroyed a target, so each is checked again
    // just before its turn.
    if (SceneObject* o = t.get(); o && o->activeInHierarchy_ && o->deliver(s, arg) > 0) got = true;
  }
  if (!got && r == Receiver::Required) noReceiver(*this, op);
  return got;
}

}  // namespace quelmo
