/*
 * Plays clips as voices on a pool of OpenAL sources that is filled once, when the context is made.
 * Both open functions wrap the raw device in an AlBackend before calling createContext, so a
 * failure after that point is cleaned up by the destructor. A voice id comes from acquire, goes
 * through start and returns with release; it indexes both sources_ and voiceClips_. Sample data
 * reaches OpenAL through bufferFor, which keeps one buffer per clip until purgeUnusedClips or the
 * destructor deletes it. In loopback mode mixing happens only as render() pulls frames.
 */
#include "platform/audio/al_backend.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace quelmo::audio::detail {
namespace {

// Upper bound on one renderSamples_ call. mixBuffer_ is sized from it, at two floats a frame.
constexpr int kMixChunkFrames = 1024;

// The library hands back an untyped pointer, so Fn must be the exact type of the named function. A
// missing function comes back as null.
template <typename Fn>
Fn procAddress(ALCdevice* device, const char* name) {
  return reinterpret_cast<Fn>(alcGetProcAddress(device, name));
}

// While it lives, what is written to standard error goes to a temporary file instead: the sound library
// and the system's audio layers it loads print their own complaints there when no output opens. text()
// gives them back, so the device can say once, in the game's log, why sound is off.
class StderrCapture {
 public:
  StderrCapture() {
    // Flushed before the switch so that text already buffered still reaches the real standard
    // error and not the capture.
    std::fflush(stderr);
    file_ = std::tmpfile();
    // A saved_ of -1 means nothing was redirected, either because there is no temporary file or
    // because dup failed; restore() then does nothing.
    saved_ = file_ ? ::dup(STDERR_FILENO) : -1;
    if (saved_ >= 0) ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~StderrCapture() { restore(); }
  std::string text() {
    // Ends the capture first: this flushes pending text into the file and gives the process its
    // standard error back before anything is read.
    restore();
    std::string out;
    if (!file_) return out;
    std::rewind(file_);
    // Lines arrive in pieces of at most 511 characters, and collecting stops once 16384 are held,
    // so a flood of messages cannot grow the string without bound.
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, file_) && out.size() < 16384) out += buffer;
    return out;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    // Must come before dup2, or text still in the stream's buffer would go to the real standard
    // error instead of the file.
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    // Makes a second call harmless, since text() and the destructor both come here.
    saved_ = -1;
  }
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

// The last line of the library's complaint that names what could not be done, without its prefix:
// "Could not open playback device 'default': No such file or directory".
std::string reasonIn(const std::string& text) {
  std::string best;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline runs to the end of the text; start then passes the size and
    // the loop ends.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // Leaving out the first letter matches both "Could" and "could", and at - 1 takes it back in.
    // In "(EE) Could not open" the match is at 6, so the kept text starts at 5. A later match
    // replaces an earlier one.
    if (const size_t at = line.find("ould not"); at != std::string::npos && at > 0)
      best = line.substr(at - 1);
  }
  if (best.size() > 200) best.resize(200);
  return best;
}

}  // namespace

AlBackend::AlBackend(ALCdevice* device, bool loopback, AudioLog log)
    : device_(device), loopback_(loopback), log_(std::move(log)) {
  // With the thread-local extension the context is bound to the calling thread only; without it
  // both pointers stay null and makeCurrent falls back to the process-wide context.
  if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")) {
    setThreadContext_ = procAddress<PFNALCSETTHREADCONTEXTPROC>(nullptr, "alcSetThreadContext");
    getThreadContext_ = procAddress<PFNALCGETTHREADCONTEXTPROC>(nullptr, "alcGetThreadContext");
  }
}

std::unique_ptr<AlBackend> AlBackend::openOutput(const std::string& deviceName, int maxVoices, AudioLog log,
                                                 std::string& error) {
  // Covers only the opening of the device. text() on the line after the open ends the redirection,
  // so later messages are not swallowed.
  StderrCapture capture;
  // A null name asks OpenAL for its default device.
  ALCdevice* device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
  const std::string complaint = capture.text();
  if (!device) {
    error = deviceName.empty() ? "no output device could be opened"
                               : "the output device \"" + deviceName + "\" could not be opened";
    if (const std::string why = reasonIn(complaint); !why.empty()) error += " (" + why + ")";
    return nullptr;
  }
  // From here the backend owns the device, so returning early on a failed createContext also
  // closes it.
  std::unique_ptr<AlBackend> backend(new AlBackend(device, false, std::move(log)));
  if (!backend->createContext({}, maxVoices, error)) return nullptr;
  return backend;
}

// Checks the extension and its three functions before opening anything. The format check needs an
// open device, so it comes after the backend has taken ownership.
std::unique_ptr<AlBackend> AlBackend::openLoopback(int sampleRate, int maxVoices, AudioLog log,
                                                   std::string& error) {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    error = "the OpenAL library has no loopback renderer (ALC_SOFT_loopback)";
    return nullptr;
  }
  auto openLoop = procAddress<LPALCLOOPBACKOPENDEVICESOFT>(nullptr, "alcLoopbackOpenDeviceSOFT");
  auto supported = procAddress<LPALCISRENDERFORMATSUPPORTEDSOFT>(nullptr, "alcIsRenderFormatSupportedSOFT");
  auto render = procAddress<LPALCRENDERSAMPLESSOFT>(nullptr, "alcRenderSamplesSOFT");
  if (!openLoop || !supported || !render) {
    error = "the loopback renderer's functions are missing";
    return nullptr;
  }
  ALCdevice* device = openLoop(nullptr);
  if (!device) {
    error = "the loopback renderer could not be opened";
    return nullptr;
  }
  std::unique_ptr<AlBackend> backend(new AlBackend(device, true, std::move(log)));
  backend->renderSamples_ = render;
  if (!supported(device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
    error = "the loopback renderer cannot mix stereo float at " + std::to_string(sampleRate) + " Hz";
    return nullptr;
  }
  // Channels and sample type must agree with render(), which reads the mix as interleaved stereo
  // floats. There is no closing zero here because createContext adds it after its own entries.
  const std::vector<ALCint> attributes{ALC_FORMAT_CHANNELS_SOFT,
                                       ALC_STEREO_SOFT,
                                       ALC_FORMAT_TYPE_SOFT,
                                       ALC_FLOAT_SOFT,
                                       ALC_FREQUENCY,
                                       sampleRate,
                                       ALC_HRTF_SOFT,
                                       ALC_FALSE};
  if (!backend->createContext(attributes, maxVoices, error)) return nullptr;
  return backend;
}

bool AlBackend::createContext(const std::vector<ALCint>& attributes, int maxVoices, std::string& error) {
  std::vector<ALCint> all = attributes;
  // Asks for a quarter as many stereo sources as mono ones, but at least one: 64 voices give 16,
  // and 3 voices give 1. The final 0 ends the attribute list.
  all.insert(all.end(), {ALC_MONO_SOURCES, maxVoices, ALC_STEREO_SOURCES, std::max(1, maxVoices / 4), 0});
  context_ = alcCreateContext(device_, all.data());
  if (!context_) {
    error = "the OpenAL context could not be created (error " + std::to_string(alcGetError(device_)) + ")";
    return false;
  }
  makeCurrent();
  // The rate is read back from the device because it may differ from the one asked for.
  ALCint rate = 0;
  alcGetIntegerv(device_, ALC_FREQUENCY, 1, &rate);
  sampleRate_ = rate;
  floatBuffers_ = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;
  // Positions only; we set no velocities, and a Doppler shift would fight the game's own pitch.
  alDopplerFactor(0.0f);
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  // Clears any earlier error, so that the check in the loop below sees only what alGenSources
  // caused.
  alGetError();
  for (int i = 0; i < maxVoices; ++i) {
    ALuint source = 0;
    alGenSources(1, &source);
    // Running out early is not a failure: the pool is just smaller than maxVoices. Only a pool
    // with no sources at all is refused.
    if (alGetError() != AL_NO_ERROR) break;
    sources_.push_back(source);
  }
  if (sources_.empty()) {
    error = "the OpenAL context gave no sources";
    return false;
  }
  voiceClips_.assign(sources_.size(), VoiceClip{});
  // Filled from the highest id down, because acquire takes from the back; the first voice handed
  // out is 0.
  for (std::size_t i = sources_.size(); i-- > 0;) free_.push_back(static_cast<VoiceId>(i));
  if (loopback_) mixBuffer_.resize(kMixChunkFrames * 2);
  return true;
}

// Order matters: sources go before the buffers, since OpenAL refuses to delete a buffer still
// attached to a source, and the context goes before its device. After a failed createContext there
// may be no context, and then only the device is closed.
AlBackend::~AlBackend() {
  if (context_) {
    makeCurrent();
    if (!sources_.empty()) alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
    for (auto& [clip, upload] : uploads_) alDeleteBuffers(1, &upload.buffer);
    // A context still current (on this thread or globally) is not freed by alcDestroyContext.
    if (getThreadContext_ && getThreadContext_() == context_) setThreadContext_(nullptr);
    if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
  }
  if (device_) alcCloseDevice(device_);
}

// Binds this backend's context, per thread when the extension is there. The comparison first
// avoids a needless switch, as nearly every voice call comes through here.
void AlBackend::makeCurrent() {
  if (setThreadContext_) {
    if (getThreadContext_() != context_) setThreadContext_(context_);
  } else if (alcGetCurrentContext() != context_) {
    alcMakeContextCurrent(context_);
  }
}

// Reading the error also clears it, so this happens even after the one report that gets logged. A
// failure repeated every frame therefore fills no log.
void AlBackend::reportError(const char* what) {
  const ALenum err = alGetError();
  if (err == AL_NO_ERROR || reportedError_) return;
  reportedError_ = true;
  if (log_) log_(std::string("audio: OpenAL error ") + std::to_string(err) + " while " + what);
}

// Uploads a clip on first use and finds it by address afterwards. Without float buffer support the
// samples are converted to 16-bit first. The context must already be current.
ALuint AlBackend::bufferFor(const ClipPtr& clip) {
  if (auto it = uploads_.find(clip.get()); it != uploads_.end()) return it->second.buffer;
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  const auto samples = clip->samples();
  const bool stereo = clip->channels() == 2;
  if (floatBuffers_) {
    alBufferData(buffer, stereo ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32, samples.data(),
                 static_cast<ALsizei>(samples.size_bytes()), clip->sampleRate());
  } else {
    const std::vector<std::int16_t> pcm = clip->toInt16();
    alBufferData(buffer, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)), clip->sampleRate());
  }
  reportError("uploading a clip");
  uploads_.emplace(clip.get(), Upload{clip, buffer});
  return buffer;
}

// Touches only the free list, so no context is needed. An empty list gives nullopt, and the caller
// decides what to drop.
std::optional<VoiceId> AlBackend::acquire() {
  if (free_.empty()) return std::nullopt;
  const VoiceId id = free_.back();
  free_.pop_back();
  return id;
}

void AlBackend::release(VoiceId voice) {
  makeCurrent();
  alSourceStop(sources_[voice]);
  // Detaching the buffer lets purgeUnusedClips delete it later; OpenAL refuses while a source
  // still uses it.
  alSourcei(sources_[voice], AL_BUFFER, 0);
  voiceClips_[voice] = VoiceClip{};
  free_.push_back(voice);
}

// Restarts the voice whatever it was doing. The source is stopped first because OpenAL rejects a
// new buffer on a playing or paused one, and voiceClips_ is set before seek, which reads it.
void AlBackend::start(VoiceId voice, const ClipPtr& clip, const VoiceParams& params, double offsetSeconds) {
  makeCurrent();
  const ALuint source = sources_[voice];
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(bufferFor(clip)));
  voiceClips_[voice] = VoiceClip{clip->sampleRate(), clip->frames()};
  apply(voice, params);
  // An empty clip is never played, so state() reports the voice as Stopped.
  if (clip->frames() == 0) return;
  seek(voice, offsetSeconds);
  alSourcePlay(source);
  reportError("starting a voice");
}

void AlBackend::pause(VoiceId voice) {
  makeCurrent();
  alSourcePause(sources_[voice]);
}

void AlBackend::resume(VoiceId voice) {
  makeCurrent();
  ALint state = 0;
  alGetSourcei(sources_[voice], AL_SOURCE_STATE, &state);
  // Playing a source that is not paused would restart it from the beginning, so only a paused one
  // is touched.
  if (state == AL_PAUSED) alSourcePlay(sources_[voice]);
}

void AlBackend::apply(VoiceId voice, const VoiceParams& p) {
  makeCurrent();
  const ALuint s = sources_[voice];
  alSourcef(s, AL_GAIN, p.gain);
  alSourcef(s, AL_PITCH, p.pitch);
  alSourcei(s, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
  alSourcei(s, AL_SOURCE_RELATIVE, p.relative ? AL_TRUE : AL_FALSE);
  // A relative voice sits on the listener and, with a rolloff of 0 below, is heard at the same
  // level whatever its distances say.
  if (p.relative) {
    alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
  } else {
    alSource3f(s, AL_POSITION, p.position.x, p.position.y, p.position.z);
  }
  alSourcef(s, AL_REFERENCE_DISTANCE, p.minDistance);
  alSourcef(s, AL_MAX_DISTANCE, p.maxDistance);
  alSourcef(s, AL_ROLLOFF_FACTOR, p.relative ? 0.0f : 1.0f);
  reportError("setting a voice's parameters");
}

VoiceState AlBackend::state(VoiceId voice) {
  makeCurrent();
  ALint state = 0;
  alGetSourcei(sources_[voice], AL_SOURCE_STATE, &state);
  if (state == AL_PLAYING) return VoiceState::Playing;
  if (state == AL_PAUSED) return VoiceState::Paused;
  // Also covers a source that has not been played yet.
  return VoiceState::Stopped;
}

double AlBackend::offset(VoiceId voice) {
  makeCurrent();
  if (voiceClips_[voice].rate == 0) return 0.0;
  ALint frame = 0;
  alGetSourcei(sources_[voice], AL_SAMPLE_OFFSET, &frame);
  return static_cast<double>(frame) / voiceClips_[voice].rate;
}

void AlBackend::seek(VoiceId voice, double seconds) {
  makeCurrent();
  const VoiceClip& clip = voiceClips_[voice];
  if (clip.rate == 0 || clip.frames == 0) return;
  // Rounds to the nearest frame and keeps it inside the clip: at 48000 Hz, 0.5 s is frame 24000,
  // but a clip of 24000 frames stops it at 23999.
  const auto frame = std::clamp<std::int64_t>(std::llround(seconds * clip.rate), 0, clip.frames - 1);
  alSourcei(sources_[voice], AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
}

void AlBackend::setListener(Vec3 position, Vec3 forward, Vec3 up, float gain) {
  makeCurrent();
  alListener3f(AL_POSITION, position.x, position.y, position.z);
  const ALfloat orientation[6] = {forward.x, forward.y, forward.z, up.x, up.y, up.z};
  alListenerfv(AL_ORIENTATION, orientation);
  alListenerf(AL_GAIN, gain);
}

// Mixes in chunks that fit mixBuffer_, so 2500 frames become 1024, 1024 and 452. The peaks cover
// the whole call, while the sink gets each chunk as a view of the buffer that the next chunk
// overwrites. With a real output device it returns an empty block.
RenderBlock AlBackend::render(std::int64_t frames, const RenderSink& sink) {
  RenderBlock block;
  if (!loopback_) return block;
  makeCurrent();
  while (frames > 0) {
    const auto chunk = static_cast<ALCsizei>(std::min<std::int64_t>(frames, kMixChunkFrames));
    renderSamples_(device_, mixBuffer_.data(), chunk);
    for (ALCsizei i = 0; i < chunk; ++i) {
      block.peakLeft = std::max(block.peakLeft, std::abs(mixBuffer_[2 * i]));
      block.peakRight = std::max(block.peakRight, std::abs(mixBuffer_[2 * i + 1]));
    }
    if (sink) sink(std::span<const float>(mixBuffer_.data(), static_cast<std::size_t>(chunk) * 2));
    frames -= chunk;
  }
  return block;
}

void AlBackend::purgeUnusedClips() {
  makeCurrent();
  for (auto it = uploads_.begin(); it != uploads_.end();) {
    // A count of 1 means uploads_ holds the last reference, so no source or voice elsewhere still
    // needs the clip.
    if (it->second.clip.use_count() == 1) {
      alDeleteBuffers(1, &it->second.buffer);
      it = uploads_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace quelmo::audio::detail
