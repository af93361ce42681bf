/*
 * Computes small particle pictures in code, so no image files are needed. Each pixel's distance
 * from the centre gives its alpha; the puff also mixes in layered noise, built from an integer
 * hash, which makes its rim and shade uneven. There is no random state, so a shape gives the same
 * picture each time.
 */
#include "platform/render/particle_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quelmo::render {
namespace {

constexpr int kSize = 64;

float hash(int x, int y) {
  // Unsigned arithmetic wraps by definition, which the mixing relies on. The low 16 bits divided
  // by 65535 give 0 to 1 inclusive.
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xFFFFu) / 65535.0f;
}

// Value noise that wraps every `period` cells, so the puff has no seam where it fades anyway.
float noise(float x, float y, int period) {
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const float fx = x - float(x0), fy = y - float(y0);
  auto at = [&](int i, int j) {
    // The second modulo handles negative cells: with period 4, -1 gives -1, then 3. Cell 4 wraps
    // to 0, joining the far edge to the near one.
    return hash(((i % period) + period) % period, ((j % period) + period) % period);
  };
  // Smoothstep weights have zero slope at cell borders, which hides the grid creases that linear
  // blending would show.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

uint8_t byte(float v) {
  return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

const char* particleShapeName(ParticleShape shape) {
  switch (shape) {
    case ParticleShape::Soft:
      return "particle soft";
    case ParticleShape::Puff:
      return "particle puff";
    case ParticleShape::Spark:
      return "particle spark";
  }
  return "particle";
}

Image particleImage(ParticleShape shape) {
  Image image(kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Samples pixel centres, so the range is symmetric: x = 0 gives -0.984 and x = 63 gives
      // 0.984.
      const float u = (float(x) + 0.5f) / kSize * 2 - 1, v = (float(y) + 0.5f) / kSize * 2 - 1;
      const float r = std::sqrt(u * u + v * v);
      float alpha = 0, shade = 1;
      switch (shape) {
        case ParticleShape::Soft: {
          // Without the max, corners would reappear: there r * r is about 1.94, and squaring -0.94
          // gives 0.88.
          const float t = std::max(0.0f, 1 - r * r);
          alpha = t * t;
          break;
        }
        case ParticleShape::Spark:
          // At r = 1 the exponential is about 0.0001, which rounds to alpha 0, so the cut leaves
          // no visible ring.
          alpha = std::exp(-r * r * 9.0f) * (r < 1 ? 1.0f : 0.0f);
          break;
        case ParticleShape::Puff: {
          const float fx = float(x) / kSize, fy = float(y) / kSize;
          // The weights add up to 1, keeping n within 0..1, and each period equals its scale so
          // that the pattern wraps across the picture.
          const float n = 0.5f * noise(fx * 4, fy * 4, 4) + 0.3f * noise(fx * 8, fy * 8, 8) +
                          0.2f * noise(fx * 16, fy * 16, 16);
          // A lumpy rim: the noise eats into the round edge.
          const float edge = std::clamp((1.0f - r) * 2.2f - (1 - n) * 0.9f, 0.0f, 1.0f);
          // The edge reaches zero at r = 1 where n is 1, but already at about r = 0.59 where n is
          // 0.
          alpha = edge * edge * (0.6f + 0.4f * n);
          shade = 0.78f + 0.22f * n;  // lighter lumps, darker hollows
          break;
        }
      }
      uint8_t* p = image.pixel(x, y);
      p[0] = p[1] = p[2] = byte(shade);
      p[3] = byte(alpha);
    }
  }
  return image;
}

}  // namespace quelmo::render
