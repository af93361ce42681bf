#pragma once

// Heights of a hilly landscape centred on the origin: smooth value noise (four octaves) shaped into
// rolling hills, pressed flat inside round flat areas and along an optional strip (landing places,
// roads, the plane of a side-on scene), with an optional ridge ring around a valley.

#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace quelmo::missions {

struct HillSettings {
  Vec2 size{1600, 1600};  // extent along x and z
  int samples = 129;      // per side, at least 2
  uint32_t seed = 1;
  float hillHeight = 60;        // the highest a hill of the noise reaches
  float featureSize = 260;      // the width of a typical hill
  std::vector<Vec3> flatAreas;  // (x, z, radius): height 0 inside
  float flatBlend = 120;        // distance over which a flat area rises into the hills
  Vec2 flatStrip{0, 0};         // (z of its middle, half width) of a flat strip along x; width 0: none
  Vec2 ringCentre{0, 0};
  float ringRadius = 0;  // 0: no ring
  float ringWidth = 150;
  float ringHeight = 0;
};

// The height at (x, z) (0 outside the field's noise where it is flattened).
float hillHeightAt(const HillSettings& s, float x, float z);
// Smooth noise in 0..1 over patches about `width` across (the grass's lighter and darker patches).
float hillPatchAt(const HillSettings& s, float x, float z, float width);
// samples x samples heights, row by row from the corner (-size / 2): sample (c, r) lies at
// (-size.x / 2 + c * size.x / (samples - 1), h, -size.y / 2 + r * size.y / (samples - 1)).
std::vector<float> hillHeights(const HillSettings& s);

}  // namespace quelmo::missions
