#include "platform/audio/audio_system.h"

#include <algorithm>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"

namespace quelmo::audio {

namespace {

AudioDeviceSettings deviceSettingsFor(Engine& engine, const AudioSystemSettings& settings) {
  AudioDeviceSettings d;
  d.mode = settings.mode ? *settings.mode : (engine.headless() ? AudioMode::Loopback : AudioMode::Device);
  d.deviceName = settings.deviceName;
  d.sampleRate = settings.sampleRate;
  d.maxVoices = settings.maxVoices;
  // The device says each kind of problem once (a missing output, voices running out).
  d.log = [&engine](std::string line) { engine.log().warning(line); };
  return d;
}

Vec3 toAudio(quelmo::Vec3 v) {
  return {v.x, v.y, v.z};
}

}  // namespace

AudioSystem::AudioSystem(Engine& engine, AudioSystemSettings settings)
    : engine_(engine), device_(std::make_unique<AudioDevice>(deviceSettingsFor(engine, settings))) {}

AudioSystem::~AudioSystem() {
  // Components outlive the system only if an engine is torn down out of order; they must not reach back.
  for (AudioSource* s : sources_) {
    s->system_ = nullptr;
    s->handle_ = {};
    s->released_ = true;
  }
  for (AudioListener* l : listeners_) l->system_ = nullptr;
}

AudioListener* AudioSystem::activeListener() const {
  for (AudioListener* l : listeners_)
    if (l->isActiveAndEnabled()) return l;
  return nullptr;
}

SourceHandle AudioSystem::playClipAt(const AudioClipResource& clip, quelmo::Vec3 position, float volume) {
  return device_->playAt(clip.clip(), toAudio(position), volume);
}

void AudioSystem::endFrame() {
  // The frame's step from game time in whole nanoseconds, so the mix never drifts from the clock; the
  // first frame has no predecessor and takes the engine's frame step.
  const int64_t now = engine_.timeNs();
  double seconds = haveFrame_ ? static_cast<double>(now - lastFrameNs_) * 1e-9 : engine_.deltaTime();
  haveFrame_ = true;
  lastFrameNs_ = now;

  if (AudioListener* l = activeListener()) {
    const Transform& t = l->transform();
    device_->setListener(toAudio(t.position()), toAudio(t.forward()), toAudio(t.up()));
  }
  for (AudioSource* s : sources_) s->sync();
  device_->render(seconds);
}

void AudioSystem::sceneLoaded(Scene&) {
  device_->purgeUnusedClips();
}

void AudioSystem::addSource(AudioSource& s) {
  s.slot_ = sources_.size();
  sources_.push_back(&s);
}

void AudioSystem::removeSource(AudioSource& s) {
  if (s.slot_ >= sources_.size() || sources_[s.slot_] != &s) return;
  AudioSource* last = sources_.back();
  sources_[s.slot_] = last;
  last->slot_ = s.slot_;
  sources_.pop_back();
}

void AudioSystem::addListener(AudioListener& l) {
  if (std::find(listeners_.begin(), listeners_.end(), &l) == listeners_.end()) listeners_.push_back(&l);
}

void AudioSystem::removeListener(AudioListener& l) {
  std::erase(listeners_, &l);
}

AudioSystem& installAudio(Engine& engine, AudioSystemSettings settings) {
  AudioSystem* system = engine.system<AudioSystem>();
  if (!system) system = &engine.addSystem(std::make_unique<AudioSystem>(engine, std::move(settings)));
  Resources& resources = engine.resources();
  // Clips are kept while some object (or a playing sound) holds them, like pictures and meshes.
  resources.registerLoader<AudioClipResource>(
      [&resources](const std::string& path, std::string& error) {
        return loadAudioClipResource(resources, path, error);
      },
      Resources::Keep::WhileUsed);
  return *system;
}

AudioSystem& audioOf(Engine& engine) {
  if (AudioSystem* s = engine.system<AudioSystem>()) return *s;
  return installAudio(engine);
}

void playClipAtPoint(const std::shared_ptr<const AudioClipResource>& clip, quelmo::Vec3 position,
                     float volume) {
  Engine* engine = Engine::current();
  if (!engine || !clip) return;
  audioOf(*engine).playClipAt(*clip, position, volume);
}

}  // namespace quelmo::audio
