#pragma once

#include "platform/render/mesh_data.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo::render {

// One mesh of a glTF 2.0 asset: each triangle primitive becomes a sub-mesh, with the base colour of
// its material (white when it has none). Positions, normals, first uv set and first colour set are
// read; node transforms, skins, morph targets and textures are not. The asset's right-handed frame
// (+z forward) is mirrored in x into the world's left-handed one; front faces stay front faces.
// Normals missing from the file are made from the faces.
struct GltfMesh {
  MeshData mesh;
  std::vector<glm::vec4> baseColors;  // one per sub-mesh
};

// Reads a .gltf (buffers embedded as data URIs or in files beside it) or a .glb. `meshName` picks a
// mesh by name; empty takes the first. Nothing (and the reason, naming the file) on bad input.
[[nodiscard]] std::optional<GltfMesh> loadGltf(const std::filesystem::path& path,
                                               std::string* error = nullptr, std::string_view meshName = {});
// The same from bytes; external buffers are looked up in `folder`.
[[nodiscard]] std::optional<GltfMesh> parseGltf(std::span<const uint8_t> bytes,
                                                const std::filesystem::path& folder,
                                                std::string* error = nullptr, std::string_view meshName = {});

}  // namespace quelmo::render
