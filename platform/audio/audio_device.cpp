/*
 * Gives the game sources, addressed by handles, on top of a backend's limited voices. A source
 * holds at most one main voice and a list of one-shots; voices are taken when something starts and
 * returned by stop, by a change of clip or by reap once they have ended. render() is meant to be
 * called regularly, since it advances the mix in the modes without a real device and frees
 * finished voices in all of them. Settings are kept in world coordinates and pass through toMixer
 * on their way to the backend. Calls with a stale handle do nothing or return defaults.
 */
#include "platform/audio/audio_device.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/audio/al_backend.h"
#include "platform/audio/silent_backend.h"

namespace quelmo::audio {

using detail::VoiceId;
using detail::VoiceState;

struct AudioDevice::Voice {
  VoiceId id = 0;
  ClipPtr clip;  // held while the voice may play it, so its upload stays
  // Kept so that applyToVoices can work out the gain again when the source's volume changes later.
  float volumeScale = 1.0f;
};

struct AudioDevice::Source {
  // Goes up each time the slot is given back, which is how find() tells an old handle from the
  // slot's new owner.
  std::uint32_t generation = 1;
  bool alive = false;
  ClipPtr clip;
  SourceSettings settings;
  std::optional<Voice> main;
  std::vector<Voice> oneShots;
  double startAt = 0.0;  // where the next play() starts the main clip
  bool paused = false;
  bool transient = false;  // made by playAt(): destroyed once nothing plays
};

namespace {

// NaN and infinities take the fallback, because clamp would let NaN through to the mixer.
float clampOr(float v, float lo, float hi, float fallback) {
  if (!std::isfinite(v)) return fallback;
  return std::clamp(v, lo, hi);
}

SourceSettings sanitized(SourceSettings s) {
  s.volume = clampOr(s.volume, 0.0f, 1.0f, 1.0f);
  s.pitch = clampOr(s.pitch, AudioDevice::kMinPitch, AudioDevice::kMaxPitch, 1.0f);
  s.minDistance = clampOr(s.minDistance, 0.0f, 1e6f, 1.0f);
  // The far distance is never below the near one: a near of 10 with a far of 5 gives 10 for both.
  s.maxDistance = std::max(s.minDistance, clampOr(s.maxDistance, 0.0f, 1e7f, 500.0f));
  return s;
}

}  // namespace

// Limits the settings before any backend sees them, then opens the one asked for. If that fails,
// the device still works in Silent mode and the reason is logged once, so callers need no special
// case for missing sound.
AudioDevice::AudioDevice(AudioDeviceSettings settings) : settings_(std::move(settings)) {
  settings_.maxVoices = std::clamp(settings_.maxVoices, 1, 1024);
  settings_.sampleRate =
      std::clamp(settings_.sampleRate, AudioClip::kMinSampleRate, AudioClip::kMaxSampleRate);
  // toMixer leaves right-handed vectors alone, so forward has to be the mixer's own, which looks
  // along -Z.
  if (!settings_.leftHandedWorld) listenerForward_ = {0.0f, 0.0f, -1.0f};
  std::string why;
  std::unique_ptr<detail::AlBackend> al;
  if (settings_.mode == AudioMode::Device) {
    al = detail::AlBackend::openOutput(settings_.deviceName, settings_.maxVoices, settings_.log, why);
  } else if (settings_.mode == AudioMode::Loopback) {
    al = detail::AlBackend::openLoopback(settings_.sampleRate, settings_.maxVoices, settings_.log, why);
  }
  if (al) {
    mode_ = settings_.mode;
    // The backend's real rate is preferred, because render() turns seconds into frames with it.
    sampleRate_ = al->sampleRate() > 0 ? al->sampleRate() : settings_.sampleRate;
    backend_ = std::move(al);
  } else {
    mode_ = AudioMode::Silent;
    sampleRate_ = settings_.sampleRate;
    backend_ = std::make_unique<detail::SilentBackend>(sampleRate_, settings_.maxVoices);
    if (settings_.mode != AudioMode::Silent && settings_.log)
      settings_.log("audio: " + why + "; sound is off");
  }
  backend_->setListener(toMixer(listenerPosition_), toMixer(listenerForward_), toMixer(listenerUp_),
                        masterVolume_);
}

// Runs while backend_ still exists, since members are destroyed after this body, so each voice can
// still be returned.
AudioDevice::~AudioDevice() {
  for (Source& s : sources_) {
    if (s.alive) {
      releaseMain(s);
      for (Voice& v : s.oneShots) releaseVoice(v.id);
      s.oneShots.clear();
    }
  }
}

void AudioDevice::makeCurrent() {
  backend_->makeCurrent();
}

// OpenAL is right-handed, so a left-handed world has its Z mirrored. Positions and directions must
// both go through here, or left and right would not match.
Vec3 AudioDevice::toMixer(Vec3 v) const {
  if (settings_.leftHandedWorld) v.z = -v.z;
  return v;
}

// The caller owns the flag, one for each kind of message; it is set even when there is no log.
void AudioDevice::logOnce(bool& said, const std::string& line) {
  if (said) return;
  said = true;
  if (settings_.log) settings_.log(line);
}

// --- time ---

void AudioDevice::render(double seconds) {
  std::int64_t frames = 0;
  if (std::isfinite(seconds) && seconds > 0.0) {
    // Fractions of a frame carry over to the next call. At 22050 Hz, steps of 0.01 s are 220.5
    // frames, so the first call renders 220 and the second 221.
    pendingFrames_ += seconds * sampleRate_;
    // A hair of slack so 0.1 s × 48000 is 4800 frames, not 4799 and a remainder.
    frames = static_cast<std::int64_t>(std::floor(pendingFrames_ + 1e-6));
    pendingFrames_ -= static_cast<double>(frames);
  }
  // A real device mixes on its own, so there the call only does the clean-up below.
  if (mode_ != AudioMode::Device) {
    const detail::RenderBlock block = backend_->render(frames, sink_);
    lastRender_ = {block.peakLeft, block.peakRight};
    renderedFrames_ += frames;
  }
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    Source& s = sources_[i];
    if (!s.alive) continue;
    reap(s);
    // reap has just run, so an empty transient source is finished, or never got a voice.
    // destroySource keeps the slot in place, so the index loop stays valid.
    if (s.transient && !s.main && s.oneShots.empty())
      destroySource({static_cast<std::uint32_t>(i), s.generation});
  }
}

void AudioDevice::setRenderSink(std::function<void(std::span<const float>)> sink) {
  sink_ = std::move(sink);
}

// --- voices ---

bool AudioDevice::acquireVoice(std::uint32_t& id) {
  auto voice = backend_->acquire();
  if (!voice) {
    // Voices that ended since the last render are still held; free them and try once more.
    for (Source& s : sources_) {
      if (s.alive) reap(s);
    }
    voice = backend_->acquire();
  }
  // Each refusal is counted, but only the first one is logged.
  if (!voice) {
    ++droppedVoices_;
    logOnce(saidDropped_, "audio: all " + std::to_string(settings_.maxVoices) +
                              " voices are busy; sounds are dropped until some end");
    return false;
  }
  id = *voice;
  ++voicesInUse_;
  return true;
}

void AudioDevice::releaseVoice(std::uint32_t id) {
  backend_->release(id);
  --voicesInUse_;
}

// Releasing also cuts the sound if it is still playing, so callers use it both to stop and to tidy
// up.
void AudioDevice::releaseMain(Source& s) {
  if (!s.main) return;
  releaseVoice(s.main->id);
  s.main.reset();
}

// Returns voices that have ended by themselves. Paused voices are not Stopped and stay held.
void AudioDevice::reap(Source& s) {
  if (s.main && backend_->state(s.main->id) == VoiceState::Stopped) releaseMain(s);
  // The predicate releases as it goes, which works because it is applied exactly once to each
  // element.
  std::erase_if(s.oneShots, [this](const Voice& v) {
    if (backend_->state(v.id) != VoiceState::Stopped) return false;
    releaseVoice(v.id);
    return true;
  });
  // With nothing left to resume, a leftover flag would make the next play() act on a pause that is
  // over.
  if (s.paused && !s.main && s.oneShots.empty()) s.paused = false;
}

namespace {

detail::VoiceParams paramsFor(const SourceSettings& s, float volumeScale, bool loop, Vec3 mixerPosition) {
  detail::VoiceParams p;
  // A source volume of 0.5 with a one-shot scale of 0.5 gives a gain of 0.25. The master volume is
  // not included, as it is the listener's gain.
  p.gain = s.volume * volumeScale;
  p.pitch = s.pitch;
  p.loop = loop;
  p.relative = !s.spatial;
  p.position = mixerPosition;
  p.minDistance = s.minDistance;
  p.maxDistance = s.maxDistance;
  return p;
}

}  // namespace

// Starts the main clip at startAt, reusing the voice already held, so playing again restarts the
// sound instead of layering it. When no voice is free it returns early and startAt is kept for the
// next try.
void AudioDevice::startMain(Source& s) {
  if (!s.main) {
    std::uint32_t id = 0;
    if (!acquireVoice(id)) return;
    s.main = Voice{id, s.clip, 1.0f};
  }
  s.main->clip = s.clip;
  backend_->start(s.main->id, s.clip,
                  paramsFor(s.settings, 1.0f, s.settings.loop, toMixer(s.settings.position)), s.startAt);
  s.startAt = 0.0;
}

void AudioDevice::applyToVoices(Source& s) {
  const Vec3 position = toMixer(s.settings.position);
  if (s.main) backend_->apply(s.main->id, paramsFor(s.settings, 1.0f, s.settings.loop, position));
  // One-shots are always sent loop as false; a looping one would never end and so never be reaped.
  for (const Voice& v : s.oneShots)
    backend_->apply(v.id, paramsFor(s.settings, v.volumeScale, false, position));
}

// --- sources ---

AudioDevice::Source* AudioDevice::find(SourceHandle h) {
  if (h.index >= sources_.size()) return nullptr;
  Source& s = sources_[h.index];
  return s.alive && s.generation == h.generation ? &s : nullptr;
}

const AudioDevice::Source* AudioDevice::find(SourceHandle h) const {
  return const_cast<AudioDevice*>(this)->find(h);
}

SourceHandle AudioDevice::createSource() {
  std::uint32_t index = 0;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(sources_.size());
    sources_.emplace_back();
  }
  Source& s = sources_[index];
  const std::uint32_t generation = s.generation;
  // Clears all that the previous owner left behind; only the generation is carried across.
  s = Source{};
  s.generation = generation;
  s.alive = true;
  ++liveSources_;
  return {index, generation};
}

void AudioDevice::destroySource(SourceHandle h) {
  Source* s = find(h);
  if (!s) return;
  // Must come before alive is cleared, because stop() looks the source up through find().
  stop(h);
  s->alive = false;
  s->clip.reset();
  --liveSources_;
  // A slot whose generation would wrap is retired rather than risk a stale handle matching again.
  if (s->generation == std::numeric_limits<std::uint32_t>::max()) return;
  ++s->generation;
  freeSlots_.push_back(h.index);
}

bool AudioDevice::exists(SourceHandle h) const {
  return find(h) != nullptr;
}

// Setting the same clip again leaves playback alone. A different one cuts the main voice and
// forgets the start time, while one-shots play on. A null clip is accepted, and play() then does
// nothing.
void AudioDevice::setClip(SourceHandle h, ClipPtr clip) {
  Source* s = find(h);
  if (!s || s->clip == clip) return;
  releaseMain(*s);
  s->clip = std::move(clip);
  s->startAt = 0.0;
}

ClipPtr AudioDevice::clip(SourceHandle h) const {
  const Source* s = find(h);
  return s ? s->clip : nullptr;
}

void AudioDevice::play(SourceHandle h) {
  Source* s = find(h);
  if (!s || !s->clip) return;
  // Lets go of ended voices first, so that mainWasHeld below means a sound that can really be
  // resumed.
  reap(*s);
  if (s->paused) {
    const bool mainWasHeld = s->main.has_value();
    unpause(h);
    // A paused main clip carries on where it was. If only one-shots were paused, they resume and
    // the main clip starts as well.
    if (mainWasHeld) return;
  }
  startMain(*s);
}

void AudioDevice::pause(SourceHandle h) {
  Source* s = find(h);
  if (!s) return;
  reap(*s);
  // A source with nothing sounding is not marked as paused.
  if (!s->main && s->oneShots.empty()) return;
  if (s->main) backend_->pause(s->main->id);
  for (const Voice& v : s->oneShots) backend_->pause(v.id);
  s->paused = true;
}

void AudioDevice::unpause(SourceHandle h) {
  Source* s = find(h);
  if (!s || !s->paused) return;
  if (s->main) backend_->resume(s->main->id);
  for (const Voice& v : s->oneShots) backend_->resume(v.id);
  s->paused = false;
}

void AudioDevice::stop(SourceHandle h) {
  Source* s = find(h);
  if (!s) return;
  releaseMain(*s);
  for (const Voice& v : s->oneShots) releaseVoice(v.id);
  s->oneShots.clear();
  s->paused = false;
  s->startAt = 0.0;
}

// Each call takes a voice of its own, so one-shots overlap each other and the main clip. If none
// is free the sound is dropped.
void AudioDevice::playOneShot(SourceHandle h, ClipPtr clip, float volumeScale) {
  Source* s = find(h);
  if (!s || !clip) return;
  reap(*s);
  std::uint32_t id = 0;
  if (!acquireVoice(id)) return;
  const float scale = clampOr(volumeScale, 0.0f, 1.0f, 1.0f);
  backend_->start(id, clip, paramsFor(s->settings, scale, false, toMixer(s->settings.position)), 0.0);
  // Stored only after start(), because the clip is moved away here.
  s->oneShots.push_back(Voice{id, std::move(clip), scale});
}

// Makes a source that render() destroys once its sound has ended. The handle works until then,
// even if no voice was free and nothing is heard.
SourceHandle AudioDevice::playAt(ClipPtr clip, Vec3 position, float volume) {
  if (!clip) return {};
  const SourceHandle h = createSource();
  Source& s = *find(h);
  s.transient = true;
  s.settings.spatial = true;
  s.settings.position = position;
  s.settings.volume = clampOr(volume, 0.0f, 1.0f, 1.0f);
  s.clip = std::move(clip);
  startMain(s);
  return h;
}

void AudioDevice::setSettings(SourceHandle h, const SourceSettings& settings) {
  Source* s = find(h);
  if (!s) return;
  // Values are corrected before they are stored, so settings() returns what is in use and not what
  // was passed in.
  s->settings = sanitized(settings);
  applyToVoices(*s);
}

SourceSettings AudioDevice::settings(SourceHandle h) const {
  const Source* s = find(h);
  return s ? s->settings : SourceSettings{};
}

// Like the setters after it, changes one field of a copy and sends the whole through setSettings,
// which limits it and updates playing voices. A stale handle edits defaults that setSettings then
// discards.
void AudioDevice::setVolume(SourceHandle h, float volume) {
  SourceSettings s = settings(h);
  s.volume = volume;
  setSettings(h, s);
}

void AudioDevice::setPitch(SourceHandle h, float pitch) {
  SourceSettings s = settings(h);
  s.pitch = pitch;
  setSettings(h, s);
}

void AudioDevice::setLoop(SourceHandle h, bool loop) {
  SourceSettings s = settings(h);
  s.loop = loop;
  setSettings(h, s);
}

void AudioDevice::setSpatial(SourceHandle h, bool spatial) {
  SourceSettings s = settings(h);
  s.spatial = spatial;
  setSettings(h, s);
}

void AudioDevice::setPosition(SourceHandle h, Vec3 position) {
  SourceSettings s = settings(h);
  s.position = position;
  setSettings(h, s);
}

void AudioDevice::setDistanceRange(SourceHandle h, float minDistance, float maxDistance) {
  SourceSettings s = settings(h);
  s.minDistance = minDistance;
  s.maxDistance = maxDistance;
  setSettings(h, s);
}

bool AudioDevice::isPlaying(SourceHandle h) const {
  const Source* s = find(h);
  if (!s) return false;
  // Asks the backend directly, because a voice that has ended may still be held until the next
  // reap.
  if (s->main && backend_->state(s->main->id) == VoiceState::Playing) return true;
  return std::any_of(s->oneShots.begin(), s->oneShots.end(),
                     [this](const Voice& v) { return backend_->state(v.id) == VoiceState::Playing; });
}

bool AudioDevice::isPaused(SourceHandle h) const {
  const Source* s = find(h);
  if (!s || !s->paused) return false;
  if (s->main && backend_->state(s->main->id) == VoiceState::Paused) return true;
  return std::any_of(s->oneShots.begin(), s->oneShots.end(),
                     [this](const Voice& v) { return backend_->state(v.id) == VoiceState::Paused; });
}

// Without a main voice this is where the next play() will start. A voice that has ended but is
// still held reads as 0.
double AudioDevice::time(SourceHandle h) const {
  const Source* s = find(h);
  if (!s) return 0.0;
  if (!s->main) return s->startAt;
  if (backend_->state(s->main->id) == VoiceState::Stopped) return 0.0;
  return backend_->offset(s->main->id);
}

void AudioDevice::setTime(SourceHandle h, double seconds) {
  Source* s = find(h);
  if (!s || !s->clip || !std::isfinite(seconds)) return;
  // The latest time is the start of the last frame: 48000 frames at 48000 Hz allow 47999/48000 s.
  // An empty clip would give a negative value, which max raises to 0.
  const double last = std::max(0.0, static_cast<double>(s->clip->frames() - 1) / s->clip->sampleRate());
  const double t = std::clamp(seconds, 0.0, last);
  // A playing or paused voice moves at once; otherwise the time is kept for the next play().
  if (s->main && backend_->state(s->main->id) != VoiceState::Stopped) {
    backend_->seek(s->main->id, t);
  } else {
    s->startAt = t;
  }
}

int AudioDevice::oneShotCount(SourceHandle h) const {
  const Source* s = find(h);
  if (!s) return 0;
  return static_cast<int>(std::count_if(s->oneShots.begin(), s->oneShots.end(), [this](const Voice& v) {
    // Paused one-shots count; ended ones that are still held do not.
    return backend_->state(v.id) != VoiceState::Stopped;
  }));
}

// --- listener ---

void AudioDevice::setListener(Vec3 position, Vec3 forward, Vec3 up) {
  listenerPosition_ = position;
  listenerForward_ = forward;
  listenerUp_ = up;
  backend_->setListener(toMixer(position), toMixer(forward), toMixer(up), masterVolume_);
}

void AudioDevice::setMasterVolume(float volume) {
  masterVolume_ = clampOr(volume, 0.0f, 1.0f, 1.0f);
  // The backend takes position and gain in one call, so the stored listener is sent again with the
  // new volume.
  backend_->setListener(toMixer(listenerPosition_), toMixer(listenerForward_), toMixer(listenerUp_),
                        masterVolume_);
}

// Clips still referenced by a source or a held voice keep their uploads, so this frees the most
// after sources are destroyed or given other clips.
void AudioDevice::purgeUnusedClips() {
  backend_->purgeUnusedClips();
}

}  // namespace quelmo::audio
