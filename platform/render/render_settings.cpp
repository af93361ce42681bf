/*
 * Connects the scene-wide ambient light and fog component to content and to the render system. One
 * name table serves both directions of the fog mode conversion. While enabled, the component is
 * tracked by the engine's render system, which reads its fields for each frame it builds, so
 * run-time changes show without further calls.
 */
#include "platform/render/render_settings.h"

#include "platform/render/render_system.h"

namespace quelmo {
namespace {

struct FogName {
  const char* name;
  render::FogMode mode;
};
constexpr FogName kFogNames[] = {{"linear", render::FogMode::Linear},
                                 {"exponential", render::FogMode::Exponential},
                                 {"exponentialSquared", render::FogMode::ExponentialSquared}};

// Leaves `out` untouched when the name is unknown; the match is case-sensitive.
bool fogFromName(const std::string& s, render::FogMode& out) {
  for (const auto& f : kFogNames)
    if (s == f.name) {
      out = f.mode;
      return true;
    }
  return false;
}

}  // namespace

bool FieldTraits<render::FogMode>::fromJson(const nlohmann::json& j, render::FogMode& out, LoadContext&,
                                            std::string& error) {
  if (j.is_string() && fogFromName(j.get<std::string>(), out)) return true;
  error = "expected a fog mode: \"linear\", \"exponential\" or \"exponentialSquared\"";
  return false;
}

Value FieldTraits<render::FogMode>::toValue(render::FogMode v) {
  for (const auto& f : kFogNames)
    if (f.mode == v) return Value(f.name);
  return Value();
}

bool FieldTraits<render::FogMode>::fromValue(const Value& v, render::FogMode& out) {
  const std::string* s = v.asString();
  return s && fogFromName(*s, out);
}

void RenderSettings::reflect(TypeBuilder<RenderSettings>& t) {
  t.field("ambientColor", &RenderSettings::ambientColor);
  t.field("fog", &RenderSettings::fog);
  t.field("fogMode", &RenderSettings::fogMode);
  t.field("fogColor", &RenderSettings::fogColor);
  t.field("fogStart", &RenderSettings::fogStart);
  t.field("fogEnd", &RenderSettings::fogEnd);
  t.field("fogDensity", &RenderSettings::fogDensity);
}

render::Fog RenderSettings::fogSettings() const {
  render::Fog f;
  f.enabled = fog;
  f.mode = fogMode;
  f.color = Vec3(fogColor.r, fogColor.g, fogColor.b);
  f.start = fogStart;
  f.end = fogEnd;
  f.density = fogDensity;
  return f;
}

// An engine may have no render system; system_ then stays null and onDisable does nothing.
void RenderSettings::onEnable() {
  if (auto* s = RenderSystem::of(engine())) s->track(*this);
}

// The render system's destructor nulls this pointer, so a component that outlives the system does
// not call into it.
void RenderSettings::onDisable() {
  if (system_) system_->untrack(*this);
}

}  // namespace quelmo
