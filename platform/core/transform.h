#pragma once

// The position, rotation and scale of a scene object, local to its parent; world values are derived
// and cached until the object or an ancestor moves.

#include "platform/core/math.h"

namespace quelmo {

class SceneObject;

enum class Space { World, Self };

class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}

  SceneObject& object() const { return owner_; }

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void setLocalPosition(Vec3 p);
  void setLocalRotation(Quat q);
  void setLocalScale(Vec3 s);
  void setLocalPositionAndRotation(Vec3 p, Quat q);

  Vec3 position() const;
  Quat rotation() const;
  void setPosition(Vec3 p);
  void setRotation(Quat q);
  void setPositionAndRotation(Vec3 p, Quat q);
  // World scale, ignoring any skew from rotated, non-uniformly scaled parents.
  Vec3 lossyScale() const;

  // Euler angles in degrees, each read back in 0..360.
  Vec3 eulerAngles() const { return quatToEuler(rotation()); }
  Vec3 localEulerAngles() const { return quatToEuler(localRotation_); }
  void setEulerAngles(Vec3 e) { setRotation(eulerToQuat(e)); }
  void setLocalEulerAngles(Vec3 e) { setLocalRotation(eulerToQuat(e)); }

  Vec3 forward() const { return rotation() * kVecForward; }
  Vec3 right() const { return rotation() * kVecRight; }
  Vec3 up() const { return rotation() * kVecUp; }

  const Mat4& localToWorld() const;
  Mat4 worldToLocal() const;
  Vec3 transformPoint(Vec3 p) const;
  Vec3 inverseTransformPoint(Vec3 p) const;
  Vec3 transformDirection(Vec3 d) const { return rotation() * d; }
  Vec3 inverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }
  Vec3 transformVector(Vec3 v) const;

  void translate(Vec3 delta, Space space = Space::Self);
  void rotate(Vec3 eulerDegrees, Space space = Space::Self);
  void rotate(Vec3 axis, float degrees, Space space = Space::Self);
  void lookAt(Vec3 target, Vec3 up = kVecUp);

  // Writes a world pose without telling the object's components (physics writing back its result).
  void setWorldPoseQuietly(Vec3 p, Quat q);

 private:
  friend class SceneObject;
  void changed(bool notify);
  void assignWorldPose(Vec3 p, Quat q);
  void markDirty() const;
  void refresh() const;

  SceneObject& owner_;
  Vec3 localPosition_{0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1};
  mutable bool dirty_ = true;
  mutable Vec3 worldPosition_{0};
  mutable Quat worldRotation_{1, 0, 0, 0};
  mutable Mat4 localToWorld_{1};
};

}  // namespace quelmo
