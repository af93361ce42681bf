// What the loopback renderer actually mixes: levels, placement, several devices in one process.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/audio/audio_device.h"
#include "tests/platform/audio/audio_test_support.h"

namespace quelmo::audio {
namespace {

using testing::makeTone;

// A device that mixes only when render() is called, so a test decides how much time passes. The
// flag states which way the world's axes are handed, which settles the side that counts as right.
std::unique_ptr<AudioDevice> loopback(bool leftHanded = true) {
  testing::useNullOutputOnly();
  AudioDeviceSettings settings;
  settings.mode = AudioMode::Loopback;
  settings.leftHandedWorld = leftHanded;
  auto device = std::make_unique<AudioDevice>(settings);
  EXPECT_EQ(device->mode(), AudioMode::Loopback);
  return device;
}

// The louder channel's peak, for tests that care about level and not about side.
float loudest(const RenderLevels& l) {
  return std::max(l.peakLeft, l.peakRight);
}

// The mixer ramps a change of gain or place over its first samples, so a peak over a block holding a
// change still shows the old level: let one block pass, then measure the next.
RenderLevels settled(AudioDevice& device) {
  device.render(0.02);
  // 0.1 s holds 44 periods of the 440 Hz tone, so the peak is that of full waves. lastRender()
  // covers this block only. A call moves the device's time on by 0.12 s in total.
  device.render(0.1);
  return device.lastRender();
}

TEST(AudioMix, LevelsFollowPlayVolumePauseAndStop) {
  auto device = loopback();
  const SourceHandle h = device->createSource();
  // Long enough for the whole test: the eight measurements take under 1 s of device time together.
  device->setClip(h, makeTone(5.0));
  EXPECT_EQ(loudest(settled(*device)), 0.0f);
  device->play(h);
  const float full = loudest(settled(*device));
  EXPECT_GT(full, 0.1f);
  device->setVolume(h, 0.5f);
  // Compared as a ratio, so the test does not depend on the absolute level at which the mixer
  // plays a centred mono clip.
  EXPECT_NEAR(loudest(settled(*device)) / full, 0.5f, 0.02f);
  device->setVolume(h, 0.0f);
  EXPECT_EQ(loudest(settled(*device)), 0.0f);
  // Volume 0 silences the source without stopping it.
  EXPECT_TRUE(device->isPlaying(h));
  device->setVolume(h, 1.0f);
  device->setMasterVolume(0.0f);
  EXPECT_EQ(loudest(settled(*device)), 0.0f);
  device->setMasterVolume(1.0f);
  device->pause(h);
  EXPECT_EQ(loudest(settled(*device)), 0.0f);
  device->unpause(h);
  // Back at the full level, which also shows that both volumes were restored and the pause kept
  // the voice.
  EXPECT_NEAR(loudest(settled(*device)), full, 0.02f);
  device->stop(h);
  EXPECT_EQ(loudest(settled(*device)), 0.0f);
}

TEST(AudioMix, SinkReceivesEveryRenderedFrame) {
  auto device = loopback();
  std::size_t values = 0;
  double energy = 0.0;
  // The sink gets interleaved stereo, so the block size counts values and not frames.
  device->setRenderSink([&](std::span<const float> block) {
    values += block.size();
    for (float s : block) energy += static_cast<double>(s) * s;
  });
  const SourceHandle h = device->createSource();
  device->playOneShot(h, makeTone(0.5));
  for (int i = 0; i < 60; ++i) device->render(1.0 / 60.0);
  // 60 renders of 1/60 s make 1 s, 800 frames each, with two values per frame. The clip lasts only
  // 0.5 s, so silent frames reach the sink as well.
  EXPECT_EQ(values, 2u * 48000u);
  EXPECT_GT(energy, 1.0);
}

// One placement: which way the listener at the origin faces, where the source is, and which side
// should be louder.
struct PlaceCase {
  const char* what;
  bool leftHanded;
  Vec3 forward;
  Vec3 source;
  bool rightLouder;
};

class AudioMixPlacement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(AudioMixPlacement, PansToTheSideTheSourceIsOn) {
  const PlaceCase& c = GetParam();
  auto device = loopback(c.leftHanded);
  device->setListener({0, 0, 0}, c.forward, {0, 1, 0});
  const SourceHandle h = device->createSource();
  device->setClip(h, makeTone(1.0));
  device->setSpatial(h, true);
  device->setPosition(h, c.source);
  device->play(h);
  const RenderLevels l = settled(*device);
  // The factor 1.5 asks for a clear difference, not one that rounding could produce.
  if (c.rightLouder) {
    EXPECT_GT(l.peakRight, 1.5f * l.peakLeft);
  } else {
    EXPECT_GT(l.peakLeft, 1.5f * l.peakRight);
  }
}

// With y up, a listener in a left-handed world that faces +z has +x on its right, and one that
// faces +x has -z there. Turning round to -z moves +x to the left. In a right-handed world the
// same -z view has +x on the right, so the second and last "facing -z" setups differ only in the
// flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioMixPlacement,
    ::testing::Values(PlaceCase{"facing z, source at x", true, {0, 0, 1}, {5, 0, 0}, true},
                      PlaceCase{"facing z, source at minus x", true, {0, 0, 1}, {-5, 0, 0}, false},
                      PlaceCase{"turned round", true, {0, 0, -1}, {5, 0, 0}, false},
                      PlaceCase{"facing x, source at minus z", true, {1, 0, 0}, {0, 0, -5}, true},
                      PlaceCase{"right handed world", false, {0, 0, -1}, {5, 0, 0}, true}),
    [](const auto& info) {
      std::string name = info.param.what;
      // GoogleTest allows only letters, digits and underscores in these names. The cast matters
      // because std::isalnum is undefined for negative char values.
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST(AudioMix, DistanceFadesSpatialSourcesOnly) {
  auto device = loopback();
  const SourceHandle h = device->createSource();
  device->setClip(h, makeTone(5.0));
  device->setLoop(h, true);
  device->play(h);
  const RenderLevels flat = settled(*device);
  device->setPosition(h, {50, 0, 0});  // not spatial: the position does not matter
  const RenderLevels moved = settled(*device);
  EXPECT_NEAR(moved.peakLeft, flat.peakLeft, 0.01f);
  EXPECT_NEAR(moved.peakRight, flat.peakRight, 0.01f);

  device->setSpatial(h, true);
  // Straight ahead, so moving the source further along z changes its distance but not its side.
  device->setPosition(h, {0, 0, 2});
  const float near = loudest(settled(*device));
  // Gain is 1/2 at distance 2 and 1/20 at distance 20, which gives the ratio 0.1.
  device->setPosition(h, {0, 0, 20});
  const float far = loudest(settled(*device));
  EXPECT_NEAR(far / near, 0.1f, 0.03f);  // inverse distance from the 1 m reference
}

TEST(AudioMix, DevicesInOneProcessKeepTheirOwnTime) {
  auto a = loopback();
  auto b = loopback();
  const ClipPtr clip = makeTone(0.5);
  const SourceHandle ha = a->createSource();
  const SourceHandle hb = b->createSource();
  a->setClip(ha, clip);
  b->setClip(hb, clip);
  a->play(ha);
  b->play(hb);
  // Only device a moves on, by more than the clip's 0.5 s. Device b plays the same clip object and
  // must still be at its start; it then ends on its own between 0.4 s and 0.6 s.
  a->render(0.6);
  EXPECT_FALSE(a->isPlaying(ha));
  EXPECT_TRUE(b->isPlaying(hb));
  b->render(0.4);
  EXPECT_TRUE(b->isPlaying(hb));
  EXPECT_GT(loudest(b->lastRender()), 0.1f);
  b->render(0.2);
  EXPECT_FALSE(b->isPlaying(hb));
}

TEST(AudioMix, PurgeFreesUploadsNoOneHolds) {
  auto device = loopback();
  const SourceHandle h = device->createSource();
  std::weak_ptr<const AudioClip> watch;
  {
    ClipPtr clip = makeTone(0.1);
    // A weak pointer tells whether the device let go of the clip without keeping it alive.
    watch = clip;
    device->playOneShot(h, clip);
  }
  // Outlasts the 0.1 s clip, so no voice uses it when the purge runs.
  device->render(0.2);
  device->purgeUnusedClips();
  EXPECT_TRUE(watch.expired());

  // This clip is held by the test, so the purge must leave its upload in place even though it has
  // finished playing.
  ClipPtr kept = makeTone(0.1);
  device->setClip(h, kept);
  device->play(h);
  device->render(0.2);
  device->purgeUnusedClips();
  device->play(h);  // the upload it uses is still there
  device->render(0.05);
  EXPECT_GT(loudest(device->lastRender()), 0.1f);
}

TEST(AudioMix, RealDeviceOnTheNullOutputIsNotSilent) {
  testing::useNullOutputOnly();
  // Declared before the device because the log callback refers to it; the device is then destroyed
  // first.
  std::vector<std::string> log;
  AudioDeviceSettings settings;
  settings.mode = AudioMode::Device;
  settings.log = [&log](std::string line) { log.push_back(std::move(line)); };
  AudioDevice device(settings);
  // On failure this prints the device's first log line, if there is one.
  ASSERT_EQ(device.mode(), AudioMode::Device) << (log.empty() ? "" : log.front());
  EXPECT_TRUE(log.empty());
  const SourceHandle h = device.createSource();
  device.setClip(h, makeTone(30.0));
  device.play(h);
  EXPECT_TRUE(device.isPlaying(h));  // mixed in real time; 30 s do not pass during this test
  device.stop(h);
  EXPECT_FALSE(device.isPlaying(h));
}

}  // namespace
}  // namespace quelmo::audio
