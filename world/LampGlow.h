#pragma once

// The glass of a lamp: shows the renderer on its object in `lit` while the Light on that object shines,
// else in `dark`, so a lamp switched by game code looks on or off as well as lighting its surroundings.

#include "platform/core/behaviour.h"

class LampGlow : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "LampGlow";
  static void reflect(quelmo::TypeBuilder<LampGlow>& t);

  quelmo::Color lit{1, 1, 1, 1};
  quelmo::Color dark{0.15f, 0.15f, 0.15f, 1};

  void onLateFrame() override;
};
