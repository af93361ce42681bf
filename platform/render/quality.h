#pragma once

#include <string_view>

namespace quelmo::render {

// Where lighting is evaluated: per pixel is smoother (and needed for shadows), per vertex cheaper.
enum class LightingDetail {
  PerVertex,    // sun and point lights per vertex
  SunPerPixel,  // the sun (with highlights and shadows) per pixel, point lights per vertex
  PerPixel,     // everything per pixel
};

// What each quality level turns on. Levels run 0 (fastest) to 3 (best); other values clamp.
struct QualitySettings {
  int level = 2;
  std::string_view name;
  LightingDetail lighting = LightingDetail::SunPerPixel;
  bool specular = true;         // highlights from the sun and point lights
  bool fog = true;              // off: distance fog is skipped whatever the scene asks
  int maxPointLights = 8;       // the nearest enabled ones to each camera are used
  int msaaSamples = 0;          // anti-aliasing samples (0 = none)
  int primitiveDetail = 2;      // tessellation of round primitives, as for makePrimitive
  int shadowMapSize = 0;        // sun shadow map texels per side (0 = no shadows)
  float shadowDistance = 0.0f;  // shadows reach this far from the camera
};

inline constexpr int kQualityLevelCount = 4;

QualitySettings qualitySettings(int level);

}  // namespace quelmo::render
