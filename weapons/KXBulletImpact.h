#pragma once

// The bullet impact: one template for every surface, showing `sparks` where the bullet struck metal and
// `dust` elsewhere (both children start inactive; the gun sets `metal` before the impact starts).

#include "platform/core/behaviour.h"

namespace TarnHeliproject {

class KXBulletImpact : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXBulletImpact";
  static void reflect(quelmo::TypeBuilder<KXBulletImpact>& t);

  quelmo::Ref<quelmo::SceneObject> dust;
  quelmo::Ref<quelmo::SceneObject> sparks;
  bool metal = false;

  void onStart() override;
};

}  // namespace TarnHeliproject
