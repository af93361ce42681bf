/*
 * Checks that clips survive being written as 16-bit WAV and loaded again, and that damaged files
 * are refused with a precise reason. The round trip goes through writeWavFile and loadClipFile on
 * disk; the error cases stay in memory, where encodeWav makes a small valid image, one or two
 * fields are overwritten, and readWav must name the damage. Those cases depend on the exact byte
 * layout encodeWav produces, so a change to its header moves their offsets.
 */
#include "platform/audio/wav_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/audio/clip_loader.h"
#include "tests/support/test_paths.h"

namespace quelmo::audio {
namespace {

using ::testing::HasSubstr;

// Samples are interleaved, so a stereo clip holds two values per frame. At least two samples are
// needed, because the first two are overwritten with the extremes.
AudioClip rampClip(int channels, int rate, std::size_t frames) {
  std::vector<float> samples(frames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Odd samples get another sign and gain than even ones. In stereo these are the right and left
    // channels, so swapping or mixing them would show up in the comparison.
    samples[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)) * (i % 2 ? -0.9 : 0.7));
  }
  samples[0] = 1.0f;  // the extremes survive the trip too
  samples[1] = -1.0f;
  return AudioClip("ramp", rate, channels, std::move(samples));
}

TEST(WavFile, RoundTripsMonoAndStereo) {
  const auto folder = quelmo::testing::freshTestFolder();
  for (int channels : {1, 2}) {
    // The rate differs between the two cases, so a reader that assumed a fixed rate would fail at
    // least one of them.
    const AudioClip original = rampClip(channels, channels == 1 ? 44100 : 22050, 1001);
    const auto path = folder / ("take" + std::to_string(channels) + ".wav");
    // An empty optional means success; otherwise it holds the error.
    ASSERT_EQ(writeWavFile(path, original), std::nullopt);
    const ClipResult r = loadClipFile(path);
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r.clip->name(), path.stem().string());
    EXPECT_EQ(r.clip->channels(), channels);
    EXPECT_EQ(r.clip->sampleRate(), original.sampleRate());
    EXPECT_EQ(r.clip->frames(), 1001);
    EXPECT_DOUBLE_EQ(r.clip->length(), 1001.0 / original.sampleRate());
    // This has to stop the test on a mismatch, since the loop below indexes both clips by the
    // original's size.
    ASSERT_EQ(r.clip->samples().size(), original.samples().size());
    for (std::size_t i = 0; i < original.samples().size(); ++i) {
      // One step of a 16-bit sample, about 0.00003, is the most that rounding may cost. Asserting
      // stops at the first bad sample instead of reporting up to 2002 of them.
      ASSERT_NEAR(r.clip->samples()[i], original.samples()[i], 1.0 / 32767.0) << i;
    }
  }
}

// Ten mono frames of two bytes give 20 bytes of sample data after a 44-byte header, 64 bytes in
// all. The expected messages below quote numbers that follow from this size.
std::vector<std::uint8_t> goodFile() {
  return encodeWav(rampClip(1, 8000, 10));
}

// WAV stores numbers with the low byte first, so 3 is written as 03 00. The offset and the byte
// after it must already lie inside the image, as nothing is resized here.
void poke16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Works like poke16 over four bytes: 1000, which is 0x3E8, becomes E8 03 00 00.
void poke32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A plain function pointer builds the bytes, so the lambdas in the table cannot capture anything
// and run only when their test does. The message need only be the start of the reason, because it
// is matched as a substring.
struct BadWav {
  const char* what;
  std::vector<std::uint8_t> (*make)();
  const char* message;
};

class WavFileErrors : public ::testing::TestWithParam<BadWav> {};

TEST_P(WavFileErrors, AreRefusedWithAReason) {
  const ClipResult r = readWav(GetParam().make(), "bad.wav");
  EXPECT_FALSE(r.ok());
  // The name handed to readWav must come directly before the reason, so that a log line tells
  // which file was refused.
  EXPECT_THAT(r.message(), HasSubstr(std::string("bad.wav: ") + GetParam().message));
}

// Offsets in the file image encodeWav makes: fmt body at 20, data header at 36.
INSTANTIATE_TEST_SUITE_P(Cases, WavFileErrors,
                         ::testing::Values(BadWav{"empty", [] { return std::vector<std::uint8_t>{}; },
                                                  "too short for a WAV header (0 bytes)"},
                                           BadWav{"not riff",
                                                  [] {
                                                    auto b = goodFile();
                                                    // Only the first tag is changed, to the one used by
                                                    // the big-endian variant of the format; the WAVE tag
                                                    // at offset 8 stays valid.
                                                    std::memcpy(b.data(), "RIFX", 4);
                                                    return b;
                                                  },
                                                  "not a RIFF WAVE file"},
                                           BadWav{"float format",
                                                  [] {
                                                    auto b = goodFile();
                                                    // The format code is the first field of the fmt
                                                    // body. Code 3 stands for floating-point samples,
                                                    // where 1 would be PCM.
                                                    poke16(b, 20, 3);
                                                    return b;
                                                  },
                                                  "format code 3 is not PCM"},
                                           BadWav{"eight bit",
                                                  [] {
                                                    auto b = goodFile();
                                                    // Bits per sample sit 14 bytes into the fmt body, at
                                                    // 20 + 14 = 34.
                                                    poke16(b, 34, 8);
                                                    return b;
                                                  },
                                                  "8-bit samples"},
                                           BadWav{"three channels",
                                                  [] {
                                                    auto b = goodFile();
                                                    // The channel count follows the two-byte format
                                                    // code, at offset 22.
                                                    poke16(b, 22, 3);
                                                    return b;
                                                  },
                                                  "3 channels"},
                                           BadWav{"odd rate",
                                                  [] {
                                                    auto b = goodFile();
                                                    // The sample rate is the four-byte field after the
                                                    // channel count.
                                                    poke32(b, 24, 1000);
                                                    return b;
                                                  },
                                                  "sample rate 1000 Hz is outside"},
                                           BadWav{
                                               "data too long",
                                               [] {
                                                 auto b = goodFile();
                                                 // The data chunk's size follows its tag at 36. The
                                                 // samples start at 44, which leaves 64 - 44 = 20
                                                 // bytes, and the claimed size must be checked
                                                 // against that before anything is read.
                                                 poke32(b, 40, 0x7fffffff);
                                                 return b;
                                               },
                                               "chunk \"data\" claims 2147483647 bytes but only 20 remain"},
                                           BadWav{"half a frame",
                                                  [] {
                                                    auto b = goodFile();
                                                    // Nineteen bytes fit into the 20 that remain, so the
                                                    // length check passes and the odd half of a two-byte
                                                    // frame is what gets refused.
                                                    poke32(b, 40, 19);
                                                    return b;
                                                  },
                                                  "data chunk of 19 bytes is not a whole number of frames"},
                                           BadWav{"data first",
                                                  [] {
                                                    auto b = goodFile();
                                                    // Renaming the fmt tag at offset 12 turns it into an
                                                    // unknown chunk that the reader skips by its
                                                    // unchanged size, so data is the first chunk it
                                                    // recognises.
                                                    std::memcpy(b.data() + 12, "junk", 4);
                                                    return b;
                                                  },
                                                  "data chunk comes before the fmt chunk"},
                                           BadWav{"no data",
                                                  [] {
                                                    auto b = goodFile();
                                                    // Cuts the image right before the data header,
                                                    // leaving the 12-byte RIFF header and the 24-byte
                                                    // fmt chunk. The size in the RIFF header is not
                                                    // adjusted.
                                                    b.resize(36);
                                                    return b;
                                                  },
                                                  "no data chunk"},
                                           BadWav{"no fmt",
                                                  [] {
                                                    auto b = goodFile();
                                                    std::memcpy(b.data() + 12, "junk", 4);
                                                    // With the data tag renamed as well, the walk
                                                    // reaches the end without meeting either chunk, so
                                                    // the complaint is about the missing fmt and not
                                                    // about the order.
                                                    std::memcpy(b.data() + 36, "more", 4);
                                                    return b;
                                                  },
                                                  "no fmt chunk"}),
                         [](const auto& info) {
                           // Test names allow no spaces, so "half a frame" is registered as
                           // "half_a_frame".
                           std::string name = info.param.what;
                           for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

}  // namespace
}  // namespace quelmo::audio
