#pragma once

#include "platform/core/behaviour.h"

namespace TarnHeliproject {

// The help overlay is switched off at its root: on creation the behaviour destroys its own object and,
// with it, everything below it. Nothing of the overlay runs or draws.
class KXCommandInfo : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXCommandInfo";
  static void reflect(quelmo::TypeBuilder<KXCommandInfo>&) {}

  void onCreate() override;
};

}  // namespace TarnHeliproject
