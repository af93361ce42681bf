/*
 * Builds audio clips from JSON definitions and checks the resulting samples by measurement: peak,
 * RMS level, sign-change rate and the largest jump between neighbours. Definitions written inline
 * go through the synth helper, while definitions on disk go through loadClipFile, so parsing,
 * synthesis and loading are exercised together. Pitch and filter checks use the sign-change rate
 * per sample instead of a spectrum, and time-dependent effects are seen by comparing windows of
 * one clip. Loop clips are judged by the seam between last and first sample, one-shots by how
 * quietly they end.
 */
#include "platform/audio/clip_synth.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "platform/audio/clip_loader.h"
#include "tests/platform/audio/audio_test_support.h"
#include "tests/support/test_paths.h"

namespace quelmo::audio {
namespace {

using testing::crossingRate;
using ::testing::HasSubstr;
using testing::largestStep;
using testing::peak;
using testing::rms;
using ::testing::StartsWith;
using testing::window;

// The definition is parsed under the source name "test". A failure is recorded with the parser's
// message but does not stop the calling test.
ClipPtr synth(const std::string& json) {
  const ClipResult r = clipFromDefinitionText(json, "test");
  EXPECT_TRUE(r.ok()) << r.message();
  return r.clip;
}

// GoogleTest parameter names may hold only letters, digits and underscores, so "engineHum.json"
// becomes "engineHum_json". The cast matters because isalnum is undefined for a negative char.
std::string testName(std::string name) {
  for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
}

// The part is a complete JSON object that the test splices into a parts array; what becomes the
// test's name and must stay unique in the suite once testName has replaced its characters.
struct KindCase {
  const char* what;
  const char* part;  // one part, 0.5 s clip
};

class ClipSynthKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(ClipSynthKinds, HaveTheirExactLengthAndReachThePeak) {
  // The part gives no duration of its own, so the clip's half second and peak of 0.8 apply to
  // every case alike.
  const ClipPtr clip =
      synth(std::string(R"({"duration": 0.5, "peak": 0.8, "parts": [)") + GetParam().part + "]}");
  ASSERT_TRUE(clip);
  // Half a second at 48000 frames per second is 24000 frames.
  EXPECT_EQ(clip->frames(), 24000);
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_DOUBLE_EQ(clip->length(), 0.5);
  EXPECT_NEAR(peak(clip->samples()), 0.8, 1e-6);
  // A tenth of the peak is a low bar that noise and enveloped tones can clear too, yet a clip with
  // one lone spike would miss it.
  EXPECT_GT(rms(clip->samples()), 0.08);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipSynthKinds,
    ::testing::Values(
        KindCase{"sine", R"({"type": "tone"})"},
        KindCase{"square", R"({"type": "tone", "wave": "square", "frequency": 300})"},
        KindCase{"saw", R"({"type": "tone", "wave": "saw", "frequency": 300})"},
        KindCase{"triangle", R"({"type": "tone", "wave": "triangle", "frequency": 300})"},
        KindCase{"harmonics", R"({"type": "tone", "frequency": 50, "harmonics": [1, 0.5, 0.25]})"},
        KindCase{"white", R"({"type": "noise"})"}, KindCase{"pink", R"({"type": "noise", "color": "pink"})"},
        KindCase{"brown", R"({"type": "noise", "color": "brown"})"},
        KindCase{"filtered", R"({"type": "noise", "lowPass": {"from": 4000, "to": 300}, "highPass": 100})"},
        KindCase{
            "enveloped",
            R"({"type": "tone", "envelope": {"attack": 0.05, "decay": 0.1, "sustain": 0.4, "release": 0.2}})"}),
    [](const auto& info) { return testName(info.param.what); });

TEST(ClipSynth, TonesHaveTheirFrequency) {
  for (const char* wave : {"sine", "square", "saw", "triangle"}) {
    // The rate counts sign changes per sample, so multiplying by 48000 gives changes per second:
    // 440 Hz should give 880. The tolerance of 4 changes is 2 Hz.
    const ClipPtr clip =
        synth(std::string(R"({"duration": 1, "parts": [{"type": "tone", "frequency": 440, "wave": ")") +
              wave + R"("}]})");
    // Two sign changes per period.
    EXPECT_NEAR(crossingRate(clip->samples()) * 48000.0, 880.0, 4.0) << wave;
  }
}

TEST(ClipSynth, GlideMovesFromItsStartToItsEnd) {
  const ClipPtr up =
      synth(R"({"duration": 1, "parts": [{"type": "tone", "frequency": {"from": 200, "to": 2000}}]})");
  const ClipPtr down =
      synth(R"({"duration": 1, "parts": [{"type": "tone", "frequency": {"from": 2000, "to": 200}}]})");
  // Exponential by default: 10^0.05 × 200 ≈ 224 Hz around the first tenth, ≈ 1780 Hz around the last.
  EXPECT_NEAR(crossingRate(window(*up, 0.0, 0.1)) * 24000.0, 224.0, 25.0);
  // Multiplying by 24000, half the sample rate, turns the rate straight into hertz because a
  // period has two sign changes. The window's middle is 0.95 s, where the glide has reached 200 ×
  // 10^0.95 ≈ 1783 Hz.
  EXPECT_NEAR(crossingRate(window(*up, 0.9, 1.0)) * 24000.0, 1783.0, 120.0);
  // The falling glide should show about 1783 / 224 ≈ 8 times more changes at its start than at its
  // end, so a factor of 5 leaves room for window effects.
  EXPECT_GT(crossingRate(window(*down, 0.0, 0.1)), 5.0 * crossingRate(window(*down, 0.9, 1.0)));
}

TEST(ClipSynth, FiltersKeepTheirBand) {
  const ClipPtr white = synth(R"({"duration": 1, "parts": [{"type": "noise"}]})");
  const ClipPtr low = synth(R"({"duration": 1, "parts": [{"type": "noise", "lowPass": 500}]})");
  const ClipPtr brown = synth(R"({"duration": 1, "parts": [{"type": "noise", "color": "brown"}]})");
  const ClipPtr brownHigh =
      synth(R"({"duration": 1, "parts": [{"type": "noise", "color": "brown", "highPass": 6000}]})");
  const ClipPtr closing =
      synth(R"({"duration": 1, "parts": [{"type": "noise", "lowPass": {"from": 8000, "to": 200}}]})");
  // Neighbouring samples of white noise are independent, so the sign changes about half the time.
  EXPECT_GT(crossingRate(white->samples()), 0.4);
  // For scale, a pure 500 Hz tone changes sign 1000 / 48000 ≈ 0.02 times per sample, and 0.05
  // would match a 1200 Hz tone.
  EXPECT_LT(crossingRate(low->samples()), 0.05);
  EXPECT_GT(crossingRate(brownHigh->samples()), 4.0 * crossingRate(brown->samples()));
  // The low pass closes from 8000 to 200 Hz, so the early window must hold far faster movement
  // than the late one. This fails if the cutoff stays fixed.
  EXPECT_GT(crossingRate(window(*closing, 0.0, 0.1)), 5.0 * crossingRate(window(*closing, 0.9, 1.0)));
}

TEST(ClipSynth, EnvelopeShapesTheLevel) {
  const ClipPtr clip = synth(
      R"({"duration": 1, "parts": [{"type": "tone", "frequency": 1000,
          "envelope": {"attack": 0.2, "decay": 0.2, "sustain": 0.5, "release": 0.3}}]})");
  const auto s = clip->samples();
  // The attack rises from zero, so the first sample has to be exactly silent, not merely small.
  EXPECT_EQ(s.front(), 0.0f);
  EXPECT_LT(std::abs(s.back()), 1e-3);
  // The attack's top lies at 0.2 s, so the window from 0.19 to 0.21 straddles it and serves as the
  // reference for full level. The first 0.04 s reach at most a fifth of a straight rise.
  EXPECT_LT(rms(window(*clip, 0.0, 0.04)), 0.25 * rms(window(*clip, 0.19, 0.21)));
  // Sustain at half the attack's top; the release falls from there to nothing.
  EXPECT_NEAR(rms(window(*clip, 0.45, 0.65)) / rms(window(*clip, 0.19, 0.21)), 0.5, 0.03);
  // The release takes the last 0.3 s, from 0.7 to 1.0, so at 0.85 it is halfway down and the level
  // is half the sustain.
  EXPECT_NEAR(rms(window(*clip, 0.84, 0.86)) / rms(window(*clip, 0.45, 0.65)), 0.5, 0.05);
}

TEST(ClipSynth, RepeatsSoundAtTheirIntervalsWithSilenceBetween) {
  const ClipPtr clip = synth(
      R"({"duration": 0.75, "parts": [{"type": "tone", "duration": 0.1, "repeat": {"count": 3, "interval": 0.25}}]})");
  // The windows stay clear of the edges of each 0.1 s tone. For the repeat at 0.25, sound is
  // measured from 0.27 to 0.33 and silence from 0.36 to 0.49.
  for (double at : {0.0, 0.25, 0.5}) {
    EXPECT_GT(rms(window(*clip, at + 0.02, at + 0.08)), 0.2) << at;
    // Exact zero is expected because nothing sounds in the gaps, not even a faded tail.
    EXPECT_EQ(peak(window(*clip, at + 0.11, at + 0.24)), 0.0) << at;
  }
}

TEST(ClipSynth, IsDeterministicAndSeeded) {
  const std::string def = R"({"duration": 0.2, "parts": [{"type": "noise", "color": "pink", "seed": 7}]})";
  const ClipPtr a = synth(def);
  const ClipPtr b = synth(def);
  const ClipPtr other =
      synth(R"({"duration": 0.2, "parts": [{"type": "noise", "color": "pink", "seed": 8}]})");
  // This form of std::equal reads as many samples from b as a holds, which relies on equal
  // definitions giving equal lengths.
  ASSERT_TRUE(std::equal(a->samples().begin(), a->samples().end(), b->samples().begin()));
  EXPECT_FALSE(std::equal(a->samples().begin(), a->samples().end(), other->samples().begin()));
}

// The jump from the last sample back to the first, against the largest jump inside the clip.
double seam(const AudioClip& clip) {
  return std::abs(clip.samples().front() - clip.samples().back());
}

TEST(ClipSynth, LoopsMeetAtTheSeam) {
  // 45.3 Hz does not fit one second in whole periods; a loop clip moves it to 45 so it does.
  const ClipPtr loop =
      synth(R"({"loop": true, "duration": 1, "parts": [{"type": "tone", "frequency": 45.3}]})");
  const ClipPtr plain = synth(R"({"duration": 1, "parts": [{"type": "tone", "frequency": 45.3}]})");
  EXPECT_TRUE(loop->seamlessLoop());
  EXPECT_FALSE(plain->seamlessLoop());
  EXPECT_LE(seam(*loop), largestStep(loop->samples()));
  // The plain clip stops 0.3 of a period into its wave, near sin(0.6π) ≈ 0.95 of the peak, while
  // one step inside it is at most 2π × 45.3 / 48000 ≈ 0.006 of the peak. The seam is therefore a
  // clear click.
  EXPECT_GT(seam(*plain), 10.0 * largestStep(plain->samples()));
  EXPECT_NEAR(crossingRate(loop->samples()) * 24000.0, 45.0, 1.0);

  // Filtered noise and a tremolo meet too: the filters run round the loop, the tremolo has whole cycles.
  const ClipPtr hum = synth(
      R"({"loop": true, "duration": 1, "parts": [
          {"type": "noise", "color": "pink", "lowPass": 300, "tremolo": {"rate": 7.4, "depth": 0.9}},
          {"type": "tone", "wave": "saw", "frequency": 61.7, "lowPass": 200, "volume": 0.5}]})");
  // Neither 7.4 tremolo cycles nor 61.7 saw periods fill one second evenly, so without adjustment
  // both would break at the seam.
  EXPECT_LE(seam(*hum), largestStep(hum->samples()));
}

// Lengths are in seconds and both bounds are inclusive. The loop flag also selects which ending
// the test demands.
struct ShippedCase {
  const char* file;
  double minLength;
  double maxLength;
  bool loop;
};

class ShippedSounds : public ::testing::TestWithParam<ShippedCase> {};

TEST_P(ShippedSounds, LoadAndSound) {
  const ShippedCase& c = GetParam();
  const auto path = quelmo::testing::sourceContentFolder() / "resources" / "sounds" / c.file;
  const ClipResult r = loadClipFile(path);
  ASSERT_TRUE(r.ok()) << r.message();
  // The clip takes its name from the file name without folder or extension.
  EXPECT_EQ(r.clip->name(), path.stem().string());
  EXPECT_GE(r.clip->length(), c.minLength);
  EXPECT_LE(r.clip->length(), c.maxLength);
  EXPECT_EQ(r.clip->seamlessLoop(), c.loop);
  EXPECT_GT(peak(r.clip->samples()), 0.5);
  EXPECT_GT(rms(r.clip->samples()), 0.02);
  if (c.loop) {
    EXPECT_LE(seam(*r.clip), largestStep(r.clip->samples()));
  } else {
    // A one-shot ends in silence rather than being cut off.
    EXPECT_LT(std::abs(r.clip->samples().back()), 1e-3);
  }
}

INSTANTIATE_TEST_SUITE_P(Content, ShippedSounds,
                         ::testing::Values(ShippedCase{"TankExplosion.json", 2.0, 4.0, false},
                                           ShippedCase{"engineHum.json", 0.5, 4.0, true},
                                           ShippedCase{"alarm.json", 0.5, 2.0, true},
                                           ShippedCase{"gunShot.json", 0.2, 1.0, false},
                                           ShippedCase{"missileLaunch.json", 1.0, 3.0, false},
                                           ShippedCase{"click.json", 0.005, 0.1, false}),
                         [](const auto& info) { return testName(info.param.file); });

TEST(ShippedSoundsCharacter, ExplosionDecaysSlowlyAndAlarmAlternates) {
  const auto sounds = quelmo::testing::sourceContentFolder() / "resources" / "sounds";
  const ClipPtr explosion = loadClipFile(sounds / "TankExplosion.json").clip;
  ASSERT_TRUE(explosion);
  const double early = rms(window(*explosion, 0.0, 0.3));
  const double late = rms(window(*explosion, 1.8, 2.3));
  EXPECT_LT(late, 0.5 * early);
  EXPECT_GT(late, 0.01 * early);  // still rumbling long after the blast

  const ClipPtr alarm = loadClipFile(sounds / "alarm.json").clip;
  ASSERT_TRUE(alarm);
  // Each window stays within one note of the alarm. Only the ratio is compared, 880 / 660 ≈ 1.33,
  // so the sample rate cancels out.
  const double high = crossingRate(window(*alarm, 0.02, 0.2));
  const double low = crossingRate(window(*alarm, 0.27, 0.45));
  EXPECT_NEAR(high / low, 880.0 / 660.0, 0.05);
}

TEST(ClipLoader, ErrorsStartWithThePath) {
  const auto folder = quelmo::testing::freshTestFolder();
  const auto bad = folder / "broken.json";
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before loadClipFile reads it.
  std::ofstream(bad) << R"({"duration": 1, "parts": [{"type": "tone", "envelope": {"sustain": "loud"}}]})";
  const ClipResult r = loadClipFile(bad);
  ASSERT_FALSE(r.ok());
  EXPECT_THAT(r.message(), StartsWith(bad.string() + ": parts[0].envelope.sustain: expected a number"));

  EXPECT_THAT(loadClipFile(folder / "missing.json").message(), HasSubstr("missing.json: cannot be opened"));
  // This file does not exist either, yet the message is about its kind: the extension is judged
  // before any attempt to open the file.
  EXPECT_THAT(loadClipFile(folder / "sound.mp3").message(), HasSubstr("unknown kind of sound file"));
}

}  // namespace
}  // namespace quelmo::audio
