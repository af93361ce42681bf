/*
 * Computes terrain heights as a pure function of the settings and a position, so the same input
 * gives the same height in any order of calls. hillHeightAt builds hills from layered noise,
 * flattens them and then adds the ring; hillHeights samples it over a grid. hillPatchAt draws on
 * the same noise with other seeds.
 */
#include "missions/hill_field.h"

#include <algorithm>
#include <cmath>

namespace quelmo::missions {

namespace {

// Mixes the seed and a lattice corner into 0..1, both ends included. The work is unsigned because
// its overflow wraps by definition, also for negative corners. Only the low 24 bits are kept,
// which a float holds exactly.
float hash(uint32_t seed, int32_t x, int32_t z) {
  uint32_t h =
      seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^ static_cast<uint32_t>(z) * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFFFFu) / static_cast<float>(0xFFFFFFu);
}

// The slope is zero at 0 and 1, so neighbouring cells join without a crease; 0.25 gives 0.15625.
float smooth(float t) {
  return t * t * (3 - 2 * t);
}

float smoothstep(float edge0, float edge1, float x) {
  // Equal edges, as with a flatBlend of 0, make a hard step instead of a division by zero.
  if (edge1 <= edge0) return x < edge0 ? 0.0f : 1.0f;
  return smooth(std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f));
}

// Value noise in 0..1 on a unit lattice.
float valueNoise(uint32_t seed, float x, float z) {
  // floor, not a plain cast, keeps cells even across zero: -0.3 lies in cell -1 at offset 0.7.
  const float fx = std::floor(x), fz = std::floor(z);
  const int32_t ix = static_cast<int32_t>(fx), iz = static_cast<int32_t>(fz);
  const float tx = smooth(x - fx), tz = smooth(z - fz);
  const float a = hash(seed, ix, iz), b = hash(seed, ix + 1, iz);
  const float c = hash(seed, ix, iz + 1), d = hash(seed, ix + 1, iz + 1);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * tz;
}

}  // namespace

float hillHeightAt(const HillSettings& s, float x, float z) {
  float n = 0, amplitude = 1, total = 0, frequency = 1.0f / std::max(s.featureSize, 1.0f);
  for (int octave = 0; octave < 4; ++octave) {
    n += amplitude * valueNoise(s.seed + static_cast<uint32_t>(octave) * 7919u, x * frequency, z * frequency);
    total += amplitude;
    amplitude *= 0.45f;
    frequency *= 2.1f;
  }
  // Dividing by the summed amplitudes, 1 + 0.45 + 0.2025 + 0.091125, brings n back to 0..1.
  n /= total;
  // Broad plains between rounded hills: only the upper part of the noise rises.
  float h = s.hillHeight * std::pow(smoothstep(0.3f, 1.0f, n), 1.4f) * 1.6f;
  float flat = 1;
  for (const Vec3& a : s.flatAreas) {
    // In a flat area y holds the world's z and z holds the radius. With radius 100 and flatBlend
    // 120 the factor is 0 up to 100, 0.5 at 160 and 1 from 220; where areas overlap the smallest
    // factor wins.
    const float d = std::hypot(x - a.x, z - a.y);
    flat = std::min(flat, smoothstep(a.z, a.z + s.flatBlend, d));
  }
  if (s.flatStrip.y > 0)
    flat =
        std::min(flat, smoothstep(s.flatStrip.y, s.flatStrip.y + s.flatBlend, std::abs(z - s.flatStrip.x)));
  h *= flat;
  // Added after the flattening, so flat areas and the strip press down the noise hills but not the
  // ridge.
  if (s.ringRadius > 0 && s.ringHeight != 0) {
    const float d = std::hypot(x - s.ringCentre.x, z - s.ringCentre.y);
    // Distance from the ridge line in ring widths, negative inside: at -1 the ridge is down to
    // about 0.02 of its height, at 1 to about 0.30.
    const float u = (d - s.ringRadius) / std::max(s.ringWidth, 1.0f);
    // A ridge that climbs steeply from the valley and falls away more gently outside it.
    const float ridge = u < 0 ? std::exp(-u * u * 4.0f) : std::exp(-u * u * 1.2f);
    h += s.ringHeight * ridge * (0.75f + 0.5f * n);
  }
  return h;
}

float hillPatchAt(const HillSettings& s, float x, float z, float width) {
  const float f = 1.0f / std::max(width, 1.0f);
  return 0.65f * valueNoise(s.seed ^ 0x5A17u, x * f, z * f) + 0.35f * valueNoise(s.seed ^ 0x3C91u, x * f * 2.3f, z * f * 2.3f);
}

std::vector<float> hillHeights(const HillSettings& s) {
  // At least 2, or the divisions by n - 1 would fail.
  const int n = std::max(s.samples, 2);
  std::vector<float> heights(static_cast<size_t>(n) * static_cast<size_t>(n));
  for (int r = 0; r < n; ++r) {
    const float z = -s.size.y / 2 + s.size.y * static_cast<float>(r) / static_cast<float>(n - 1);
    for (int c = 0; c < n; ++c) {
      const float x = -s.size.x / 2 + s.size.x * static_cast<float>(c) / static_cast<float>(n - 1);
      heights[static_cast<size_t>(r) * static_cast<size_t>(n) + static_cast<size_t>(c)] =
          hillHeightAt(s, x, z);
    }
  }
  return heights;
}

}  // namespace quelmo::missions
