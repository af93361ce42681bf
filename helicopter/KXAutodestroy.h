#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace TarnHeliproject {

// Removes its object `destroyInSec` seconds after it starts.
class KXAutodestroy : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXAutodestroy";
  static void reflect(quelmo::TypeBuilder<KXAutodestroy>& t) {
    t.field("destroyInSec", &KXAutodestroy::destroyInSec);
  }

  float destroyInSec = 3;

  void onStart() override { destroy(object(), destroyInSec); }
};

}  // namespace TarnHeliproject
