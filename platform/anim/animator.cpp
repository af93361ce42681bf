/*
 * Runs the state machine behind an animated model and turns JSON content into its parameters,
 * states and transitions. Binding resolves each clip track to an entry in a shared target list and
 * records the rest poses; sampling then works by index alone. Each update advances the playing
 * states, tests the transitions against the result, sums weighted samples into the targets and
 * writes them to the parts. State time is kept in cycles rather than seconds, which lets clips of
 * different lengths share one phase. The weight buffer is shared by all states, so it has to be
 * refilled for a state just before it is read. The readers at the end stop at the first fault and
 * describe it in the error string.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"

namespace quelmo::anim {

namespace {

// Must differ from -1, which stateIndex returns for an unknown name; otherwise a transition with a
// misspelt "from" would apply in every state.
constexpr int kAnyState = -2;

// Rejects the first key outside the allowed set, so a misspelt field is reported instead of
// silently keeping its default. The callers check that j is an object first.
bool onlyKeys(const nlohmann::json& j, std::initializer_list<const char*> allowed, const char* what,
              std::string& error) {
  for (const auto& [name, v] : j.items()) {
    bool known = false;
    std::string list;
    for (const char* a : allowed) {
      // The loop runs on after a match because the same pass builds the full list of allowed names
      // for the message.
      known |= name == a;
      list += (list.empty() ? "" : ", ") + std::string(a);
    }
    if (!known) {
      error = std::string("unknown ") + what + " field \"" + name + "\" (" + list + ")";
      return false;
    }
  }
  return true;
}

// An absent key counts as success and leaves `out` untouched, so the default set by the caller
// stands. Callers that need the value must test for an empty string themselves.
bool readString(const nlohmann::json& j, const char* key, std::string& out, std::string& error) {
  if (!j.contains(key)) return true;
  if (!j[key].is_string()) {
    error = std::string("\"") + key + "\" must be a string";
    return false;
  }
  out = j[key].get<std::string>();
  return true;
}

bool readNumber(const nlohmann::json& j, const char* key, float& out, std::string& error) {
  if (!j.contains(key)) return true;
  if (!j[key].is_number()) {
    error = std::string("\"") + key + "\" must be a number";
    return false;
  }
  out = j[key].get<float>();
  return true;
}

// A string is a resource path and yields the clip shared through the engine's cache; anything else
// is parsed as an inline definition that belongs to this one use. Either way a null result comes
// with `error` filled.
ClipPtr readClip(const nlohmann::json& j, LoadContext& ctx, std::string& error) {
  if (j.is_string()) return loadClip(resourcesOf(ctx.engine()), j.get<std::string>(), error);
  return AnimationClip::fromJson(j, error);
}

}  // namespace

// The strings are the names content uses, so renaming one breaks existing content even if the
// member keeps its name. The operations bind the capitalised wrappers, which take std::string by
// value.
void Animator::reflect(TypeBuilder<Animator>& t) {
  t.field("speed", &Animator::speed);
  t.field("parameters", &Animator::parameters);
  t.field("states", &Animator::states);
  t.field("transitions", &Animator::transitions);
  t.op("SetTrigger", &Animator::SetTrigger);
  t.op("ResetTrigger", &Animator::ResetTrigger);
  t.op("Play", &Animator::Play);
}

// --- parameters ---

int Animator::parameterIndex(std::string_view name, bool trigger) const {
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].name != name) continue;
    if (parameters[i].trigger != trigger) {
      throw std::invalid_argument("Animator on " + object().name() + ": parameter \"" + std::string(name) +
                                  "\" is a " + (parameters[i].trigger ? "trigger" : "float") + ", not a " +
                                  (trigger ? "trigger" : "float"));
    }
    return static_cast<int>(i);
  }
  throw std::invalid_argument("Animator on " + object().name() + ": no " + (trigger ? "trigger" : "float") +
                              " parameter \"" + std::string(name) + "\"");
}

void Animator::setFloat(std::string_view name, float value) {
  int i = parameterIndex(name, false);
  // Before the first bind the value array is empty, so a value set ahead of onStart binds at once
  // and has a slot to go into. The name is looked up first, so a bad one throws before anything is
  // bound.
  if (values_.size() != parameters.size()) bind();
  values_[i] = value;
}

float Animator::getFloat(std::string_view name) const {
  int i = parameterIndex(name, false);
  // Before binding there is no live value yet, so the declared starting value is returned.
  return i < static_cast<int>(values_.size()) ? values_[i] : parameters[i].value;
}

void Animator::setTrigger(std::string_view name) {
  int i = parameterIndex(name, true);
  if (triggers_.size() != parameters.size()) bind();
  triggers_[i] = true;
}

void Animator::resetTrigger(std::string_view name) {
  int i = parameterIndex(name, true);
  // No binding is needed here: without a slot the trigger can't have been set.
  if (i < static_cast<int>(triggers_.size())) triggers_[i] = false;
}

bool Animator::isTriggerSet(std::string_view name) const {
  int i = parameterIndex(name, true);
  return i < static_cast<int>(triggers_.size()) && triggers_[i];
}

// --- states ---

int Animator::stateIndex(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

const std::string& Animator::currentState() const {
  // The function returns a reference, so the "no state" case needs an empty string that outlives
  // the call.
  static const std::string none;
  return current_.state >= 0 ? states[current_.state].name : none;
}

void Animator::play(std::string_view state, float normalizedTime) {
  // Binding comes first because it enters the first state when none is current; done later, it
  // would find this state already chosen but the track targets would not exist for the pose.
  if (!bound_) bind();
  int s = stateIndex(state);
  if (s < 0)
    throw std::invalid_argument("Animator on " + object().name() + ": no state \"" + std::string(state) +
                                "\"");
  current_ = {s, normalizedTime};
  previous_ = {};
  fade_ = fadeDuration_ = 0;
}

// A fade has just one outgoing state. If this is called during a fade, the state being faded to
// becomes the outgoing one and the older one is dropped at once.
void Animator::crossFade(std::string_view state, float seconds) {
  if (!bound_) bind();
  int s = stateIndex(state);
  if (s < 0)
    throw std::invalid_argument("Animator on " + object().name() + ": no state \"" + std::string(state) +
                                "\"");
  previous_ = current_;
  current_ = {s, 0};
  fade_ = 0;
  fadeDuration_ = seconds;
  // With no time to fade over, or nothing to fade from, the new state takes full weight
  // immediately.
  if (seconds <= 0 || previous_.state < 0) previous_ = {};
}

void Animator::rebind() {
  bound_ = false;
  bind();
}

// Builds everything the per-frame code indexes: live parameter values, the target list and the
// track-to-target map. Unknown names are logged rather than thrown, and the per-frame code treats
// them as neutral: a blend parameter reads 0 and a transition is passed over.
void Animator::bind() {
  // Values are reset only when the number of parameters changed, so a rebind keeps the current
  // floats and any pending triggers.
  if (values_.size() != parameters.size()) {
    values_.assign(parameters.size(), 0.0f);
    triggers_.assign(parameters.size(), false);
    for (size_t i = 0; i < parameters.size(); ++i) values_[i] = parameters[i].value;
  }
  for (const auto& s : states) {
    for (const std::string* p : {&s.blendX, &s.blendY}) {
      if (p->empty()) continue;
      bool known = std::any_of(parameters.begin(), parameters.end(),
                               [&](const AnimParameter& a) { return a.name == *p && !a.trigger; });
      if (!known)
        engine().log().error("Animator on " + object().name() + ": state \"" + s.name + "\" blends by \"" +
                             *p + "\", which is no float parameter (read as 0)");
    }
  }
  for (const auto& t : transitions) {
    for (const std::string* n : {&t.from, &t.to}) {
      if (*n != "any" && stateIndex(*n) < 0)
        engine().log().error("Animator on " + object().name() + ": transition names no state \"" + *n +
                             "\" (never taken)");
    }
  }

  // Restore rest poses before taking new ones, so a rebind does not freeze a mid-clip pose as rest.
  for (auto& t : targets_) {
    if (SceneObject* o = t.part.get()) {
      if (t.ownsPosition) o->transform().setLocalPosition(t.restPosition);
      if (t.ownsRotation) o->transform().setLocalRotation(t.restRotation);
    }
  }
  targets_.clear();
  trackTargets_.assign(states.size(), {});
  std::vector<std::string> paths;
  // Gives every distinct path one target, shared by all states and clips, so that their
  // contributions meet in the same sums. `paths` runs parallel to `targets_`. A missing part still
  // gets an entry, which is why its warning appears once and later tracks with that path just
  // receive -1.
  auto targetFor = [&](const AnimTrack& track) -> int {
    for (size_t i = 0; i < paths.size(); ++i)
      if (paths[i] == track.path) {
        // Ownership is the union over all clips: if one clip moves the part and another only turns
        // it, both channels are written in every state.
        targets_[i].ownsPosition |= !track.positions.empty();
        targets_[i].ownsRotation |= !track.rotations.empty();
        return targets_[i].part ? static_cast<int>(i) : -1;
      }
    SceneObject* part = track.path.empty() ? &object() : object().findChild(track.path);
    if (!part)
      engine().log().warning("Animator on " + object().name() + ": no part \"" + track.path +
                             "\" below it (track skipped)");
    Target t;
    t.part = Ref<SceneObject>(part);
    if (part) {
      t.restPosition = part->transform().localPosition();
      t.restRotation = part->transform().localRotation();
    }
    t.ownsPosition = !track.positions.empty();
    t.ownsRotation = !track.rotations.empty();
    paths.push_back(track.path);
    targets_.push_back(t);
    return part ? static_cast<int>(targets_.size() - 1) : -1;
  };
  // Yields one id per track in track order, including -1 for missing parts, because accumulateClip
  // reads ids and tracks with the same index.
  auto mapClip = [&](const ClipPtr& clip) {
    std::vector<int> ids;
    if (clip)
      for (const auto& tr : clip->tracks) ids.push_back(targetFor(tr));
    return ids;
  };
  // The weight buffer is sized once for the largest blend, so stateWeights can refill it every
  // frame without allocating.
  size_t widest = 1;
  for (size_t s = 0; s < states.size(); ++s) {
    if (states[s].clip) {
      trackTargets_[s].push_back(mapClip(states[s].clip));
    } else {
      for (const auto& b : states[s].blend) trackTargets_[s].push_back(mapClip(b.clip));
      widest = std::max(widest, states[s].blend.size());
    }
  }
  weights_.assign(widest, 0.0f);
  bound_ = true;
  // The first state is entered only if none is playing, so a rebind goes on with the current state
  // and time.
  if (current_.state < 0 && !states.empty()) current_ = {0, 0};
}

float Animator::stateLength(int s) {
  const AnimState& st = states[s];
  if (st.clip) return st.clip->length;
  stateWeights(s);
  float len = 0;
  for (size_t k = 0; k < st.blend.size(); ++k)
    if (st.blend[k].clip) len += weights_[k] * st.blend[k].clip->length;
  return len;
}

// Fills the first n entries of `weights_` with shares that sum to 1, from the present parameter
// values, and zeroes the rest. An empty blend leaves them all zero.
void Animator::stateWeights(int s) {
  const AnimState& st = states[s];
  const size_t n = st.blend.size();
  std::fill(weights_.begin(), weights_.end(), 0.0f);
  if (n == 0) return;
  auto param = [&](const std::string& name) {
    for (size_t i = 0; i < parameters.size(); ++i)
      if (parameters[i].name == name && !parameters[i].trigger) return values_[i];
    return 0.0f;
  };
  if (st.blendY.empty()) {
    // A line: the two points around the value, ends held beyond.
    float v = param(st.blendX);
    int below = -1, above = -1;
    for (size_t k = 0; k < n; ++k) {
      float x = st.blend[k].at.x;
      // `below` ends as the nearest point at or under the value and `above` as the nearest at or
      // over it, so the points may be listed in any order. The strict comparisons keep the first
      // of several points at the same place.
      if (x <= v && (below < 0 || x > st.blend[below].at.x)) below = static_cast<int>(k);
      if (x >= v && (above < 0 || x < st.blend[above].at.x)) above = static_cast<int>(k);
    }
    // Past an end only one side was found; using it for both makes the span 0 and holds the end
    // clip.
    if (below < 0) below = above;
    if (above < 0) above = below;
    float span = st.blend[above].at.x - st.blend[below].at.x;
    // With points at 0 and 2 and a value of 0.5, f is 0.25 and the weights are 0.75 and 0.25. A
    // zero span means both indices are the same point, and f = 0 avoids the division.
    float f = span > 0 ? (v - st.blend[below].at.x) / span : 0.0f;
    // Adding instead of assigning matters when both indices are equal: 1 and 0 add up to 1, where
    // an assignment would leave 0.
    weights_[below] += 1 - f;
    weights_[above] += f;
    return;
  }
  // A plane, by gradient bands: each point's weight falls linearly to 0 towards each other point.
  Vec2 v(param(st.blendX), param(st.blendY));
  float sum = 0;
  for (size_t i = 0; i < n; ++i) {
    Vec2 pi = st.blend[i].at;
    float w = 1;
    for (size_t j = 0; j < n && w > 0; ++j) {
      if (j == i) continue;
      Vec2 d = st.blend[j].at - pi;
      float dd = glm::dot(d, d);
      // Points at the same place have no direction between them and would divide by zero. Skipped,
      // they get equal weights and share the influence after normalizing.
      if (dd <= 0) continue;
      // Projects the value onto the line from this point to the other: 1 at this point, 0 at or
      // beyond the other. The smallest result wins. With points (0,0) and (0,1) and the value
      // (0,0.25), the first gets 1 - 0.25 = 0.75 and the second 1 - 0.75 = 0.25.
      w = std::min(w, clamp01(1 - glm::dot(v - pi, d) / dd));
    }
    weights_[i] = w;
    sum += w;
  }
  if (sum > 0) {
    for (size_t i = 0; i < n; ++i) weights_[i] /= sum;
  } else {
    // If every weight came out 0, the closest point plays alone, so the state still has a pose.
    size_t nearest = 0;
    for (size_t i = 1; i < n; ++i)
      if (glm::distance(v, st.blend[i].at) < glm::distance(v, st.blend[nearest].at)) nearest = i;
    weights_[nearest] = 1;
  }
}

// Moves a state on by whole and part cycles. A blend counts as looping if at least one of its
// clips loops; otherwise time stops at 1.
void Animator::advance(Playing& p, float seconds) {
  const AnimState& st = states[p.state];
  bool loops = st.clip ? st.clip->loop
                       : std::any_of(st.blend.begin(), st.blend.end(),
                                     [](const BlendPoint& b) { return b.clip && b.clip->loop; });
  float len = stateLength(p.state);
  if (len <= 0) {
    // A state without length can't be divided into cycles. A non-looping one counts as finished at
    // once, so a transition with exit time 1 can leave it; a looping one stays at its start.
    p.time = loops ? 0.0f : 1.0f;
    return;
  }
  // Half a second at state speed 2 in a 4 s state adds 0.25 cycles. Because cycles are stored, a
  // blend whose length changes with its parameters keeps its phase instead of jumping.
  p.time += seconds * st.speed / len;
  if (!loops) p.time = std::min(p.time, 1.0f);
  // Keep float precision: whole cycles past the first carry no information but the exit-time test.
  if (loops && p.time > 1000) p.time -= std::floor(p.time) - 1;
}

void Animator::accumulateClip(const AnimationClip& clip, const std::vector<int>& ids, float time,
                              float weight) {
  // Maps the shared cycles onto this clip's own length: at 0.5 cycles a 1 s clip is sampled at 0.5
  // s and a 0.6 s clip at 0.3 s.
  float t = clip.localTime(time * clip.length);
  for (size_t k = 0; k < clip.tracks.size(); ++k) {
    if (ids[k] < 0) continue;
    Target& target = targets_[ids[k]];
    const AnimTrack& track = clip.tracks[k];
    if (!track.positions.empty()) {
      target.position += track.samplePosition(t) * weight;
      target.positionWeight += weight;
    }
    if (!track.rotations.empty()) {
      Quat q = track.sampleRotation(t);
      // q and -q are the same rotation, but summed with opposite signs they would cancel. Turning
      // every sample to the side of the rest rotation lets them add up, and the rest pose added in
      // writePose agrees with them.
      if (glm::dot(q, target.restRotation) < 0) q = -q;
      target.rotation = target.rotation + q * weight;
      target.rotationWeight += weight;
    }
  }
}

void Animator::accumulate(const Playing& p, float weight) {
  const AnimState& st = states[p.state];
  if (st.clip) {
    accumulateClip(*st.clip, trackTargets_[p.state][0], p.time, weight);
    return;
  }
  // The weights must be computed again here, because the buffer may still hold those of the other
  // playing state or of the last stateLength call.
  stateWeights(p.state);
  for (size_t k = 0; k < st.blend.size(); ++k)
    if (weights_[k] > 0 && st.blend[k].clip)
      accumulateClip(*st.blend[k].clip, trackTargets_[p.state][k], p.time, weight * weights_[k]);
}

// An empty list holds. A name that is no float parameter compares as 0.
bool Animator::conditionsHold(const AnimTransition& t) const {
  for (const auto& c : t.when) {
    float v = 0;
    for (size_t i = 0; i < parameters.size(); ++i)
      if (parameters[i].name == c.parameter && !parameters[i].trigger) v = values_[i];
    // The negated comparisons make a NaN value fail the condition, and a value equal to the
    // threshold satisfies neither kind.
    if (c.greater ? !(v > c.threshold) : !(v < c.threshold)) return false;
  }
  return true;
}

void Animator::checkTransitions() {
  for (const auto& t : transitions) {
    int from = t.from == "any" ? kAnyState : stateIndex(t.from);
    int to = stateIndex(t.to);
    // An unknown "from" gives -1, which never equals the current state here because update returns
    // early when there is none.
    if (to < 0 || (from != kAnyState && from != current_.state)) continue;
    int trig = -1;
    if (!t.trigger.empty()) {
      for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == t.trigger && parameters[i].trigger) trig = static_cast<int>(i);
      if (trig < 0 || !triggers_[trig]) continue;
    }
    if (t.exitTime && current_.time < *t.exitTime) continue;
    if (!conditionsHold(t)) continue;
    // The trigger is cleared only after the exit time and the conditions have passed, so one fired
    // too early waits for a later update.
    if (trig >= 0) triggers_[trig] = false;
    // An interrupted fade is cut short: the current state becomes the outgoing one and what it was
    // fading from is dropped. With zero duration nothing is kept and the new state shows in this
    // same update.
    previous_ = t.duration > 0 ? current_ : Playing{};
    current_ = {to, 0};
    fade_ = 0;
    fadeDuration_ = t.duration;
    return;
  }
}

// Time moves first, so exit times are tested against this update's position, and the pose comes
// last, so a transition taken now already shapes it. A new fade starts at weight 0, which makes
// its first pose that of the outgoing state.
void Animator::update(float seconds) {
  if (!enabled()) return;
  if (!bound_) bind();
  if (current_.state < 0) return;
  float s = seconds * speed;
  advance(current_, s);
  if (previous_.state >= 0) {
    advance(previous_, s);
    // The fade runs on the same scaled time as the states, so speed 0 freezes it too and speed 5
    // ends it five times sooner.
    fade_ += s;
    if (fade_ >= fadeDuration_) previous_ = {};
  }
  checkTransitions();
  writePose();
}

// Sums the playing states into the targets, then writes only the channels the clips own.
void Animator::writePose() {
  for (auto& t : targets_) {
    t.position = Vec3(0);
    // The sum has to start from all zeros; an identity rotation would count as an extra sample.
    t.rotation = Quat(0, 0, 0, 0);
    t.positionWeight = t.rotationWeight = 0;
  }
  float w = previous_.state >= 0 && fadeDuration_ > 0 ? clamp01(fade_ / fadeDuration_) : 1.0f;
  accumulate(current_, w);
  if (previous_.state >= 0 && w < 1) accumulate(previous_, 1 - w);
  for (auto& t : targets_) {
    SceneObject* o = t.part.get();
    if (!o) continue;
    Transform& tr = o->transform();
    if (t.ownsPosition) {
      // Whatever weight the playing clips did not supply goes to the rest pose. If only the
      // incoming state moves this part and the fade is at 0.25, the result is 0.25 of its sample
      // plus 0.75 of rest; with no track playing it is rest alone.
      Vec3 p = t.position + t.restPosition * std::max(0.0f, 1 - t.positionWeight);
      if (p != tr.localPosition()) tr.setLocalPosition(p);
    }
    if (t.ownsRotation) {
      Quat q = t.rotation + t.restRotation * std::max(0.0f, 1 - t.rotationWeight);
      float len = glm::length(q);
      // A weighted sum of quaternions is generally shorter than 1 and must be normalized to be a
      // rotation. If the samples nearly cancel there is no usable direction, so the rest rotation
      // is used.
      q = len > 1e-6f ? q / len : t.restRotation;
      if (q != tr.localRotation()) tr.setLocalRotation(q);
    }
  }
}

void Animator::onStart() {
  // An earlier setFloat, setTrigger, play or crossFade may already have bound the controller;
  // binding again would repeat the log messages.
  if (!bound_) bind();
}

void Animator::onLateFrame() {
  update(engine().deltaTime());
}

}  // namespace quelmo::anim

namespace quelmo {

using namespace anim;

bool FieldTraits<anim::AnimParameter>::fromJson(const nlohmann::json& j, anim::AnimParameter& out,
                                                LoadContext&, std::string& error) {
  // A bare string is shorthand: "Speed" declares a float parameter that starts at 0.
  if (j.is_string()) {
    out = {j.get<std::string>(), 0, false};
    return true;
  }
  if (!j.is_object() || !onlyKeys(j, {"name", "value", "trigger"}, "parameter", error)) {
    // A message from onlyKeys names the exact field and is kept; an empty one means j was no
    // object. This relies on `error` being empty on entry.
    if (error.empty())
      error = "expected {\"name\": ..., \"value\": number} or {\"name\": ..., \"trigger\": true}";
    return false;
  }
  out = {};
  if (!readString(j, "name", out.name, error) || !readNumber(j, "value", out.value, error)) return false;
  if (out.name.empty()) {
    error = "a parameter needs a \"name\"";
    return false;
  }
  if (j.contains("trigger")) {
    if (!j["trigger"].is_boolean()) {
      error = "\"trigger\" must be true or false";
      return false;
    }
    out.trigger = j["trigger"].get<bool>();
  }
  return true;
}

bool FieldTraits<anim::AnimState>::fromJson(const nlohmann::json& j, anim::AnimState& out, LoadContext& ctx,
                                            std::string& error) {
  if (!j.is_object() || !onlyKeys(j, {"name", "clip", "blend", "speed"}, "state", error)) {
    if (error.empty()) error = "expected {\"name\": ..., \"clip\": ...} or {\"name\": ..., \"blend\": {...}}";
    return false;
  }
  out = {};
  if (!readString(j, "name", out.name, error) || !readNumber(j, "speed", out.speed, error)) return false;
  if (out.name.empty()) {
    error = "a state needs a \"name\"";
    return false;
  }
  std::string where = "state \"" + out.name + "\": ";
  // The equality is true when both keys are given or neither is, so exactly one remains below.
  if (j.contains("clip") == j.contains("blend")) {
    error = where + "give either \"clip\" or \"blend\"";
    return false;
  }
  std::string inner;
  if (j.contains("clip")) {
    out.clip = readClip(j["clip"], ctx, inner);
    if (!out.clip) error = where + "clip: " + inner;
    return out.clip != nullptr;
  }
  const auto& b = j["blend"];
  // The checks run left to right and stop at the first failure, so the type of `clips` is tested
  // before its size. `inner` stays empty for a fault in the general shape, which then gets the
  // message showing the expected form.
  if (!b.is_object() || !onlyKeys(b, {"x", "y", "clips"}, "blend", inner) ||
      !readString(b, "x", out.blendX, inner) || !readString(b, "y", out.blendY, inner) ||
      out.blendX.empty() || !b.contains("clips") || !b["clips"].is_array() || b["clips"].empty()) {
    error =
        where +
        (inner.empty()
             ? "a blend is {\"x\": parameter, \"y\": parameter, \"clips\": [{\"at\": ..., \"clip\": ...}]}"
             : inner);
    return false;
  }
  // The presence of "y" decides how every "at" is read, matching the test on blendY in
  // stateWeights.
  const bool plane = !out.blendY.empty();
  for (size_t i = 0; i < b["clips"].size(); ++i) {
    const auto& c = b["clips"][i];
    std::string at = where + "blend clip " + std::to_string(i) + ": ";
    anim::BlendPoint p;
    if (!c.is_object() || !c.contains("at") || !c.contains("clip")) {
      error = at + "expected {\"at\": " + (plane ? "[x, y]" : "x") + ", \"clip\": ...}";
      return false;
    }
    if (plane) {
      if (!c["at"].is_array() || c["at"].size() != 2 || !c["at"][0].is_number() || !c["at"][1].is_number()) {
        error = at + "\"at\" must be [x, y] in a blend by two parameters";
        return false;
      }
      p.at = Vec2(c["at"][0].get<float>(), c["at"][1].get<float>());
    } else {
      if (!c["at"].is_number()) {
        error = at + "\"at\" must be a number in a blend by one parameter";
        return false;
      }
      p.at = Vec2(c["at"].get<float>(), 0);
    }
    p.clip = readClip(c["clip"], ctx, inner);
    if (!p.clip) {
      error = at + inner;
      return false;
    }
    out.blend.push_back(std::move(p));
  }
  return true;
}

bool FieldTraits<anim::AnimTransition>::fromJson(const nlohmann::json& j, anim::AnimTransition& out,
                                                 LoadContext&, std::string& error) {
  if (!j.is_object() ||
      !onlyKeys(j, {"from", "to", "trigger", "when", "exitTime", "duration"}, "transition", error)) {
    if (error.empty()) error = "expected {\"from\": state or \"any\", \"to\": state, ...}";
    return false;
  }
  out = {};
  if (!readString(j, "from", out.from, error) || !readString(j, "to", out.to, error) ||
      !readString(j, "trigger", out.trigger, error) || !readNumber(j, "duration", out.duration, error))
    return false;
  if (out.from.empty() || out.to.empty()) {
    error = "a transition needs \"from\" and \"to\"";
    return false;
  }
  if (j.contains("exitTime")) {
    // Read through a local so that exitTime stays empty when the key is absent, which skips the
    // time test altogether.
    float e = 0;
    if (!readNumber(j, "exitTime", e, error)) return false;
    out.exitTime = e;
  }
  if (j.contains("when")) {
    if (!j["when"].is_array()) {
      error = "\"when\" must be a list of {\"parameter\": ..., \"greater\" or \"less\": number}";
      return false;
    }
    for (const auto& c : j["when"]) {
      anim::AnimCondition cond;
      std::string inner;
      if (!c.is_object() || !onlyKeys(c, {"parameter", "greater", "less"}, "condition", inner) ||
          !readString(c, "parameter", cond.parameter, inner) || cond.parameter.empty() ||
          c.contains("greater") == c.contains("less")) {
        error = inner.empty()
                    ? "a condition is {\"parameter\": name, \"greater\": number} or {..., \"less\": number}"
                    : inner;
        return false;
      }
      // Exactly one of the two keys is present after the check above, so the one found settles
      // both the direction and where the threshold is read.
      cond.greater = c.contains("greater");
      if (!readNumber(c, cond.greater ? "greater" : "less", cond.threshold, error)) return false;
      out.when.push_back(cond);
    }
  }
  return true;
}

}  // namespace quelmo
