/*
 * Gives game code shared tuning numbers, distance and ray helpers, run-time sounds and small text
 * files in the engine's data folder. Tuning, sounds and files work on the current engine and throw
 * without one, while the ray helpers take the engine from the transform they are given. A read
 * goes from path to bytes to cleaned UTF-8 and only then to a number or lines; a write replaces
 * the file atomically. File failures surface as StorageError, with the calling operation named in
 * the message.
 */
#include "common/KXCommonStaticData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "common/SoundRunTime.h"
#include "platform/core/engine.h"
#include "platform/physics/physics_system.h"
#include "platform/storage/preferences.h"

namespace tarn::utility {

namespace {

using quelmo::Engine;

// Starting values only: the accessors hand out references, so callers can overwrite them while the
// game runs.
struct Tuning {
  float explosionOnAirRadiusImpact = 50.0f;
  float explosionOnAirDamageFactor = 20.0f;
  float playerBulletDamageToApplyOnHit = 20.0f;
  float playerLife = 100.0f;
  float enemyRoketDamageToApply = 20.0f;
  float enemyKamikazePlaneDamageToApplyOnHitPlayerProps = 20.0f;
  float cannonsYRotCalibrationFactor = 0.0f;
};

Engine& currentEngine(const char* what) {
  Engine* e = Engine::current();
  if (!e) {
    throw std::logic_error(std::string("KXCommonStaticData::") + what +
                           " needs a current engine (call it from a hook or under Engine::Scope)");
  }
  return *e;
}

// The values belong to the engine, not the process, so a reference kept from one engine must not
// be used for another.
Tuning& tuning() {
  return currentEngine("tuning values").statics<Tuning>();
}

std::string pathOf(const std::string& fileName, const char* what) {
  return currentEngine(what).dataDir().string() + "/" + fileName;
}

// Closes on every path out of a read.
struct FileDescriptor {
  int fd;
  // A negative fd means open failed and there is nothing to close. Do not copy this struct: both
  // copies would close the same descriptor.
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

std::string readAll(const std::string& path, const char* what) {
  FileDescriptor f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  auto fail = [&](const std::string& why) {
    return StorageError(std::string(what) + ": \"" + path + "\": " + why);
  };
  if (f.fd < 0) throw fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) throw fail(std::strerror(errno));
  // Opening a folder read-only can succeed, so it is caught here with a clear message before the
  // first read.
  if (S_ISDIR(st.st_mode)) throw fail("is a folder");
  std::string bytes;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(f.fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before any bytes came; trying again loses nothing.
      if (errno == EINTR) continue;
      throw fail(std::strerror(errno));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

// Length of the valid UTF-8 sequence at s[i], or 0 (overlong forms, surrogates and values past U+10FFFF
// are not valid).
size_t sequenceLength(const std::string& s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  if (b < 0x80) return 1;
  size_t n;
  // Bounds for the second byte only, narrowed for certain lead bytes. E0 9F BF would be U+07FF,
  // which fits in two bytes, and ED A0 80 would be the surrogate U+D800, so both are refused.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF)
    n = 2;
  else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // The sequence is cut off by the end of the text; this check also keeps the reads below in
  // range.
  if (i + n > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return n;
}

// The text of a file's bytes: a leading byte-order mark dropped, invalid sequences replaced by U+FFFD.
std::string decodeText(const std::string& bytes) {
  size_t i = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  std::string out;
  out.reserve(bytes.size() - i);
  while (i < bytes.size()) {
    size_t n = sequenceLength(bytes, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Skipping a single byte lets decoding pick up again at the next valid character: the bytes
      // 41 E2 82 42 become A, two replacement characters and B.
      ++i;
    } else {
      out.append(bytes, i, n);
      i += n;
    }
  }
  return out;
}

// Lines split at LF, CR or CR LF; a final terminator adds no empty line.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\n' && c != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    // The LF of a CR LF pair is consumed here, otherwise it would add an empty line. "a\r\n\nb"
    // gives "a", "" and "b".
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

void write(const std::string& path, const std::string& bytes, const char* what) {
  std::string why = quelmo::writeFileAtomically(path, bytes);
  // An empty string from the writer means success; anything else is the reason and becomes an
  // exception.
  if (!why.empty()) throw StorageError(std::string(what) + ": " + why);
}

}  // namespace

float& KXCommonStaticData::explosionOnAirRadiusImpact() {
  return tuning().explosionOnAirRadiusImpact;
}
float& KXCommonStaticData::explosionOnAirDamageFactor() {
  return tuning().explosionOnAirDamageFactor;
}
float& KXCommonStaticData::playerBulletDamageToApplyOnHit() {
  return tuning().playerBulletDamageToApplyOnHit;
}
float& KXCommonStaticData::playerLife() {
  return tuning().playerLife;
}
float& KXCommonStaticData::enemyRoketDamageToApply() {
  return tuning().enemyRoketDamageToApply;
}
float& KXCommonStaticData::enemyKamikazePlaneDamageToApplyOnHitPlayerProps() {
  return tuning().enemyKamikazePlaneDamageToApplyOnHitPlayerProps;
}
float& KXCommonStaticData::cannonsYRotCalibrationFactor() {
  return tuning().cannonsYRotCalibrationFactor;
}

// ---------------------------------------------------------------- geometry

float KXCommonStaticData::getDistance(Vec3 a, Vec3 b, bool getFlat) {
  bool unused = false;
  // A range of 0 can never be met, so the discarded flag is false.
  return getDistance(a, b, getFlat, unused, 0.0f);
}

float KXCommonStaticData::getDistance(Vec3 a, Vec3 b, bool getFlat, bool& isInRange, float rangeToCheck) {
  Vec3 d = a - b;
  if (getFlat) d.y = 0.0f;
  float s = d.x * d.x + d.y * d.y + d.z * d.z;
  // Compares squares, and strictly. From (0,0,0) to (3,10,4) measured flat, s is 25: a range of 5
  // is out of range, 5.1 is in range, and the distance returned is 5.
  isInRange = s < rangeToCheck * rangeToCheck;
  return std::sqrt(s);
}

float KXCommonStaticData::getAltitude(const quelmo::Transform& t) {
  // Starting 10 units down keeps the measuring object's own colliders out of the way.
  Vec3 position = t.position();
  auto hit = quelmo::physics::physicsOf(t.object().engine())
                 .raycast(position - 10.0f * quelmo::kVecUp, quelmo::kVecDown);
  // The 10 units skipped at the start are added back: ground 25 below is hit at 15 and gives 25.
  // With no hit the world height stands in.
  return hit ? hit->distance + 10.0f : position.y;
}

// Looks at the nearest hit along the forward direction only, so anything in front of a target
// hides it. The name may contain "Flak" anywhere, in exactly that case.
bool KXCommonStaticData::gotTargetRayCasted(const quelmo::Transform& t) {
  auto hit =
      quelmo::physics::physicsOf(t.object().engine()).raycast(t.position(), glm::normalize(t.forward()));
  return hit && hit->object && hit->object->name().find("Flak") != std::string::npos;
}

// ---------------------------------------------------------------- sounds

// The short form is the long one with false: that sets nothing more, so the template's value stays.
void KXCommonStaticData::executeRunTimeSound(const Clip& ac, Vec3 pos) {
  executeRunTimeSound(ac, pos, false);
}

void KXCommonStaticData::executeRunTimeSound(const Clip& ac, Vec3 pos, bool loopForEver) {
  Engine& e = currentEngine("executeRunTimeSound");
  auto prefab = e.resources().require<quelmo::Template>("soundRunTime");
  TarnFlakFramework::SoundRunTime* sound = nullptr;
  quelmo::SceneObject& made =
      e.instantiate(*prefab, pos, quelmo::kQuatIdentity, nullptr, [&](quelmo::SceneObject& o) {
        sound = o.getComponent<TarnFlakFramework::SoundRunTime>();
        if (!sound) return;
        sound->_clip = ac;
        if (loopForEver) sound->loopForEver = true;
      });
  // The setup callback has run by now, so a null pointer means the behaviour is missing. The new
  // object is destroyed first so that it does not stay in the scene after the throw.
  if (!sound) {
    e.destroy(made);
    throw quelmo::ContentError("template \"soundRunTime\" has no SoundRunTime behaviour on its root");
  }
}

// ---------------------------------------------------------------- files

void KXCommonStaticData::saveInt(std::int32_t value, const std::string& fileName) {
  write(pathOf(fileName, "saveInt"), std::to_string(value), "saveInt");
}

std::int32_t KXCommonStaticData::getSavedInt(const std::string& fileName) {
  std::string path = pathOf(fileName, "getSavedInt");
  std::string text = decodeText(readAll(path, "getSavedInt"));
  auto fail = [&](const std::string& why) { return StorageError("getSavedInt: \"" + path + "\": " + why); };
  // Also reached when the file holds nothing but a byte-order mark. A file starting with a line
  // break passes here and fails below as not an integer.
  if (text.empty()) throw fail("the file is empty (no first line)");
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  size_t i = 0, end = line.size();
  while (i < end && isBlank(line[i])) ++i;
  while (end > i && isBlank(line[end - 1])) --end;
  bool negative = false;
  // Takes at most one sign, so " -42 " reads as -42, while a sign alone or "--4" is refused.
  if (i < end && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  if (i == end) throw fail("first line \"" + line + "\" is not a decimal integer");
  std::int64_t magnitude = 0;
  for (size_t k = i; k < end; ++k) {
    char c = line[k];
    if (c < '0' || c > '9') throw fail("first line \"" + line + "\" is not a decimal integer");
    magnitude = magnitude * 10 + (c - '0');
    // Checked at each digit, so a long row of digits cannot overflow the 64-bit sum. 2147483648
    // itself must pass here because -2147483648 is valid.
    if (magnitude > 2147483648LL) throw fail("first line \"" + line + "\" is outside the 32-bit range");
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  // Refuses the one magnitude let through above that has no positive 32-bit value.
  if (value > 2147483647LL) throw fail("first line \"" + line + "\" is outside the 32-bit range");
  return static_cast<std::int32_t>(value);
}

// Each entry ends in LF, so empty entries survive a round trip and an empty list becomes an empty
// file. An entry that contains a line break comes back as several.
void KXCommonStaticData::saveStringList(const std::vector<std::string>& dataList,
                                        const std::string& fileName) {
  std::string bytes;
  for (const std::string& s : dataList) {
    bytes += s;
    bytes += '\n';
  }
  write(pathOf(fileName, "saveStringList"), bytes, "saveStringList");
}

// A missing file throws, while an empty one gives an empty list.
std::vector<std::string> KXCommonStaticData::getStringList(const std::string& fileName) {
  std::string path = pathOf(fileName, "getStringList");
  return splitLines(decodeText(readAll(path, "getStringList")));
}

bool KXCommonStaticData::_fileExists(const std::string& fileName) {
  std::error_code ec;
  // With the error code, a path that cannot be examined counts as absent instead of throwing; a
  // folder gives false too.
  return std::filesystem::is_regular_file(pathOf(fileName, "_fileExists"), ec);
}

}  // namespace tarn::utility
