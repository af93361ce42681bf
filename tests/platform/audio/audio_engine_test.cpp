// The engine binding of audio: sources and listeners on scene objects of a real headless engine, clips
// from content by path, and the mix kept in step with game time by the audio system.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/audio_types_registration.h"
#include "platform/audio/wav_file.h"
#include "platform/core/engine.h"
#include "platform/scene/content_scenes.h"
#include "tests/platform/audio/audio_test_support.h"
#include "tests/support/test_paths.h"

namespace quelmo::audio {
namespace {

// One engine frame in seconds. makeEngine sets it as the frame step and runFor divides by it, so
// times in the tests turn into exact frame counts: 0.5 s is 30 frames.
constexpr double kStep = 1.0 / 60.0;

// Replaces the file if it is already there, which engineWithScene relies on to swap the scene
// written by SetUp. The stream is a temporary, so the text is flushed and the file closed by the
// end of the statement, before an engine reads it.
void write(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// std::to_string gives a plain decimal number that JSON accepts, such as 0.500000 for 0.5.
std::string toneDefinition(double seconds) {
  return R"({"duration": )" + std::to_string(seconds) + R"(, "parts": [{"type": "tone", "frequency": 440}]})";
}

// Writes what it sees of a source in every frame hook, with the game time of that frame.
class Watcher : public Behaviour {
 public:
  // The name a scene file gives as "type" to get this component.
  static constexpr const char* kTypeName = "Watcher";
  // Makes the field fillable from a scene file, where {"ref": "Speaker"} points it at the source
  // on the object of that name.
  static void reflect(TypeBuilder<Watcher>& t) { t.field("source", &Watcher::source); }
  Ref<AudioSource> source;
  struct Sample {
    double time;
    bool playing;
  };
  std::vector<Sample> seen;
  // Reads the source without a null check, so a scene that uses a Watcher must set its source.
  void onFrame() override { seen.push_back({engine().time(), source->isPlaying()}); }
};

class AudioEngineTest : public ::testing::Test {
 protected:
  // Runs before each test. The types must be in the registry and the content files on disk before
  // makeEngine builds an engine from them. Tests add or replace files afterwards, but before the
  // load that reads them.
  void SetUp() override {
    testing::useNullOutputOnly();
    registerTypes(*registry);
    registry->add<Watcher>();
    write(dir / "build.json", R"({"scenes": ["One"]})");
    write(dir / "scenes/One.json", R"({"objects": []})");
    write(dir / "resources/sounds/Half.json", toneDefinition(0.5));
    write(dir / "resources/sounds/Second.json", toneDefinition(1.0));
  }

  // Builds an engine on this test's registry and folder. The fixed frame step makes a frame count
  // stand for a known game time, and the captured log is what problems() and the countContaining
  // checks read. With headless on, the audio device runs in loopback mode, which renders without
  // an output.
  std::unique_ptr<Engine> makeEngine(bool headless = true, AudioSystemSettings settings = {}) {
    EngineConfig c;
    c.name = "audio-test";
    c.registry = registry;
    c.seed = 1;
    c.captureLog = true;
    c.frameStep = kStep;
    c.headless = headless;
    c.contentDir = dir;
    auto e = std::make_unique<Engine>(c);
    installContent(*e);
    installAudio(*e, settings);
    return e;
  }

  // An engine whose scene is `sceneText` (loaded before the first frame).
  std::unique_ptr<Engine> engineWithScene(const std::string& sceneText) {
    // Takes the place of the empty scene from SetUp, so it has to be written before loadSceneNow
    // reads it.
    write(dir / "scenes/One.json", sceneText);
    auto e = makeEngine();
    // An EXPECT, because the fatal ASSERT macros only work in functions that return void.
    EXPECT_TRUE(e->loadSceneNow("One"));
    return e;
  }

  // Paths are relative to the resources folder and have no extension: "sounds/Half" is
  // resources/sounds/Half.json.
  static std::shared_ptr<const AudioClipResource> clip(Engine& e, const std::string& path) {
    return e.resources().require<AudioClipResource>(path);
  }

  // A source on a new object, not playing on its own.
  static AudioSource& sourceOn(Engine& e, const std::string& name, const std::string& clipPath) {
    auto* s = e.createObject(name).addComponent<AudioSource>();
    // Switched off before a frame runs, since a source with playOnAwake set would start by itself
    // in onStart and blur what the test's own play() does.
    s->playOnAwake = false;
    s->clip = clip(e, clipPath);
    return *s;
  }

  // Rounds to the nearest frame instead of truncating, because a quotient such as 0.2 / kStep may
  // land just below 12 and would then lose a frame.
  static void runFor(Engine& e, double seconds) { e.run(static_cast<int>(std::lround(seconds / kStep))); }

  // Counts the log entries above or beside Info level, so a test that expects 0 also fails on a
  // stray warning. The const_cast is there to call log() through a const reference.
  static size_t problems(const Engine& e) {
    size_t n = 0;
    for (const auto& entry : const_cast<Engine&>(e).log().entries())
      if (entry.level != LogLevel::Info) ++n;
    return n;
  }

  // GoogleTest builds a new fixture for each test, so neither the registry nor the folder carries
  // over between tests. Engines made within one test share both.
  std::shared_ptr<TypeRegistry> registry = std::make_shared<TypeRegistry>();
  std::filesystem::path dir = quelmo::testing::freshTestFolder();
};

// One row of PlayingFollowsGameTime: how the 0.5 s clip is played and whether it should still be
// heard after the given time.
struct TimingCase {
  const char* what;
  float pitch;
  bool loop;
  double after;  // seconds of engine frames since play()
  bool playing;
};

// The 0.5 s clip lasts 30 frames at pitch 1, so it plays at frame 24 and is over at frame 36.
// Pitch 2 halves that to 0.25 s or 15 frames, which lies between the checks at frames 12 and 18. A
// looping source passes its end and goes on.
TEST_F(AudioEngineTest, PlayingFollowsGameTime) {
  const TimingCase cases[] = {
      {"0.5 s clip after 0.4 s", 1.0f, false, 0.4, true}, {"0.5 s clip after 0.6 s", 1.0f, false, 0.6, false},
      {"pitch 2 after 0.2 s", 2.0f, false, 0.2, true},    {"pitch 2 after 0.3 s", 2.0f, false, 0.3, false},
      {"loop after 0.6 s", 1.0f, true, 0.6, true},        {"loop after 2 s", 1.0f, true, 2.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto e = makeEngine();
    e->step();
    AudioSource& s = sourceOn(*e, "Speaker", "sounds/Half");
    s.setPitch(c.pitch);
    s.setLoop(c.loop);
    EXPECT_FALSE(s.isPlaying());
    s.play();
    // play() shows at once, before another frame has run.
    EXPECT_TRUE(s.isPlaying());
    runFor(*e, c.after);
    EXPECT_EQ(s.isPlaying(), c.playing);
    EXPECT_EQ(problems(*e), 0u);
  }
}

TEST_F(AudioEngineTest, PlayOnAwakeFromContentEndsOnTheFrameTheClipRunsOut) {
  // Started in the first frame's onStart at time 0, a 0.5 s clip is heard by the frame hooks up to
  // 29/60 s and is over at 30/60 s. A source with playOnAwake off stays quiet.
  auto e = engineWithScene(R"({"objects": [
    {"name": "Speaker", "components": [{"type": "AudioSource", "fields": {"clip": "sounds/Half"}}]},
    {"name": "Quiet", "components": [{"type": "AudioSource", "fields": {"clip": "sounds/Half", "playOnAwake": false}}]},
    {"name": "Eyes", "components": [{"type": "Watcher", "fields": {"source": {"ref": "Speaker"}}}]}]})");
  runFor(*e, 1.0);
  const auto& seen = e->find("Eyes")->getComponent<Watcher>()->seen;
  // -1 means not seen yet, as game time starts at 0. lastPlaying takes the latest playing sample
  // while firstQuiet keeps the earliest quiet one, so a sound that stopped and came back would
  // push lastPlaying past its expected value.
  double lastPlaying = -1, firstQuiet = -1;
  for (const auto& s : seen) {
    if (s.playing) lastPlaying = s.time;
    if (!s.playing && firstQuiet < 0) firstQuiet = s.time;
  }
  EXPECT_NEAR(seen.front().time, 0.0, 1e-9);
  // The source has already started when the first frame hook runs, so onStart comes before
  // onFrame.
  EXPECT_TRUE(seen.front().playing);
  EXPECT_NEAR(lastPlaying, 29 * kStep, 1e-6);
  EXPECT_NEAR(firstQuiet, 30 * kStep, 1e-6);
  EXPECT_FALSE(e->find("Quiet")->getComponent<AudioSource>()->isPlaying());
  EXPECT_EQ(problems(*e), 0u);
}

TEST_F(AudioEngineTest, DestroyingTheObjectStopsAndFreesItsSource) {
  auto e = makeEngine();
  e->step();
  AudioSource& s = sourceOn(*e, "Speaker", "sounds/Second");
  s.setLoop(true);
  s.play();
  // A one-shot on top of the loop gives the source two voices, so the test covers the freeing of
  // both kinds.
  s.playOneShot(clip(*e, "sounds/Half"));
  Ref<AudioSource> ref(s);
  AudioDevice& device = audioOf(*e).device();
  // Taken while the source is alive. After the object is gone, only this handle, the device and
  // the Ref may be used, as the plain reference dangles.
  const SourceHandle h = s.handle();
  runFor(*e, 0.2);
  // At 0.2 s the looping clip and the 0.5 s one-shot both still sound, one voice each.
  EXPECT_EQ(device.voicesInUse(), 2);
  e->destroy(s.object());
  EXPECT_TRUE(s.isPlaying()) << "the object still exists until the end of the frame";
  // The end of this frame carries out the destroy: the Ref becomes empty and the device drops the
  // source along with its voices.
  e->step();
  EXPECT_TRUE(ref.empty());
  EXPECT_FALSE(device.exists(h));
  EXPECT_EQ(device.sourceCount(), 0u);
  EXPECT_EQ(device.voicesInUse(), 0);
  // Runs on past the freed source to show that later frames log no problem about it.
  runFor(*e, 0.5);
  EXPECT_EQ(problems(*e), 0u);
}

TEST_F(AudioEngineTest, DisablingPausesAndEnablingResumesOnlyThatPause) {
  auto e = makeEngine();
  e->step();
  AudioSource& s = sourceOn(*e, "Speaker", "sounds/Half");
  s.play();
  runFor(*e, 0.2);
  s.setEnabled(false);
  EXPECT_FALSE(s.isPlaying());
  // A disabled source reports itself as paused, not stopped, so its place in the clip is kept.
  EXPECT_TRUE(s.isPaused());
  // Twice the clip's length. If the clip ran on while disabled, it would be over before the source
  // is enabled again.
  runFor(*e, 1.0);
  s.setEnabled(true);
  EXPECT_TRUE(s.isPlaying());
  runFor(*e, 0.2);
  EXPECT_TRUE(s.isPlaying()) << "0.1 s of the clip are left";
  // The clip has now played 0.2 + 0.2 + 0.15 = 0.55 s of enabled time, past its 0.5 s end.
  runFor(*e, 0.15);
  EXPECT_FALSE(s.isPlaying());

  // Deactivating the object is the same; a pause the game made stays across it.
  s.play();
  s.object().setActive(false);
  EXPECT_TRUE(s.isPaused());
  s.object().setActive(true);
  EXPECT_TRUE(s.isPlaying());
  // Here the pause comes from the game before the source is disabled. Enabling lifts only a pause
  // that disabling caused, so this one lasts until unPause().
  s.pause();
  s.setEnabled(false);
  s.setEnabled(true);
  EXPECT_TRUE(s.isPaused());
  s.unPause();
  EXPECT_TRUE(s.isPlaying());

  // A disabled source does not start, and says so once.
  s.stop();
  s.setEnabled(false);
  s.play();
  s.play();
  EXPECT_FALSE(s.isPlaying());
  // Two refused play() calls leave one log entry, so a script that calls play() every frame does
  // not flood the log.
  EXPECT_EQ(e->log().countContaining("play() ignored while the source is disabled"), 1u);
}

TEST_F(AudioEngineTest, ANewClipWaitsForTheNextPlay) {
  auto e = makeEngine();
  e->step();
  AudioSource& s = sourceOn(*e, "Speaker", "sounds/Half");
  s.play();
  runFor(*e, 0.2);
  // Changing the clip during playback leaves the running voice alone; the new clip is only picked
  // up by the next play().
  s.setClip(clip(*e, "sounds/Second"));
  EXPECT_TRUE(s.isPlaying());
  // 0.2 + 0.4 = 0.6 s since play(), past the end of the 0.5 s clip. Had the 1 s clip taken over,
  // the source would still be playing.
  runFor(*e, 0.4);
  EXPECT_FALSE(s.isPlaying()) << "the 0.5 s clip played to its end";
  s.play();
  runFor(*e, 0.8);
  EXPECT_TRUE(s.isPlaying()) << "now the 1 s clip plays";
  // The tolerance is a little more than one frame of 1/60 s.
  EXPECT_NEAR(s.time(), 0.8, 0.02);
  runFor(*e, 0.3);
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioEngineTest, OperationsByNameAndOneShots) {
  auto e = makeEngine();
  e->step();
  AudioSource& s = sourceOn(*e, "Speaker", "sounds/Half");
  SceneObject& o = s.object();
  // The names here are the strings by which an operation can be called on an object without
  // knowing the component's type. The call goes to the object and reaches the source on it.
  EXPECT_TRUE(e->callOperationOn(o, "Play"));
  runFor(*e, 0.1);
  EXPECT_TRUE(e->callOperationOn(o, "Pause"));
  EXPECT_TRUE(s.isPaused());
  EXPECT_TRUE(e->callOperationOn(o, "UnPause"));
  EXPECT_TRUE(s.isPlaying());
  EXPECT_TRUE(e->callOperationOn(o, "Stop"));
  EXPECT_FALSE(s.isPlaying());
  // Stop rewinds to exactly 0, unlike Pause, which keeps the place reached.
  EXPECT_EQ(s.time(), 0.0);

  // A one-shot plays over nothing, at pitch 2 for half its length.
  s.setPitch(2.0f);
  s.playOneShot(clip(*e, "sounds/Half"), 0.5f);
  // isPlaying() counts one-shots as well, even though the source's own clip is stopped.
  EXPECT_TRUE(s.isPlaying());
  // At pitch 2 the 0.5 s clip lasts 0.25 s, so it still sounds after 0.2 s and is over after 0.3
  // s.
  runFor(*e, 0.2);
  EXPECT_TRUE(s.isPlaying());
  runFor(*e, 0.1);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(problems(*e), 0u);
}

TEST_F(AudioEngineTest, TheFirstEnabledListenerHearsSourcesWhereTheirObjectsAre) {
  auto e = makeEngine();
  // An ASSERT, since the levels read below come from the loopback renderer and would mean nothing
  // in another mode.
  ASSERT_EQ(audioOf(*e).device().mode(), AudioMode::Loopback);
  SceneObject& a = e->createObject("Ears A");
  auto* first = a.addComponent<AudioListener>();
  // Disabled before the first frame, so the listener made second has to be chosen although this
  // one was created earlier.
  first->setEnabled(false);
  SceneObject& b = e->createObject("Ears B");
  b.addComponent<AudioListener>();
  b.transform().setEulerAngles({0, 180, 0});  // facing -z: +x is on its left
  AudioSource& s = sourceOn(*e, "Speaker", "sounds/Second");
  s.setSpatialBlend(1.0f);
  // The source is 5 units away, well inside the minimum distance of 100, so distance does not fade
  // it and the two sides differ by direction alone.
  s.setDistanceRange(100.0f, 500.0f);
  s.setLoop(true);
  s.object().transform().setPosition({5, 0, 0});
  s.play();

  struct Heard {
    float left, right;
  };
  // Lets six frames pass before reading the levels, so that changes to listeners and positions
  // have reached the device and the block measured lies after the mixer's ramp.
  auto hear = [&] {
    runFor(*e, 0.1);
    RenderLevels l = audioOf(*e).device().lastRender();
    return Heard{l.peakLeft, l.peakRight};
  };
  Heard h = hear();
  EXPECT_EQ(audioOf(*e).activeListener(), b.getComponent<AudioListener>());
  EXPECT_GT(h.left, 2 * h.right) << "Ears B hears the source on its left";

  // Both listeners are enabled now, and the one created first wins.
  first->setEnabled(true);
  h = hear();
  EXPECT_EQ(audioOf(*e).activeListener(), first);
  EXPECT_GT(h.right, 2 * h.left) << "Ears A, facing +z, hears it on its right";

  s.object().transform().setPosition({-5, 0, 0});
  h = hear();
  EXPECT_GT(h.left, 2 * h.right) << "the source follows its object";

  // The listener component itself stays enabled; its inactive object is enough to rule it out.
  a.setActive(false);
  h = hear();
  EXPECT_EQ(audioOf(*e).activeListener(), b.getComponent<AudioListener>());
  EXPECT_GT(h.right, 2 * h.left) << "back to Ears B once A's object is inactive";
  e->destroy(b);
  e->step();
  // B is destroyed and A's object is still inactive, so no listener is left and the pointer is
  // null instead of dangling.
  EXPECT_EQ(audioOf(*e).activeListener(), nullptr);
}

TEST_F(AudioEngineTest, ClipFieldsComeFromContentByPathAndShareOneClip) {
  {
    // A WAV made by the audio layer itself, so the loader's second kind is read too.
    const std::vector<std::uint8_t> bytes = encodeWav(*testing::makeTone(0.25));
    write(dir / "resources/sounds/wav/Blip.wav", std::string(bytes.begin(), bytes.end()));
  }
  auto e = engineWithScene(R"({"objects": [
    {"name": "A", "components": [{"type": "AudioSource", "fields": {
       "clip": "sounds/Half", "loop": true, "playOnAwake": false, "volume": 0.5, "pitch": 1.5,
       "spatialBlend": 1, "minDistance": 2, "maxDistance": 40}}]},
    {"name": "B", "components": [{"type": "AudioSource", "fields": {"clip": "sounds/Half"}}]},
    {"name": "C", "components": [{"type": "AudioSource", "fields": {"clip": "sounds/wav/Blip"}}]},
    {"name": "D", "components": [{"type": "AudioSource", "fields": {"clip": null}}]}]})");
  // One frame is enough for the sources to hand their fields to the device and for playOnAwake to
  // start B and C.
  e->step();
  auto* a = e->find("A")->getComponent<AudioSource>();
  auto* b = e->find("B")->getComponent<AudioSource>();
  auto* c = e->find("C")->getComponent<AudioSource>();
  ASSERT_TRUE(a->clip && b->clip && c->clip);
  EXPECT_EQ(a->clip->path(), "sounds/Half");
  EXPECT_NEAR(a->clip->length(), 0.5, 1e-9);
  // A and B name the same path, so both must point at the same samples, not at equal copies.
  EXPECT_EQ(a->clip->clip(), b->clip->clip()) << "one synthesis for both sources";
  EXPECT_NEAR(c->clip->length(), 0.25, 1e-9);
  EXPECT_EQ(e->find("D")->getComponent<AudioSource>()->clip, nullptr);

  // Reads the values back from the device, which shows that the JSON fields got past the
  // component. A spatialBlend of 1 arrives there as spatial being true.
  const SourceSettings set = audioOf(*e).device().settings(a->handle());
  EXPECT_TRUE(set.loop);
  EXPECT_FLOAT_EQ(set.volume, 0.5f);
  EXPECT_FLOAT_EQ(set.pitch, 1.5f);
  EXPECT_TRUE(set.spatial);
  EXPECT_FLOAT_EQ(set.minDistance, 2.0f);
  EXPECT_FLOAT_EQ(set.maxDistance, 40.0f);
  EXPECT_FALSE(a->isPlaying());
  EXPECT_TRUE(b->isPlaying());
  EXPECT_TRUE(c->isPlaying());
  EXPECT_EQ(problems(*e), 0u);

  // Direct writes to the fields reach the device at the end of the frame.
  a->volume = 0.25f;
  // A plain assignment does not go through a setter, so the device only learns of the new volume
  // when a frame runs.
  e->step();
  EXPECT_FLOAT_EQ(audioOf(*e).device().settings(a->handle()).volume, 0.25f);
}

TEST_F(AudioEngineTest, TemplateCopiesPlayOnAwakeUntilADelayedDestroy) {
  write(dir / "resources/Fx/Boom.json", R"({"object": {"name": "Boom",
    "components": [{"type": "AudioSource", "fields": {"clip": "sounds/Second", "spatialBlend": 1}}]}})");
  auto e = makeEngine();
  e->step();
  SceneObject& near = e->instantiate("Fx/Boom", {1, 0, 0});
  SceneObject& far = e->instantiate("Fx/Boom", {50, 0, 0});
  e->destroy(near, 0.3f);
  // This frame starts both copies. The delayed destroy has about 0.28 s left, so the near copy can
  // still be used here.
  e->step();
  auto* a = near.getComponent<AudioSource>();
  auto* b = far.getComponent<AudioSource>();
  EXPECT_TRUE(a->isPlaying());
  EXPECT_TRUE(b->isPlaying());
  EXPECT_EQ(a->clip->clip(), b->clip->clip());
  EXPECT_FLOAT_EQ(audioOf(*e).device().settings(b->handle()).position.x, 50.0f);
  // 25 frames, about 0.42 s, have now passed. That is beyond the 0.3 s delay but short of the 1 s
  // clip, so the near copy went because it was destroyed and not because its sound ended. Its
  // references must not be used from here on.
  runFor(*e, 0.4);
  EXPECT_EQ(audioOf(*e).device().sourceCount(), 1u) << "the destroyed copy took its sound with it";
  EXPECT_TRUE(b->isPlaying());
  EXPECT_EQ(problems(*e), 0u);
}

// One row of BadClipPathsAreContentProblemsNamingTheField. The value is pasted into the scene as
// it stands, so a path carries its own quotes while 3 stays a number.
struct BadClipCase {
  const char* what;
  const char* value;     // the JSON written for the field
  const char* expected;  // the problem that must be logged
};

// A scene change frees the clips only the old scene used (their samples and the device's upload); a clip
// the new scene uses too is the same clip, not made again.
TEST_F(AudioEngineTest, ASceneChangeFreesTheClipsOnlyTheOldSceneUsed) {
  // Replaces the list from SetUp so that scene "Two" is known too, before the engine is made.
  write(dir / "build.json", R"({"scenes": ["One", "Two"]})");
  write(dir / "scenes/Two.json", R"({"objects": [
    {"name": "Again", "components": [{"type": "AudioSource", "fields": {"clip": "sounds/Half"}}]}]})");
  auto e = engineWithScene(R"({"objects": [
    {"name": "Both", "components": [{"type": "AudioSource", "fields": {"clip": "sounds/Half"}}]},
    {"name": "Only", "components": [{"type": "AudioSource", "fields": {"clip": "sounds/Second"}}]}]})");
  runFor(*e, 0.2);  // both play, so both are uploaded to the device
  // A weak pointer, since a shared one held by the test would itself keep the clip alive.
  std::weak_ptr<const AudioClip> only = e->find("Only")->getComponent<AudioSource>()->clip->clip();
  const AudioClip* both = e->find("Both")->getComponent<AudioSource>()->clip->clip().get();
  ASSERT_TRUE(e->loadSceneNow("Two"));
  EXPECT_TRUE(only.expired()) << "nothing holds the old scene's own clip any more";
  EXPECT_FALSE(e->resources().cached<AudioClipResource>("sounds/Second"));
  // The same address shows that the shared clip lived through the change of scene.
  EXPECT_EQ(e->find("Again")->getComponent<AudioSource>()->clip->clip().get(), both);
  runFor(*e, 0.2);
  EXPECT_TRUE(e->find("Again")->getComponent<AudioSource>()->isPlaying());
  EXPECT_EQ(problems(*e), 0u);
}

TEST_F(AudioEngineTest, BadClipPathsAreContentProblemsNamingTheField) {
  write(dir / "resources/sounds/Broken.json", R"({"duration": -1, "parts": [{"type": "tone"}]})");
  // A valid definition outside the resources folder, so the file's content gives no reason to
  // refuse it.
  write(dir / "outside.json", toneDefinition(0.5));
  const BadClipCase cases[] = {
      {"climbs out", R"("../../outside")",
       "scenes/One.json: A: AudioSource.clip: bad audio clip path \"../../outside\""},
      {"absolute", R"("/etc/sounds")",
       "scenes/One.json: A: AudioSource.clip: bad audio clip path \"/etc/sounds\""},
      {"missing", R"("sounds/Nothing")", "scenes/One.json: A: AudioSource.clip: no sound file"},
      {"broken definition", R"("sounds/Broken")", "Broken.json: duration"},
      {"not a path", "3",
       "scenes/One.json: A: AudioSource.clip: wrong type: expected the path of a audio clip resource"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The helper also expects the load to succeed: a bad clip path is logged as a problem and does
    // not stop the scene.
    auto e = engineWithScene(
        std::string(
            R"({"objects": [{"name": "A", "components": [{"type": "AudioSource", "fields": {"clip": )") +
        c.value + "}}]}]}");
    EXPECT_EQ(e->log().countContaining(c.expected), 1u);
    // The field must be named exactly once in every case, including the broken definition, whose
    // expected text names only the sound file.
    EXPECT_EQ(e->log().countContaining("AudioSource.clip"), 1u);
    auto* s = e->find("A")->getComponent<AudioSource>();
    ASSERT_NE(s, nullptr) << "the object is still built";
    EXPECT_EQ(s->clip, nullptr);
    e->run(3);  // a source without a clip plays nothing and fails nowhere
    EXPECT_FALSE(s->isPlaying());
  }
}

TEST_F(AudioEngineTest, WindowedWithoutAnOutputGoesSilentAndSaysSoOnce) {
  AudioSystemSettings settings;
  // No output has this name, so opening the device fails and it falls back to silent mode.
  settings.deviceName = "quelmo test: no such output";
  auto e = makeEngine(false, settings);
  EXPECT_EQ(audioOf(*e).device().mode(), AudioMode::Silent);
  e->step();
  AudioSource& s = sourceOn(*e, "Speaker", "sounds/Half");
  s.play();
  // The 0.5 s clip is checked at 0.4 s and 0.6 s, as with a working device: time moves on though
  // nothing is mixed for an output.
  runFor(*e, 0.4);
  EXPECT_TRUE(s.isPlaying()) << "silence still keeps time";
  runFor(*e, 0.2);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(e->log().countContaining("sound is off"), 1u);
}

TEST_F(AudioEngineTest, ASoundAtAPointPlaysInTheDispatchingEngine) {
  auto e = makeEngine();
  auto other = makeEngine();
  e->step();
  {
    // playClipAtPoint takes no engine, so the scope tells it which one to use. The second engine
    // exists to show that the sound does not end up there.
    Engine::Scope scope(*e);
    playClipAtPoint(clip(*e, "sounds/Half"), {1, 2, 3}, 0.8f);
  }
  EXPECT_EQ(audioOf(*e).device().voicesInUse(), 1);
  EXPECT_EQ(audioOf(*other).device().voicesInUse(), 0);
  runFor(*e, 0.4);
  EXPECT_EQ(audioOf(*e).device().voicesInUse(), 1);
  runFor(*e, 0.2);
  EXPECT_EQ(audioOf(*e).device().voicesInUse(), 0);
  // The source made for this sound goes away when the clip ends, so such calls do not pile up
  // sources.
  EXPECT_EQ(audioOf(*e).device().sourceCount(), 0u);
}

}  // namespace
}  // namespace quelmo::audio
