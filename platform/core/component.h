#pragma once

// Components and the hooks the engine calls on them. Every hook is virtual and empty by default; the
// engine keeps, per hook, a creation-ordered list of just the components whose class overrides it.
//
// Rules (the engine enforces them):
// - field values from content are in place before onCreate;
// - onCreate runs once for every component of an object when the object is created or instantiated
//   active, or when it first becomes active, whether the component is enabled or not;
// - onStart runs once, before the first frame hook, and only once the component is enabled;
// - frame, physics, contact, trigger, interface and pointer hooks run only for started, enabled
//   components of active objects that are not about to be destroyed;
// - an object destroyed during onCreate never starts, runs or draws.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/type_id.h"

namespace quelmo {

class Engine;
class SceneObject;
class Transform;
struct TypeInfo;

enum class Hook : uint8_t {
  Create, Start, Frame, LateFrame, PhysicsStep, Contact, ContactEnd, TriggerEnter, TriggerExit, Gui,
  PointerDown, PointerUp, PointerClick, PointerEnter, PointerExit, Drag, EndDrag, Enable, Disable, Destroy,
  Count
};
inline constexpr int kHookCount = static_cast<int>(Hook::Count);
const char* hookName(Hook h);

struct ContactPoint {
  Vec3 point{0};
  Vec3 normal{0};  // pointing from the other body towards this one
  float separation = 0;
};

// A contact as its receiving object sees it: the other side's collider, the object that carries the
// other side's rigid body (else the collider's own object), and the velocities before the solver ran.
struct ContactInfo {
  Ref<class Component> otherCollider;
  Ref<SceneObject> otherObject;
  Vec3 relativeVelocity{0};
  std::vector<ContactPoint> points;
};

struct PointerEvent {
  int pointerId = 0;       // -1.. mouse buttons, 0.. fingers
  Vec2 position{0};        // screen pixels, origin bottom left, y up
  Vec2 delta{0};           // movement since the previous event of this pointer
  Vec2 pressPosition{0};
  int button = 0;
  bool fromPointer = true;  // false for synthesised events that carry no pointer position
};

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  SceneObject& object() const { return *object_; }
  Transform& transform() const;
  Engine& engine() const { return *engine_; }
  const TypeInfo& typeInfo() const { return *type_; }
  // This component as a T (its own class or one it derives from), or null; after the first question
  // per class and T, a table look-up instead of a dynamic_cast.
  template <class T>
  T* as() {
    return casts_->cast<T>(this);
  }
  template <class T>
  const T* as() const {
    return casts_->cast<const T>(this);
  }
  const std::string& typeName() const;

  bool enabled() const { return enabled_; }
  // Runs onEnable / onDisable when the object is active and the component created.
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;
  bool created() const { return created_; }
  bool started() const { return started_; }

  // Hooks.
  virtual void onCreate() {}
  virtual void onStart() {}
  virtual void onFrame() {}
  virtual void onLateFrame() {}
  virtual void onPhysicsStep() {}
  virtual void onContact(const ContactInfo&) {}
  virtual void onContactEnd(const ContactInfo&) {}
  virtual void onTriggerEnter(Component& /*otherCollider*/) {}
  virtual void onTriggerExit(Component& /*otherCollider*/) {}
  virtual void onGui() {}
  virtual void onPointerDown(const PointerEvent&) {}
  virtual void onPointerUp(const PointerEvent&) {}
  virtual void onPointerClick(const PointerEvent&) {}
  virtual void onPointerEnter(const PointerEvent&) {}
  virtual void onPointerExit(const PointerEvent&) {}
  virtual void onDrag(const PointerEvent&) {}
  virtual void onEndDrag(const PointerEvent&) {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

  // Not a hook: called after a script or parent wrote the object's transform (physics bodies follow).
  // Only for components whose class sets `wantsTransformChanges`.
  virtual void onTransformChanged() {}

 protected:
  bool wantsTransformChanges = false;

 private:
  friend class Engine;
  friend class SceneObject;
  friend class Scene;
  SceneObject* object_ = nullptr;
  Engine* engine_ = nullptr;
  const TypeInfo* type_ = nullptr;
  const TypeCasts* casts_ = nullptr;  // the type's answers to getComponent<T>
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool enableSent_ = false;  // onEnable ran and no onDisable since
  bool destroyed_ = false;
  uint32_t liveRoutines_ = 0;
};

// Compile-time set of the hooks that a class overrides.
template <class T>
constexpr uint32_t hookMaskOf() {
  uint32_t m = 0;
  auto bit = [](Hook h) { return 1u << static_cast<unsigned>(h); };
  if constexpr (!std::is_same_v<decltype(&T::onCreate), decltype(&Component::onCreate)>) m |= bit(Hook::Create);
  if constexpr (!std::is_same_v<decltype(&T::onStart), decltype(&Component::onStart)>) m |= bit(Hook::Start);
  if constexpr (!std::is_same_v<decltype(&T::onFrame), decltype(&Component::onFrame)>) m |= bit(Hook::Frame);
  if constexpr (!std::is_same_v<decltype(&T::onLateFrame), decltype(&Component::onLateFrame)>) m |= bit(Hook::LateFrame);
  if constexpr (!std::is_same_v<decltype(&T::onPhysicsStep), decltype(&Component::onPhysicsStep)>) m |= bit(Hook::PhysicsStep);
  if constexpr (!std::is_same_v<decltype(&T::onContact), decltype(&Component::onContact)>) m |= bit(Hook::Contact);
  if constexpr (!std::is_same_v<decltype(&T::onContactEnd), decltype(&Component::onContactEnd)>) m |= bit(Hook::ContactEnd);
  if constexpr (!std::is_same_v<decltype(&T::onTriggerEnter), decltype(&Component::onTriggerEnter)>) m |= bit(Hook::TriggerEnter);
  if constexpr (!std::is_same_v<decltype(&T::onTriggerExit), decltype(&Component::onTriggerExit)>) m |= bit(Hook::TriggerExit);
  if constexpr (!std::is_same_v<decltype(&T::onGui), decltype(&Component::onGui)>) m |= bit(Hook::Gui);
  if constexpr (!std::is_same_v<decltype(&T::onPointerDown), decltype(&Component::onPointerDown)>) m |= bit(Hook::PointerDown);
  if constexpr (!std::is_same_v<decltype(&T::onPointerUp), decltype(&Component::onPointerUp)>) m |= bit(Hook::PointerUp);
  if constexpr (!std::is_same_v<decltype(&T::onPointerClick), decltype(&Component::onPointerClick)>) m |= bit(Hook::PointerClick);
  if constexpr (!std::is_same_v<decltype(&T::onPointerEnter), decltype(&Component::onPointerEnter)>) m |= bit(Hook::PointerEnter);
  if constexpr (!std::is_same_v<decltype(&T::onPointerExit), decltype(&Component::onPointerExit)>) m |= bit(Hook::PointerExit);
  if constexpr (!std::is_same_v<decltype(&T::onDrag), decltype(&Component::onDrag)>) m |= bit(Hook::Drag);
  if constexpr (!std::is_same_v<decltype(&T::onEndDrag), decltype(&Component::onEndDrag)>) m |= bit(Hook::EndDrag);
  if constexpr (!std::is_same_v<decltype(&T::onEnable), decltype(&Component::onEnable)>) m |= bit(Hook::Enable);
  if constexpr (!std::is_same_v<decltype(&T::onDisable), decltype(&Component::onDisable)>) m |= bit(Hook::Disable);
  if constexpr (!std::is_same_v<decltype(&T::onDestroy), decltype(&Component::onDestroy)>) m |= bit(Hook::Destroy);
  return m;
}

}  // namespace quelmo
