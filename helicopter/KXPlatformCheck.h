#pragma once

#include <cstdint>

#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace TarnHeliproject {

// Removes objects that do not belong to the running platform: an object marked `mobile` is destroyed
// when it starts, one marked `standAlone` stays. Content picks the value per platform
// ({"desktop": 1, "touch": 0}), so the object goes where it does not belong.
class KXPlatformCheck : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXPlatformCheck";
  static void reflect(quelmo::TypeBuilder<KXPlatformCheck>& t) {
    t.field("destroyOn", &KXPlatformCheck::destroyOn);
  }

  enum class DestroyOn : std::int32_t { mobile = 0, standAlone = 1 };
  DestroyOn destroyOn = DestroyOn::mobile;

  void onStart() override {
    if (destroyOn == DestroyOn::mobile) destroy(object());
  }
};

}  // namespace TarnHeliproject
