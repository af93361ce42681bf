#include "platform/audio/clip_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quelmo::audio {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2.0 * kPi;

// splitmix64: tiny, fast and good enough for noise; seeded per part and instance.
class NoiseSource {
 public:
  explicit NoiseSource(std::uint64_t seed) : state_(seed) {}

  // Uniform in -1..1.
  double white() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * (2.0 / 9007199254740992.0) - 1.0;
  }

  // Roughly -3 dB per octave: three leaky integrators at spread corners, summed. The output
  // is scaled to about the loudness of white().
  double pink() {
    const double w = white();
    p0_ = 0.99765 * p0_ + w * 0.0990460;
    p1_ = 0.96300 * p1_ + w * 0.2965164;
    p2_ = 0.57000 * p2_ + w * 1.0526913;
    return (p0_ + p1_ + p2_ + w * 0.1848) * 0.19;
  }

  // -6 dB per octave: a leaky running sum, kept from wandering off by the leak.
  double brown() {
    brown_ = (brown_ + 0.02 * white()) / 1.02;
    return brown_ * 3.5;
  }

 private:
  std::uint64_t state_;
  double p0_ = 0.0, p1_ = 0.0, p2_ = 0.0;
  double brown_ = 0.0;
};

// Trapezoidal state-variable filter: stays stable and quiet while its cutoff moves, which a
// closing explosion filter or a rising whoosh needs.
class StateVariableFilter {
 public:
  void tune(double cutoff, double q, double rate) {
    const double g = std::tan(kPi * std::min(cutoff, 0.49 * rate) / rate);
    k_ = 1.0 / q;
    a1_ = 1.0 / (1.0 + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
  }

  struct Out {
    double low;
    double high;
  };

  Out step(double x) {
    const double v3 = x - ic2_;
    const double v1 = a1_ * ic1_ + a2_ * v3;
    const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    return {v2, x - k_ * v1 - v2};
  }

 private:
  double k_ = 1.0, a1_ = 0.0, a2_ = 0.0, a3_ = 0.0;
  double ic1_ = 0.0, ic2_ = 0.0;
};

// Band-limits a step in a square or saw: the correction near a jump at phase 0.
double polyBlep(double phase, double dt) {
  if (dt <= 0.0) return 0.0;
  if (phase < dt) {
    const double t = phase / dt;
    return t + t - t * t - 1.0;
  }
  if (phase > 1.0 - dt) {
    const double t = (phase - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

double wrap(double phase) {
  return phase - std::floor(phase);
}

double oscillator(const PartDefinition& p, double phase, double dt, double frequency, double nyquist) {
  switch (p.wave) {
    case Waveform::Sine: {
      if (p.harmonics.empty()) return std::sin(kTwoPi * phase);
      // sin(nθ) = 2cos(θ)·sin((n-1)θ) − sin((n-2)θ): one sin and one cos for all partials.
      const double theta = kTwoPi * phase;
      const double twoCos = 2.0 * std::cos(theta);
      double previous = 0.0;
      double current = std::sin(theta);
      double sum = 0.0;
      for (std::size_t k = 0; k < p.harmonics.size(); ++k) {
        if (static_cast<double>(k + 1) * frequency >= nyquist) break;
        sum += p.harmonics[k] * current;
        const double next = twoCos * current - previous;
        previous = current;
        current = next;
      }
      return sum;
    }
    case Waveform::Square: {
      double v = phase < 0.5 ? 1.0 : -1.0;
      v += polyBlep(phase, dt);
      v -= polyBlep(wrap(phase + 0.5), dt);
      return v;
    }
    case Waveform::Saw:
      return 2.0 * phase - 1.0 - polyBlep(phase, dt);
    case Waveform::Triangle:
      return 1.0 - 4.0 * std::abs(wrap(phase + 0.25) - 0.5);
  }
  return 0.0;
}

// Moves a rate to the nearest whole number of cycles over `frames` (at least one).
double wholeCycles(double hz, std::int64_t frames, int rate) {
  const double cycles = std::max(1.0, std::round(hz * static_cast<double>(frames) / rate));
  return cycles * rate / static_cast<double>(frames);
}

double shape(double x, Curve curve) {
  if (curve == Curve::Linear) return x;
  constexpr double kSteep = 5.0;
  return (1.0 - std::exp(-kSteep * x)) / (1.0 - std::exp(-kSteep));
}

// Gate held for n - release frames, then released from wherever attack/decay had got to.
class EnvelopeShape {
 public:
  EnvelopeShape(const Envelope& e, std::int64_t n, int rate)
      : e_(e),
        attack_(static_cast<double>(std::llround(e.attack * rate))),
        decay_(static_cast<double>(std::llround(e.decay * rate))),
        release_(static_cast<double>(std::llround(e.release * rate))),
        held_(static_cast<double>(n) - release_),
        releaseFrom_(held(held_)) {}

  double at(std::int64_t i) const {
    const double t = static_cast<double>(i);
    if (t < held_) return held(t);
    // The last frame reaches exactly 0.
    const double x = std::min(1.0, (t - held_ + 1.0) / std::max(1.0, release_));
    return releaseFrom_ * (1.0 - shape(x, e_.curve));
  }

 private:
  double held(double t) const {
    if (t < attack_) return shape(t / attack_, e_.curve);
    if (t < attack_ + decay_) return 1.0 + (e_.sustain - 1.0) * shape((t - attack_) / decay_, e_.curve);
    return e_.sustain;
  }

  Envelope e_;
  double attack_, decay_, release_, held_, releaseFrom_;
};

void tuneFilters(const PartDefinition& p, double u, int rate, StateVariableFilter& low,
                 StateVariableFilter& high) {
  if (p.lowPass) low.tune(p.lowPass->at(u), p.resonance, rate);
  if (p.highPass) high.tune(p.highPass->at(u), p.resonance, rate);
}

// One sounding of a part, `n` frames long, before its level is applied.
std::vector<double> renderSource(const PartDefinition& p, int instance, std::int64_t n, int rate,
                                 bool loopSpan) {
  std::vector<double> out(static_cast<std::size_t>(n));
  const double nyquist = rate / 2.0;
  const double last = static_cast<double>(std::max<std::int64_t>(1, n - 1));
  if (p.type == PartDefinition::Type::Noise) {
    NoiseSource noise(static_cast<std::uint64_t>(p.seed) * 0x100000001B3ull +
                      static_cast<std::uint64_t>(instance));
    for (auto& s : out) {
      s = p.color == NoiseColor::White  ? noise.white()
          : p.color == NoiseColor::Pink ? noise.pink()
                                        : noise.brown();
    }
    return out;
  }
  if (loopSpan) {
    // Whole periods over the loop, phase computed exactly from the frame index so the seam is exact.
    const auto periods =
        std::max<std::int64_t>(1, std::llround(p.frequency.from * static_cast<double>(n) / rate));
    const double f = static_cast<double>(periods) * rate / static_cast<double>(n);
    for (std::int64_t i = 0; i < n; ++i) {
      const double phase = static_cast<double>((i * periods) % n) / static_cast<double>(n);
      out[static_cast<std::size_t>(i)] = oscillator(p, phase, f / rate, f, nyquist);
    }
    return out;
  }
  double phase = 0.0;
  for (std::int64_t i = 0; i < n; ++i) {
    const double f = p.frequency.at(static_cast<double>(i) / last);
    out[static_cast<std::size_t>(i)] = oscillator(p, phase, f / rate, f, nyquist);
    phase = wrap(phase + f / rate);
  }
  return out;
}

void filter(const PartDefinition& p, std::vector<double>& signal, int rate, bool loopSpan) {
  if (!p.lowPass && !p.highPass) return;
  StateVariableFilter low, high;
  const bool sweeps = (p.lowPass && !p.lowPass->constant()) || (p.highPass && !p.highPass->constant());
  const double last = static_cast<double>(std::max<std::size_t>(1, signal.size() - 1));
  auto pass = [&](bool keep) {
    for (std::size_t i = 0; i < signal.size(); ++i) {
      const double u = static_cast<double>(i) / last;
      // A sweep moves too slowly to hear a retune every sample; every 16th saves most of the tan() calls.
      if (i == 0 || (sweeps && i % 16 == 0)) tuneFilters(p, u, rate, low, high);
      double x = signal[i];
      if (p.highPass) x = high.step(x).high;
      if (p.lowPass) x = low.step(x).low;
      if (keep) signal[i] = x;
    }
  };
  // Round a loop once first, so the filters enter the kept pass in the state they leave it.
  if (loopSpan) pass(false);
  pass(true);
}

}  // namespace

ClipPtr synthesizeClip(const ClipDefinition& def) {
  const int rate = def.sampleRate;
  std::vector<double> mix(static_cast<std::size_t>(def.frames), 0.0);
  for (const PartDefinition& p : def.parts) {
    if (p.volume <= 0.0) continue;
    const bool loopSpan = def.loop && p.spans(def.frames);
    for (int k = 0; k < p.repeatCount; ++k) {
      const std::int64_t first = p.instanceStart(k);
      const std::int64_t n = std::min(p.frameCount, def.frames - first);
      if (n <= 0) break;
      std::vector<double> signal = renderSource(p, k, p.frameCount, rate, loopSpan);
      filter(p, signal, rate, loopSpan);
      std::optional<EnvelopeShape> envelope;
      if (p.envelope) envelope.emplace(*p.envelope, p.frameCount, rate);
      double tremoloRate = 0.0;
      if (p.tremolo)
        tremoloRate = loopSpan ? wholeCycles(p.tremolo->rate, def.frames, rate) : p.tremolo->rate;
      for (std::int64_t i = 0; i < n; ++i) {
        double level = p.volume;
        if (envelope) level *= envelope->at(i);
        if (p.tremolo) {
          const double t = static_cast<double>(i) / rate;
          level *= 1.0 - p.tremolo->depth * (0.5 - 0.5 * std::cos(kTwoPi * tremoloRate * t));
        }
        mix[static_cast<std::size_t>(first + i)] += level * signal[static_cast<std::size_t>(i)];
      }
    }
  }
  double loudest = 0.0;
  for (double s : mix) loudest = std::max(loudest, std::abs(s));
  const double gain = loudest > 0.0 ? def.peak / loudest : 0.0;
  std::vector<float> samples(mix.size());
  std::transform(mix.begin(), mix.end(), samples.begin(),
                 [gain](double s) { return static_cast<float>(s * gain); });
  return std::make_shared<AudioClip>(def.name, rate, 1, std::move(samples), def.loop);
}

}  // namespace quelmo::audio
