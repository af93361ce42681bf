/*
 * Supplies handling presets by number: 0 to 4 are built from constants, 5 is read from a JSON file
 * and checked field by field. loadPreset serves both kinds; for 5 it starts from the simulator
 * preset and lets presetFromJson replace it only when the whole object passes. Problems are
 * appended to the caller's list, so the caller still gets a preset when the file is bad. The
 * chosen number is kept apart from this, in the engine's HandlingSettings, and changing it loads
 * nothing.
 */
#include "platform/packages/handling.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"

namespace quelmo::packages {

namespace {

struct FloatField {
  const char* name;
  float HandlingPreset::*member;
  float min, max;
};

// Ties a JSON key to the float member it sets and the inclusive range it accepts. A key without a
// row is reported as unknown, so a new float in HandlingPreset can be set from the file only once
// it has a row here.
const FloatField kFloatFields[] = {
    {"frontGrip", &HandlingPreset::frontGrip, 0.05f, 5},
    {"rearGrip", &HandlingPreset::rearGrip, 0.05f, 5},
    {"slideGrip", &HandlingPreset::slideGrip, 0, 1},
    {"rearSlideGrip", &HandlingPreset::rearSlideGrip, 0, 1},
    {"slipAngleScale", &HandlingPreset::slipAngleScale, 0.2f, 5},
    {"steerScale", &HandlingPreset::steerScale, 0.1f, 3},
    {"highSpeedSteerScale", &HandlingPreset::highSpeedSteerScale, 0.1f, 5},
    {"steerSpeedScale", &HandlingPreset::steerSpeedScale, 0.1f, 5},
    {"powerScale", &HandlingPreset::powerScale, 0.1f, 10},
    {"brakeScale", &HandlingPreset::brakeScale, 0.1f, 5},
    {"downforceScale", &HandlingPreset::downforceScale, 0, 20},
    {"antiRollScale", &HandlingPreset::antiRollScale, 0, 10},
    {"forceHeight", &HandlingPreset::forceHeight, 0, 1},
    {"boost", &HandlingPreset::boost, 0, 50},
    {"tractionControl", &HandlingPreset::tractionControl, 0, 1},
    {"stabilityControl", &HandlingPreset::stabilityControl, 0, 1},
    {"steeringAssist", &HandlingPreset::steeringAssist, 0, 1},
    {"driftAssist", &HandlingPreset::driftAssist, 0, 1},
};

}  // namespace

// Fills a fresh preset and copies it to `out` only if every field passed, so a failure leaves
// `out` as it was. The loop goes on after a bad field, so one call lists the problems of all
// fields. Keys left out keep the struct's defaults: {"rearGrip": 0.8} changes the rear grip and
// leaves the front at 1.
bool presetFromJson(const nlohmann::json& j, HandlingPreset& out, std::vector<std::string>& problems) {
  const std::string where = "handling.json: custom";
  if (!j.is_object()) {
    problems.push_back(where + ": must be an object of preset fields");
    return false;
  }
  bool ok = true;
  HandlingPreset p;
  p.name = presetName(5);
  for (const auto& [key, value] : j.items()) {
    // The one boolean setting, so it is taken before the lookup in the float table, which would
    // report it as unknown.
    if (key == "abs") {
      if (!value.is_boolean()) {
        problems.push_back(where + ".abs: must be true or false");
        ok = false;
      } else {
        p.abs = value.get<bool>();
      }
      continue;
    }
    const FloatField* f = nullptr;
    for (const auto& c : kFloatFields)
      if (key == c.name) f = &c;
    if (!f) {
      problems.push_back(where + "." + key + ": unknown field");
      ok = false;
      continue;
    }
    if (!value.is_number()) {
      problems.push_back(where + "." + key + ": must be a number");
      ok = false;
      continue;
    }
    float v = value.get<float>();
    // Written as a negated in-range test so that NaN, for which both comparisons are false, is
    // refused as well. The bounds themselves pass: frontGrip may be 5 but not 5.1.
    if (!(v >= f->min && v <= f->max)) {
      problems.push_back(where + "." + key + ": " + std::to_string(v) + " is outside " +
                         std::to_string(f->min) + ".." + std::to_string(f->max));
      ok = false;
      continue;
    }
    p.*(f->member) = v;
  }
  if (ok) out = p;
  return ok;
}

// Starts from the struct's defaults, so a field that a case does not set stays neutral. Index 0
// and every number outside 1..4, including 5, reach the default case and give the simulator
// preset.
HandlingPreset builtInPreset(int index) {
  HandlingPreset p;
  switch (index) {
    case 1:
      p.name = "racing";
      p.frontGrip = p.rearGrip = 1.25f;
      p.steerScale = 1.0f;
      p.highSpeedSteerScale = 1.4f;
      p.steerSpeedScale = 1.6f;
      p.powerScale = 1.15f;
      p.brakeScale = 1.2f;
      p.downforceScale = 3.0f;
      p.antiRollScale = 1.6f;
      p.forceHeight = 0.2f;
      break;
    case 2:
      p.name = "semi-arcade";
      p.frontGrip = p.rearGrip = 1.1f;
      p.slipAngleScale = 1.5f;
      p.steerScale = 0.9f;
      p.highSpeedSteerScale = 0.8f;
      p.steerSpeedScale = 1.3f;
      p.antiRollScale = 1.5f;
      p.forceHeight = 0.4f;
      p.tractionControl = 0.8f;
      p.stabilityControl = 0.7f;
      p.steeringAssist = 0.6f;
      break;
    case 3:
      p.name = "drift";
      p.frontGrip = 1.05f;
      p.rearGrip = 0.78f;
      p.rearSlideGrip = 0.95f;
      p.slideGrip = 0.9f;
      p.steerScale = 1.35f;
      p.highSpeedSteerScale = 1.8f;
      p.steerSpeedScale = 1.8f;
      p.powerScale = 1.4f;
      p.antiRollScale = 1.3f;
      p.forceHeight = 0.3f;
      p.steeringAssist = 0.35f;
      p.driftAssist = 0.8f;
      break;
    case 4:
      p.name = "fun";
      p.frontGrip = p.rearGrip = 2.0f;
      p.slipAngleScale = 1.3f;
      p.steerScale = 1.1f;
      p.highSpeedSteerScale = 1.5f;
      p.steerSpeedScale = 2.0f;
      p.powerScale = 1.8f;
      p.brakeScale = 1.8f;
      p.downforceScale = 4.0f;
      p.antiRollScale = 3.0f;
      p.forceHeight = 0.85f;
      // The only built-in preset with a boost; in the others it stays 0.
      p.boost = 9.0f;
      p.stabilityControl = 0.9f;
      p.tractionControl = 0.5f;
      break;
    default:
      break;
  }
  return p;
}

const char* presetName(int index) {
  // The order must match the cases of builtInPreset, and the bound 6 below must follow the length
  // of this array. Index 5 also names the preset that presetFromJson builds.
  static const char* const kNames[] = {"simulator", "racing", "semi-arcade", "drift", "fun", "custom"};
  return index >= 0 && index < 6 ? kNames[index] : "?";
}

HandlingPreset loadPreset(int index, const std::filesystem::path& contentDir,
                          std::vector<std::string>& problems) {
  // Other indexes do not touch the disk, and an out-of-range one yields the simulator preset
  // without listing a problem.
  if (index != 5) return builtInPreset(index);
  HandlingPreset p = builtInPreset(0);
  std::filesystem::path file = contentDir / "handling.json";
  std::ifstream in(file);
  if (!in) {
    problems.push_back("handling.json: cannot be read from " + file.string());
    return p;
  }
  // The `false` turns parse exceptions off: malformed text gives a discarded value, which the next
  // test catches together with valid JSON of another kind, such as [1].
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    problems.push_back("handling.json: not a JSON object");
    return p;
  }
  if (!j.contains("custom")) {
    problems.push_back("handling.json: has no \"custom\" preset");
    return p;
  }
  // The result needs no test: on failure `p` is still the simulator preset and the reasons are
  // already in `problems`.
  presetFromJson(j["custom"], p, problems);
  return p;
}

int globalHandlingPreset(Engine& engine) {
  return engine.statics<HandlingSettings>().preset;
}

// Stores the number and updates no existing vehicle, so VehicleTestDrive::NextPreset spawns its
// vehicle again after calling this.
bool setGlobalHandlingPreset(Engine& engine, int preset) {
  if (preset < 0 || preset > 5) return false;
  engine.statics<HandlingSettings>().preset = preset;
  return true;
}

}  // namespace quelmo::packages
