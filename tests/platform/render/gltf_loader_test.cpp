/*
 * Builds a small glTF asset in memory and checks what the loader makes of it, both the mesh and
 * the error texts. The asset is kept as editable JSON beside its raw bytes, and parse() writes the
 * JSON out only when called, so a test can change one detail of a document that otherwise loads.
 * The same data is also packed into a binary container and read back from disk through loadGltf.
 */
#include "platform/render/gltf_loader.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>

namespace quelmo::render {
namespace {

using Json = nlohmann::json;

// Turns each three bytes into four digits of six bits. Bytes missing at the end count as 0 and
// their digits become '='. The asset's 124 bytes make 41 full groups and one byte over, so 168
// characters ending in "==".
std::string base64(const std::vector<uint8_t>& bytes) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                 (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

// Copies values in the machine's own byte order. glTF data is little-endian, so these tests
// presume a little-endian machine. Callers name T outright, because a braced list of plain numbers
// would otherwise be taken as int.
template <typename T>
void append(std::vector<uint8_t>& out, std::initializer_list<T> values) {
  for (T v : values) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.insert(out.end(), b, b + sizeof(T));
  }
}

// A quad of two triangles facing +z in the format's frame, with vertex colours and a red material.
struct QuadAsset {
  // The offsets and lengths in the JSON below are written out by hand from the order of these
  // appends: 48 + 48 + 16 = 112 bytes of vertex data, then 12 of indices, 124 in all. A change to
  // one needs the same change to the other.
  std::vector<uint8_t> buffer;
  Json doc;
  QuadAsset() {
    append<float>(buffer, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});  // positions: 48 bytes
    append<float>(buffer, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});  // normals: 48
    append<uint8_t>(buffer,
                    {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});  // colours: 16
    append<uint16_t>(buffer, {0, 1, 2, 0, 2, 3});                                           // indices: 12
    // The component types must match what was appended: 5126 for float, 5121 for uint8_t and 5123
    // for uint16_t.
    doc = Json::parse(R"({
      "asset": {"version": "2.0"},
      "buffers": [{"byteLength": 124}],
      "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 112},
                      {"buffer": 0, "byteOffset": 112, "byteLength": 12}],
      "accessors": [
        {"bufferView": 0, "byteOffset": 0, "componentType": 5126, "count": 4, "type": "VEC3"},
        {"bufferView": 0, "byteOffset": 48, "componentType": 5126, "count": 4, "type": "VEC3"},
        {"bufferView": 0, "byteOffset": 96, "componentType": 5121, "normalized": true, "count": 4, "type": "VEC4"},
        {"bufferView": 1, "componentType": 5123, "count": 6, "type": "SCALAR"}],
      "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 1]}}],
      "meshes": [{"name": "sign", "primitives": [
        {"attributes": {"POSITION": 0, "NORMAL": 1, "COLOR_0": 2}, "indices": 3, "material": 0}]}]
    })");
    // Carrying the bytes inside the document lets parse() work without any file on disk.
    doc["buffers"][0]["uri"] = "data:application/octet-stream;base64," + base64(buffer);
  }
  // The span only points into the local text, which lives until parseGltf has returned.
  std::optional<GltfMesh> parse(std::string* error) const {
    std::string text = doc.dump();
    return parseGltf(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), ".", error);
  }
};

TEST(Gltf, ReadsAMeshIntoTheWorldFrame) {
  QuadAsset asset;
  std::string error;
  auto result = asset.parse(&error);
  ASSERT_TRUE(result) << error;
  const MeshData& mesh = result->mesh;
  EXPECT_EQ(mesh.name, "sign");
  ASSERT_EQ(mesh.vertices.size(), 4u);
  ASSERT_EQ(mesh.triangleCount(), 2u);
  EXPECT_EQ(mesh.validate(), "");
  // The second vertex is (1, 0, 0) in the buffer, and its colour bytes 0, 255, 0, 255 are scaled
  // to the range 0 to 1.
  EXPECT_EQ(mesh.vertices[1].position, glm::vec3(-1, 0, 0)) << "x mirrored";
  EXPECT_EQ(mesh.vertices[1].color, glm::vec4(0, 1, 0, 1));
  ASSERT_EQ(result->baseColors.size(), 1u);
  EXPECT_EQ(result->baseColors[0], glm::vec4(1, 0, 0, 1));
  // The file's own normals agree with the winding after the change of frame.
  for (size_t t = 0; t < 2; ++t) {
    const auto& v = mesh.vertices;
    // Mirroring one axis reverses the way a triangle is wound. A dot product near 1 shows that the
    // index order still agrees with the normals, where a mismatch would give about -1.
    glm::vec3 face = frontNormal(v[mesh.indices[t * 3]].position, v[mesh.indices[t * 3 + 1]].position,
                                 v[mesh.indices[t * 3 + 2]].position);
    EXPECT_GT(glm::dot(face, v[mesh.indices[t * 3]].normal), 0.99f);
  }
}

TEST(Gltf, MakesNormalsWhenTheFileHasNone) {
  QuadAsset asset;
  // Only the reference goes; the accessor and its bytes stay in the asset unused. The generated
  // normals must equal the ones the file would have supplied.
  asset.doc["meshes"][0]["primitives"][0]["attributes"].erase("NORMAL");
  std::string error;
  auto result = asset.parse(&error);
  ASSERT_TRUE(result) << error;
  for (const Vertex& v : result->mesh.vertices)
    EXPECT_NEAR(glm::distance(v.normal, glm::vec3(0, 0, 1)), 0.0f, 1e-5f);
}

TEST(Gltf, BinaryContainerFromAFile) {
  QuadAsset asset;
  // A buffer without a uri takes its bytes from the container's binary chunk.
  asset.doc["buffers"][0].erase("uri");
  // Chunks have to end on a multiple of four bytes. The JSON is filled up with spaces, which keep
  // it valid, and the binary part with zeros.
  std::string json = asset.doc.dump();
  while (json.size() % 4) json += ' ';
  std::vector<uint8_t> bin = asset.buffer;
  while (bin.size() % 4) bin.push_back(0);
  std::vector<uint8_t> file;
  // The last value is the length of the whole file: 12 bytes of header, then for each chunk 8
  // bytes of its own header and its padded data.
  append<uint32_t>(file, {0x46546C67u, 2u, uint32_t(12 + 8 + json.size() + 8 + bin.size())});
  append<uint32_t>(file, {uint32_t(json.size()), 0x4E4F534Au});
  file.insert(file.end(), json.begin(), json.end());
  append<uint32_t>(file, {uint32_t(bin.size()), 0x004E4942u});
  file.insert(file.end(), bin.begin(), bin.end());
  auto path = quelmo::testing::freshTestFolder() / "sign.glb";
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before loadGltf opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  std::string error;
  auto result = loadGltf(path, &error, "sign");
  ASSERT_TRUE(result) << error;
  EXPECT_EQ(result->mesh.triangleCount(), 2u);
  // The same file loads when asked for "sign", so this failure comes from the mesh name alone.
  EXPECT_FALSE(loadGltf(path, &error, "door"));
  EXPECT_EQ(error, path.string() + ": the asset has no mesh named \"door\"");
}

// One edit to the good asset and the exact message it must cause. The name becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
struct BrokenCase {
  const char* name;
  std::function<void(Json&)> breakIt;
  std::string message;
};

class GltfErrors : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(GltfErrors, NameWhatIsWrong) {
  QuadAsset asset;
  // Each case edits an asset of its own, so no fault carries over into the next.
  GetParam().breakIt(asset.doc);
  std::string error;
  EXPECT_FALSE(asset.parse(&error));
  EXPECT_EQ(error, GetParam().message);
}

// Each edit has to get past the checks that are not its target. A count of 40 positions needs 40 x
// 12 = 480 bytes of a 112-byte view and fails there, while a count of 2 fits and is caught only by
// comparison with the four normals.
INSTANTIATE_TEST_SUITE_P(
    Broken, GltfErrors,
    ::testing::Values(
        BrokenCase{"accessorPastView", [](Json& d) { d["accessors"][0]["count"] = 40; },
                   "POSITION (accessor 0) runs past the end of its buffer view"},
        BrokenCase{"missingAccessor", [](Json& d) { d["meshes"][0]["primitives"][0]["indices"] = 9; },
                   "indices accessor 9 does not exist"},
        BrokenCase{"attributeCountsDiffer", [](Json& d) { d["accessors"][0]["count"] = 2; },
                   "primitive 0: attributes differ in vertex count"},
        BrokenCase{"indexOutOfRange",
                   [](Json& d) {
                     // The first two indices, 0 and 1, are read together as 0x00010000, which is
                     // 65536.
                     d["accessors"][3]["componentType"] = 5125;  // the 16-bit indices read as 32-bit
                     // Three 32-bit values fill the same 12 bytes, so the view is not overrun and
                     // the index itself is what gets reported.
                     d["accessors"][3]["count"] = 3;
                   },
                   "primitive 0: index 65536 of 4 vertices"},
        BrokenCase{"noPosition",
                   [](Json& d) { d["meshes"][0]["primitives"][0]["attributes"].erase("POSITION"); },
                   "primitive 0 attributes has no \"POSITION\""},
        BrokenCase{"badComponents", [](Json& d) { d["accessors"][1]["type"] = "VEC2"; },
                   "NORMAL (accessor 1) has 2 components, 3 expected"},
        BrokenCase{"fileOutside", [](Json& d) { d["buffers"][0]["uri"] = "../secret.bin"; },
                   "buffer 0 names a file outside the asset's folder: ../secret.bin"},
        BrokenCase{"noMeshes", [](Json& d) { d["meshes"] = Json::array(); }, "the asset has no mesh"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Gltf, NotJsonAtAll) {
  const std::string text = "{ not json";
  std::string error;
  EXPECT_FALSE(parseGltf(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), ".", &error));
  // Only the start is compared, as the rest of the message is left open; rfind from position 0
  // matches nowhere else.
  EXPECT_EQ(error.rfind("malformed JSON: ", 0), 0u) << error;
}

}  // namespace
}  // namespace quelmo::render
