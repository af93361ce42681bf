#pragma once

// Joints in content: a joint component sits on an object with a Rigidbody and ties that body to
// `connectedBody`, the body it hangs from (a ragdoll's forearm to its upper arm):
//   {"type": "HingeJoint", "fields": {"connectedBody": {"ref": "Doll/UpperArmL"}, "anchor": [0, 0.15, 0],
//    "axis": [1, 0, 0], "lowerLimit": -120, "upperLimit": 0}}
//   {"type": "ConeTwistJoint", "fields": {"connectedBody": {"ref": "Doll"}, "anchor": [0, 0.2, 0],
//    "axis": [0, -1, 0], "swingSpan1": 50, "swingSpan2": 25, "twistSpan": 15}}
// `anchor` and `axis` are in this object's frame (unscaled). The two bodies are held as they stand when
// the joint is made: the joint's rest is their present pose relative to each other. The joint is made as
// soon as both bodies are in the world (so the order in which a ragdoll's parts wake does not matter),
// waits while either is out of it, and goes when this component is disabled or destroyed.

#include "platform/core/behaviour.h"
#include "platform/physics/joint_desc.h"

namespace quelmo::physics {

class Rigidbody;

class Joint : public Behaviour {
 public:
  // The fields every joint has (the joint types inherit them).
  static void reflect(TypeBuilder<Joint>& t);

  // --- fields (content names) ---
  Ref<Rigidbody> connectedBody;
  Vec3 anchor{0.0f};
  Vec3 axis{1.0f, 0.0f, 0.0f};  // not zero
  bool enableCollision = false;  // the two bodies still collide with each other

  // The joint in the world, once made; none before (or after a body went).
  JointHandle handle() const { return joint_; }
  // Made and acting.
  bool active() const;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void onPhysicsStep() override;

 protected:
  // The kind and limits of this joint.
  virtual void describe(JointDesc& desc) const = 0;

 private:
  void make();
  void drop();
  JointHandle joint_;
};

class ConeTwistJoint : public Joint {
 public:
  static constexpr const char* kTypeName = "ConeTwistJoint";
  static void reflect(TypeBuilder<ConeTwistJoint>& t);

  float swingSpan1 = 45.0f;  // degrees: the cone's half-angles about the two axes across `axis`
  float swingSpan2 = 45.0f;
  float twistSpan = 20.0f;  // degrees either way about `axis`

 protected:
  void describe(JointDesc& desc) const override;
};

class HingeJoint : public Joint {
 public:
  static constexpr const char* kTypeName = "HingeJoint";
  static void reflect(TypeBuilder<HingeJoint>& t);

  float lowerLimit = -90.0f;  // degrees about `axis`, from the pose the joint was made in
  float upperLimit = 90.0f;

 protected:
  void describe(JointDesc& desc) const override;
};

}  // namespace quelmo::physics
