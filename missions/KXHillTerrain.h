#pragma once

// A hilly landscape built when the object is created: the heights of hill_field.h, drawn by the
// object's MeshRenderer (grass on the plains and low slopes, earth higher up, rock where it is steep or
// high; the renderer's material tints it) and, when the object carries a TerrainCollider, given to it
// as its height field. The mesh is made once per set of settings and engine and shared by every load.
//
// In content (the field is centred on the object):
//   {"type": "MeshRenderer", "fields": {"materials": ["#ffffff"]}}, {"type": "TerrainCollider"},
//   {"type": "KXHillTerrain", "fields": {"size": [1600, 1600], "hillHeight": 70, "seed": 4,
//     "flatAreas": [[0, 0, 180]], "ringRadius": 320, "ringHeight": 110}}

#include <vector>

#include "missions/hill_field.h"
#include "platform/core/behaviour.h"

namespace TarnHeliproject {

class KXHillTerrain : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXHillTerrain";
  static void reflect(quelmo::TypeBuilder<KXHillTerrain>& t);

  // --- fields (content names; see quelmo::missions::HillSettings) ---
  quelmo::Vec2 size{1600, 1600};
  int32_t samples = 129;
  int32_t seed = 1;
  float hillHeight = 60;
  float featureSize = 260;
  std::vector<quelmo::Vec3> flatAreas;
  float flatBlend = 120;
  quelmo::Vec2 flatStrip{0, 0};
  quelmo::Vec2 ringCentre{0, 0};
  float ringRadius = 0;
  float ringWidth = 150;
  float ringHeight = 0;
  quelmo::Color grassColor{0.37f, 0.54f, 0.30f, 1};
  quelmo::Color earthColor{0.55f, 0.52f, 0.33f, 1};
  quelmo::Color rockColor{0.52f, 0.49f, 0.45f, 1};

  quelmo::missions::HillSettings settings() const;
  // The landscape's height under a world point (the object's own height added).
  float heightAt(quelmo::Vec3 world) const;

  void onCreate() override;
};

}  // namespace TarnHeliproject
