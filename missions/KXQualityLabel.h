#pragma once

// Shows the engine's current quality level on the Text of its object: "QUALITY <level>  <name>".

#include "platform/core/behaviour.h"

namespace TarnHeliproject {

class KXQualityLabel : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXQualityLabel";
  static void reflect(quelmo::TypeBuilder<KXQualityLabel>&) {}

  void onLateFrame() override;
};

}  // namespace TarnHeliproject
