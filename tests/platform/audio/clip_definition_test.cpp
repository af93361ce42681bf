/*
 * Checks how JSON text becomes a clip definition, without synthesizing any sound. Two table-driven
 * suites feed text to parseClipDefinitionText: one expects an exact frame count, the other an
 * error that names the field and the problem. The plain tests cover default values, the reading of
 * nested fields, and the listing of several errors at once. The result carries either a definition
 * or a list of errors, so the tests check ok() before they touch the definition.
 */
#include "platform/audio/clip_definition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace quelmo::audio {
namespace {

using ::testing::HasSubstr;

// A definition with the frame count and sample rate it must resolve to.
struct LengthCase {
  const char* what;
  const char* json;
  std::int64_t frames;
  int sampleRate;
};

class ClipDefinitionLength : public ::testing::TestWithParam<LengthCase> {};

// The clip's length is known from the definition alone, exactly, before any synthesis.
TEST_P(ClipDefinitionLength, ResolvesExactFrames) {
  const LengthCase& c = GetParam();
  // The second argument is the name for a clip whose JSON has none; it plays no part in the
  // length.
  const ClipDefinitionResult r = parseClipDefinitionText(c.json, "fallbackName");
  // Fatal, because the lines below read the definition, which a failed parse does not provide. The
  // first error is printed to show why the parse failed.
  ASSERT_TRUE(r.ok()) << (r.errors.empty() ? "" : r.errors.front());
  EXPECT_EQ(r.definition->frames, c.frames);
  EXPECT_EQ(r.definition->sampleRate, c.sampleRate);
  // The length in seconds must agree with the frames, as in 33600 / 48000 = 0.7 s.
  EXPECT_DOUBLE_EQ(r.definition->length(), static_cast<double>(c.frames) / c.sampleRate);
}

// Without a sampleRate field the rate is 48000, so 0.5 s gives 24000 frames; at 44100 Hz, 0.25 s
// gives 11025. With no clip duration the latest part end decides: 0.3 + 0.4 = 0.7 s is 33600
// frames. Repeats count too: three plays 0.25 s apart start the last one at 0.5 s, which ends at
// 0.6 s, or 28800 frames.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipDefinitionLength,
    ::testing::Values(
        LengthCase{"clip duration", R"({"duration": 0.5, "parts": [{"type": "tone"}]})", 24000, 48000},
        LengthCase{"other rate", R"({"sampleRate": 44100, "duration": 0.25, "parts": [{"type": "noise"}]})",
                   11025, 44100},
        LengthCase{"latest part end",
                   R"({"parts": [{"type": "tone", "duration": 0.2},
                                 {"type": "noise", "start": 0.3, "duration": 0.4}]})",
                   33600, 48000},
        LengthCase{
            "repeats",
            R"({"parts": [{"type": "tone", "duration": 0.1, "repeat": {"count": 3, "interval": 0.25}}]})",
            28800, 48000}),
    [](const auto& info) {
      // Turns the readable case name into one GoogleTest accepts, so "clip duration" becomes
      // clip_duration.
      std::string name = info.param.what;
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST(ClipDefinition, NameDefaultsToTheGivenOneAndFieldsAreRead) {
  const auto r = parseClipDefinitionText(
      R"({"duration": 1, "loop": false, "peak": 0.5,
          "parts": [{"type": "tone", "wave": "saw", "frequency": {"from": 100, "to": 400, "curve": "linear"},
                     "volume": 0.3, "envelope": {"attack": 0.1, "release": 0.2, "sustain": 0.5},
                     "lowPass": 2000, "tremolo": {"rate": 4, "depth": 0.5}}]})",
      "fromFile");
  ASSERT_TRUE(r.ok()) << r.errors.front();
  const ClipDefinition& d = *r.definition;
  // The JSON has no name, so the one passed to the parser is used.
  EXPECT_EQ(d.name, "fromFile");
  EXPECT_DOUBLE_EQ(d.peak, 0.5);
  const PartDefinition& p = d.parts.at(0);
  EXPECT_EQ(p.wave, Waveform::Saw);
  EXPECT_EQ(p.frequency.curve, Curve::Linear);
  // Halfway along a linear glide from 100 to 400 Hz lies (100 + 400) / 2 = 250 Hz. The curve is
  // given in the JSON, so this does not rest on the default.
  EXPECT_DOUBLE_EQ(p.frequency.at(0.5), 250.0);
  EXPECT_DOUBLE_EQ(p.envelope->release, 0.2);
  // A single number is accepted where a glide is possible, and is then read as its starting value.
  EXPECT_DOUBLE_EQ(p.lowPass->from, 2000.0);
  EXPECT_DOUBLE_EQ(p.tremolo->rate, 4.0);
  // The part gives no duration of its own and takes the clip's: 1 s at the default 48000 Hz.
  EXPECT_EQ(p.frameCount, 48000);
}

// A faulty definition and the text its error must contain. The message may be part of a longer
// one, so wording around it can change without breaking the case.
struct ErrorCase {
  const char* what;
  const char* json;
  const char* message;  // must appear in one of the errors
};

class ClipDefinitionErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ClipDefinitionErrors, NameTheFieldAndTheProblem) {
  const ErrorCase& c = GetParam();
  const ClipDefinitionResult r = parseClipDefinitionText(c.json, "x");
  EXPECT_FALSE(r.ok());
  // All errors are joined before the search, so a case passes whichever position its message has
  // in the list. The joined text is also what a failure prints.
  std::string all;
  for (const auto& e : r.errors) all += e + "\n";
  EXPECT_THAT(all, HasSubstr(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipDefinitionErrors,
    ::testing::Values(
        ErrorCase{"malformed", "{\n  \"duration\": 1,\n  \"parts\": [\n}",
                  "line 4, column 1: malformed JSON"},
        ErrorCase{"not an object", "[1, 2]", "definition: expected an object, got [1,2] (a list)"},
        ErrorCase{"no parts", R"({"duration": 1})", "parts: missing"},
        ErrorCase{"empty parts", R"({"duration": 1, "parts": []})", "parts: needs at least one part"},
        ErrorCase{"unknown top field", R"({"duraton": 1, "parts": [{"type": "tone"}]})",
                  "duraton: unknown field"},
        ErrorCase{"no duration anywhere", R"({"parts": [{"type": "tone"}]})",
                  "duration: missing, and parts[0] has no duration of its own either"},
        ErrorCase{"zero duration", R"({"duration": 0, "parts": [{"type": "tone"}]})",
                  "duration: must be greater than 0 s, got 0"},
        ErrorCase{"too long", R"({"duration": 100, "parts": [{"type": "tone"}]})",
                  "duration: must be at most 60 s"},
        ErrorCase{"bad rate", R"({"sampleRate": 1000, "duration": 1, "parts": [{"type": "tone"}]})",
                  "sampleRate: expected a whole number of Hz from 8000 to 192000, got 1000"},
        ErrorCase{"peak above one", R"({"peak": 1.5, "duration": 1, "parts": [{"type": "tone"}]})",
                  "peak: must be at most 1, got 1.5"},
        ErrorCase{"missing type", R"({"duration": 1, "parts": [{"frequency": 300}]})",
                  "parts[0].type: missing"},
        ErrorCase{"unknown type", R"({"duration": 1, "parts": [{"type": "tnoe"}]})",
                  "parts[0].type: unknown part type \"tnoe\" (expected one of tone, noise)"},
        ErrorCase{"unknown wave", R"({"duration": 1, "parts": [{"type": "tone", "wave": "sinus"}]})",
                  "parts[0].wave: unknown wave \"sinus\""},
        ErrorCase{"frequency as text", R"({"duration": 1, "parts": [{"type": "tone", "frequency": "high"}]})",
                  "parts[0].frequency: expected a frequency in Hz or {\"from\": Hz, \"to\": Hz}, got "
                  "\"high\" (a string)"},
        ErrorCase{"negative frequency", R"({"duration": 1, "parts": [{"type": "tone", "frequency": -5}]})",
                  "parts[0].frequency: must be at least 1 Hz, got -5"},
        ErrorCase{"above nyquist",
                  R"({"duration": 1, "parts": [{"type": "tone", "frequency": {"from": 100, "to": 30000}}]})",
                  "parts[0].frequency.to: 30000 Hz is above half the sample rate (24000 Hz)"},
        ErrorCase{"sweep without to",
                  R"({"duration": 1, "parts": [{"type": "tone", "frequency": {"from": 100}}]})",
                  "parts[0].frequency.to: missing"},
        ErrorCase{"field of the other kind",
                  R"({"duration": 1, "parts": [{"type": "noise", "wave": "sine"}]})",
                  "parts[0].wave: unknown field"},
        ErrorCase{"misspelt envelope field",
                  R"({"duration": 1, "parts": [{"type": "tone", "envelope": {"atack": 0.1}}]})",
                  "parts[0].envelope.atack: unknown field"},
        ErrorCase{"negative attack",
                  R"({"duration": 1, "parts": [{"type": "tone", "envelope": {"attack": -1}}]})",
                  "parts[0].envelope.attack: must be at least 0 s, got -1"},
        ErrorCase{"sustain above one",
                  R"({"duration": 1, "parts": [{"type": "tone", "envelope": {"sustain": 2}}]})",
                  "parts[0].envelope.sustain: must be at most 1, got 2"},
        ErrorCase{
            "release longer than part",
            R"({"duration": 1, "parts": [{"type": "tone", "duration": 0.5, "envelope": {"release": 0.8}}]})",
            "parts[0].envelope.release: 0.8 s is longer than the part (0.5 s)"},
        ErrorCase{"part past the end",
                  R"({"duration": 1, "parts": [{"type": "tone", "start": 0.8, "duration": 0.5}]})",
                  "parts[0]: ends at 1.3 s, after the clip's duration (1 s)"},
        ErrorCase{"harmonics on a square",
                  R"({"duration": 1, "parts": [{"type": "tone", "wave": "square", "harmonics": [1, 0.5]}]})",
                  "parts[0].harmonics: only a sine tone takes harmonics"},
        ErrorCase{"noise color", R"({"duration": 1, "parts": [{"type": "noise", "color": "blue"}]})",
                  "parts[0].color: unknown noise color \"blue\" (expected one of white, pink, brown)"},
        ErrorCase{
            "repeat count",
            R"({"duration": 1, "parts": [{"type": "tone", "duration": 0.1, "repeat": {"count": 0, "interval": 0.2}}]})",
            "parts[0].repeat.count: expected a whole number from 1 to 1000, got 0"},
        ErrorCase{"repeat without duration",
                  R"({"duration": 1, "parts": [{"type": "tone", "repeat": {"count": 2, "interval": 0.2}}]})",
                  "parts[0].duration: missing (a repeated part needs its own duration)"},
        ErrorCase{"tremolo without rate",
                  R"({"duration": 1, "parts": [{"type": "tone", "tremolo": {"depth": 0.5}}]})",
                  "parts[0].tremolo.rate: missing"},
        ErrorCase{"all silent", R"({"duration": 1, "parts": [{"type": "tone", "volume": 0}]})",
                  "parts: every part has volume 0, so the clip would be silent"},
        ErrorCase{
            "glide in a loop",
            R"({"loop": true, "duration": 1, "parts": [{"type": "tone", "frequency": {"from": 50, "to": 80}}]})",
            "parts[0].frequency: a glide cannot loop seamlessly; give one frequency"},
        ErrorCase{
            "envelope on a whole loop",
            R"({"loop": true, "duration": 1, "parts": [{"type": "noise", "envelope": {"attack": 0.1}}]})",
            "parts[0].envelope: a part that spans the whole loop cannot have an envelope"},
        ErrorCase{
            "short loop part without release",
            R"({"loop": true, "duration": 1, "parts": [{"type": "tone", "duration": 0.3, "envelope": {"attack": 0.01}}]})",
            "parts[0].envelope: in a loop, a part shorter than the clip needs an attack and a release above "
            "0"},
        ErrorCase{"loop not a boolean", R"({"loop": "yes", "duration": 1, "parts": [{"type": "tone"}]})",
                  "loop: expected true or false, got \"yes\" (a string)"}),
    [](const auto& info) {
      // The same conversion as for the length cases: anything but letters and digits becomes an
      // underscore, so the case names must still differ after it.
      std::string name = info.param.what;
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

// Every problem of a definition is listed, not just the first, so a content author fixes them at once.
TEST(ClipDefinition, ReportsEveryProblem) {
  // Two mistakes in two different parts: an unknown wave in the first and a negative volume in the
  // second. The parser has to go on to the second part after the first has failed.
  const auto r = parseClipDefinitionText(
      R"({"duration": 1, "parts": [{"type": "tone", "wave": "sinus"}, {"type": "noise", "volume": -1}]})",
      "x");
  ASSERT_FALSE(r.ok());
  // Fatal, since the next lines index into the list. The exact count also shows that neither
  // mistake is reported twice or sets off a follow-up error.
  ASSERT_EQ(r.errors.size(), 2u);
  // Errors come in the order of the parts, so a reader can work through the definition from top to
  // bottom.
  EXPECT_THAT(r.errors[0], HasSubstr("parts[0].wave"));
  EXPECT_THAT(r.errors[1], HasSubstr("parts[1].volume: must be at least 0"));
}

}  // namespace
}  // namespace quelmo::audio
