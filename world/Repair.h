#pragma once

// A repair point: a click (or tap) asks the car package to repair every car this peer controls (its
// controllable flag set), and no other.

#include "platform/core/behaviour.h"

class Repair : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "Repair";
  static void reflect(quelmo::TypeBuilder<Repair>& t);

  // What a click does; also for a button binding.
  void repairMine();

  void onPointerClick(const quelmo::PointerEvent&) override { repairMine(); }
};
