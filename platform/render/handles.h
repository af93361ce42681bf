#pragma once

#include <compare>
#include <cstdint>

namespace quelmo::render {

// Handles to resources the renderer owns: an index into its table and the generation of that slot.
// Generation 0 is never issued, so a default-constructed handle is "none". A handle whose resource was
// destroyed resolves to nothing (drawing it is skipped), never to a later resource in the same slot.
struct MeshId {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool valid() const { return generation != 0; }
  auto operator<=>(const MeshId&) const = default;
};

struct TextureId {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool valid() const { return generation != 0; }
  auto operator<=>(const TextureId&) const = default;
};

}  // namespace quelmo::render
