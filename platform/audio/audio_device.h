#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_types.h"

namespace quelmo::audio {

namespace detail {
class VoiceBackend;
}

enum class AudioMode {
  Device,    // a real output, mixed in real time by the library (windowed play)
  Loopback,  // OpenAL Soft's loopback renderer: mixes only inside render(), so sound follows game time
  Silent,    // no sound; every voice still keeps time through render(), like Loopback
};

struct AudioDeviceSettings {
  AudioMode mode = AudioMode::Loopback;
  std::string deviceName;  // Device: the output to open; empty for the system's default
  int sampleRate = 48000;  // Loopback and Silent: the mixing rate (a real output keeps its own)
  // The world's axes: true for x right, y up, z forward (the mixer's own space has z backward, so z is
  // mirrored on the way in); false to pass positions through unchanged.
  bool leftHandedWorld = true;
  int maxVoices = 128;  // voices playing at once, one-shots included, per device
  AudioLog log;         // told once if the device falls back to Silent, and of dropped voices
};

// Per-source values, kept by the device whether or not the source is playing; a voice takes them
// when it starts and whenever one changes.
struct SourceSettings {
  float volume = 1.0f;         // 0..1
  float pitch = 1.0f;          // playback speed and pitch together; clamped to kMinPitch..kMaxPitch
  bool loop = false;           // the main clip starts over at its end (one-shots never loop)
  bool spatial = false;        // false: heard as is (2D); true: placed at `position`, fading with distance
  Vec3 position;               // world space, metres
  float minDistance = 1.0f;    // full volume up to here
  float maxDistance = 500.0f;  // fading stops here (inverse-distance curve in between)
};

// Level of the last render() call (loopback only; zero otherwise).
struct RenderLevels {
  float peakLeft = 0.0f;
  float peakRight = 0.0f;
};

// One engine's audio: an OpenAL Soft device and context (or the silent tracker) with its sources and
// listener. Several may live in one process (one per engine); every call makes this device's context
// current first, and makeCurrent() exists for the engine to do so explicitly. Single-threaded: call
// it from the engine's thread only. Not copyable or movable (the library holds its context).
class AudioDevice {
 public:
  static constexpr float kMinPitch = 0.01f;
  static constexpr float kMaxPitch = 8.0f;

  explicit AudioDevice(AudioDeviceSettings settings);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // The mode in force: Silent when the one asked for could not be opened (then logged once).
  AudioMode mode() const { return mode_; }
  bool silent() const { return mode_ == AudioMode::Silent; }
  int sampleRate() const { return sampleRate_; }
  // Makes this device's context the current one of the calling thread (thread-local when the library
  // offers it, so other engines' threads are not disturbed).
  void makeCurrent();

  // Advances the mix by `seconds` of game time: Loopback renders exactly that many frames, carrying
  // the fraction of a frame over to the next call so frame steps never drift; Silent advances every
  // voice's clock the same way; Device only tidies finished voices. Call once per frame in every mode.
  void render(double seconds);
  // Frames mixed (Loopback) or counted (Silent) so far; a Device keeps its own clock and counts none.
  std::int64_t renderedFrames() const { return renderedFrames_; }
  double renderedSeconds() const { return static_cast<double>(renderedFrames_) / sampleRate_; }
  RenderLevels lastRender() const { return lastRender_; }
  // Receives every block mixed by render() as interleaved stereo floats (silence when Silent), for
  // recording a headless run. Pass nothing to stop.
  void setRenderSink(std::function<void(std::span<const float>)> sink);

  // Sources. A new source has default SourceSettings and no clip. Calls through a stale or empty
  // handle do nothing; queries through one answer false, zero or nothing.
  SourceHandle createSource();
  // Stops everything the source plays (its one-shots too) and retires the handle.
  void destroySource(SourceHandle source);
  bool exists(SourceHandle source) const;
  std::size_t sourceCount() const { return liveSources_; }

  // Sets the main clip; a change stops the main clip and rewinds it.
  void setClip(SourceHandle source, ClipPtr clip);
  ClipPtr clip(SourceHandle source) const;
  // Starts the main clip from its start (or from setTime's position); a paused source is unpaused
  // instead, and a playing one starts over. Nothing without a clip.
  void play(SourceHandle source);
  // Holds the main clip and all one-shots where they are.
  void pause(SourceHandle source);
  void unpause(SourceHandle source);
  // Stops the main clip and all one-shots and rewinds.
  void stop(SourceHandle source);
  // Plays `clip` once on a voice of its own, over whatever the source already plays, at the source's
  // volume × volumeScale (0..1), with the source's pitch and place. Dropped (and counted, logged once)
  // when every voice is busy.
  void playOneShot(SourceHandle source, ClipPtr clip, float volumeScale = 1.0f);
  // Plays `clip` once at a world point on a spatial source of its own, which the device destroys in
  // the render() after the clip ends; the handle may be used until then (to stop it, say).
  SourceHandle playAt(ClipPtr clip, Vec3 position, float volume = 1.0f);

  void setVolume(SourceHandle source, float volume);
  void setPitch(SourceHandle source, float pitch);
  void setLoop(SourceHandle source, bool loop);
  void setSpatial(SourceHandle source, bool spatial);
  void setPosition(SourceHandle source, Vec3 position);
  void setDistanceRange(SourceHandle source, float minDistance, float maxDistance);
  // All of the above at once (one update of the playing voices).
  void setSettings(SourceHandle source, const SourceSettings& settings);
  SourceSettings settings(SourceHandle source) const;

  // True while the main clip or any one-shot plays (false while paused). In Loopback and Silent modes
  // this changes only inside render(): a clip of length L at pitch p plays for L / p of rendered time.
  bool isPlaying(SourceHandle source) const;
  bool isPaused(SourceHandle source) const;
  // Playback position of the main clip in seconds of the clip (0 when stopped).
  double time(SourceHandle source) const;
  // Moves the main clip's position (clamped into the clip); on a stopped source, where play() starts.
  void setTime(SourceHandle source, double seconds);
  // One-shots of the source still playing or paused.
  int oneShotCount(SourceHandle source) const;

  // The listener, normally on the active camera: world position and orientation.
  void setListener(Vec3 position, Vec3 forward, Vec3 up);
  // Overall volume, 0..1.
  void setMasterVolume(float volume);

  int voicesInUse() const { return voicesInUse_; }
  std::int64_t droppedVoices() const { return droppedVoices_; }
  // Frees the device's copies of clips no source holds and no one else owns any more.
  void purgeUnusedClips();

 private:
  struct Voice;
  struct Source;

  Source* find(SourceHandle source);
  const Source* find(SourceHandle source) const;
  bool acquireVoice(std::uint32_t& id);
  void releaseVoice(std::uint32_t id);
  void releaseMain(Source& s);
  void reap(Source& s);
  void startMain(Source& s);
  void applyToVoices(Source& s);
  Vec3 toMixer(Vec3 v) const;
  void logOnce(bool& said, const std::string& line);

  AudioDeviceSettings settings_;
  AudioMode mode_ = AudioMode::Silent;
  int sampleRate_ = 48000;
  std::unique_ptr<detail::VoiceBackend> backend_;
  std::vector<Source> sources_;
  std::vector<std::uint32_t> freeSlots_;
  std::size_t liveSources_ = 0;
  int voicesInUse_ = 0;
  std::int64_t droppedVoices_ = 0;
  bool saidDropped_ = false;
  double pendingFrames_ = 0.0;
  std::int64_t renderedFrames_ = 0;
  RenderLevels lastRender_;
  std::function<void(std::span<const float>)> sink_;
  Vec3 listenerPosition_;
  Vec3 listenerForward_{0.0f, 0.0f, 1.0f};
  Vec3 listenerUp_{0.0f, 1.0f, 0.0f};
  float masterVolume_ = 1.0f;
};

}  // namespace quelmo::audio
