/*
 * Makes test tones and measures samples, so that tests can check sound by numbers instead of by
 * ear. Tones are built from an exact frame count, and the measuring functions take any span of
 * samples, such as one cut from a clip by window().
 */
#include "tests/platform/audio/audio_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace quelmo::audio::testing {

// Rounds to whole frames, so 0.1 s at 48000 Hz is 4800 samples. The wave peaks at 0.5, which
// leaves headroom when sounds are mixed.
ClipPtr makeTone(double seconds, int sampleRate, double frequency) {
  const auto frames = static_cast<std::size_t>(std::llround(seconds * sampleRate));
  std::vector<float> samples(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    samples[i] = static_cast<float>(
        0.5 * std::sin(2.0 * 3.141592653589793 * frequency * static_cast<double>(i) / sampleRate));
  }
  return std::make_shared<AudioClip>("tone", sampleRate, 1, std::move(samples));
}

// The last argument replaces a value already set in the environment.
void useNullOutputOnly() {
  ::setenv("ALSOFT_DRIVERS", "null", 1);
}

double rms(std::span<const float> samples) {
  if (samples.empty()) return 0.0;
  double sum = 0.0;
  for (float s : samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

double peak(std::span<const float> samples) {
  double p = 0.0;
  for (float s : samples) p = std::max(p, static_cast<double>(std::abs(s)));
  return p;
}

double crossingRate(std::span<const float> samples) {
  if (samples.size() < 2) return 0.0;
  std::size_t crossings = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    // Zero counts as positive, so a wave that touches zero while crossing is counted once.
    if ((samples[i - 1] < 0.0f) != (samples[i] < 0.0f)) ++crossings;
  }
  return static_cast<double>(crossings) / static_cast<double>(samples.size() - 1);
}

double largestStep(std::span<const float> samples) {
  double step = 0.0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    step = std::max(step, static_cast<double>(std::abs(samples[i] - samples[i - 1])));
  }
  return step;
}

std::span<const float> window(const AudioClip& clip, double from, double to) {
  const auto all = clip.samples();
  const auto rate = static_cast<double>(clip.sampleRate()) * clip.channels();
  const auto a = std::min(all.size(), static_cast<std::size_t>(std::llround(from * rate)));
  // The end is kept between a and the clip's size, so a range past the end gives a shorter or
  // empty span.
  const auto b = std::clamp(static_cast<std::size_t>(std::llround(to * rate)), a, all.size());
  return all.subspan(a, b - a);
}

}  // namespace quelmo::audio::testing
