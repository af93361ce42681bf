#pragma once

// A dynamically typed value: the argument of a named message, an operation called by name, a field read
// or written by name, a remote-call argument. Small values are stored inline (strings up to the
// standard library's short-string size do not allocate).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace quelmo {

class SceneObject;

enum class ValueType : uint8_t { None, Bool, Int, Float, String, Vec3, Quat, Color, Object };

const char* valueTypeName(ValueType t);

class Value {
 public:
  Value() = default;
  Value(bool v) : v_(v) {}
  Value(int32_t v) : v_(v) {}
  Value(float v) : v_(v) {}
  Value(double v) : v_(static_cast<float>(v)) {}
  Value(std::string v) : v_(std::move(v)) {}
  Value(const char* v) : v_(std::string(v)) {}
  Value(Vec3 v) : v_(v) {}
  Value(Quat v) : v_(v) {}
  Value(Color v) : v_(v) {}
  Value(Ref<SceneObject> v) : v_(v) {}
  Value(SceneObject* v);

  ValueType type() const { return static_cast<ValueType>(v_.index()); }
  bool isNone() const { return v_.index() == 0; }

  // Exact reads: empty when the type differs, except that an Int reads as Float.
  std::optional<bool> asBool() const;
  std::optional<int32_t> asInt() const;
  std::optional<float> asFloat() const;
  const std::string* asString() const;
  std::optional<Vec3> asVec3() const;
  std::optional<Quat> asQuat() const;
  std::optional<Color> asColor() const;
  std::optional<Ref<SceneObject>> asObject() const;

  // Text for logs and watches: floats in shortest round-trip form, vectors as (x, y, z), objects by name.
  std::string toString() const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, int32_t, float, std::string, Vec3, Quat, Color, Ref<SceneObject>> v_;
};

}  // namespace quelmo
