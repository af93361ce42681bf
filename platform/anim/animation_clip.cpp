/*
 * Reads animation clips from JSON and samples their tracks at a given time. loadClip registers a
 * loader that opens the file and hands its JSON to fromJson, which calls readKey for each key. The
 * reading sets up what the sampling relies on: key times that never fall within a track. Errors
 * travel up as text, and each level puts its place in front.
 */
#include "platform/anim/animation_clip.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/core/field_traits.h"

namespace quelmo::anim {

namespace {

// Vectors and rotations of a clip need nothing of the file around them.
class PlainContext : public LoadContext {
 public:
  // The vector and rotation readers take a context by signature; a throw here means one of them
  // has begun to ask for its surroundings.
  Engine& engine() override { throw std::logic_error("an animation clip refers to nothing outside itself"); }
  void deferReference(const std::string&, const std::string&, std::function<bool(SceneObject&)>) override {
    throw std::logic_error("an animation clip refers to nothing outside itself");
  }
};

// Needs at least one key, in order of time. A track may hold positions and no rotations, or the
// reverse, so callers must know that the list they sample is not empty.
template <class T, class Mix>
T sample(const std::vector<Keyframe<T>>& keys, float time, Mix mix) {
  if (time <= keys.front().time) return keys.front().value;
  // Outside the keys the nearest end value holds. This return also bounds the walk below, which
  // stops at the last key at the latest.
  if (time >= keys.back().time) return keys.back().value;
  // Few keys per track: a linear walk beats a search.
  size_t i = 1;
  while (keys[i].time < time) ++i;
  // Here time lies after a and no later than b: with keys at 1 s and 3 s, a time of 1.5 s mixes
  // them at 0.25.
  const Keyframe<T>& a = keys[i - 1];
  const Keyframe<T>& b = keys[i];
  float span = b.time - a.time;
  return span > 0 ? mix(a.value, b.value, (time - a.time) / span) : b.value;
}

// Appends one key to the track and moves lastTime on. After a failure the track may already have
// the key's position, so the caller must drop it.
bool readKey(const nlohmann::json& k, AnimTrack& track, float& lastTime, std::string& error) {
  PlainContext ctx;
  if (!k.is_object()) {
    error = "expected {\"t\": seconds, \"position\": [x, y, z], \"rotation\": [x, y, z]}";
    return false;
  }
  for (const auto& [name, v] : k.items()) {
    if (name != "t" && name != "position" && name != "rotation") {
      error = "unknown key field \"" + name + "\" (t, position, rotation)";
      return false;
    }
  }
  if (!k.contains("t") || !k["t"].is_number()) {
    error = "\"t\" must be a time in seconds";
    return false;
  }
  float t = k["t"].get<float>();
  if (!std::isfinite(t) || t < 0) {
    error = "\"t\" must be 0 or more";
    return false;
  }
  // Equal times are allowed and make a jump: with keys at 1, 2, 2 and 3 s, the value reaches the
  // first key of the pair at 2 s and goes on from the second.
  if (t < lastTime) {
    error = "\"t\" " + std::to_string(t) + " comes before the previous key's";
    return false;
  }
  lastTime = t;
  if (!k.contains("position") && !k.contains("rotation")) {
    error = "a key needs a position or a rotation";
    return false;
  }
  std::string inner;
  // Positions and rotations go to separate lists, so a key with only one of them leaves the other
  // to run on between its own keys.
  if (k.contains("position")) {
    Vec3 p;
    if (!FieldTraits<Vec3>::fromJson(k["position"], p, ctx, inner)) {
      error = "position: " + inner;
      return false;
    }
    track.positions.push_back({t, p});
  }
  if (k.contains("rotation")) {
    Quat q;
    if (!FieldTraits<Quat>::fromJson(k["rotation"], q, ctx, inner)) {
      error = "rotation: " + inner;
      return false;
    }
    // Keep neighbouring keys on one hemisphere so interpolation takes the shorter way.
    if (!track.rotations.empty() && glm::dot(track.rotations.back().value, q) < 0) q = -q;
    // q and -q are the same rotation, so the flip changes only the path between keys, not the pose
    // at a key.
    track.rotations.push_back({t, q});
  }
  return true;
}

// Whole path parts are compared with "..", so "a/../b" is refused while "a..b" passes.
bool insideContent(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return false;
  for (const auto& part : std::filesystem::path(path))
    if (part == "..") return false;
  return true;
}

}  // namespace

Vec3 AnimTrack::samplePosition(float time) const {
  return sample(positions, time, [](Vec3 a, Vec3 b, float f) { return a + (b - a) * f; });
}

// Spherical interpolation turns at an even speed between two keys.
Quat AnimTrack::sampleRotation(float time) const {
  return sample(rotations, time, [](Quat a, Quat b, float f) { return slerp(a, b, f); });
}

float AnimationClip::localTime(float time) const {
  // A clip whose only keys lie at 0 has length 0, and fmod by 0 would give no number.
  if (length <= 0) return 0;
  if (!loop) return std::clamp(time, 0.0f, length);
  float t = std::fmod(time, length);
  // fmod keeps the sign of the time: in a loop of 2 s, -0.5 stays -0.5 and is lifted to 1.5. A
  // time of exactly 2 wraps to 0, while a clip without loop holds it at 2.
  return t < 0 ? t + length : t;
}

// Returns null at the first fault with error set; a clip comes back only when all of its tracks
// have been read.
std::shared_ptr<AnimationClip> AnimationClip::fromJson(const nlohmann::json& j, std::string& error) {
  if (!j.is_object()) {
    error =
        "a clip is {\"length\": seconds, \"loop\": bool, \"tracks\": [...]} or the path of a clip resource";
    return nullptr;
  }
  for (const auto& [name, v] : j.items()) {
    if (name != "length" && name != "loop" && name != "tracks") {
      error = "unknown clip field \"" + name + "\" (length, loop, tracks)";
      return nullptr;
    }
  }
  auto clip = std::make_shared<AnimationClip>();
  if (j.contains("loop")) {
    if (!j["loop"].is_boolean()) {
      error = "\"loop\" must be true or false";
      return nullptr;
    }
    clip->loop = j["loop"].get<bool>();
  }
  if (!j.contains("tracks") || !j["tracks"].is_array()) {
    error = "\"tracks\" must be a list of {\"path\": ..., \"keys\": [...]}";
    return nullptr;
  }
  float lastKey = 0;
  for (size_t i = 0; i < j["tracks"].size(); ++i) {
    const auto& tj = j["tracks"][i];
    // Builds the place for messages, such as: track 0 ("Body/Rotor"), key 2: position: ...
    std::string where = "track " + std::to_string(i);
    if (!tj.is_object() || !tj.contains("path") || !tj["path"].is_string() || !tj.contains("keys") ||
        !tj["keys"].is_array() || tj["keys"].empty()) {
      error = where + ": expected {\"path\": \"Part/Child\", \"keys\": [at least one key]}";
      return nullptr;
    }
    AnimTrack track;
    track.path = tj["path"].get<std::string>();
    where += " (\"" + track.path + "\")";
    // Starts again for each track, as times need to be in order only within one.
    float lastTime = 0;
    for (size_t k = 0; k < tj["keys"].size(); ++k) {
      std::string inner;
      if (!readKey(tj["keys"][k], track, lastTime, inner)) {
        error = where + ", key " + std::to_string(k) + ": " + inner;
        return nullptr;
      }
    }
    lastKey = std::max(lastKey, lastTime);
    clip->tracks.push_back(std::move(track));
  }
  // Without a "length" the clip ends at the latest key of all tracks: tracks that end at 2 s and
  // 3.5 s give 3.5.
  clip->length = lastKey;
  if (j.contains("length")) {
    if (!j["length"].is_number() || !(j["length"].get<float>() > 0)) {
      error = "\"length\" must be a number of seconds above 0";
      return nullptr;
    }
    // May differ from the last key's time: a longer clip holds the last values, and a shorter one
    // never gets to the later keys through localTime.
    clip->length = j["length"].get<float>();
  }
  return clip;
}

// The loader keeps a reference to resources, so that object must stay alive for as long as the
// loader can run.
ClipPtr loadClip(Resources& resources, const std::string& path, std::string& error) {
  // The loader needs no engine set-up of its own, so it is put in place by its first user.
  resources.registerLoader<AnimationClip>(
      [&resources](const std::string& p, std::string& err) -> std::shared_ptr<Resource> {
        // Tested before the path is turned into a file name, so a refused path is not opened.
        if (!insideContent(p)) {
          err = "bad animation clip path \"" + p +
                "\" (a path inside content/resources, without \"..\" or a leading \"/\")";
          return nullptr;
        }
        auto file = resources.fileFor(p, ".json");
        std::ifstream in(file);
        if (!in) {
          err = "no clip file " + file.string();
          return nullptr;
        }
        // The false turns exceptions off: broken JSON gives a discarded value, which the next test
        // reports like the other errors.
        nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_discarded()) {
          err = file.string() + ": not valid JSON";
          return nullptr;
        }
        std::string why;
        auto clip = AnimationClip::fromJson(j, why);
        if (!clip) err = file.string() + ": " + why;
        return clip;
      });
  return resources.load<AnimationClip>(path, error);
}

}  // namespace quelmo::anim
