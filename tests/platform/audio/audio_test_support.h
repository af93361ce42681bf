#pragma once

#include <span>
#include <string>

#include "platform/audio/audio_clip.h"

namespace quelmo::audio::testing {

// A mono sine clip of exactly `seconds` (rounded to frames), loud enough to show in rendered levels.
ClipPtr makeTone(double seconds, int sampleRate = 48000, double frequency = 440.0);

// Keeps OpenAL Soft from probing sound cards: only its null output remains, so a real-device test
// neither depends on the machine's hardware nor makes a sound. Call before opening any device.
void useNullOutputOnly();

double rms(std::span<const float> samples);
double peak(std::span<const float> samples);
// Sign changes per sample: twice the frequency of a tone, divided by the rate.
double crossingRate(std::span<const float> samples);
// The largest jump between neighbouring samples.
double largestStep(std::span<const float> samples);

// A part of a clip's samples by time.
std::span<const float> window(const AudioClip& clip, double from, double to);

}  // namespace quelmo::audio::testing
