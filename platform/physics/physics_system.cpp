/*
 * Keeps one physics world in step with the current scene and carries results back to components.
 * Bodies and colliders enroll in a slot table, and the id they get is what the world hands back in
 * events and query hits, so results are looked up by id instead of by raw pointer. A step pushes
 * component settings in, advances the world, writes poses out from parents to children and only
 * then calls hooks. Whenever the world is replaced or dropped, the enrolled components are
 * released first, while the old world still exists.
 */
#include "platform/physics/physics_system.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/primitive_meshes.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/shape_colliders.h"

namespace quelmo::physics {

namespace {

// Copies only the first pointCount entries of the fixed array; an event without points gives an
// empty list.
std::vector<quelmo::ContactPoint> pointsOf(const ContactEvent& e) {
  std::vector<quelmo::ContactPoint> out;
  out.reserve(static_cast<size_t>(e.pointCount));
  for (int i = 0; i < e.pointCount; ++i) {
    const auto& p = e.points[static_cast<size_t>(i)];
    out.push_back({p.position, p.normal, p.separation});
  }
  return out;
}

}  // namespace

PhysicsSystem::PhysicsSystem(Engine& engine, PhysicsSettings settings)
    : engine_(engine), settings_(settings) {}

// Members are destroyed after this body has run, so the components let go while world_ is still
// there.
PhysicsSystem::~PhysicsSystem() {
  releaseAll();
}

PhysicsWorld& PhysicsSystem::world() {
  // A world made for another scene counts as none. Releasing must come before the assignment,
  // which destroys the old world; references returned earlier do not survive the change.
  if (!world_ || worldScene_ != &engine_.scene()) {
    releaseAll();
    world_ = std::make_unique<PhysicsWorld>(WorldSettings{settings_.gravity});
    worldScene_ = &engine_.scene();
  }
  return *world_;
}

void PhysicsSystem::setGravity(Vec3 gravity) {
  // Kept in the settings as well, because worlds made later start from them.
  settings_.gravity = gravity;
  if (world_) world_->setGravity(gravity);
}

std::uint64_t PhysicsSystem::stepCount() const {
  return world_ ? world_->stepCount() : 0;
}

// ---------------------------------------------------------------- slots

std::uint64_t PhysicsSystem::enroll(Component& c, SlotKind kind) {
  std::uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  s.component = &c;
  s.kind = kind;
  // Adding 1 to the index keeps 0 free to mean none. Slot 0 in generation 1 gives (1 << 32) | 1 =
  // 4294967297.
  return (static_cast<std::uint64_t>(s.generation) << 32) | (index + 1);
}

void PhysicsSystem::withdraw(std::uint64_t id) {
  // A stale or zero id ends here, so withdrawing twice cannot put the same index on the free list
  // twice.
  if (!resolve(id)) return;
  auto index = static_cast<std::uint32_t>(id) - 1;
  Slot& s = slots_[index];
  s.component = nullptr;
  // Makes ids already given out fail in resolve(): after slot 0 moves from generation 1 to 2, the
  // id 4294967297 no longer matches, even once another component has taken the slot.
  ++s.generation;
  freeSlots_.push_back(index);
}

Component* PhysicsSystem::resolve(std::uint64_t id) const {
  if (id == 0) return nullptr;
  auto index = static_cast<std::uint32_t>(id) - 1;
  auto generation = static_cast<std::uint32_t>(id >> 32);
  if (index >= slots_.size() || slots_[index].generation != generation) return nullptr;
  return slots_[index].component;
}

Collider* PhysicsSystem::colliderOf(std::uint64_t id) const {
  Component* c = resolve(id);
  // The kind is what makes the static_cast below valid; an id enrolled as a body yields null.
  if (!c || slots_[static_cast<std::uint32_t>(id) - 1].kind != SlotKind::Collider) return nullptr;
  return static_cast<Collider*>(c);
}

SceneObject* PhysicsSystem::sideObject(Collider* collider, std::uint64_t bodyId) const {
  if (Component* body = resolve(bodyId)) return &body->object();
  return collider ? &collider->object() : nullptr;
}

void PhysicsSystem::releaseAll() {
  // Free slots have a null component and are skipped. The range loop relies on slots_ not growing
  // while release() runs.
  for (Slot& s : slots_) {
    if (!s.component) continue;
    if (s.kind == SlotKind::Body)
      static_cast<Rigidbody*>(s.component)->release();
    else
      static_cast<Collider*>(s.component)->release();
  }
}

// ---------------------------------------------------------------- frame loop

void PhysicsSystem::sceneStarting(Scene& scene) {
  releaseAll();
  world_ = std::make_unique<PhysicsWorld>(WorldSettings{settings_.gravity});
  worldScene_ = &scene;
}

void PhysicsSystem::sceneUnloading(Scene&) {
  releaseAll();
  world_.reset();
  worldScene_ = nullptr;
}

void PhysicsSystem::objectDestroying(SceneObject& object) {
  // Without a world there is nothing to take the components out of. Only this object's own
  // components are handled here, not those of its children.
  if (!world_) return;
  for (const auto& c : object.components()) {
    if (auto* body = dynamic_cast<Rigidbody*>(c.get()))
      body->dropBody(false);
    else if (auto* collider = dynamic_cast<Collider*>(c.get()))
      collider->leave();
  }
}

void PhysicsSystem::physicsStep() {
  if (!world_) return;
  // Field writes by code since the last step. Index loop: a failing component's log may not add slots,
  // but nothing here relies on that.
  for (size_t i = 0; i < slots_.size(); ++i) {
    // Looked up again by index on each turn, since a reference into slots_ would dangle if the
    // vector grew.
    Component* c = slots_[i].component;
    if (!c) continue;
    if (slots_[i].kind == SlotKind::Body) {
      auto* body = static_cast<Rigidbody*>(c);
      engine_.guarded(*body, "Rigidbody settings", [&] { body->applySettings(); });
    } else {
      auto* collider = static_cast<Collider*>(c);
      engine_.guarded(*collider, "collider settings", [&] { collider->sync(); });
    }
  }
  const StepEvents& events = world_->step();
  // Bodies below other bodies (a ragdoll's limbs under its pelvis) are written after them: a parent's
  // write moves its children's objects, which must then land where their own bodies are.
  poseWrites_.clear();
  bool nested = false;
  for (BodyHandle b : events.movedBodies) {
    auto* body = dynamic_cast<Rigidbody*>(resolve(world_->userId(b)));
    if (!body) continue;
    // Counts ancestors: a root object has depth 0, a limb directly under it 1.
    int depth = 0;
    for (const SceneObject* o = body->object().parent(); o; o = o->parent()) ++depth;
    nested |= depth > 0;
    poseWrites_.push_back({depth, body, world_->pose(b)});
  }
  if (nested) {
    // Only the order between depths matters; a stable sort keeps the world's own order among
    // bodies of equal depth. With root objects alone the sort is skipped.
    std::stable_sort(poseWrites_.begin(), poseWrites_.end(),
                     [](const PoseWrite& x, const PoseWrite& y) { return x.depth < y.depth; });
  }
  // The poses were read from the world before the first write, so moving a parent cannot alter
  // what its children receive. Hooks run after this and see the final poses.
  for (const PoseWrite& w : poseWrites_) w.body->transform().setWorldPoseQuietly(w.pose.position, w.pose.rotation);
  dispatchEvents(events);
}

void PhysicsSystem::dispatchEvents(const StepEvents& events) {
  // Everything is resolved into references first: a hook may destroy, disable or even unload the world
  // the events point into.
  struct Delivery {
    Hook hook;
    Ref<SceneObject> receiver;
    ContactInfo contact;
    Ref<Component> other;  // trigger hooks
  };
  std::vector<Delivery> deliveries;
  // A collider on a child of its body's object produces two deliveries, the body's object first;
  // when both are the same object it produces one.
  auto deliverTo = [&](Hook hook, SceneObject* sideObj, SceneObject* own, const ContactInfo& info,
                       Component* other) {
    deliveries.push_back({hook, Ref<SceneObject>(sideObj), info, Ref<Component>(other)});
    if (own != sideObj) deliveries.push_back({hook, Ref<SceneObject>(own), info, Ref<Component>(other)});
  };

  for (const ContactEvent& e : events.contacts) {
    Collider* a = colliderOf(e.colliderUserIdA);
    Collider* b = colliderOf(e.colliderUserIdB);
    // Both sides need a collider that still resolves; otherwise neither side hears of the pair.
    if (!a || !b) continue;
    SceneObject* objA = sideObject(a, e.bodyUserIdA);
    SceneObject* objB = sideObject(b, e.bodyUserIdB);
    Hook hook = e.kind == ContactEvent::Kind::Begin ? Hook::Contact : Hook::ContactEnd;
    // Each side gets the event from its own view: if A reports a relative velocity of (0, -7, 0),
    // B reports (0, 7, 0).
    ContactEvent f = e.flipped();
    ContactInfo forA{Ref<Component>(b), Ref<SceneObject>(objB), e.relativeVelocity, pointsOf(e)};
    ContactInfo forB{Ref<Component>(a), Ref<SceneObject>(objA), f.relativeVelocity, pointsOf(f)};
    deliverTo(hook, objA, &a->object(), forA, nullptr);
    deliverTo(hook, objB, &b->object(), forB, nullptr);
  }
  for (const TriggerEvent& t : events.triggers) {
    Collider* trigger = colliderOf(t.triggerUserId);
    Collider* other = colliderOf(t.otherUserId);
    if (!trigger || !other) continue;
    Hook hook = t.kind == TriggerEvent::Kind::Enter ? Hook::TriggerEnter : Hook::TriggerExit;
    deliverTo(hook, sideObject(trigger, t.triggerBodyUserId), &trigger->object(), {}, other);
    deliverTo(hook, sideObject(other, t.otherBodyUserId), &other->object(), {}, trigger);
  }

  // Receivers are gathered before any hook is called, because a hook may change the component list
  // being walked.
  std::vector<Ref<Component>> targets;
  for (const Delivery& d : deliveries) {
    SceneObject* o = d.receiver.get();
    if (!o) continue;
    // Every component of the object that may run when the event arrives hears it: one that destroys
    // the object (a missile's impact) does not silence the others' reactions to the same contact.
    targets.clear();
    for (const auto& c : o->components())
      if (c->typeInfo().hasHook(d.hook) && engine_.mayRun(*c)) targets.emplace_back(c.get());
    for (const auto& ref : targets) {
      Component* c = ref.get();
      // Checked again before each call, as an earlier hook may have removed or disabled this
      // component or deactivated its object.
      if (!c || !c->enabled() || !o->activeInHierarchy()) continue;
      switch (d.hook) {
        case Hook::Contact:
          engine_.guarded(*c, "onContact", [&] { c->onContact(d.contact); });
          break;
        case Hook::ContactEnd:
          engine_.guarded(*c, "onContactEnd", [&] { c->onContactEnd(d.contact); });
          break;
        case Hook::TriggerEnter:
          // The hook takes a reference, so the call is skipped once the other collider is gone.
          // Contact hooks get Refs inside ContactInfo instead.
          if (Component* other = d.other.get())
            engine_.guarded(*c, "onTriggerEnter", [&] { c->onTriggerEnter(*other); });
          break;
        case Hook::TriggerExit:
          if (Component* other = d.other.get())
            engine_.guarded(*c, "onTriggerExit", [&] { c->onTriggerExit(*other); });
          break;
        default:
          break;
      }
    }
  }
}

// ---------------------------------------------------------------- queries

std::optional<RaycastHit> PhysicsSystem::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                 Triggers triggers) {
  QueryFilter filter;
  filter.hitTriggers = triggers == Triggers::Hit;
  auto hit = world().raycast(origin, direction, maxDistance, filter);
  if (!hit) return std::nullopt;
  RaycastHit out;
  out.distance = hit->distance;
  out.point = hit->point;
  out.normal = hit->normal;
  out.collider = colliderOf(hit->colliderUserId);
  // The id may belong to a character rather than a Rigidbody. The cast then leaves rigidbody null,
  // while object is still taken from the component found.
  Component* body = resolve(hit->bodyUserId);
  out.rigidbody = dynamic_cast<Rigidbody*>(body);
  out.object = body ? &body->object() : out.collider ? &out.collider->object() : nullptr;
  return out;
}

std::vector<Collider*> PhysicsSystem::overlapSphere(Vec3 center, float radius, Triggers triggers) {
  QueryFilter filter;
  filter.hitTriggers = triggers == Triggers::Hit;
  std::vector<Collider*> out;
  for (const OverlapHit& h : world().overlapSphere(center, radius, filter))
    if (Collider* c = colliderOf(h.colliderUserId)) out.push_back(c);
  return out;
}

std::vector<StaticShape> PhysicsSystem::staticShapes() {
  std::vector<StaticShape> out;
  // Reads world_ directly, so asking for the list does not create a world as the other queries do.
  if (!world_) return out;
  // Hierarchy order, so that a scene loaded again gives the same list (slots are reused in any order).
  engine_.scene().visitActive([&](SceneObject& o) {
    for (Collider* c : o.getComponents<Collider>()) {
      // Leaves out characters, triggers, colliders attached to a body and those with no live
      // counterpart in the world.
      if (c->isCharacter_ || c->isTrigger || c->attached_ || !world_->alive(c->handle_)) continue;
      out.push_back({c->shape_, world_->worldPose(c->handle_), c});
    }
    return true;
  });
  return out;
}

std::shared_ptr<const TriangleMesh> PhysicsSystem::primitiveMesh(const std::string& name) {
  // A short linear search by name. The cache belongs to the system, not the world, so meshes
  // outlast a scene change; unknown names are not stored and are tried again each time.
  for (const auto& [n, mesh] : primitives_)
    if (n == name) return mesh;
  auto mesh = makePrimitiveMesh(name);
  if (mesh) primitives_.emplace_back(name, mesh);
  return mesh;
}

// ---------------------------------------------------------------- installation

PhysicsSystem& installPhysics(Engine& engine, PhysicsSettings settings) {
  if (auto* p = engine.system<PhysicsSystem>()) return *p;
  return engine.addSystem(std::make_unique<PhysicsSystem>(engine, settings));
}

PhysicsSystem& physicsOf(Engine& engine) {
  return installPhysics(engine);
}

// Joint is not registered itself: it is abstract, and its fields reach content through the two
// joint types that inherit them.
void registerTypes(TypeRegistry& registry) {
  registry.add<Rigidbody>();
  registry.add<BoxCollider>();
  registry.add<SphereCollider>();
  registry.add<CapsuleCollider>();
  registry.add<CylinderCollider>();
  registry.add<MeshCollider>();
  registry.add<TerrainCollider>();
  registry.add<CharacterController>();
  registry.add<ConeTwistJoint>();
  registry.add<HingeJoint>();
}

}  // namespace quelmo::physics
