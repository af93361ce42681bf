/*
 * Writes a small content folder with a build list, pictures, a model and two scenes, for tests
 * that load it through the engine. The files find one another by name, so a renamed picture, model
 * or scene has to be changed wherever it is mentioned.
 */
#pragma once

// Two scenes for the tests of what a scene change releases: "Old" draws the pictures "textures/shared"
// and "textures/old" and the glTF mesh "models/triangle"; "New" draws only "textures/shared". The
// picture "textures/kept" is in neither (a test holds it, as a value kept across loads would).

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/render/image.h"

namespace quelmo::testing {

inline void writeSceneChangeContent(const std::filesystem::path& dir) {
  // An output stream does not create folders, so the parents are made first. Binary mode keeps the
  // model's bytes as they are.
  auto write = [](const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  };
  write(dir / "build.json", R"({"scenes": ["Old", "New"]})");
  // writePng is called directly and not through write, so its folder has to exist beforehand.
  std::filesystem::create_directories(dir / "resources/textures");
  for (const char* name : {"shared", "old", "kept"})
    if (!render::writePng(dir / "resources/textures" / (std::string(name) + ".png"),
                          render::Image(2, 2, 0xff00ffffu)))
      throw std::runtime_error("cannot write the test's pictures");
  // Three corners of three floats at 4 bytes make 36 bytes, the byteLength given twice in the glTF
  // text; component type 5126 there means float. A change to the corners must be carried over to
  // count, min and max.
  std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  std::string bytes(positions.size() * sizeof(float), '\0');
  std::memcpy(bytes.data(), positions.data(), bytes.size());
  write(dir / "resources/models/triangle.bin", bytes);
  write(dir / "resources/models/triangle.gltf", R"({"asset": {"version": "2.0"},
    "buffers": [{"byteLength": 36, "uri": "triangle.bin"}],
    "bufferViews": [{"buffer": 0, "byteLength": 36}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                   "min": [0, 0, 0], "max": [1, 1, 0]}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}]})");
  // Both scenes use this same camera, so they differ just in what is drawn.
  const std::string eye =
      R"({"name": "Eye", "position": [0, 1, -10], "components": [{"type": "Camera", "fields": {"farClipPlane": 100}}]})";
  write(dir / "scenes/Old.json", R"({"objects": [)" + eye + R"(,
    {"name": "Shared", "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "materials": ["textures/shared"]}}]},
    {"name": "Gone", "position": [2, 0, 0], "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "materials": ["textures/old"]}}]},
    {"name": "Model", "position": [-2, 0, 0], "components": [{"type": "MeshRenderer", "fields": {"mesh": "models/triangle"}}]}]})");
  write(dir / "scenes/New.json", R"({"objects": [)" + eye + R"(,
    {"name": "Again", "components": [{"type": "MeshRenderer", "fields": {"mesh": "sphere", "materials": ["textures/shared"]}}]}]})");
}

}  // namespace quelmo::testing
