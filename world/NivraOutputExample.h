#pragma once

// Drives a point light from the sky: intensity from the daylight output (0) times 2.5, colour from the
// sunlight colour output (1).

#include "platform/core/behaviour.h"
#include "platform/packages/sky_controller.h"
#include "platform/render/light.h"

class NivraOutputExample : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "NivraOutputExample";
  static void reflect(quelmo::TypeBuilder<NivraOutputExample>& t);

  quelmo::Ref<quelmo::packages::SkyController> nivraSky;
  quelmo::Ref<quelmo::Light> myPointLight;

  void onFrame() override;
};
