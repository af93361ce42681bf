// Playback state in game time, the same on every kind of device that keeps time through render():
// the loopback renderer, a device asked to be silent, and a real device that could not be opened.

#include "platform/audio/audio_device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/audio/audio_test_support.h"

namespace quelmo::audio {
namespace {

using testing::makeTone;

// Fallback asks for a real output that does not exist and is expected to end up in the same mode
// as Silent.
enum class Kind { Loopback, Silent, Fallback };

// Supplies the last part of the test names, so the results must stay distinct and made of letters.
std::string kindName(Kind k) {
  switch (k) {
    case Kind::Loopback:
      return "Loopback";
    case Kind::Silent:
      return "Silent";
    case Kind::Fallback:
      return "Fallback";
  }
  return "?";
}

// At the 48000 frames a second that the device renders, one such step is exactly 800 sample
// frames, so these tests gather no remainder.
constexpr double kFrame = 1.0 / 60.0;

// Runs each test once per Kind with the same expectations, as playback state must not depend on
// whether sound is really produced.
class AudioDeviceTiming : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    // Must come before open(), so that the setting is in place when the device is created.
    testing::useNullOutputOnly();
    device = open();
  }

  // Builds a new device of the current Kind. Tests call it again for a clean device or a smaller
  // voice pool; the log is not cleared, so lines from earlier devices remain in it.
  std::unique_ptr<AudioDevice> open(int maxVoices = 128) {
    AudioDeviceSettings settings;
    settings.maxVoices = maxVoices;
    settings.log = [this](std::string line) { log.push_back(std::move(line)); };
    switch (GetParam()) {
      case Kind::Loopback:
        settings.mode = AudioMode::Loopback;
        break;
      case Kind::Silent:
        settings.mode = AudioMode::Silent;
        break;
      case Kind::Fallback:
        settings.mode = AudioMode::Device;
        settings.deviceName = "quelmo test: no such output";
        break;
    }
    auto d = std::make_unique<AudioDevice>(settings);
    // Checks the mode the device ended in, not the one requested: Fallback asks for Device and
    // must report Silent. EXPECT is used because ASSERT cannot return from a function with a
    // result.
    EXPECT_EQ(d->mode(), GetParam() == Kind::Loopback ? AudioMode::Loopback : AudioMode::Silent);
    return d;
  }

  // Renders whole 1/60 s frames, the way the engine does.
  void frames(int count) {
    for (int i = 0; i < count; ++i) device->render(kFrame);
  }
  // Rounds instead of truncating, since a quotient such as 0.4 / kFrame may land just under 24 and
  // would lose a frame.
  void seconds(double s) { frames(static_cast<int>(std::lround(s / kFrame))); }

  SourceHandle sourceWith(ClipPtr clip) {
    const SourceHandle h = device->createSource();
    device->setClip(h, std::move(clip));
    return h;
  }

  // Declared before device, so it is destroyed after it: the device's log callback writes here and
  // may still run while the device closes.
  std::vector<std::string> log;
  std::unique_ptr<AudioDevice> device;
};

// One row of the table: a clip that does not loop should last clipSeconds / pitch. clipRate stands
// last so that most rows can leave it to its default.
struct PlayCase {
  const char* what;
  double clipSeconds;
  float pitch;
  bool loop;
  double rendered;
  bool playing;
  int clipRate = 48000;
};

TEST_P(AudioDeviceTiming, PlayingFollowsClipLengthOverPitch) {
  // The render times bracket the expected end: at pitch 2 the 0.5 s clip lasts 0.25 s, between 0.2
  // and 0.3; at pitch 0.5 it lasts 1 s, between 0.9 and 1.1.
  const PlayCase cases[] = {
      {"0.5 s clip after 0.4 s", 0.5, 1.0f, false, 0.4, true},
      {"0.5 s clip after 0.6 s", 0.5, 1.0f, false, 0.6, false},
      {"pitch 2 after 0.2 s", 0.5, 2.0f, false, 0.2, true},
      {"pitch 2 after 0.3 s", 0.5, 2.0f, false, 0.3, false},
      {"pitch 0.5 after 0.9 s", 0.5, 0.5f, false, 0.9, true},
      {"pitch 0.5 after 1.1 s", 0.5, 0.5f, false, 1.1, false},
      {"loop after 2 s", 0.5, 1.0f, true, 2.0, true},
      {"loop at pitch 2 after 1 s", 0.5, 2.0f, true, 1.0, true},
      {"44.1 kHz clip after 0.4 s", 0.5, 1.0f, false, 0.4, true, 44100},
      {"44.1 kHz clip after 0.6 s", 0.5, 1.0f, false, 0.6, false, 44100},
  };
  for (const PlayCase& c : cases) {
    device = open();
    const SourceHandle h = sourceWith(makeTone(c.clipSeconds, c.clipRate));
    device->setPitch(h, c.pitch);
    device->setLoop(h, c.loop);
    EXPECT_FALSE(device->isPlaying(h)) << c.what;
    device->play(h);
    // The state changes with play() itself, before anything is rendered.
    EXPECT_TRUE(device->isPlaying(h)) << c.what;
    seconds(c.rendered);
    EXPECT_EQ(device->isPlaying(h), c.playing) << c.what;
  }
}

TEST_P(AudioDeviceTiming, ClipEndsOnTheFrameItRunsOut) {
  // 0.5 s at 60 frames a second is 30 frames: still playing after 29, done after the 30th.
  const SourceHandle h = sourceWith(makeTone(0.5));
  device->play(h);
  frames(29);
  EXPECT_TRUE(device->isPlaying(h));
  frames(1);
  EXPECT_FALSE(device->isPlaying(h));
  // A clip that runs out rewinds, so its position reads 0 and not its length.
  EXPECT_EQ(device->time(h), 0.0);
}

TEST_P(AudioDeviceTiming, TimeIsThePlaybackPosition) {
  const SourceHandle once = sourceWith(makeTone(1.0));
  const SourceHandle looped = sourceWith(makeTone(0.5));
  device->setLoop(looped, true);
  device->play(once);
  device->play(looped);
  seconds(0.25);
  EXPECT_NEAR(device->time(once), 0.25, 1e-3);
  // 15 and 57 frames make 1.2 s in all, past the end of the 1 s clip.
  seconds(0.95);
  EXPECT_FALSE(device->isPlaying(once));
  EXPECT_NEAR(device->time(looped), 0.2, 1e-3);  // 1.2 s into a 0.5 s loop
}

TEST_P(AudioDeviceTiming, PauseHoldsAndUnpauseResumes) {
  const SourceHandle h = sourceWith(makeTone(0.5));
  device->play(h);
  seconds(0.2);
  device->pause(h);
  EXPECT_FALSE(device->isPlaying(h));
  EXPECT_TRUE(device->isPaused(h));
  // Twice the clip's length passes while it is held, so a clock that kept running would show.
  seconds(1.0);
  EXPECT_TRUE(device->isPaused(h));
  EXPECT_NEAR(device->time(h), 0.2, 1e-3);
  device->unpause(h);
  EXPECT_TRUE(device->isPlaying(h));
  seconds(0.2);
  EXPECT_TRUE(device->isPlaying(h));
  EXPECT_NEAR(device->time(h), 0.4, 1e-3);
  // 0.4 s + 0.15 s passes the 0.5 s end; reaching the end must leave the source neither playing
  // nor paused.
  seconds(0.15);
  EXPECT_FALSE(device->isPlaying(h));
  EXPECT_FALSE(device->isPaused(h));

  // play() on a paused source carries on from where it was held.
  device->play(h);
  seconds(0.3);
  device->pause(h);
  device->play(h);
  // 0.3 s + 0.25 s is past the end. Had play() started over, the clip would be at 0.25 s and still
  // playing.
  seconds(0.25);
  EXPECT_FALSE(device->isPlaying(h));
}

TEST_P(AudioDeviceTiming, StopRewindsAndPlayStartsOver) {
  const SourceHandle h = sourceWith(makeTone(0.5));
  device->play(h);
  seconds(0.3);
  device->stop(h);
  EXPECT_FALSE(device->isPlaying(h));
  EXPECT_EQ(device->time(h), 0.0);
  device->play(h);
  seconds(0.4);
  EXPECT_TRUE(device->isPlaying(h));  // a full 0.5 s again, not the 0.2 s that were left
  device->play(h);                    // restart while playing
  // 0.8 s since the earlier play() would be past the end, so still playing proves that the second
  // call rewound the clip.
  seconds(0.4);
  EXPECT_TRUE(device->isPlaying(h));
  seconds(0.2);
  EXPECT_FALSE(device->isPlaying(h));
}

TEST_P(AudioDeviceTiming, SetTimeMovesWherePlayStarts) {
  const SourceHandle h = sourceWith(makeTone(0.5));
  // Set before play(), which must start from here and not rewind: 0.2 s of the clip is left, so it
  // plays on after 0.15 s and is done after 0.25 s.
  device->setTime(h, 0.3);
  EXPECT_DOUBLE_EQ(device->time(h), 0.3);
  device->play(h);
  seconds(0.15);
  EXPECT_TRUE(device->isPlaying(h));
  EXPECT_NEAR(device->time(h), 0.45, 1e-3);
  seconds(0.1);
  EXPECT_FALSE(device->isPlaying(h));
}

TEST_P(AudioDeviceTiming, ClearingLoopEndsAtTheEndOfThePass) {
  const SourceHandle h = sourceWith(makeTone(0.5));
  device->setLoop(h, true);
  device->play(h);
  // 1.2 s is two full passes and 0.2 s of the third. Clearing the loop leaves 0.3 s to play, which
  // ends between the checks at 0.25 s and 0.35 s.
  seconds(1.2);
  device->setLoop(h, false);
  seconds(0.25);
  EXPECT_TRUE(device->isPlaying(h));
  seconds(0.1);
  EXPECT_FALSE(device->isPlaying(h));
}

TEST_P(AudioDeviceTiming, OneShotsOverlapOnOneSource) {
  const ClipPtr shot = makeTone(0.5);
  // The source has no clip of its own yet; one-shots bring theirs.
  const SourceHandle h = device->createSource();
  device->playOneShot(h, shot);
  seconds(0.3);
  device->playOneShot(h, shot, 0.5f);
  EXPECT_EQ(device->oneShotCount(h), 2);
  EXPECT_EQ(device->voicesInUse(), 2);
  seconds(0.3);  // the first is done, the second is 0.3 s in
  EXPECT_EQ(device->oneShotCount(h), 1);
  // A running one-shot counts as playing, even without a main clip.
  EXPECT_TRUE(device->isPlaying(h));
  seconds(0.3);
  EXPECT_EQ(device->oneShotCount(h), 0);
  EXPECT_FALSE(device->isPlaying(h));
  EXPECT_EQ(device->voicesInUse(), 0);

  // The main clip is separate from the one-shots; stop() ends both, pause() holds both.
  device->setClip(h, makeTone(2.0));
  device->play(h);
  device->playOneShot(h, shot);
  device->pause(h);
  // Longer than the 0.5 s shot, which would be gone had pause() not held it.
  seconds(1.0);
  EXPECT_EQ(device->oneShotCount(h), 1);
  device->unpause(h);
  // The shot has 0.2 s left and the main clip 1.7 s, so stop() has both to end.
  seconds(0.3);
  EXPECT_EQ(device->oneShotCount(h), 1);
  device->stop(h);
  EXPECT_EQ(device->oneShotCount(h), 0);
  EXPECT_FALSE(device->isPlaying(h));
  EXPECT_EQ(device->voicesInUse(), 0);
}

TEST_P(AudioDeviceTiming, PlayAtCleansUpAfterItself) {
  // The caller gets a handle but need not destroy the source: the device removes it once the clip
  // has ended.
  const SourceHandle h = device->playAt(makeTone(0.5), {3.0f, 0.0f, 1.0f}, 0.8f);
  EXPECT_TRUE(device->isPlaying(h));
  EXPECT_TRUE(device->settings(h).spatial);
  EXPECT_FLOAT_EQ(device->settings(h).volume, 0.8f);
  seconds(0.4);
  EXPECT_TRUE(device->exists(h));
  seconds(0.2);
  EXPECT_FALSE(device->exists(h));
  EXPECT_EQ(device->sourceCount(), 0u);
  EXPECT_EQ(device->voicesInUse(), 0);
  // Without a clip no source is made, and the handle returned is invalid.
  EXPECT_FALSE(device->playAt(nullptr, {}).valid());
}

TEST_P(AudioDeviceTiming, BusyVoicesDropOneShotsAndSaySoOnce) {
  // Two voices for five shots: two play and three are dropped, yet the log gets a single line
  // about it.
  device = open(2);
  const ClipPtr shot = makeTone(0.2);
  const SourceHandle h = device->createSource();
  for (int i = 0; i < 5; ++i) device->playOneShot(h, shot);
  EXPECT_EQ(device->oneShotCount(h), 2);
  EXPECT_EQ(device->droppedVoices(), 3);
  // Filters by text because the log may also hold the fallback lines of the devices opened so far.
  const auto busyLines = std::count_if(log.begin(), log.end(), [](const std::string& l) {
    return l.find("voices are busy") != std::string::npos;
  });
  EXPECT_EQ(busyLines, 1);
  seconds(0.25);
  device->playOneShot(h, shot);  // the ended voices are free again
  EXPECT_EQ(device->oneShotCount(h), 1);
}

TEST_P(AudioDeviceTiming, StaleHandlesAreIgnored) {
  const SourceHandle first = sourceWith(makeTone(1.0));
  device->play(first);
  device->destroySource(first);
  EXPECT_FALSE(device->exists(first));
  EXPECT_EQ(device->voicesInUse(), 0);
  const SourceHandle second = sourceWith(makeTone(1.0));
  EXPECT_EQ(second.index, first.index);  // the slot is reused under a new generation
  EXPECT_NE(second, first);
  device->play(second);
  // These calls use the old handle, whose slot now belongs to second. They must do nothing; a
  // lookup by index alone would stop the wrong source.
  device->stop(first);
  device->setPitch(first, 4.0f);
  EXPECT_TRUE(device->isPlaying(second));
  EXPECT_FLOAT_EQ(device->settings(second).pitch, 1.0f);
  EXPECT_FALSE(device->isPlaying(first));
  EXPECT_FALSE(device->isPlaying(SourceHandle{}));
  EXPECT_EQ(device->sourceCount(), 1u);
}

TEST_P(AudioDeviceTiming, FrameStepsDoNotDrift) {
  // 1/144 s is 333.33 frames at 48 kHz: the remainders add up to whole frames.
  for (int i = 0; i < 144 * 3; ++i) device->render(1.0 / 144.0);
  EXPECT_EQ(device->renderedFrames(), 3 * 48000);
  for (int i = 0; i < 7; ++i) device->render(0.1);
  EXPECT_EQ(device->renderedFrames(), 3 * 48000 + 7 * 4800);
  // Negative and NaN steps must leave the clock alone.
  device->render(-1.0);
  device->render(std::nan(""));
  EXPECT_EQ(device->renderedFrames(), 3 * 48000 + 7 * 4800);
}

TEST_P(AudioDeviceTiming, OnlyAFallbackIsLogged) {
  // Plays several sounds to show that the fallback is reported per device, not per playback.
  for (int i = 0; i < 3; ++i) {
    const SourceHandle h = sourceWith(makeTone(0.1));
    device->play(h);
    seconds(0.2);
  }
  const auto fallbackLines = std::count_if(log.begin(), log.end(), [](const std::string& l) {
    return l.find("sound is off") != std::string::npos;
  });
  EXPECT_EQ(fallbackLines, GetParam() == Kind::Fallback ? 1 : 0);
  if (GetParam() == Kind::Fallback) {
    EXPECT_THAT(log.front(), ::testing::HasSubstr("\"quelmo test: no such output\" could not be opened"));
  }
}

// With no sound output the sound library's own complaints (and those of the system's audio layers it
// loads) stay off standard error; the device says once, in the log, that sound is off and why.
TEST(AudioDeviceOutput, AMissingOutputIsSaidOnceWithItsReasonAndNothingOnStandardError) {
  std::vector<std::string> lines;
  AudioDeviceSettings settings;
  settings.mode = AudioMode::Device;
  settings.deviceName = "quelmo test: no such output";
  // Captures by reference, so lines must outlive the device; the inner block below sees to that.
  settings.log = [&lines](std::string line) { lines.push_back(std::move(line)); };
  ::testing::internal::CaptureStderr();
  { AudioDevice device(settings); }
  // Read after the device's block has closed, so output from shutting it down is caught too.
  const std::string noise = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(noise, "");
  // ASSERT, because the checks below read lines[0].
  ASSERT_EQ(lines.size(), 1u);
  // Only the start and the end of the line are compared; the reason between them can differ from
  // system to system.
  EXPECT_THAT(lines[0],
              ::testing::StartsWith("audio: the output device \"quelmo test: no such output\" could not be "
                                    "opened"));
  EXPECT_THAT(lines[0], ::testing::EndsWith("; sound is off"));
}

// Runs every TEST_P above for the three kinds, with the kind's name in place of an index in the
// test name.
INSTANTIATE_TEST_SUITE_P(Kinds, AudioDeviceTiming,
                         ::testing::Values(Kind::Loopback, Kind::Silent, Kind::Fallback),
                         [](const auto& info) { return kindName(info.param); });

}  // namespace
}  // namespace quelmo::audio
