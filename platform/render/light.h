#pragma once

// A light on a scene object. A directional light shines along the object's +z; of several, the
// brightest enabled one is the scene's sun (the renderer has one). A point light shines from the
// object's position up to `range`. In content:
//   {"type": "Light", "fields": {"type": "directional", "color": "#fff2dd", "intensity": 1.1}}
//   {"type": "Light", "fields": {"type": "point", "color": [1, 0.7, 0.3], "intensity": 2, "range": 8}}
// Disabling the component (or deactivating its object) turns the light off.

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace quelmo {

class RenderSystem;

enum class LightType { Directional, Point };

// "directional" or "point" (any case), or 0 / 1.
template <>
struct FieldTraits<LightType> {
  static std::string typeName() { return "light type"; }
  static bool fromJson(const nlohmann::json& j, LightType& out, LoadContext& ctx, std::string& error);
  static Value toValue(LightType v) { return Value(v == LightType::Point ? "point" : "directional"); }
  static bool fromValue(const Value& v, LightType& out);
};

class Light : public Component {
 public:
  static constexpr const char* kTypeName = "Light";
  static void reflect(TypeBuilder<Light>& t);

  // --- fields (content names) ---
  LightType type = LightType::Point;
  Color color{1, 1, 1, 1};  // alpha ignored
  float intensity = 1.0f;
  float range = 10.0f;  // point lights: no light beyond this distance

  bool shining() const { return isActiveAndEnabled() && !object().destroyPending() && intensity > 0; }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class RenderSystem;
  RenderSystem* system_ = nullptr;
  size_t slot_ = 0;
};

}  // namespace quelmo
