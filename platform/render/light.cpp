/*
 * Parses a light's kind from content or from a run-time value, and registers the light with the
 * render system while it is enabled. Both conversions share the same two parsers, which leave the
 * output untouched when they reject the input.
 */
#include "platform/render/light.h"

#include <cctype>

#include "platform/render/render_system.h"

namespace quelmo {
namespace {

bool typeFromName(std::string s, LightType& out) {
  // The cast matters: tolower is undefined for a negative char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (s == "directional")
    out = LightType::Directional;
  else if (s == "point")
    out = LightType::Point;
  else
    return false;
  return true;
}

bool typeFromIndex(int64_t i, LightType& out) {
  if (i != 0 && i != 1) return false;
  out = i == 0 ? LightType::Directional : LightType::Point;
  return true;
}

}  // namespace

bool FieldTraits<LightType>::fromJson(const nlohmann::json& j, LightType& out, LoadContext&,
                                      std::string& error) {
  // An unknown name falls through to the integer test, which fails as well, so every rejected
  // input gets the same message.
  if (j.is_string() && typeFromName(j.get<std::string>(), out)) return true;
  if (j.is_number_integer() && typeFromIndex(j.get<int64_t>(), out)) return true;
  error = "expected a light type: \"directional\" or \"point\"";
  return false;
}

bool FieldTraits<LightType>::fromValue(const Value& v, LightType& out) {
  if (const std::string* s = v.asString()) return typeFromName(*s, out);
  if (auto i = v.asInt()) return typeFromIndex(*i, out);
  return false;
}

void Light::reflect(TypeBuilder<Light>& t) {
  t.field("type", &Light::type);
  t.field("color", &Light::color);
  t.field("intensity", &Light::intensity);
  t.field("range", &Light::range);
}

void Light::onEnable() {
  if (auto* s = RenderSystem::of(engine())) s->track(*this);
}

void Light::onDisable() {
  // Uses the stored pointer instead of another lookup, and does nothing when it is null.
  if (system_) system_->untrack(*this);
}

}  // namespace quelmo
