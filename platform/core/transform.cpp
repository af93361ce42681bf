/*
 * Holds a local pose and derives the world pose from it on demand. Setters store local values,
 * converting world input through the parent, then mark this transform and its descendants dirty.
 * Getters refresh first, which brings dirty ancestors up to date on the way. The caching rests on
 * one rule: below a dirty transform, everything is dirty.
 */
#include "platform/core/transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/scene_object.h"

namespace quelmo {

void Transform::refresh() const {
  if (!dirty_) return;
  SceneObject* parent = owner_.parent();
  // Scale applies first, then rotation, then translation: with scale 2, no rotation and position
  // (5, 0, 0), the point (1, 0, 0) lands at (7, 0, 0).
  Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
               glm::scale(Mat4(1), localScale_);
  if (parent) {
    const Transform& pt = parent->transform();
    localToWorld_ = pt.localToWorld() * local;
    worldRotation_ = glm::normalize(pt.rotation() * localRotation_);
  } else {
    localToWorld_ = local;
    worldRotation_ = localRotation_;
  }
  worldPosition_ = Vec3(localToWorld_[3]);
  dirty_ = false;
}

void Transform::markDirty() const {
  // Refreshing a transform refreshes its ancestors first, so below a dirty transform everything is dirty.
  if (dirty_) return;
  dirty_ = true;
  for (SceneObject* c : owner_.children()) c->transform().markDirty();
}

void Transform::changed(bool notify) {
  markDirty();
  owner_.transformChanged(notify);
}

void Transform::setLocalPosition(Vec3 p) {
  localPosition_ = p;
  changed(true);
}
void Transform::setLocalRotation(Quat q) {
  localRotation_ = glm::normalize(q);
  changed(true);
}
void Transform::setLocalScale(Vec3 s) {
  localScale_ = s;
  changed(true);
}
void Transform::setLocalPositionAndRotation(Vec3 p, Quat q) {
  localPosition_ = p;
  localRotation_ = glm::normalize(q);
  // One call covers both values, so listeners are not told of the new position while the old
  // rotation is still in place.
  changed(true);
}

Vec3 Transform::position() const {
  refresh();
  return worldPosition_;
}
Quat Transform::rotation() const {
  refresh();
  return worldRotation_;
}
const Mat4& Transform::localToWorld() const {
  refresh();
  return localToWorld_;
}
Mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

void Transform::setPosition(Vec3 p) {
  SceneObject* parent = owner_.parent();
  localPosition_ = parent ? parent->transform().inverseTransformPoint(p) : p;
  changed(true);
}

void Transform::setRotation(Quat q) {
  SceneObject* parent = owner_.parent();
  q = glm::normalize(q);
  // World rotation is parent times local, so the parent's is undone on the left: parent 30 degrees
  // and target 90 about the same axis give local 60.
  localRotation_ = parent ? glm::normalize(glm::inverse(parent->transform().rotation()) * q) : q;
  changed(true);
}

void Transform::assignWorldPose(Vec3 p, Quat q) {
  SceneObject* parent = owner_.parent();
  q = glm::normalize(q);
  if (parent) {
    localPosition_ = parent->transform().inverseTransformPoint(p);
    localRotation_ = glm::normalize(glm::inverse(parent->transform().rotation()) * q);
  } else {
    localPosition_ = p;
    localRotation_ = q;
  }
}

void Transform::setPositionAndRotation(Vec3 p, Quat q) {
  assignWorldPose(p, q);
  changed(true);
}

void Transform::setWorldPoseQuietly(Vec3 p, Quat q) {
  assignWorldPose(p, q);
  changed(false);
}

Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  // The product is taken per axis and leaves rotations out: 2 under 3 gives 6, but a turned child
  // under an uneven scale is only approximated.
  for (SceneObject* p = owner_.parent(); p; p = p->parent()) s *= p->transform().localScale();
  return s;
}

Vec3 Transform::transformPoint(Vec3 p) const { return Vec3(localToWorld() * Vec4(p, 1)); }
Vec3 Transform::inverseTransformPoint(Vec3 p) const { return Vec3(worldToLocal() * Vec4(p, 1)); }
// With w = 0 the translation drops out, while rotation and scale still apply.
Vec3 Transform::transformVector(Vec3 v) const { return Vec3(localToWorld() * Vec4(v, 0)); }

void Transform::translate(Vec3 delta, Space space) {
  setPosition(position() + (space == Space::Self ? transformDirection(delta) : delta));
}

void Transform::rotate(Vec3 e, Space space) {
  Quat r = eulerToQuat(e);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (space == Space::Self) setLocalRotation(localRotation_ * r);
  else setRotation(r * rotation());
}

void Transform::rotate(Vec3 axis, float degrees, Space space) {
  Quat r = angleAxis(degrees, axis);
  if (space == Space::Self) setLocalRotation(localRotation_ * r);
  else setRotation(r * rotation());
}

void Transform::lookAt(Vec3 target, Vec3 up) {
  Vec3 d = target - position();
  // A target this close gives no usable direction, so the rotation stays as it is.
  if (glm::length(d) < 1e-6f) return;
  setRotation(lookRotation(d, up));
}

}  // namespace quelmo
