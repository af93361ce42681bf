#pragma once

// A sound on a scene object. Its fields are set by content before onCreate; game code may write them
// directly (the device takes the new values at the end of the frame) or through the setters (at once).
// A new `clip` is kept for the next play(): whatever plays goes on to its end.
//
// Lifecycle (what this class chooses):
// - the device source is made on first need (onCreate, or any call before it) and destroyed in
//   onDestroy, which stops everything the source plays;
// - playOnAwake plays once, in onStart, when a clip is set;
// - disabling the behaviour, or deactivating its object, pauses a playing source; enabling it again
//   resumes exactly that pause (a source the game paused itself stays paused);
// - play() on a disabled or inactive source does nothing and says so once in the engine log.

#include <memory>

#include "platform/audio/audio_clip_resource.h"
#include "platform/audio/audio_device.h"
#include "platform/core/behaviour.h"

namespace quelmo::audio {

class AudioSystem;

class AudioSource : public Behaviour {
 public:
  static constexpr const char* kTypeName = "AudioSource";
  static void reflect(TypeBuilder<AudioSource>& t);

  AudioSource() = default;
  ~AudioSource() override;

  // --- fields (content names) ---
  std::shared_ptr<const AudioClipResource> clip;
  bool loop = false;
  bool playOnAwake = true;
  float volume = 1.0f;         // 0..1
  float pitch = 1.0f;          // speed and pitch together; 2 plays a clip in half the time
  float spatialBlend = 0.0f;   // 0: heard as is (2D); 1: placed at the object (3D); the mixer rounds between
  float minDistance = 1.0f;    // metres of full volume (3D)
  float maxDistance = 500.0f;  // metres where fading stops (3D)

  // --- playback ---
  // Starts the clip from its start (a paused source resumes instead; a playing one starts over).
  void play();
  // Holds the clip and the one-shots where they are.
  void pause();
  void unPause();
  // Stops the clip and all one-shots, and rewinds.
  void stop();
  // Plays `oneShot` once over whatever the source plays, at volume × volumeScale (0..1).
  void playOneShot(const std::shared_ptr<const AudioClipResource>& oneShot, float volumeScale = 1.0f);
  void playOneShot(ClipPtr oneShot, float volumeScale = 1.0f);
  // True while the clip or a one-shot plays; false while paused. Changes with game time only.
  bool isPlaying() const;
  bool isPaused() const;
  // Position in the clip, seconds of the clip (0 when stopped). Hides Behaviour::time(), the game
  // time, which engine().time() still gives.
  double time() const;
  void setTime(double seconds);

  // --- setters that reach a playing voice at once ---
  // Kept for the next play(); the current sound plays on.
  void setClip(std::shared_ptr<const AudioClipResource> c) { clip = std::move(c); }
  void setLoop(bool on);
  void setPitch(float p);
  void setVolume(float v);
  void setSpatialBlend(float blend);
  void setDistanceRange(float min, float max);

  // The device source (empty before it is made and after onDestroy).
  SourceHandle handle() const { return handle_; }

  void onCreate() override;
  void onStart() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class AudioSystem;
  // Makes the device source when there is none yet; null once destroyed.
  AudioDevice* ensureSource();
  AudioDevice* existingSource() const;
  void release();
  // Pushes the fields and the object's position to the device when they changed.
  void sync();
  SourceSettings wanted() const;

  AudioSystem* system_ = nullptr;
  SourceHandle handle_;
  SourceSettings applied_;
  size_t slot_ = 0;  // index in the system's list
  bool released_ = false;
  bool resumeOnEnable_ = false;
  bool saidInactive_ = false;
};

}  // namespace quelmo::audio
