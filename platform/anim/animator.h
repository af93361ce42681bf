#pragma once

// The animation controller: a small state machine whose states play clips (animation_clip.h) on the
// parts of the model it sits on, driven by named float parameters and triggers.
//
//   {"type": "Animator", "fields": {
//     "speed": 1,
//     "parameters": [{"name": "Speed"}, {"name": "Direction"}, {"name": "Jump", "trigger": true}],
//     "states": [
//       {"name": "Move", "blend": {"x": "Direction", "y": "Speed", "clips": [
//         {"at": [0, 0], "clip": "anims/idle"},      {"at": [0, 1], "clip": "anims/walk"},
//         {"at": [-1, 1], "clip": "anims/strafeL"},  {"at": [1, 1], "clip": "anims/strafeR"}]}},
//       {"name": "Jump", "clip": "anims/jump"}],
//     "transitions": [
//       {"from": "any", "to": "Jump", "trigger": "Jump", "duration": 0.1},
//       {"from": "Jump", "to": "Move", "exitTime": 1, "duration": 0.2}]}}
//
// Use from a behaviour:  animator->setFloat("Speed", s); animator->setTrigger("Jump");
//                        animator->speed = 5;  animator->setEnabled(false);  // a ragdoll takes over
//
// States. The first state is entered when the controller starts. A state plays one `clip` (inline or a
// resource path), or a `blend` of clips placed at parameter values: with "x" only, a line (the two clips
// around the parameter's value mix linearly; outside the ends, the end clip); with "x" and "y", a plane
// (gradient-band weights: exact at a clip's point, each clip's influence falling to 0 at its neighbours).
// The clips of a blend run in step: the state's normalized time (cycles of its weighted length) is
// shared, so a walk and a run blended stay in phase. A state's "speed" (default 1) scales its clips.
//
// Transitions are checked in their order once per update, the first that applies is taken (one per
// update). One applies when its "from" names the current state (or is "any"), its "trigger" (if any) is
// set, every condition in "when" holds ([{"parameter": "Speed", "greater": 0.1}, {"parameter": "Speed",
// "less": 0.9}]) and, with "exitTime", the current state's normalized time has reached it (1: the end of
// its first cycle). Taking it consumes the trigger and cross-fades to "to" over "duration" seconds (0: at
// once). "any" also re-enters the current state, restarting it (a recoil on every shot), so give such
// transitions a trigger. A trigger stays set until a transition consumes it or resetTrigger clears it.
//
// Poses. The controller owns the channels (local position, local rotation) that any of its clips
// animates, on every part they name, and writes them each frame in onLateFrame (after every behaviour's
// onFrame and the frame's routines); a part that the playing clips leave out returns to the pose it had
// when the controller started (its rest pose). Code must not write an owned channel while the
// controller is enabled; other channels and parts are left alone. A part named by a clip but missing
// below the model is reported once in the log and skipped.
//
// Playback speed: `speed` scales time for every state and fade (0 freezes the pose, 5 plays five times
// as fast). Disabled (setEnabled(false)) it writes nothing and time stands still, so the parts keep
// their last pose for physics or code to take over; enabled again it goes on where it stopped.
//
// Cost: each update samples the tracks of at most two states (the current one and, during a fade, the
// one being left); no allocation after the first update.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animation_clip.h"
#include "platform/core/behaviour.h"
#include "platform/core/field_traits.h"

namespace quelmo::anim {

struct AnimParameter {
  std::string name;
  float value = 0;       // starting value of a float parameter
  bool trigger = false;  // a trigger instead of a float
};

struct BlendPoint {
  Vec2 at{0};  // parameter values where this clip plays alone (y unused in a line blend)
  ClipPtr clip;
};

struct AnimState {
  std::string name;
  ClipPtr clip;                // a single clip, or (when null) the blend below
  std::string blendX, blendY;  // parameters of the blend; blendY empty: a line
  std::vector<BlendPoint> blend;
  float speed = 1;
};

struct AnimCondition {
  std::string parameter;
  bool greater = true;  // value > threshold, else value < threshold
  float threshold = 0;
};

struct AnimTransition {
  std::string from;  // a state's name, or "any"
  std::string to;
  std::string trigger;  // empty: none needed
  std::vector<AnimCondition> when;
  std::optional<float> exitTime;  // normalized time of the current state
  float duration = 0;             // seconds of cross-fade
};

class Animator : public Component {
 public:
  static constexpr const char* kTypeName = "Animator";
  static void reflect(TypeBuilder<Animator>& t);

  // --- fields (content names) ---
  float speed = 1;  // playback speed of every state and fade; may be changed at any time
  std::vector<AnimParameter> parameters;
  std::vector<AnimState> states;  // the first is the entry state
  std::vector<AnimTransition> transitions;

  // --- parameters (a name that is not declared, or of the other kind, throws std::invalid_argument) ---
  void setFloat(std::string_view name, float value);
  float getFloat(std::string_view name) const;
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  bool isTriggerSet(std::string_view name) const;
  // Operations by name for content bindings and named messages: "SetTrigger", "ResetTrigger", "Play".
  void SetTrigger(std::string name) { setTrigger(name); }
  void ResetTrigger(std::string name) { resetTrigger(name); }
  void Play(std::string state) { play(state); }

  // --- playback ---
  // Jumps to a state (unknown names throw std::invalid_argument) at a normalized time, ending any fade.
  void play(std::string_view state, float normalizedTime = 0);
  // Fades from the current state to `state` over `seconds`.
  void crossFade(std::string_view state, float seconds);
  // Name of the current state (the one faded to, during a fade); empty before the first update.
  const std::string& currentState() const;
  // Cycles of the current state since it began (0..1 in its first cycle; a non-looping state stops at 1).
  float normalizedTime() const { return current_.time; }
  bool inTransition() const { return previous_.state >= 0; }
  // Advances by `seconds` × speed and writes the pose now; the engine calls it in onLateFrame with the
  // frame time. Does nothing while disabled.
  void update(float seconds);
  // Finds the parts again (after the model's hierarchy changed) and takes their present poses as rest.
  void rebind();

  void onStart() override;
  void onLateFrame() override;

 private:
  struct Target {
    Ref<SceneObject> part;
    Vec3 restPosition{0};
    Quat restRotation{1, 0, 0, 0};
    bool ownsPosition = false, ownsRotation = false;
    // Blend sums of this update.
    Vec3 position{0};
    Quat rotation{0, 0, 0, 0};
    float positionWeight = 0, rotationWeight = 0;
  };
  struct Playing {
    int state = -1;
    float time = 0;  // normalized
  };

  int parameterIndex(std::string_view name, bool trigger) const;
  int stateIndex(std::string_view name) const;
  void bind();
  void advance(Playing& p, float seconds);
  float stateLength(int state);
  void stateWeights(int state);  // fills weights_ for the state's clips
  void accumulate(const Playing& p, float weight);
  void accumulateClip(const AnimationClip& clip, const std::vector<int>& targets, float time, float weight);
  bool conditionsHold(const AnimTransition& t) const;
  void checkTransitions();
  void writePose();

  std::vector<float> values_;    // by parameter index
  std::vector<bool> triggers_;   // by parameter index
  std::vector<Target> targets_;  // parts the clips animate
  // For every state and clip of it (one, or one per blend point), the target index of each track.
  std::vector<std::vector<std::vector<int>>> trackTargets_;
  std::vector<float> weights_;
  Playing current_, previous_;
  float fade_ = 0, fadeDuration_ = 0;
  bool bound_ = false;
};

}  // namespace quelmo::anim

namespace quelmo {

// Content forms of the controller's fields, as the header's example shows.
template <>
struct FieldTraits<anim::AnimParameter> {
  static std::string typeName() { return "animation parameter"; }
  static bool fromJson(const nlohmann::json& j, anim::AnimParameter& out, LoadContext& ctx,
                       std::string& error);
  static Value toValue(const anim::AnimParameter& v) { return Value(v.name); }
  static bool fromValue(const Value&, anim::AnimParameter&) { return false; }
};

template <>
struct FieldTraits<anim::AnimState> {
  static std::string typeName() { return "animation state"; }
  static bool fromJson(const nlohmann::json& j, anim::AnimState& out, LoadContext& ctx, std::string& error);
  static Value toValue(const anim::AnimState& v) { return Value(v.name); }
  static bool fromValue(const Value&, anim::AnimState&) { return false; }
};

template <>
struct FieldTraits<anim::AnimTransition> {
  static std::string typeName() { return "animation transition"; }
  static bool fromJson(const nlohmann::json& j, anim::AnimTransition& out, LoadContext& ctx,
                       std::string& error);
  static Value toValue(const anim::AnimTransition& v) { return Value(v.to); }
  static bool fromValue(const Value&, anim::AnimTransition&) { return false; }
};

}  // namespace quelmo
