#pragma once

// A static target (fuel depot, radar, bunker): at the first "ApplyDamage", whatever the amount, it logs
// the hit, leaves `explosionOnDestroy` where it stood and is removed. It tells the mission nothing.

#include <memory>

#include "platform/core/behaviour.h"

namespace TarnHeliproject {

class KXDestructibleTargetController : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXDestructibleTargetController";
  static void reflect(quelmo::TypeBuilder<KXDestructibleTargetController>& t);

  std::shared_ptr<const quelmo::Template> explosionOnDestroy;

  void ApplyDamage(float damage);
};

}  // namespace TarnHeliproject
