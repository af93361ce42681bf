/*
 * Turns a component's plain fields into calls on one device source. ensureSource() makes that
 * source on first need and enters the component in the system's list; existingSource() only looks,
 * so pausing or querying never creates one. Field values go through wanted() into sync(), which
 * sends them on only if they differ from applied_, the set last sent; the setters, play(),
 * playOneShot() and the system's endFrame() all call it. Once release() has run, no call makes a
 * source again.
 */
#include "platform/audio/audio_source.h"

#include "platform/audio/audio_system.h"
#include "platform/core/type_registry.h"

namespace quelmo::audio {

void AudioSource::reflect(TypeBuilder<AudioSource>& t) {
  t.field("clip", &AudioSource::clip);
  t.field("loop", &AudioSource::loop);
  t.field("playOnAwake", &AudioSource::playOnAwake);
  t.field("volume", &AudioSource::volume);
  t.field("pitch", &AudioSource::pitch);
  t.field("spatialBlend", &AudioSource::spatialBlend);
  t.field("minDistance", &AudioSource::minDistance);
  t.field("maxDistance", &AudioSource::maxDistance);
  t.op<&AudioSource::play>("Play");
  t.op<&AudioSource::pause>("Pause");
  t.op<&AudioSource::unPause>("UnPause");
  t.op<&AudioSource::stop>("Stop");
}

AudioSource::~AudioSource() {
  release();
}

AudioDevice* AudioSource::ensureSource() {
  // Tested before system_, because the system's destructor clears system_ and sets this flag;
  // without the test a surviving component would go back to audioOf() for a new source.
  if (released_) return nullptr;
  if (!system_) {
    system_ = &audioOf(engine());
    handle_ = system_->device().createSource();
    applied_ = wanted();
    system_->device().setSettings(handle_, applied_);
    system_->addSource(*this);
  }
  return &system_->device();
}

AudioDevice* AudioSource::existingSource() const {
  return system_ && !released_ ? &system_->device() : nullptr;
}

void AudioSource::release() {
  if (released_) return;
  // Set even when no source was ever made, so a late call cannot create one; it also makes the
  // destructor's call do nothing after onDestroy().
  released_ = true;
  resumeOnEnable_ = false;
  if (!system_) return;
  system_->device().destroySource(handle_);
  system_->removeSource(*this);
  handle_ = {};
}

SourceSettings AudioSource::wanted() const {
  SourceSettings s;
  s.volume = volume;
  s.pitch = pitch;
  s.loop = loop;
  // The mixer places a voice either at the listener or in the world; a blend goes to the nearer end.
  s.spatial = spatialBlend >= 0.5f;
  // A 2D sound keeps the default position, so moving its object does not count as a change in
  // sync().
  if (s.spatial) {
    const quelmo::Vec3 p = transform().position();
    s.position = {p.x, p.y, p.z};
  }
  s.minDistance = minDistance;
  s.maxDistance = maxDistance;
  return s;
}

void AudioSource::sync() {
  AudioDevice* device = existingSource();
  if (!device) return;
  const SourceSettings s = wanted();
  const bool same = s.volume == applied_.volume && s.pitch == applied_.pitch && s.loop == applied_.loop &&
                    s.spatial == applied_.spatial && s.position.x == applied_.position.x &&
                    s.position.y == applied_.position.y && s.position.z == applied_.position.z &&
                    s.minDistance == applied_.minDistance && s.maxDistance == applied_.maxDistance;
  if (same) return;
  applied_ = s;
  device->setSettings(handle_, s);
}

// --- playback ---

void AudioSource::play() {
  AudioDevice* device = ensureSource();
  if (!device || !clip) return;
  // Refusing before resumeOnEnable_ is cleared lets a sound paused by onDisable() still resume
  // later.
  if (!isActiveAndEnabled()) {
    if (!saidInactive_) {
      saidInactive_ = true;
      log().warning("AudioSource on \"" + object().name() +
                    "\": play() ignored while the source is disabled or its object inactive");
    }
    return;
  }
  resumeOnEnable_ = false;
  sync();
  // The clip field may have changed while the old clip played: the new one starts here.
  if (device->clip(handle_) != clip->clip()) device->setClip(handle_, clip->clip());
  device->play(handle_);
}

void AudioSource::pause() {
  // A pause asked for by the game cancels the automatic resume, even if it comes while the
  // component is disabled.
  resumeOnEnable_ = false;
  if (AudioDevice* device = existingSource()) device->pause(handle_);
}

void AudioSource::unPause() {
  resumeOnEnable_ = false;
  if (AudioDevice* device = existingSource()) device->unpause(handle_);
}

void AudioSource::stop() {
  resumeOnEnable_ = false;
  if (AudioDevice* device = existingSource()) device->stop(handle_);
}

void AudioSource::playOneShot(const std::shared_ptr<const AudioClipResource>& oneShot, float volumeScale) {
  if (oneShot) playOneShot(oneShot->clip(), volumeScale);
}

void AudioSource::playOneShot(ClipPtr oneShot, float volumeScale) {
  AudioDevice* device = ensureSource();
  if (!device || !oneShot) return;
  sync();
  device->playOneShot(handle_, std::move(oneShot), volumeScale);
}

bool AudioSource::isPlaying() const {
  const AudioDevice* device = existingSource();
  return device && device->isPlaying(handle_);
}

bool AudioSource::isPaused() const {
  const AudioDevice* device = existingSource();
  return device && device->isPaused(handle_);
}

double AudioSource::time() const {
  const AudioDevice* device = existingSource();
  return device ? device->time(handle_) : 0.0;
}

void AudioSource::setTime(double seconds) {
  AudioDevice* device = ensureSource();
  if (!device || !clip) return;
  // The clip goes in before the position, since changing it rewinds. After setTime(2.5) on a
  // stopped source with a longer clip, play() finds the same clip and starts at 2.5 seconds.
  if (device->clip(handle_) != clip->clip()) device->setClip(handle_, clip->clip());
  device->setTime(handle_, seconds);
}

void AudioSource::setLoop(bool on) {
  loop = on;
  sync();
}

void AudioSource::setPitch(float p) {
  pitch = p;
  sync();
}

void AudioSource::setVolume(float v) {
  volume = v;
  sync();
}

void AudioSource::setSpatialBlend(float blend) {
  spatialBlend = blend;
  sync();
}

void AudioSource::setDistanceRange(float min, float max) {
  // Both limits are written before the single sync(), so the device never gets a new minimum with
  // an old maximum.
  minDistance = min;
  maxDistance = max;
  sync();
}

// --- hooks ---

void AudioSource::onCreate() {
  ensureSource();
}

void AudioSource::onStart() {
  if (playOnAwake && clip) play();
}

void AudioSource::onEnable() {
  if (!resumeOnEnable_) return;
  resumeOnEnable_ = false;
  if (AudioDevice* device = existingSource()) device->unpause(handle_);
}

void AudioSource::onDisable() {
  AudioDevice* device = existingSource();
  // isPlaying() is false for a source the game has paused, so the flag stays unset and onEnable()
  // leaves that source paused.
  if (!device || !device->isPlaying(handle_)) return;
  device->pause(handle_);
  resumeOnEnable_ = true;
}

void AudioSource::onDestroy() {
  release();
}

}  // namespace quelmo::audio
