/*
 * Turns the bytes of a glTF asset into a single mesh with one sub-mesh per triangle primitive.
 * parseContainer splits a binary container or parses plain JSON and loads the buffers into an
 * Asset; buildMesh then picks a mesh and pulls its data through readAccessor and readIndices, with
 * no further disk access. Bad input leaves the helpers as an exception, either through fail or
 * from the JSON library, and parseGltf turns both into an empty result with a text. loadGltf adds
 * the file reading and puts the path into the message.
 */
#include "platform/render/gltf_loader.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quelmo::render {
namespace {

using Json = nlohmann::json;

// Thrown inside the loader only; turned into the caller's error text.
struct GltfError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Marked noreturn so that code after a check can rely on the check having passed, with no return
// value needed on the failing branch.
[[noreturn]] void fail(const std::string& what) {
  throw GltfError(what);
}

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot open " + path.string());
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Collects six bits per character and emits a byte whenever eight are waiting. "TQ==" gives T = 19
// and Q = 16, so bits is 19 * 64 + 16 = 1232 with count 12; shifted right by the 4 left over, that
// is 77, the letter M. The remaining 4 bits are padding and are dropped. Both the standard and the
// URL alphabet are accepted, but line breaks and spaces fail.
std::vector<uint8_t> decodeBase64(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
  };
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    int v = value(c);
    if (v < 0) fail("bad character in a base64 data URI");
    bits = (bits << 6) | uint32_t(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      // Older bits are never cleared from the accumulator: the cast keeps the low eight, and the
      // unsigned shift pushes the rest out at the top.
      out.push_back(uint8_t(bits >> count));
    }
  }
  return out;
}

// Returns a reference into the parent, which must outlive it. A parent that is not an object ends
// up here as a missing key, since find then returns end().
const Json& at(const Json& parent, const char* key, const std::string& where) {
  auto it = parent.find(key);
  if (it == parent.end()) fail(where + " has no \"" + key + "\"");
  return *it;
}

// The type is tested before the value is read, so negative numbers, fractions and strings end in
// this message and not in a conversion.
size_t indexIn(const Json& array, const Json& index, const std::string& what) {
  if (!index.is_number_unsigned() || !array.is_array() || index.get<size_t>() >= array.size()) {
    fail(what + " " + index.dump() + " does not exist");
  }
  return index.get<size_t>();
}

// Entry i of buffers holds the bytes of entry i in the document's own "buffers" array, so an index
// checked against the document also fits this vector.
struct Asset {
  Json doc;
  std::vector<std::vector<uint8_t>> buffers;
};

// Zero stands for an unknown type here and in componentCount; readAccessor turns it into an error.
int componentSize(int type) {
  switch (type) {
    case 5120:
    case 5121:
      return 1;  // byte, unsigned byte
    case 5122:
    case 5123:
      return 2;  // short, unsigned short
    case 5125:
    case 5126:
      return 4;  // unsigned int, float
    default:
      return 0;
  }
}

int componentCount(const std::string& type) {
  if (type == "SCALAR") return 1;
  if (type == "VEC2") return 2;
  if (type == "VEC3") return 3;
  if (type == "VEC4") return 4;
  return 0;
}

// Reads accessor `index` as floats (normalised integers scaled to 0..1 or -1..1), `width` per element.
std::vector<float> readAccessor(const Asset& asset, const Json& index, int wantComponents,
                                const std::string& what) {
  const Json& accessors = at(asset.doc, "accessors", "the asset");
  const std::string where = what + " (accessor " + index.dump() + ")";
  const Json& a = accessors[indexIn(accessors, index, what + " accessor")];
  const int type = at(a, "componentType", where).get<int>();
  const int size = componentSize(type);
  const int components = componentCount(at(a, "type", where).get<std::string>());
  if (size == 0) fail(where + " has unsupported component type " + std::to_string(type));
  // A three-component accessor may stand in where four are wanted, which lets colours come without
  // alpha.
  if (components != wantComponents && !(wantComponents == 4 && components == 3)) {
    fail(where + " has " + std::to_string(components) + " components, " + std::to_string(wantComponents) +
         " expected");
  }
  const size_t count = at(a, "count", where).get<size_t>();
  // Checked before the allocation below. It also keeps every vertex number at or below 2^24 - 1,
  // which a float holds exactly; readIndices depends on that.
  if (count > (size_t(1) << 24))
    fail(where + " has " + std::to_string(count) + " elements, more than this loader takes");
  // Starting from 1 gives colours without alpha an opaque one: the copy loop writes components 0
  // to 2 of each group of four and leaves the last alone.
  std::vector<float> out(count * size_t(wantComponents), 1.0f);
  if (!a.contains("bufferView")) {
    std::fill(out.begin(), out.end(), 0.0f);  // all zeros, as the format says
    return out;
  }
  const Json& views = at(asset.doc, "bufferViews", "the asset");
  const Json& view = views[indexIn(views, a["bufferView"], where + " buffer view")];
  const size_t bufferIndex =
      indexIn(at(asset.doc, "buffers", "the asset"), at(view, "buffer", where), where + " buffer");
  const std::vector<uint8_t>& buffer = asset.buffers[bufferIndex];
  const size_t viewOffset = view.value("byteOffset", size_t(0));
  const size_t viewLength = at(view, "byteLength", where).get<size_t>();
  const size_t element = size_t(size) * size_t(components);
  // Without a byteStride the elements are packed tightly. With positions and normals interleaved,
  // 12 bytes each, the stride is 24 and the normals have offset 12, so normal 2 starts at 12 + 2 *
  // 24 = 60.
  const size_t stride = view.value("byteStride", element);
  const size_t offset = a.value("byteOffset", size_t(0));
  if (viewOffset + viewLength > buffer.size())
    fail(where + ": its buffer view runs past the end of buffer " + std::to_string(bufferIndex));
  // The last element needs only its own size, not a full stride: three normals in that layout end
  // at 12 + 48 + 12 = 72. The test on count keeps count - 1 from wrapping for an empty accessor.
  if (count > 0 && offset + stride * (count - 1) + element > viewLength)
    fail(where + " runs past the end of its buffer view");
  // Integer colours and uvs are always normalised in this format; indices never are.
  const bool normalized = what != "indices" && (a.value("normalized", false) || type != 5126);
  const uint8_t* base = buffer.data() + viewOffset + offset;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = base + i * stride;
    for (int c = 0; c < components; ++c) {
      const uint8_t* p = e + size_t(c) * size_t(size);
      float v = 0.0f;
      switch (type) {
        case 5126:
          // Copied with memcpy because p may not be aligned for the type. The bytes are taken in
          // the machine's order, which must be little-endian like the format.
          std::memcpy(&v, p, 4);
          break;
        case 5121:
          v = normalized ? float(*p) / 255.0f : float(*p);
          break;
        case 5120:
          // The signed range has one value more below zero: -128 / 127 is about -1.008, so it is
          // clamped to -1.
          v = normalized ? std::max(float(int8_t(*p)) / 127.0f, -1.0f) : float(int8_t(*p));
          break;
        case 5123: {
          uint16_t u;
          std::memcpy(&u, p, 2);
          v = normalized ? float(u) / 65535.0f : float(u);
          break;
        }
        case 5122: {
          int16_t s;
          std::memcpy(&s, p, 2);
          v = normalized ? std::max(float(s) / 32767.0f, -1.0f) : float(s);
          break;
        }
        case 5125: {
          uint32_t u;
          std::memcpy(&u, p, 4);
          v = float(u);
          break;
        }
      }
      out[i * size_t(wantComponents) + size_t(c)] = v;
    }
  }
  return out;
}

// Goes through readAccessor to share its bounds checks, then converts the floats back to integers.
std::vector<uint32_t> readIndices(const Asset& asset, const Json& index) {
  const Json& accessors = at(asset.doc, "accessors", "the asset");
  const Json& a = accessors[indexIn(accessors, index, "indices accessor")];
  const int type = at(a, "componentType", "indices").get<int>();
  // readAccessor would also take signed and float components, so they are refused here first.
  if (type != 5121 && type != 5123 && type != 5125)
    fail("indices have component type " + std::to_string(type));
  // The text "indices" is more than a label: readAccessor compares against it to switch
  // normalising off. With another name, a one-byte index of 3 would come back as 3 / 255 and end
  // up as 0.
  std::vector<float> values = readAccessor(asset, index, 1, "indices");
  // Floats hold every index exactly up to 2^24; larger meshes are not what this loader is for.
  std::vector<uint32_t> out(values.size());
  for (size_t i = 0; i < values.size(); ++i) out[i] = uint32_t(values[i]);
  return out;
}

Asset parseContainer(std::span<const uint8_t> bytes, const std::filesystem::path& folder) {
  Asset asset;
  std::vector<uint8_t> binary;
  // The magic bytes decide between the binary container and plain JSON text, not the file's
  // extension. The first chunk follows the 12-byte header.
  if (bytes.size() >= 12 && std::memcmp(bytes.data(), "glTF", 4) == 0) {
    size_t pos = 12;
    std::string_view json;
    while (pos + 8 <= bytes.size()) {
      uint32_t length, type;
      std::memcpy(&length, bytes.data() + pos, 4);
      std::memcpy(&type, bytes.data() + pos + 4, 4);
      if (pos + 8 + length > bytes.size()) fail("a chunk of the binary container runs past its end");
      const char* data = reinterpret_cast<const char*>(bytes.data() + pos + 8);
      // This view points into the caller's bytes and is parsed before they can go away. Chunks of
      // other types are skipped, and a repeated type replaces the earlier one.
      if (type == 0x4E4F534Au) json = std::string_view(data, length);
      if (type == 0x004E4942u) binary.assign(bytes.data() + pos + 8, bytes.data() + pos + 8 + length);
      pos += 8 + length;
    }
    if (json.empty()) fail("the binary container has no JSON chunk");
    asset.doc = Json::parse(json);
  } else {
    asset.doc = Json::parse(bytes.begin(), bytes.end());
  }
  if (!asset.doc.is_object()) fail("the document is not a JSON object");
  if (auto buffers = asset.doc.find("buffers"); buffers != asset.doc.end()) {
    for (size_t i = 0; i < buffers->size(); ++i) {
      const Json& b = (*buffers)[i];
      std::vector<uint8_t> data;
      if (!b.contains("uri")) {
        // Only the first buffer may take its data from the binary chunk.
        if (i != 0 || binary.empty()) fail("buffer " + std::to_string(i) + " has no uri and no binary chunk");
        data = binary;
      } else {
        const std::string uri = b["uri"].get<std::string>();
        if (uri.rfind("data:", 0) == 0) {
          size_t comma = uri.find(";base64,");
          if (comma == std::string::npos)
            fail("buffer " + std::to_string(i) + " has a data URI that is not base64");
          // Despite its name, comma is where ";base64," starts, and 8 is the length of that
          // marker. In "data:;base64,TQ==" it is 5, and the payload starts at 13.
          data = decodeBase64(std::string_view(uri).substr(comma + 8));
        } else {
          if (uri.find("..") != std::string::npos || (!uri.empty() && uri[0] == '/')) {
            fail("buffer " + std::to_string(i) + " names a file outside the asset's folder: " + uri);
          }
          data = readFile(folder / uri);
        }
      }
      // Extra bytes are allowed, since a binary chunk may be padded beyond the buffer's stated
      // length.
      if (data.size() < b.value("byteLength", size_t(0)))
        fail("buffer " + std::to_string(i) + " is shorter than its byteLength");
      asset.buffers.push_back(std::move(data));
    }
  }
  return asset;
}

// Primitives are appended one after another to shared vertex and index lists. subMeshes and
// baseColors grow together, one entry each per primitive kept, so they can be read with the same
// index.
GltfMesh buildMesh(const Asset& asset, std::string_view meshName) {
  const Json& meshes = at(asset.doc, "meshes", "the asset");
  if (!meshes.is_array() || meshes.empty()) fail("the asset has no mesh");
  const Json* chosen = &meshes[0];
  if (!meshName.empty()) {
    chosen = nullptr;
    for (const Json& m : meshes) {
      // The search runs on after a match, so among meshes of the same name the last is taken.
      if (m.value("name", std::string()) == meshName) chosen = &m;
    }
    if (!chosen) fail("the asset has no mesh named \"" + std::string(meshName) + "\"");
  }
  GltfMesh out;
  out.mesh.name = chosen->value("name", std::string("gltf"));
  const Json& primitives = at(*chosen, "primitives", "mesh \"" + out.mesh.name + "\"");
  for (size_t p = 0; p < primitives.size(); ++p) {
    const Json& prim = primitives[p];
    const std::string where = "primitive " + std::to_string(p);
    // A missing mode means 4, separate triangles. Strips and fans are passed over too, so a
    // sub-mesh's number can be lower than its primitive's.
    if (prim.value("mode", 4) != 4) continue;  // points and lines are not drawn
    const Json& attributes = at(prim, "attributes", where);
    std::vector<float> positions =
        readAccessor(asset, at(attributes, "POSITION", where + " attributes"), 3, "POSITION");
    const size_t count = positions.size() / 3;
    std::vector<float> normals, uvs, colors;
    if (attributes.contains("NORMAL")) normals = readAccessor(asset, attributes["NORMAL"], 3, "NORMAL");
    if (attributes.contains("TEXCOORD_0"))
      uvs = readAccessor(asset, attributes["TEXCOORD_0"], 2, "TEXCOORD_0");
    if (attributes.contains("COLOR_0")) colors = readAccessor(asset, attributes["COLOR_0"], 4, "COLOR_0");
    for (const auto* set : {&normals, &uvs, &colors}) {
      const size_t width = set == &uvs ? 2 : set == &colors ? 4 : 3;
      // An empty set counts as absent; one that is present must match the positions, because the
      // vertex loop below indexes all of them with the same i.
      if (!set->empty() && set->size() / width != count) fail(where + ": attributes differ in vertex count");
    }
    std::vector<uint32_t> indices;
    if (prim.contains("indices")) {
      indices = readIndices(asset, prim["indices"]);
    } else {
      for (uint32_t i = 0; i < count; ++i) indices.push_back(i);
    }
    if (indices.size() % 3 != 0)
      fail(where + ": " + std::to_string(indices.size()) + " indices are not whole triangles");
    // Indices in the file count from 0 within their primitive. If 4 vertices are already stored,
    // index 2 of this primitive becomes 6 in the shared list.
    const uint32_t first = uint32_t(out.mesh.vertices.size());
    for (size_t i = 0; i < count; ++i) {
      Vertex v;
      // Mirror x: the asset's right-handed frame into the world's left-handed one.
      v.position = glm::vec3(-positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2]);
      // A missing normal has to start at zero, because the face normals are added onto it further
      // down.
      v.normal = normals.empty()
                     ? glm::vec3(0.0f)
                     : glm::normalize(glm::vec3(-normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]));
      // The format's uv origin is the picture's top left; ours is its bottom left.
      if (!uvs.empty()) v.uv = glm::vec2(uvs[i * 2], 1.0f - uvs[i * 2 + 1]);
      if (!colors.empty())
        v.color = glm::vec4(colors[i * 4], colors[i * 4 + 1], colors[i * 4 + 2], colors[i * 4 + 3]);
      out.mesh.vertices.push_back(v);
    }
    const uint32_t firstIndex = uint32_t(out.mesh.indices.size());
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
      // Mirroring turns the format's counter-clockwise (right-handed) fronts into our counter-clockwise
      // (left-handed) ones, so the order stays.
      for (uint32_t k : {indices[t], indices[t + 1], indices[t + 2]}) {
        // Compared before the offset is added, against this primitive's own count, so an index
        // can't land on another primitive's vertex.
        if (k >= count)
          fail(where + ": index " + std::to_string(k) + " of " + std::to_string(count) + " vertices");
        out.mesh.indices.push_back(first + k);
      }
    }
    if (normals.empty()) {
      // Face normals summed per vertex: smooth where triangles share vertices.
      for (size_t i = firstIndex; i + 2 < out.mesh.indices.size(); i += 3) {
        Vertex& a = out.mesh.vertices[out.mesh.indices[i]];
        Vertex& b = out.mesh.vertices[out.mesh.indices[i + 1]];
        Vertex& c = out.mesh.vertices[out.mesh.indices[i + 2]];
        // The operands are in this order because x is already mirrored. An asset triangle (0,0,0),
        // (1,0,0), (0,1,0) faces +z; mirrored, b is (-1,0,0), and the cross product of c and b is
        // again (0,0,1). The length is twice the triangle's area, so large faces weigh more in the
        // sum.
        glm::vec3 n = glm::cross(c.position - a.position, b.position - a.position);
        for (Vertex* v : {&a, &b, &c}) v->normal += n;
      }
      for (size_t i = first; i < out.mesh.vertices.size(); ++i) {
        glm::vec3& n = out.mesh.vertices[i].normal;
        // Vertices that no triangle uses, or whose face normals cancel out, have no direction to
        // normalise and get straight up, which avoids a division by zero.
        n = glm::length(n) > 0.0f ? glm::normalize(n) : glm::vec3(0, 1, 0);
      }
    }
    out.mesh.subMeshes.push_back(SubMesh{firstIndex, uint32_t(out.mesh.indices.size()) - firstIndex});
    glm::vec4 base(1.0f);
    if (prim.contains("material")) {
      const Json& materials = at(asset.doc, "materials", "the asset");
      const Json& m = materials[indexIn(materials, prim["material"], where + " material")];
      if (auto pbr = m.find("pbrMetallicRoughness"); pbr != m.end() && pbr->contains("baseColorFactor")) {
        const Json& f = (*pbr)["baseColorFactor"];
        if (f.is_array() && f.size() == 4)
          base = glm::vec4(f[0].get<float>(), f[1].get<float>(), f[2].get<float>(), f[3].get<float>());
      }
    }
    out.baseColors.push_back(base);
  }
  if (out.mesh.subMeshes.empty()) fail("mesh \"" + out.mesh.name + "\" has no triangles");
  return out;
}

}  // namespace

// Writes to error only on failure and accepts null there. Other exceptions, such as
// std::bad_alloc, pass through to the caller.
std::optional<GltfMesh> parseGltf(std::span<const uint8_t> bytes, const std::filesystem::path& folder,
                                  std::string* error, std::string_view meshName) {
  try {
    return buildMesh(parseContainer(bytes, folder), meshName);
  } catch (const GltfError& e) {
    if (error) *error = e.what();
  } catch (const Json::exception& e) {
    if (error) *error = std::string("malformed JSON: ") + e.what();
  }
  return std::nullopt;
}

std::optional<GltfMesh> loadGltf(const std::filesystem::path& path, std::string* error,
                                 std::string_view meshName) {
  std::vector<uint8_t> bytes;
  try {
    bytes = readFile(path);
  } catch (const GltfError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
  std::string why;
  auto mesh = parseGltf(bytes, path.parent_path(), &why, meshName);
  // The path is added here because parseGltf sees only bytes; the message from readFile above
  // already names it.
  if (!mesh && error) *error = path.string() + ": " + why;
  return mesh;
}

}  // namespace quelmo::render
