#pragma once

// The car dashboard canvas of the vehicle package: speedometer, rev counter, gear and damage of the
// vehicle the car camera follows, drawn with the immediate-mode interface, by default in the bottom
// right corner. `selectorActive` tells it the vehicle selector (or the lobby) is open: it then keeps out
// of the way and draws nothing. With no `carCamera` set it takes the first active CarCamera of the
// scene that follows a car or bike; the scene's car cameras are looked up again only when the scene's
// tree has changed (an object made, destroyed, switched on or off), not every frame.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/math.h"

namespace quelmo::packages {

class CarCamera;
class WheeledVehicle;

class CarDashboard : public Behaviour {
 public:
  static constexpr const char* kTypeName = "CarDashboard";
  static void reflect(TypeBuilder<CarDashboard>& t);

  bool selectorActive = false;
  Ref<CarCamera> carCamera;
  float scale = 1.0f;  // size of the panel
  // Where the panel sits: the point of the screen at `anchor` (fractions across and down) is the
  // panel's own point at the same fractions, the panel kept `margin` pixels (times `scale`) inside
  // the screen's edges. (1, 1): the bottom right corner.
  Vec2 anchor{1, 1};
  Vec2 margin{16, 16};
  // On a screen narrower than `compactBelow.x` or lower than `compactBelow.y` the panel sits by
  // `compactAnchor` and `compactMargin` instead; (0, 0) never applies.
  Vec2 compactBelow{0, 0};
  Vec2 compactAnchor{1, 1};
  Vec2 compactMargin{16, 16};

  // The vehicle shown, or null.
  WheeledVehicle* shownVehicle() const;
  // The gear as shown: "R", "N" or the forward gear's number.
  static std::string gearText(int gear);

  // The panel's rectangle (x, y, width, height in pixels, top-left origin) on a screen of that size.
  glm::vec4 panelRect(glm::ivec2 screen) const;

  void onGui() override;

 private:
  // The scene's car cameras, in scene order, as of the tree version `camerasVersion_`.
  const std::vector<Ref<CarCamera>>& sceneCameras() const;
  mutable std::vector<Ref<CarCamera>> cameras_;
  mutable uint64_t camerasVersion_ = UINT64_MAX;
};

}  // namespace quelmo::packages
