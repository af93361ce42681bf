#pragma once

// The look of a scene as a whole: ambient light and distance fog. A scene carries at most one (the
// first enabled one on an active object counts); without one, the ambient light is a dim blue-grey and
// there is no fog. In content:
//   {"type": "RenderSettings", "fields": {"ambientColor": [0.3, 0.32, 0.38], "fog": true,
//    "fogColor": "#b8c6d6", "fogMode": "linear", "fogStart": 40, "fogEnd": 400}}
// The fog shows only at quality levels that have it (1 and up).

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"
#include "platform/render/frame_scene.h"

namespace quelmo {

class RenderSystem;

// "linear", "exponential" or "exponentialSquared".
template <>
struct FieldTraits<render::FogMode> {
  static std::string typeName() { return "fog mode"; }
  static bool fromJson(const nlohmann::json& j, render::FogMode& out, LoadContext& ctx, std::string& error);
  static Value toValue(render::FogMode v);
  static bool fromValue(const Value& v, render::FogMode& out);
};

class RenderSettings : public Component {
 public:
  static constexpr const char* kTypeName = "RenderSettings";
  static void reflect(TypeBuilder<RenderSettings>& t);

  // --- fields (content names) ---
  Color ambientColor{0.25f, 0.27f, 0.32f, 1.0f};
  bool fog = false;
  render::FogMode fogMode = render::FogMode::Linear;
  Color fogColor{0.5f, 0.6f, 0.7f, 1.0f};
  float fogStart = 0.0f;     // linear: no fog nearer than this
  float fogEnd = 300.0f;     // linear: full fog from here
  float fogDensity = 0.01f;  // exponential modes

  render::Fog fogSettings() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class RenderSystem;
  RenderSystem* system_ = nullptr;
  size_t slot_ = 0;
};

}  // namespace quelmo
