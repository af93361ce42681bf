/*
 * Reads, prints and compares the variant behind a dynamically typed value. The as...() readers
 * test which alternative is held and give an empty result on a mismatch instead of throwing.
 * toString and operator== branch on type(), which is the variant's index cast to ValueType, so the
 * enumerators must stay in the same order as the variant's alternatives.
 */
#include "platform/core/value.h"

#include <charconv>

#include "platform/core/scene_object.h"

namespace quelmo {

const char* valueTypeName(ValueType t) {
  switch (t) {
    case ValueType::None: return "none";
    case ValueType::Bool: return "bool";
    case ValueType::Int: return "int";
    case ValueType::Float: return "float";
    case ValueType::String: return "string";
    case ValueType::Vec3: return "vector";
    case ValueType::Quat: return "rotation";
    case ValueType::Color: return "colour";
    case ValueType::Object: return "scene object";
  }
  return "?";
}

Value::Value(SceneObject* v) : v_(Ref<SceneObject>(v)) {}

std::optional<bool> Value::asBool() const {
  if (auto p = std::get_if<bool>(&v_)) return *p;
  return std::nullopt;
}
std::optional<int32_t> Value::asInt() const {
  if (auto p = std::get_if<int32_t>(&v_)) return *p;
  return std::nullopt;
}
std::optional<float> Value::asFloat() const {
  if (auto p = std::get_if<float>(&v_)) return *p;
  // The one widening read. Large integers lose precision: 16777217 comes back as 16777216.
  if (auto p = std::get_if<int32_t>(&v_)) return static_cast<float>(*p);
  return std::nullopt;
}
// The pointer leads into this value, so it is good only until the value is assigned to or
// destroyed.
const std::string* Value::asString() const { return std::get_if<std::string>(&v_); }
std::optional<Vec3> Value::asVec3() const {
  if (auto p = std::get_if<Vec3>(&v_)) return *p;
  return std::nullopt;
}
std::optional<Quat> Value::asQuat() const {
  if (auto p = std::get_if<Quat>(&v_)) return *p;
  return std::nullopt;
}
std::optional<Color> Value::asColor() const {
  if (auto p = std::get_if<Color>(&v_)) return *p;
  return std::nullopt;
}
std::optional<Ref<SceneObject>> Value::asObject() const {
  if (auto p = std::get_if<Ref<SceneObject>>(&v_)) return *p;
  return std::nullopt;
}

namespace {
std::string floatText(float f) {
  char buf[32];
  // to_chars writes no terminating zero, so the text's length comes from r.ptr. 0.1f gives "0.1".
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
}
}  // namespace

std::string Value::toString() const {
  switch (type()) {
    case ValueType::None: return "none";
    case ValueType::Bool: return std::get<bool>(v_) ? "true" : "false";
    case ValueType::Int: return std::to_string(std::get<int32_t>(v_));
    case ValueType::Float: return floatText(std::get<float>(v_));
    case ValueType::String: return std::get<std::string>(v_);
    case ValueType::Vec3: {
      Vec3 v = std::get<Vec3>(v_);
      return "(" + floatText(v.x) + ", " + floatText(v.y) + ", " + floatText(v.z) + ")";
    }
    case ValueType::Quat: {
      Quat q = std::get<Quat>(v_);
      // Printed with w last, although Quat's constructor takes w first: the identity Quat{1, 0, 0,
      // 0} prints as (0, 0, 0, 1).
      return "(" + floatText(q.x) + ", " + floatText(q.y) + ", " + floatText(q.z) + ", " + floatText(q.w) + ")";
    }
    case ValueType::Color: {
      Color c = std::get<Color>(v_);
      return "RGBA(" + floatText(c.r) + ", " + floatText(c.g) + ", " + floatText(c.b) + ", " + floatText(c.a) + ")";
    }
    case ValueType::Object: {
      SceneObject* o = std::get<Ref<SceneObject>>(v_).get();
      // A reference that yields null prints the same text as an empty value.
      return o ? o->name() : "none";
    }
  }
  return "";
}

bool operator==(const Value& a, const Value& b) {
  // Types are compared before contents, so Int 1 and Float 1 are unequal even though asFloat reads
  // both as 1.
  if (a.type() != b.type()) return false;
  if (a.type() == ValueType::Object) return *a.asObject() == *b.asObject();
  return a.v_ == b.v_;
}

}  // namespace quelmo
