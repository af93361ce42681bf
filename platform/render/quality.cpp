/*
 * Maps a quality number to a fixed row of renderer limits; numbers outside 0..3 are clamped first,
 * so -1 gives Fastest and 9 gives Best through the default case.
 */
#include "platform/render/quality.h"

#include <algorithm>

namespace quelmo::render {

QualitySettings qualitySettings(int level) {
  switch (std::clamp(level, 0, kQualityLevelCount - 1)) {
    case 0:
      return {0, "Fastest", LightingDetail::PerVertex, false, false, 0, 0, 0, 0, 0.0f};
    case 1:
      return {1, "Fast", LightingDetail::PerVertex, false, true, 4, 0, 1, 0, 0.0f};
    case 2:
      return {2, "Good", LightingDetail::SunPerPixel, true, true, 8, 0, 2, 1024, 60.0f};
    default:
      return {3, "Best", LightingDetail::PerPixel, true, true, 16, 4, 3, 2048, 100.0f};
  }
}

}  // namespace quelmo::render
