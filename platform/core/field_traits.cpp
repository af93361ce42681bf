/*
 * Converts JSON content and runtime Values into typed fields. Each fromJson gives an error text
 * when it refuses its input, while fromValue only returns false; either way a refused input leaves
 * the field as it was. Numbers for vectors, rotations and colours are first read into a local
 * array by readFloats, and the field is assigned once all of them have passed. Object references
 * are not resolved here: the path is handed to the LoadContext with a callback that fills the
 * field.
 */
#include "platform/core/field_traits.h"

#include <cmath>
#include <limits>

#include "platform/core/scene_object.h"

namespace quelmo {
namespace {

// A number that a float holds: NaN, infinities and magnitudes past the float range (1e39, which would
// turn into infinity) are refused here rather than failing later in the physics.
bool finiteFloat(const nlohmann::json& j, float& out, std::string& error) {
  const double d = j.get<double>();
  if (!std::isfinite(d)) {
    error = "not a finite number";
    return false;
  }
  if (std::fabs(d) > std::numeric_limits<float>::max()) {
    error = j.dump() + " is out of the range of a float (at most about 3.4e38)";
    return false;
  }
  out = static_cast<float>(d);
  return true;
}

// `out` needs room for maxCount floats. Elements the array does not supply keep what the caller
// put there, which is how a colour gets its default alpha. On failure some elements may already be
// overwritten, so callers pass a local array rather than the field itself.
bool readFloats(const nlohmann::json& j, float* out, size_t minCount, size_t maxCount, std::string& error,
                const char* what) {
  if (!j.is_array() || j.size() < minCount || j.size() > maxCount) {
    error = std::string("expected ") + what;
    return false;
  }
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) {
      error = std::string("expected ") + what;
      return false;
    }
    std::string why;
    if (!finiteFloat(j[i], out[i], why)) {
      error = "element " + std::to_string(i) + ": " + why;
      return false;
    }
  }
  return true;
}

// Returns -1 for a character that is no hex digit; the colour parser tests for that.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Only JSON booleans pass: 0, 1 and the string "true" are refused.
bool FieldTraits<bool>::fromJson(const nlohmann::json& j, bool& out, LoadContext&, std::string& error) {
  if (!j.is_boolean()) {
    error = "expected true or false";
    return false;
  }
  out = j.get<bool>();
  return true;
}
bool FieldTraits<bool>::fromValue(const Value& v, bool& out) {
  if (auto b = v.asBool()) {
    out = *b;
    return true;
  }
  return false;
}

// A number written with a fraction, even 3.0, is not an integer to the JSON library and is
// refused.
bool FieldTraits<int32_t>::fromJson(const nlohmann::json& j, int32_t& out, LoadContext&, std::string& error) {
  if (j.is_number_integer()) {
    // Read as 64 bits first, so that 3000000000 is seen to be too large instead of being cut down
    // to 32 bits.
    auto v = j.get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
      error = "integer out of range";
      return false;
    }
    out = static_cast<int32_t>(v);
    return true;
  }
  error = "expected an integer";
  return false;
}
bool FieldTraits<int32_t>::fromValue(const Value& v, int32_t& out) {
  if (auto i = v.asInt()) {
    out = *i;
    return true;
  }
  // Takes a float only when it is whole: 3.0 gives 3, 2.5 is refused. The bound is strict because
  // 2147483648 is one past the largest int32_t and converting it would be undefined. NaN fails the
  // floor comparison and infinity fails the bound.
  if (auto f = v.asFloat(); f && std::floor(*f) == *f && std::fabs(*f) < 2147483648.0f) {
    out = static_cast<int32_t>(*f);
    return true;
  }
  return false;
}

bool FieldTraits<float>::fromJson(const nlohmann::json& j, float& out, LoadContext&, std::string& error) {
  if (!j.is_number()) {
    error = "expected a number";
    return false;
  }
  return finiteFloat(j, out, error);
}
bool FieldTraits<float>::fromValue(const Value& v, float& out) {
  if (auto f = v.asFloat()) {
    out = *f;
    return true;
  }
  return false;
}

bool FieldTraits<std::string>::fromJson(const nlohmann::json& j, std::string& out, LoadContext&,
                                        std::string& error) {
  if (!j.is_string()) {
    error = "expected a string";
    return false;
  }
  out = j.get<std::string>();
  return true;
}
bool FieldTraits<std::string>::fromValue(const Value& v, std::string& out) {
  if (auto s = v.asString()) {
    out = *s;
    return true;
  }
  // Numbers are accepted as their text; other types that asString does not give a string for are
  // refused.
  if (v.type() == ValueType::Int || v.type() == ValueType::Float) {
    out = v.toString();
    return true;
  }
  return false;
}

bool FieldTraits<Vec3>::fromJson(const nlohmann::json& j, Vec3& out, LoadContext&, std::string& error) {
  float f[3];
  if (!readFloats(j, f, 3, 3, error, "a vector [x, y, z]")) return false;
  out = Vec3(f[0], f[1], f[2]);
  return true;
}
bool FieldTraits<Vec3>::fromValue(const Value& v, Vec3& out) {
  if (auto p = v.asVec3()) {
    out = *p;
    return true;
  }
  return false;
}

bool FieldTraits<Vec2>::fromJson(const nlohmann::json& j, Vec2& out, LoadContext&, std::string& error) {
  float f[2];
  if (!readFloats(j, f, 2, 2, error, "a vector [x, y]")) return false;
  out = Vec2(f[0], f[1]);
  return true;
}
bool FieldTraits<Vec2>::fromValue(const Value& v, Vec2& out) {
  // A two-part vector is taken from a three-part one by dropping z, so (1, 2, 3) gives (1, 2).
  if (auto p = v.asVec3()) {
    out = Vec2(p->x, p->y);
    return true;
  }
  return false;
}

// Accepts two forms: an object with "quat", or an array of Euler angles. An object without "quat"
// falls through to the second form and is refused with its message.
bool FieldTraits<Quat>::fromJson(const nlohmann::json& j, Quat& out, LoadContext&, std::string& error) {
  if (j.is_object() && j.contains("quat")) {
    float f[4];
    if (!readFloats(j["quat"], f, 4, 4, error, "a rotation {\"quat\": [x, y, z, w]}")) return false;
    // The content puts w last but the constructor takes it first: [0, 0, 0, 1] becomes Quat(1, 0,
    // 0, 0), the identity.
    const Quat q(f[3], f[0], f[1], f[2]);
    // Normalising a zero quaternion would quietly give the identity.
    const float length = glm::length(q);
    // Written as a negated comparison so that a NaN length is refused too. The length can be
    // infinite although each element is finite, since the squares of elements such as 1e30
    // overflow a float.
    if (!(length > 0.0f) || !std::isfinite(length)) {
      error = "a zero quaternion is no rotation (x, y, z and w must not all be 0)";
      return false;
    }
    // Content need not be of unit length: [0, 0, 0, 2] is scaled to the identity.
    out = q / length;
    return true;
  }
  float f[3];
  if (!readFloats(j, f, 3, 3, error, "Euler angles [x, y, z] in degrees")) return false;
  out = eulerToQuat(Vec3(f[0], f[1], f[2]));
  return true;
}
bool FieldTraits<Quat>::fromValue(const Value& v, Quat& out) {
  if (auto q = v.asQuat()) {
    out = *q;
    return true;
  }
  // A vector is read as Euler angles, through the same conversion as the JSON array form.
  if (auto e = v.asVec3()) {
    out = eulerToQuat(*e);
    return true;
  }
  return false;
}

bool FieldTraits<Color>::fromJson(const nlohmann::json& j, Color& out, LoadContext&, std::string& error) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      float c[4] = {0, 0, 0, 1};
      bool ok = true;
      // Each turn reads the two digits after position i. "#ff8000" gives 255/255, 128/255 and
      // 0/255 for i = 0, 2 and 4, then stops, leaving alpha at 1; with nine characters i = 6 fills
      // alpha as well.
      for (size_t i = 0; i + 1 < s.size(); i += 2) {
        int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
        // A bad digit only clears the flag; the value computed from it is dropped, because the
        // colour is assigned only when every pair was good.
        if (hi < 0 || lo < 0) ok = false;
        c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (ok) {
        out = {c[0], c[1], c[2], c[3]};
        return true;
      }
    }
    error = "expected a colour \"#rrggbb\" or \"#rrggbbaa\"";
    return false;
  }
  // Alpha starts at 1 for arrays of three. Components are kept as given, without limiting them to
  // 0..1.
  float f[4] = {0, 0, 0, 1};
  if (!readFloats(j, f, 3, 4, error, "a colour [r, g, b] or [r, g, b, a]")) return false;
  out = {f[0], f[1], f[2], f[3]};
  return true;
}
bool FieldTraits<Color>::fromValue(const Value& v, Color& out) {
  if (auto c = v.asColor()) {
    out = *c;
    return true;
  }
  return false;
}

// Null gives an empty path, which the caller treats as no reference. An object must hold "ref" and
// nothing else, so an extra key is refused.
bool parseReferencePath(const nlohmann::json& j, std::string& path, std::string& error) {
  if (j.is_null()) {
    path.clear();
    return true;
  }
  if (j.is_object() && j.size() == 1 && j.contains("ref") && j["ref"].is_string()) {
    path = j["ref"].get<std::string>();
    return true;
  }
  error = "expected a reference {\"ref\": \"Object/Path\"} or null";
  return false;
}

bool FieldTraits<Ref<SceneObject>>::fromJson(const nlohmann::json& j, Ref<SceneObject>& out, LoadContext& ctx,
                                             std::string& error) {
  std::string path;
  if (!parseReferencePath(j, path, error)) return false;
  // Cleared before the look-up is deferred, so the field does not keep an earlier target until the
  // callback sets it.
  out = Ref<SceneObject>();
  if (path.empty()) return true;
  // The callback holds this address, so the field must stay alive and in place until it has been
  // called.
  Ref<SceneObject>* field = &out;
  ctx.deferReference(path, "", [field](SceneObject& o) {
    *field = Ref<SceneObject>(&o);
    return true;
  });
  return true;
}

bool FieldTraits<Ref<SceneObject>>::fromValue(const Value& v, Ref<SceneObject>& out) {
  // None is a valid value here: it clears the reference and counts as success.
  if (v.isNone()) {
    out = Ref<SceneObject>();
    return true;
  }
  if (auto o = v.asObject()) {
    out = *o;
    return true;
  }
  return false;
}

}  // namespace quelmo
