#pragma once

// Static utilities the helicopter, combat and mission behaviours share: distances, the altitude over the
// ground and the flak-ahead test (physics rays), sounds at a point, shared tuning values, and a tiny file
// store of one integer or one list of strings per file in the engine's persistent data folder.
//
// A behaviour class with no fields and no hooks; every member is static. The tuning values live in a
// block per engine (tests run several peers in one process): the accessors resolve to the block of the
// engine that is dispatching (Engine::current()), in the game the process-wide value. The operations that
// need an engine (tuning values, sounds, files) throw std::logic_error when none is current.
//
// Files: "<data folder>/<fileName>", joined as plain text. Writes replace a file's whole content
// atomically (a temporary file beside it, flushed, then renamed over it), so a failed or interrupted
// write leaves the old content whole. Readers decode UTF-8 (invalid bytes become U+FFFD), skip a
// byte-order mark, and split lines at LF, CR or CR LF. Every failure is a StorageError naming the file.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/audio/audio_clip_resource.h"
#include "platform/core/behaviour.h"

namespace tarn::utility {

// A file that is missing, unreadable or cannot be written, or whose content is not what was asked for.
class StorageError : public std::runtime_error {
 public:
  explicit StorageError(const std::string& what) : std::runtime_error(what) {}
};

class KXCommonStaticData : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXCommonStaticData";
  using Vec3 = quelmo::Vec3;
  using Clip = std::shared_ptr<const quelmo::audio::AudioClipResource>;

  // --- shared tuning values (writable; set once when an engine first uses them) ---
  static float& explosionOnAirRadiusImpact();                       // 50
  static float& explosionOnAirDamageFactor();                       // 20
  static float& playerBulletDamageToApplyOnHit();                   // 20
  static float& playerLife();                                       // 100
  static float& enemyRoketDamageToApply();                          // 20
  static float& enemyKamikazePlaneDamageToApplyOnHitPlayerProps();  // 20
  static float& cannonsYRotCalibrationFactor();                     // 0

  // --- geometry ---
  // |a - b|; with getFlat, in the horizontal plane (the vertical component dropped).
  static float getDistance(Vec3 a, Vec3 b, bool getFlat);
  // The same, and isInRange = (squared distance < rangeToCheck squared): strict, either sign of range.
  static float getDistance(Vec3 a, Vec3 b, bool getFlat, bool& isInRange, float rangeToCheck);
  // Height of `t` above the first surface more than 10 units below it (a default ray cast down from 10
  // below `t`); the world height of `t` when that ray hits nothing.
  static float getAltitude(const quelmo::Transform& t);
  // Whether a default ray from `t` along its forward axis first hits an object whose name holds "Flak"
  // (case-sensitive); the object is the one carrying the hit collider's rigid body, else its own.
  static bool gotTargetRayCasted(const quelmo::Transform& t);

  // --- sounds ---
  // Instantiates the "soundRunTime" template at `pos` (no rotation) with `ac` as its clip, and with
  // loopForEver set when `loopForEver` is true (false leaves the template's value). Throws
  // quelmo::ContentError when the template cannot be loaded or has no SoundRunTime.
  static void executeRunTimeSound(const Clip& ac, Vec3 pos);
  static void executeRunTimeSound(const Clip& ac, Vec3 pos, bool loopForEver);

  // --- files ---
  // Decimal digits, "-" first when negative; no line terminator.
  static void saveInt(std::int32_t value, const std::string& fileName);
  // The first line as a 32-bit decimal integer (white space around it and a sign accepted).
  static std::int32_t getSavedInt(const std::string& fileName);
  // Each element followed by a line feed, the last one too; an empty list gives an empty file.
  static void saveStringList(const std::vector<std::string>& dataList, const std::string& fileName);
  // Every line, without its terminator; a last line without one is read, a final terminator adds none.
  static std::vector<std::string> getStringList(const std::string& fileName);
  // A file (not a folder) is there; false when the path cannot be examined.
  static bool _fileExists(const std::string& fileName);
};

}  // namespace tarn::utility
