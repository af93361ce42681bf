#pragma once

// How a field type is read from content and converted to and from Value. Specialise FieldTraits<T>
// beside a type to make it usable as a reflected field or an operation argument:
//   static std::string typeName();
//   static bool fromJson(const nlohmann::json&, T&, LoadContext&, std::string& error);
//   static Value toValue(const T&);             // Value() when the type has no Value form
//   static bool fromValue(const Value&, T&);    // false when the value does not convert

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "platform/core/value.h"

namespace quelmo {

class Engine;
class SceneObject;
class Component;

// What a field reader may ask of the file being loaded.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  virtual Engine& engine() = 0;
  // Object references are bound once every object of the file exists. `bind` receives the object found
  // at `path` (relative to the file's roots, "Root/Child/Leaf") and returns false when it lacks what the
  // field needs (a component of type `what`).
  virtual void deferReference(const std::string& path, const std::string& what,
                              std::function<bool(SceneObject&)> bind) = 0;
};

template <class T, class Enable = void>
struct FieldTraits;

template <>
struct FieldTraits<bool> {
  static std::string typeName() { return "bool"; }
  static bool fromJson(const nlohmann::json& j, bool& out, LoadContext&, std::string& error);
  static Value toValue(bool v) { return Value(v); }
  static bool fromValue(const Value& v, bool& out);
};

template <>
struct FieldTraits<int32_t> {
  static std::string typeName() { return "int"; }
  static bool fromJson(const nlohmann::json& j, int32_t& out, LoadContext&, std::string& error);
  static Value toValue(int32_t v) { return Value(v); }
  static bool fromValue(const Value& v, int32_t& out);
};

template <>
struct FieldTraits<float> {
  static std::string typeName() { return "float"; }
  static bool fromJson(const nlohmann::json& j, float& out, LoadContext&, std::string& error);
  static Value toValue(float v) { return Value(v); }
  static bool fromValue(const Value& v, float& out);
};

// Doubles travel as floats in a Value (a remote call or message carries single precision).
template <>
struct FieldTraits<double> {
  static std::string typeName() { return "double"; }
  static bool fromJson(const nlohmann::json& j, double& out, LoadContext&, std::string& error) {
    if (!j.is_number()) {
      error = "expected a number";
      return false;
    }
    const double d = j.get<double>();
    if (!std::isfinite(d)) {
      error = "not a finite number";
      return false;
    }
    out = d;
    return true;
  }
  static Value toValue(double v) { return Value(v); }
  static bool fromValue(const Value& v, double& out) {
    auto f = v.asFloat();
    if (!f) return false;
    out = *f;
    return true;
  }
};

template <>
struct FieldTraits<std::string> {
  static std::string typeName() { return "string"; }
  static bool fromJson(const nlohmann::json& j, std::string& out, LoadContext&, std::string& error);
  static Value toValue(const std::string& v) { return Value(v); }
  static bool fromValue(const Value& v, std::string& out);
};

template <>
struct FieldTraits<Vec3> {
  static std::string typeName() { return "vector"; }
  static bool fromJson(const nlohmann::json& j, Vec3& out, LoadContext&, std::string& error);
  static Value toValue(Vec3 v) { return Value(v); }
  static bool fromValue(const Value& v, Vec3& out);
};

template <>
struct FieldTraits<Vec2> {
  static std::string typeName() { return "vector2"; }
  static bool fromJson(const nlohmann::json& j, Vec2& out, LoadContext&, std::string& error);
  static Value toValue(Vec2 v) { return Value(Vec3(v.x, v.y, 0)); }
  static bool fromValue(const Value& v, Vec2& out);
};

// Rotations are written in content as Euler angles [x, y, z] in degrees, or {"quat": [x, y, z, w]}.
template <>
struct FieldTraits<Quat> {
  static std::string typeName() { return "rotation"; }
  static bool fromJson(const nlohmann::json& j, Quat& out, LoadContext&, std::string& error);
  static Value toValue(Quat v) { return Value(v); }
  static bool fromValue(const Value& v, Quat& out);
};

// Colours are [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldTraits<Color> {
  static std::string typeName() { return "colour"; }
  static bool fromJson(const nlohmann::json& j, Color& out, LoadContext&, std::string& error);
  static Value toValue(Color v) { return Value(v); }
  static bool fromValue(const Value& v, Color& out);
};

// Scene-object references are {"ref": "Root/Child"} (or null for none).
template <>
struct FieldTraits<Ref<SceneObject>> {
  static std::string typeName() { return "scene object"; }
  static bool fromJson(const nlohmann::json& j, Ref<SceneObject>& out, LoadContext& ctx, std::string& error);
  static Value toValue(const Ref<SceneObject>& v) { return Value(v); }
  static bool fromValue(const Value& v, Ref<SceneObject>& out);
};

// Parses {"ref": path} or null; shared by object and component references.
bool parseReferencePath(const nlohmann::json& j, std::string& path, std::string& error);
// Finds a component of type T on an object (defined in scene_object.h).
template <class T>
T* findComponentFor(SceneObject& o);

// Component references: {"ref": "Root/Child"} names the object; its first component of the field's type
// is taken.
template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static std::string typeName() { return "component reference"; }
  static bool fromJson(const nlohmann::json& j, Ref<T>& out, LoadContext& ctx, std::string& error) {
    std::string path;
    if (!parseReferencePath(j, path, error)) return false;
    out = Ref<T>();
    if (path.empty()) return true;
    Ref<T>* field = &out;
    ctx.deferReference(path, T::kTypeName, [field](SceneObject& o) {
      T* c = findComponentFor<T>(o);
      *field = Ref<T>(c);
      return c != nullptr;
    });
    return true;
  }
  static Value toValue(const Ref<T>& v);
  static bool fromValue(const Value& v, Ref<T>& out);
};

// Enumerations are stored as their integer value.
template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static std::string typeName() { return "enumeration"; }
  static bool fromJson(const nlohmann::json& j, E& out, LoadContext& ctx, std::string& error) {
    int32_t v = 0;
    if (!FieldTraits<int32_t>::fromJson(j, v, ctx, error)) return false;
    out = static_cast<E>(v);
    return true;
  }
  static Value toValue(E v) { return Value(static_cast<int32_t>(v)); }
  static bool fromValue(const Value& v, E& out) {
    auto i = v.asInt();
    if (!i) return false;
    out = static_cast<E>(*i);
    return true;
  }
};

template <class T>
struct FieldTraits<std::vector<T>> {
  static std::string typeName() { return "list of " + FieldTraits<T>::typeName(); }
  static bool fromJson(const nlohmann::json& j, std::vector<T>& out, LoadContext& ctx, std::string& error) {
    if (!j.is_array()) {
      error = "expected a list";
      return false;
    }
    // Elements may hold deferred references into the vector: size it once, never reallocate after.
    out.clear();
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      std::string inner;
      if (!FieldTraits<T>::fromJson(j[i], out[i], ctx, inner)) {
        error = "element " + std::to_string(i) + ": " + inner;
        return false;
      }
    }
    return true;
  }
  static Value toValue(const std::vector<T>& v) { return Value(static_cast<int32_t>(v.size())); }
  static bool fromValue(const Value&, std::vector<T>&) { return false; }
};

// Resources by path: "sounds/TankExplosion"; null for none.
template <class T>
struct FieldTraits<std::shared_ptr<const T>, std::enable_if_t<std::is_base_of_v<Resource, T>>> {
  static std::string typeName() { return T::kResourceKind; }
  static bool fromJson(const nlohmann::json& j, std::shared_ptr<const T>& out, LoadContext& ctx,
                       std::string& error) {
    if (j.is_null()) {
      out.reset();
      return true;
    }
    if (!j.is_string()) {
      error = std::string("expected the path of a ") + T::kResourceKind + " resource";
      return false;
    }
    out = resourcesOf(ctx.engine()).template load<T>(j.get<std::string>(), error);
    return out != nullptr;
  }
  static Value toValue(const std::shared_ptr<const T>& v) { return v ? Value(v->path()) : Value(); }
  static bool fromValue(const Value&, std::shared_ptr<const T>&) { return false; }
};

}  // namespace quelmo
