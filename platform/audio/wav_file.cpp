/*
 * Converts between WAV bytes and clips of float samples. Both readers go through decodeWav, which
 * walks the chunks, checks the format before accepting sample data, and returns either a clip or
 * one error. Writing runs the other way: encodeWav builds the whole image in memory and
 * writeWavFile stores it.
 */
#include "platform/audio/wav_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace quelmo::audio {
namespace {

// Builds the value byte by byte, lowest first, so the result depends on neither the host's byte
// order nor the pointer's alignment.
std::uint32_t readU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t readU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void putTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// Unprintable bytes become '?' so that a damaged tag can be quoted in an error. This cannot create
// a false match, as neither "fmt " nor "data" contains a '?'.
std::string tagText(const std::uint8_t* p) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += (p[i] >= 32 && p[i] < 127) ? static_cast<char>(p[i]) : '?';
  return s;
}

}  // namespace

namespace {

// `name` names the clip, `where` starts each error.
ClipResult decodeWav(std::span<const std::uint8_t> bytes, const std::string& name, const std::string& where) {
  auto failure = [&where](const std::string& what) {
    ClipResult r;
    r.errors.push_back(where + ": " + what);
    return r;
  };
  if (bytes.size() < 12) {
    return failure("too short for a WAV header (" + std::to_string(bytes.size()) + " bytes)");
  }
  if (std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return failure("not a RIFF WAVE file");
  }
  bool haveFormat = false;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::span<const std::uint8_t> data;
  bool haveData = false;
  std::size_t at = 12;
  // Fewer than 8 bytes left cannot hold a chunk header, so a short tail ends the walk without an
  // error.
  while (at + 8 <= bytes.size()) {
    const std::uint8_t* header = bytes.data() + at;
    const std::string tag = tagText(header);
    const std::uint64_t size = readU32(header + 4);
    const std::size_t body = at + 8;
    // The loop condition guarantees body <= bytes.size(), so this subtraction cannot wrap, whereas
    // adding a huge claimed size to body could where size_t is 32 bits.
    if (size > bytes.size() - body) {
      return failure("chunk \"" + tag + "\" claims " + std::to_string(size) + " bytes but only " +
                     std::to_string(bytes.size() - body) + " remain");
    }
    const std::uint8_t* p = bytes.data() + body;
    if (tag == "fmt ") {
      // A longer fmt chunk is accepted; only its first 16 bytes are read and the rest is stepped
      // over.
      if (size < 16) return failure("fmt chunk is " + std::to_string(size) + " bytes, needs 16");
      const std::uint16_t format = readU16(p);
      channels = readU16(p + 2);
      rate = readU32(p + 4);
      const std::uint16_t blockAlign = readU16(p + 12);
      const std::uint16_t bits = readU16(p + 14);
      if (format != 1)
        return failure("format code " + std::to_string(format) + " is not PCM (only 16-bit PCM is read)");
      if (bits != 16) return failure(std::to_string(bits) + "-bit samples (only 16-bit PCM is read)");
      if (channels != 1 && channels != 2) {
        return failure(std::to_string(channels) + " channels (only mono or stereo is read)");
      }
      if (rate < static_cast<std::uint32_t>(AudioClip::kMinSampleRate) ||
          rate > static_cast<std::uint32_t>(AudioClip::kMaxSampleRate)) {
        return failure("sample rate " + std::to_string(rate) + " Hz is outside 8000..192000");
      }
      if (blockAlign != channels * 2) {
        return failure("block align " + std::to_string(blockAlign) + " does not match " +
                       std::to_string(channels) + " channels of 16 bits");
      }
      haveFormat = true;
    } else if (tag == "data") {
      // The frame size below needs the channel count, which is still 0 until a fmt chunk has
      // passed, and the remainder would then divide by zero.
      if (!haveFormat) return failure("data chunk comes before the fmt chunk");
      if (size % (channels * 2u) != 0) {
        return failure("data chunk of " + std::to_string(size) + " bytes is not a whole number of frames");
      }
      data = bytes.subspan(body, static_cast<std::size_t>(size));
      haveData = true;
      // The first data chunk ends the walk, so whatever follows it is not examined.
      break;
    }
    // A 5-byte chunk at offset 12 has its body at 20 and the next header at 26, not 25. Chunks
    // with other tags are skipped here too.
    at = body + static_cast<std::size_t>(size) + (size & 1u);  // chunks are padded to even sizes
  }
  if (!haveFormat) return failure("no fmt chunk");
  if (!haveData) return failure("no data chunk");
  if (data.empty()) return failure("data chunk holds no samples");

  std::vector<float> samples(data.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The cast to a signed type restores negative samples: bytes FF FF read as 65535 and become
    // -1.
    const auto v = static_cast<std::int16_t>(readU16(data.data() + 2 * i));
    // Dividing by 32767 makes the largest sample exactly 1, but -32768 would fall just below -1,
    // hence the lower limit.
    samples[i] = std::max(-1.0f, static_cast<float>(v) / 32767.0f);
  }
  ClipResult r;
  r.clip = std::make_shared<AudioClip>(name, static_cast<int>(rate), channels, std::move(samples));
  return r;
}

}  // namespace

ClipResult readWav(std::span<const std::uint8_t> bytes, const std::string& name) {
  return decodeWav(bytes, name, name);
}

ClipResult readWavFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ClipResult r;
    r.errors.push_back(path.string() + ": cannot be opened");
    return r;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return decodeWav(bytes, path.stem().string(), path.string());
}

std::vector<std::uint8_t> encodeWav(const AudioClip& clip) {
  const std::vector<std::int16_t> pcm = clip.toInt16();
  const auto dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
  const auto channels = static_cast<std::uint16_t>(clip.channels());
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  putTag(out, "RIFF");
  // The RIFF size leaves out its own tag and length field: 4 bytes for "WAVE", 24 for the fmt
  // chunk and 8 for the data header make 36. Two stereo frames add 8 bytes of samples, giving 44
  // here and a 52-byte image.
  putU32(out, 36 + dataBytes);
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  putU32(out, 16);
  putU16(out, 1);
  putU16(out, channels);
  putU32(out, static_cast<std::uint32_t>(clip.sampleRate()));
  // Bytes per second: 44100 Hz in stereo gives 44100 * 2 * 2 = 176400.
  putU32(out, static_cast<std::uint32_t>(clip.sampleRate()) * channels * 2);
  putU16(out, static_cast<std::uint16_t>(channels * 2));
  putU16(out, 16);
  putTag(out, "data");
  putU32(out, dataBytes);
  for (std::int16_t s : pcm) putU16(out, static_cast<std::uint16_t>(s));
  return out;
}

std::optional<std::string> writeWavFile(const std::filesystem::path& path, const AudioClip& clip) {
  const std::vector<std::uint8_t> bytes = encodeWav(clip);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return path.string() + ": cannot be opened for writing";
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Pushes buffered bytes out before the check below; otherwise a failure such as a full disk
  // could first appear when the stream closes, after success was reported.
  out.flush();
  if (!out) return path.string() + ": write failed";
  return std::nullopt;
}

}  // namespace quelmo::audio
