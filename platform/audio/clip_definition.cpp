/*
 * Turns a JSON sound definition into a ClipDefinition with its lengths resolved to frames, or into
 * a list of errors. parseClipDefinitionText hands the parsed JSON to parseClipDefinition, which
 * works in two passes: readPart checks each part alone and keeps its times in seconds, then, once
 * the clip's length is known, the times become frames and checkPartAgainstClip tests the parts
 * against the clip. One Reader collects the errors of both passes, but the second starts only if
 * the first found none. A definition is returned only when the list is empty.
 */
#include "platform/audio/clip_definition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <nlohmann/json.hpp>

#include "platform/audio/audio_clip.h"

namespace quelmo::audio {

using nlohmann::json;

double Sweep::at(double u) const {
  if (constant()) return from;
  if (curve == Curve::Exponential && from > 0.0 && to > 0.0) return from * std::pow(to / from, u);
  return from + (to - from) * u;
}

namespace {

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Long values are cut to 37 characters plus three dots, 40 in all, so a whole object given in
// place of a number does not fill the message.
std::string describe(const json& j) {
  std::string text = j.dump();
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  const char* kind = j.is_string()    ? "a string"
                     : j.is_boolean() ? "a boolean"
                     : j.is_number()  ? "a number"
                     : j.is_array()   ? "a list"
                     : j.is_object()  ? "an object"
                                      : "null";
  return text + " (" + kind + ")";
}

std::string join(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// Inclusive or exclusive bounds of a number field, with how to say them.
struct Range {
  Range(double lo, double hi, bool loExclusive = false, std::string unitText = "")
      : min(lo), max(hi), minExclusive(loExclusive), unit(std::move(unitText)) {}

  double min;
  double max;
  bool minExclusive;
  std::string unit;

  // Returns the reason v is refused, or nullopt when it is in range. The finite test comes first
  // because NaN compares false with every bound and would pass the others.
  std::optional<std::string> violation(double v) const {
    if (!std::isfinite(v)) return "must be a finite number";
    if (minExclusive && v <= min) return "must be greater than " + num(min) + unit;
    if (!minExclusive && v < min) return "must be at least " + num(min) + unit;
    if (v > max) return "must be at most " + num(max) + unit;
    return std::nullopt;
  }
};

// Walks a definition, collecting every problem with the path of its field.
class Reader {
 public:
  explicit Reader(std::vector<std::string>& errors) : errors_(errors) {}

  void fail(const std::string& path, const std::string& what) { errors_.push_back(path + ": " + what); }
  std::size_t errorCount() const { return errors_.size(); }

  bool expectObject(const json& j, const std::string& path) {
    if (j.is_object()) return true;
    fail(path.empty() ? "definition" : path, "expected an object, got " + describe(j));
    return false;
  }

  // Needs an object, since key() throws on other iterators; callers check that first. A misspelt
  // field becomes an error instead of silently leaving the default in place.
  void rejectUnknown(const json& obj, const std::string& path,
                     std::initializer_list<std::string_view> known) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      if (std::find(known.begin(), known.end(), it.key()) == known.end()) {
        std::string list;
        for (auto k : known) list += (list.empty() ? "" : ", ") + std::string(k);
        fail(join(path, it.key()), "unknown field (known here: " + list + ")");
      }
    }
  }

  // An absent field and a refused one both give nullopt, so the caller's default stays; only the
  // refused one adds an error. Where a field is required, the caller tells the two apart with
  // contains().
  std::optional<double> number(const json& obj, std::string_view key, const std::string& path,
                               const Range& range) {
    auto it = obj.find(key);
    if (it == obj.end()) return std::nullopt;
    return numberValue(*it, join(path, key), range);
  }

  std::optional<double> numberValue(const json& j, const std::string& path, const Range& range) {
    if (!j.is_number()) {
      fail(path, "expected a number, got " + describe(j));
      return std::nullopt;
    }
    const double v = j.get<double>();
    if (auto bad = range.violation(v)) {
      fail(path, *bad + ", got " + num(v));
      return std::nullopt;
    }
    return v;
  }

  std::optional<bool> boolean(const json& obj, std::string_view key, const std::string& path) {
    auto it = obj.find(key);
    if (it == obj.end()) return std::nullopt;
    if (!it->is_boolean()) {
      fail(join(path, key), "expected true or false, got " + describe(*it));
      return std::nullopt;
    }
    return it->get<bool>();
  }

  // A string field that must be one of `names`; returns its index.
  std::optional<std::size_t> choice(const json& obj, std::string_view key, const std::string& path,
                                    std::initializer_list<std::string_view> names, std::string_view what) {
    auto it = obj.find(key);
    if (it == obj.end()) return std::nullopt;
    std::string list;
    for (auto n : names) list += (list.empty() ? "" : ", ") + std::string(n);
    if (!it->is_string()) {
      fail(join(path, key), "expected one of " + list + ", got " + describe(*it));
      return std::nullopt;
    }
    const auto& s = it->get_ref<const std::string&>();
    const auto found = std::find(names.begin(), names.end(), s);
    if (found == names.end()) {
      fail(join(path, key), "unknown " + std::string(what) + " \"" + s + "\" (expected one of " + list + ")");
      return std::nullopt;
    }
    // The index follows the order of `names`. readPart casts it straight to Waveform or
    // NoiseColor, so those lists must keep the order of the enums: "saw" is index 2, which is
    // Waveform::Saw.
    return static_cast<std::size_t>(found - names.begin());
  }

  // A frequency (Hz) or a sweep object.
  std::optional<Sweep> sweep(const json& obj, std::string_view key, const std::string& path, double nyquist) {
    auto it = obj.find(key);
    if (it == obj.end()) return std::nullopt;
    const std::string here = join(path, key);
    // The limit that counts at the top is half the sample rate, which checkHz tests apart with its
    // own message; at 48000 Hz, 24000 passes and 24001 fails.
    const Range low{1.0, 1e300, false, " Hz"};
    auto checkHz = [&](const json& j, const std::string& p) -> std::optional<double> {
      if (!j.is_number()) {
        fail(p, "expected a frequency in Hz, got " + describe(j));
        return std::nullopt;
      }
      const double v = j.get<double>();
      if (auto bad = low.violation(v)) {
        fail(p, *bad + ", got " + num(v));
        return std::nullopt;
      }
      if (v > nyquist) {
        fail(p, num(v) + " Hz is above half the sample rate (" + num(nyquist) + " Hz)");
        return std::nullopt;
      }
      return v;
    };
    if (it->is_number()) {
      auto v = checkHz(*it, here);
      if (!v) return std::nullopt;
      // A plain number becomes a sweep with equal ends, so constant() is true and the loop checks
      // accept it.
      return Sweep{*v, *v, Curve::Exponential};
    }
    if (!it->is_object()) {
      fail(here, "expected a frequency in Hz or {\"from\": Hz, \"to\": Hz}, got " + describe(*it));
      return std::nullopt;
    }
    rejectUnknown(*it, here, {"from", "to", "curve"});
    Sweep s;
    std::optional<double> from, to;
    if (auto f = it->find("from"); f != it->end())
      from = checkHz(*f, here + ".from");
    else
      fail(here + ".from", "missing (a sweep needs \"from\" and \"to\")");
    if (auto t = it->find("to"); t != it->end())
      to = checkHz(*t, here + ".to");
    else
      fail(here + ".to", "missing (a sweep needs \"from\" and \"to\")");
    if (auto c = choice(*it, "curve", here, {"linear", "exponential"}, "curve")) {
      s.curve = *c == 0 ? Curve::Linear : Curve::Exponential;
    }
    if (!from || !to) return std::nullopt;
    s.from = *from;
    s.to = *to;
    return s;
  }

 private:
  std::vector<std::string>& errors_;
};

// Rounds to the nearest frame: 0.1 s at 44100 Hz is 4410 frames, but 0.00001 s at 48000 Hz is
// 0.48, so 0 frames. A positive duration can thus still come out empty.
std::int64_t toFrames(double seconds, int rate) {
  return std::llround(seconds * rate);
}

// A part's times in seconds, held apart from PartDefinition until the clip's length is known. No
// duration means the rest of the clip.
struct PartTiming {
  double start = 0.0;
  std::optional<double> duration;
};

// A bad field is reported and keeps its default in the returned envelope; readPart then drops the
// whole part because the error count rose. The release is compared with the part's length only
// later, in checkPartAgainstClip.
std::optional<Envelope> readEnvelope(Reader& r, const json& part, const std::string& path) {
  auto it = part.find("envelope");
  if (it == part.end()) return std::nullopt;
  const std::string here = path + ".envelope";
  if (!r.expectObject(*it, here)) return std::nullopt;
  r.rejectUnknown(*it, here, {"attack", "decay", "sustain", "release", "curve"});
  const Range seconds{0.0, ClipDefinition::kMaxSeconds, false, " s"};
  Envelope e;
  if (auto v = r.number(*it, "attack", here, seconds)) e.attack = *v;
  if (auto v = r.number(*it, "decay", here, seconds)) e.decay = *v;
  if (auto v = r.number(*it, "sustain", here, Range{0.0, 1.0})) e.sustain = *v;
  if (auto v = r.number(*it, "release", here, seconds)) e.release = *v;
  if (auto c = r.choice(*it, "curve", here, {"linear", "exponential"}, "curve")) {
    e.curve = *c == 0 ? Curve::Linear : Curve::Exponential;
  }
  return e;
}

std::optional<Tremolo> readTremolo(Reader& r, const json& part, const std::string& path) {
  auto it = part.find("tremolo");
  if (it == part.end()) return std::nullopt;
  const std::string here = path + ".tremolo";
  if (!r.expectObject(*it, here)) return std::nullopt;
  r.rejectUnknown(*it, here, {"rate", "depth"});
  Tremolo t;
  // The rate must be above 0. A refused value has already been reported by number(), so the
  // "missing" message is kept for a field that is not there.
  if (auto v = r.number(*it, "rate", here, Range{0.0, 1000.0, true, " Hz"}))
    t.rate = *v;
  else if (!it->contains("rate"))
    r.fail(here + ".rate", "missing (the swings per second)");
  if (auto v = r.number(*it, "depth", here, Range{0.0, 1.0}))
    t.depth = *v;
  else if (!it->contains("depth"))
    r.fail(here + ".depth", "missing (0..1)");
  return t;
}

std::optional<PartDefinition> readPart(Reader& r, const json& j, const std::string& path, int rate,
                                       PartTiming& timing) {
  if (!r.expectObject(j, path)) return std::nullopt;
  // Remembers how many errors came before this part, so the test at the end sees only the part's
  // own.
  const std::size_t errorsBefore = r.errorCount();
  PartDefinition p;
  const double nyquist = rate / 2.0;

  // The type comes first because it decides which fields are known: "wave" on a noise part is
  // reported as unknown. Without a valid type the rest of the part is not checked.
  auto type = r.choice(j, "type", path, {"tone", "noise"}, "part type");
  if (!j.contains("type")) r.fail(path + ".type", "missing (\"tone\" or \"noise\")");
  if (!type) return std::nullopt;
  p.type = *type == 0 ? PartDefinition::Type::Tone : PartDefinition::Type::Noise;

  if (p.type == PartDefinition::Type::Tone) {
    r.rejectUnknown(j, path,
                    {"type", "start", "duration", "volume", "repeat", "envelope", "tremolo", "lowPass",
                     "highPass", "resonance", "wave", "frequency", "harmonics"});
  } else {
    r.rejectUnknown(j, path,
                    {"type", "start", "duration", "volume", "repeat", "envelope", "tremolo", "lowPass",
                     "highPass", "resonance", "color", "seed"});
  }

  const Range seconds{0.0, ClipDefinition::kMaxSeconds, false, " s"};
  if (auto v = r.number(j, "start", path, seconds)) timing.start = *v;
  timing.duration = r.number(j, "duration", path, Range{0.0, ClipDefinition::kMaxSeconds, true, " s"});
  if (auto v = r.number(j, "volume", path, Range{0.0, 100.0})) p.volume = *v;
  if (auto v = r.number(j, "resonance", path, Range{0.5, 20.0})) p.resonance = *v;

  if (auto it = j.find("repeat"); it != j.end()) {
    const std::string here = path + ".repeat";
    if (r.expectObject(*it, here)) {
      r.rejectUnknown(*it, here, {"count", "interval"});
      // The integer test runs before get(), which would throw on a string; it also refuses 3.0,
      // which the parser stores as a float.
      auto c = it->find("count");
      if (c == it->end()) {
        r.fail(here + ".count", "missing (how many times the part sounds)");
      } else if (!c->is_number_integer() || c->get<std::int64_t>() < 1 || c->get<std::int64_t>() > 1000) {
        r.fail(here + ".count", "expected a whole number from 1 to 1000, got " + describe(*c));
      } else {
        p.repeatCount = static_cast<int>(c->get<std::int64_t>());
      }
      if (auto v = r.number(*it, "interval", here, Range{0.0, ClipDefinition::kMaxSeconds, true, " s"})) {
        p.repeatInterval = *v;
      } else if (!it->contains("interval")) {
        r.fail(here + ".interval", "missing (seconds from one start to the next)");
      }
    }
  }

  p.envelope = readEnvelope(r, j, path);
  p.tremolo = readTremolo(r, j, path);
  p.lowPass = r.sweep(j, "lowPass", path, nyquist);
  p.highPass = r.sweep(j, "highPass", path, nyquist);

  if (p.type == PartDefinition::Type::Tone) {
    if (auto w = r.choice(j, "wave", path, {"sine", "square", "saw", "triangle"}, "wave")) {
      p.wave = static_cast<Waveform>(*w);
    }
    if (auto f = r.sweep(j, "frequency", path, nyquist)) p.frequency = *f;
    if (auto it = j.find("harmonics"); it != j.end()) {
      const std::string here = path + ".harmonics";
      if (!it->is_array() || it->empty() || it->size() > 32) {
        r.fail(here, "expected a list of 1 to 32 levels, got " + describe(*it));
      } else {
        for (std::size_t i = 0; i < it->size(); ++i) {
          if (auto v = r.numberValue((*it)[i], here + "[" + std::to_string(i) + "]", Range{0.0, 100.0})) {
            p.harmonics.push_back(*v);
          }
        }
        if (p.wave != Waveform::Sine) r.fail(here, "only a sine tone takes harmonics");
      }
    }
  } else {
    if (auto c = r.choice(j, "color", path, {"white", "pink", "brown"}, "noise color")) {
      p.color = static_cast<NoiseColor>(*c);
    }
    if (auto it = j.find("seed"); it != j.end()) {
      if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 0xffffffffLL) {
        r.fail(path + ".seed", "expected a whole number from 0 to 4294967295, got " + describe(*it));
      } else {
        p.seed = static_cast<std::uint32_t>(it->get<std::int64_t>());
      }
    }
  }
  // The part holds defaults where fields were refused, so it is passed on only if it added no
  // error.
  if (r.errorCount() != errorsBefore) return std::nullopt;
  return p;
}

// Checks that need the clip's resolved length.
void checkPartAgainstClip(Reader& r, const PartDefinition& p, const std::string& path,
                          const ClipDefinition& clip, bool clipDurationGiven) {
  const double partSeconds = static_cast<double>(p.frameCount) / clip.sampleRate;
  // A part without its own duration gets clip.frames - firstFrame, so one starting at 2.5 s in a 2
  // s clip at 48000 Hz has 96000 - 120000 = -24000 frames. The checks below need a positive
  // length.
  if (p.frameCount <= 0) {
    r.fail(path + ".start", "starts at or after the end of the clip (" + num(clip.length()) + " s)");
    return;
  }
  // End of the last repeat: with start 0.5 s, three soundings 0.4 s apart and 0.2 s each at 48000
  // Hz, 24000 + 2 * 19200 + 9600 = 72000 frames, or 1.5 s.
  const std::int64_t lastEnd = p.instanceStart(p.repeatCount - 1) + p.frameCount;
  // Skipped for a derived length, which is taken from the latest end. There, start, interval and
  // duration are rounded separately but the clip's end in one go, so lastEnd may differ slightly;
  // synthesizeClip cuts off any excess.
  if (clipDurationGiven && lastEnd > clip.frames) {
    r.fail(path, "ends at " + num(static_cast<double>(lastEnd) / clip.sampleRate) +
                     " s, after the clip's duration (" + num(clip.length()) + " s)");
  }
  // The release must fit because EnvelopeShape starts it at the part's length minus the release,
  // which would otherwise fall before frame 0. The small slack absorbs floating-point error.
  if (p.envelope && p.envelope->release > partSeconds + 1e-9) {
    r.fail(path + ".envelope.release",
           num(p.envelope->release) + " s is longer than the part (" + num(partSeconds) + " s)");
  }
  if (!clip.loop) return;
  // A part over the whole loop sounds across the seam, so its level, pitch and filter cutoffs must
  // match at both ends. Other parts must instead fade in and out, since they start and stop within
  // the loop.
  if (p.spans(clip.frames)) {
    if (p.envelope) {
      r.fail(path + ".envelope",
             "a part that spans the whole loop cannot have an envelope (the loop's ends would not match)");
    }
    if (p.type == PartDefinition::Type::Tone && !p.frequency.constant()) {
      r.fail(path + ".frequency", "a glide cannot loop seamlessly; give one frequency");
    }
    if (p.lowPass && !p.lowPass->constant())
      r.fail(path + ".lowPass", "a sweep cannot loop seamlessly; give one cutoff");
    if (p.highPass && !p.highPass->constant())
      r.fail(path + ".highPass", "a sweep cannot loop seamlessly; give one cutoff");
  } else if (!p.envelope || p.envelope->attack <= 0.0 || p.envelope->release <= 0.0) {
    r.fail(
        path + ".envelope",
        "in a loop, a part shorter than the clip needs an attack and a release above 0, or the loop clicks");
  }
}

}  // namespace

ClipDefinitionResult parseClipDefinition(const json& def, std::string_view defaultName) {
  ClipDefinitionResult result;
  Reader r(result.errors);
  if (!r.expectObject(def, "")) return result;
  r.rejectUnknown(def, "", {"name", "sampleRate", "duration", "loop", "peak", "parts"});

  ClipDefinition clip;
  clip.name = std::string(defaultName);
  if (auto it = def.find("name"); it != def.end()) {
    if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
      r.fail("name", "expected a non-empty string, got " + describe(*it));
    } else {
      clip.name = it->get<std::string>();
    }
  }
  // Must be read before the parts, whose frequencies are limited by it. A refused rate leaves the
  // default in place, so the parts are still checked and their errors listed too.
  if (auto it = def.find("sampleRate"); it != def.end()) {
    if (!it->is_number_integer() || it->get<std::int64_t>() < AudioClip::kMinSampleRate ||
        it->get<std::int64_t>() > AudioClip::kMaxSampleRate) {
      r.fail("sampleRate", "expected a whole number of Hz from 8000 to 192000, got " + describe(*it));
    } else {
      clip.sampleRate = static_cast<int>(it->get<std::int64_t>());
    }
  }
  // Kept as an optional: whether it was given decides later how the clip's length is found and
  // whether parts are checked for overrunning it.
  const auto duration = r.number(def, "duration", "", Range{0.0, ClipDefinition::kMaxSeconds, true, " s"});
  if (auto v = r.boolean(def, "loop", "")) clip.loop = *v;
  if (auto v = r.number(def, "peak", "", Range{0.0, 1.0, true})) clip.peak = *v;

  auto partsIt = def.find("parts");
  if (partsIt == def.end()) {
    r.fail("parts", "missing (a list of tone and noise parts)");
    return result;
  }
  if (!partsIt->is_array()) {
    r.fail("parts", "expected a list of parts, got " + describe(*partsIt));
    return result;
  }
  if (partsIt->empty()) r.fail("parts", "needs at least one part");
  if (partsIt->size() > ClipDefinition::kMaxParts) {
    r.fail("parts",
           std::to_string(partsIt->size()) + " parts, at most " + std::to_string(ClipDefinition::kMaxParts));
    return result;
  }

  std::vector<PartTiming> timings(partsIt->size());
  std::vector<std::optional<PartDefinition>> parts;
  for (std::size_t i = 0; i < partsIt->size(); ++i) {
    parts.push_back(
        readPart(r, (*partsIt)[i], "parts[" + std::to_string(i) + "]", clip.sampleRate, timings[i]));
  }
  // From here on every entry of parts holds a value, which the dereferences below rely on.
  if (!result.errors.empty()) return result;

  // Resolve the clip's length: given, or the end of the latest part.
  if (duration) {
    clip.frames = toFrames(*duration, clip.sampleRate);
  } else {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (!timings[i].duration) {
        r.fail("duration", "missing, and parts[" + std::to_string(i) + "] has no duration of its own either");
        return result;
      }
      const double end =
          timings[i].start + (parts[i]->repeatCount - 1) * parts[i]->repeatInterval + *timings[i].duration;
      clip.frames = std::max(clip.frames, toFrames(end, clip.sampleRate));
    }
    // Each time is limited to 60 s on its own, but they add up: 100 soundings 1 s apart last over
    // 99 s. A given duration needs no such test, as its range already caps it.
    if (clip.length() > ClipDefinition::kMaxSeconds) {
      r.fail("parts", "together last " + num(clip.length()) + " s, at most " +
                          num(ClipDefinition::kMaxSeconds) + " s");
      return result;
    }
  }
  if (clip.frames < 1) {
    r.fail("duration", "shorter than one sample");
    return result;
  }

  double totalVolume = 0.0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    PartDefinition& p = *parts[i];
    const std::string path = "parts[" + std::to_string(i) + "]";
    p.firstFrame = toFrames(timings[i].start, clip.sampleRate);
    p.repeatFrames = toFrames(p.repeatInterval, clip.sampleRate);
    p.frameCount =
        timings[i].duration ? toFrames(*timings[i].duration, clip.sampleRate) : clip.frames - p.firstFrame;
    // Only possible when the clip's duration was given, since the loop above has returned
    // otherwise. The first sounding would already reach the clip's end, so a repeat could not fit.
    if (p.repeatCount > 1 && !timings[i].duration) {
      r.fail(path + ".duration", "missing (a repeated part needs its own duration)");
      continue;
    }
    checkPartAgainstClip(r, p, path, clip, duration.has_value());
    totalVolume += p.volume;
    // The move leaves p emptied, so the checks and the volume sum must come before it.
    clip.parts.push_back(std::move(p));
  }
  // Tested only when nothing else failed, because a part skipped above is missing from the sum.
  if (result.errors.empty() && totalVolume <= 0.0) {
    r.fail("parts", "every part has volume 0, so the clip would be silent");
  }
  if (result.errors.empty()) result.definition = std::move(clip);
  return result;
}

ClipDefinitionResult parseClipDefinitionText(std::string_view text, std::string_view defaultName) {
  try {
    return parseClipDefinition(json::parse(text.begin(), text.end()), defaultName);
  } catch (const json::parse_error& e) {
    // Turn the byte offset into a line and column people can find.
    const std::size_t offset = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    std::string what = e.what();
    // The library's message starts with its own tag and position; cutting them leaves just one
    // position in the line. If the words are not found, the whole message is kept.
    if (auto pos = what.find("syntax error"); pos != std::string::npos) what = what.substr(pos);
    ClipDefinitionResult result;
    result.errors.push_back("line " + std::to_string(line) + ", column " + std::to_string(column) +
                            ": malformed JSON: " + what);
    return result;
  }
}

}  // namespace quelmo::audio
