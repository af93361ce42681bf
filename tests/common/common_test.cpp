// The common static utilities on real engines: distances, the altitude and flak rays over real colliders,
// sounds at a point from the shipped "soundRunTime" template, the file store byte for byte, and the
// cross-scene values.

#include <signal.h>
#include <sys/resource.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>

#include "common/KXCommonStaticData.h"
#include "common/KXStaticVariable.h"
#include "common/SoundRunTime.h"
#include "common/common.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/audio_types_registration.h"
#include "tests/platform/physics/scene_fixture.h"

namespace quelmo::testing {
namespace {

using tarn::utility::KXCommonStaticData;
using tarn::utility::StorageError;
using TarnFlakFramework::SoundRunTime;
using TarnHeliproject::HeliType;
using TarnHeliproject::KXStaticVariable;

// Binary mode keeps CR and LF as they are on disk, which the byte for byte checks depend on. A
// file that cannot be opened gives the same empty string as an empty file, so the cases also read
// the value back through the store.
std::string bytesOf(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Loads a scene and makes its engine the current one. The static utilities take no engine argument
// and work on the current one, so a case calls start() before it uses them.
class CommonTest : public SceneFixture {
 protected:
  // The types are registered before a case loads a scene, so that the scene text and the sound
  // template can name the audio and common components.
  CommonTest() {
    ::setenv("ALSOFT_DRIVERS", "null", 1);  // no sound card is probed, nothing is heard
    audio::registerTypes(*registry);
    common::registerTypes(*registry);
  }
  void prepare(Engine& e) override { audio::installAudio(e); }
  // An engine on an empty scene, current for the case's static calls.
  void start(const std::string& objects = "[]") {
    load(objects);
    // The scope refers to the engine, so it can be made only after load() has built one.
    scope = std::make_unique<Engine::Scope>(*engine);
  }
  // The store's names are relative to the engine's data folder: what saveInt(…, "number") writes
  // is found at file("number"). With this path a case can look at the bytes without going through
  // the store.
  std::filesystem::path file(const std::string& name) const { return engine->dataDir() / name; }
  void put(const std::string& name, const std::string& bytes) const { writeFile(file(name), bytes); }

  // Keeps the engine current until the case ends or resets it. As a member of the derived class it
  // is destroyed before anything the base class holds.
  std::unique_ptr<Engine::Scope> scope;
};

// ---------------------------------------------------------------- geometry

TEST(CommonDistance, FlatAndRangeForms) {
  struct Case {
    Vec3 a, b;
    bool flat;
    float range;
    float distance;
    bool inRange;
  };
  // The range test is strict and uses the absolute value of the range. From (0,0,0) to (3,4,12)
  // the distance is sqrt(9 + 16 + 144) = 13, so 14 and -14 are in range and 13 is not. The flat
  // form drops the vertical part: sqrt(9 + 144) is about 12.37, which is inside 13.
  const Case cases[] = {
      {{0, 0, 0}, {3, 4, 12}, false, 14, 13, true},
      {{0, 0, 0}, {3, 4, 12}, false, 13, 13, false},               // equal to the range: out
      {{0, 0, 0}, {3, 4, 12}, false, -14, 13, true},               // the sign of the range does not matter
      {{0, 0, 0}, {3, 4, 12}, true, 13, std::sqrt(153.0f), true},  // the 4 on the vertical axis ignored
      {{1, 2, 3}, {1, 2, 3}, false, 0, 0, false},  // range 0: never in range, not even for one point
      {{0, 0, 0}, {3, 0, 4}, false, 5, 5, false},
      {{0, 0, 0}, {3, 0, 4}, false, -5, 5, false},
      {{0, 0, 0}, {3, 0, 4}, false, -5.01f, 5, true},
      {{0, 9, 0}, {3, -9, 4}, true, 5.01f, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "flat " << c.flat << " range " << c.range << " to " << c.b.z);
    // Starts as the opposite of the expected answer, so a call that never writes its output
    // parameter fails the case.
    bool inRange = !c.inRange;
    EXPECT_NEAR(KXCommonStaticData::getDistance(c.a, c.b, c.flat, inRange, c.range), c.distance, 1e-5f);
    EXPECT_EQ(inRange, c.inRange);
    // The form without a range must return exactly the same distance, so this compares without a
    // tolerance.
    EXPECT_EQ(KXCommonStaticData::getDistance(c.a, c.b, c.flat),
              KXCommonStaticData::getDistance(c.a, c.b, c.flat, inRange, c.range));
  }
}

// The altitude is counted from the object, though the ray starts ten units lower. That offset
// keeps the helicopter's own hull, which reaches 2 units below its centre, out of the way. The
// trigger on the child must be passed over too, as a hit on it would give far less than 30.
TEST_F(CommonTest, AltitudeStartsTenUnitsBelowOverRealColliders) {
  // A slab whose top is at y = 100 (10 thick), a thin plate whose top is at y = 50, and the objects
  // measured; the helicopter carries a solid hull and, on a child, a trigger right under the ray's start.
  start(R"([
    {"name": "Slab", "position": [0, 95, 0], "components": [{"type": "BoxCollider", "fields": {"size": [100, 10, 100]}}]},
    {"name": "Plate", "position": [200, 49.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20]}}]},
    {"name": "Heli", "position": [0, 130, 0], "components": [
       {"type": "Rigidbody", "fields": {"useGravity": false}}, {"type": "BoxCollider", "fields": {"size": [4, 4, 4]}}],
     "children": [{"name": "Skirt", "position": [0, -20, 0], "components": [
       {"type": "SphereCollider", "fields": {"isTrigger": true, "radius": 5}}]}]},
    {"name": "Low", "position": [10, 105, 0]},
    {"name": "OverPlate", "position": [200, 70, 0]},
    {"name": "NearPlate", "position": [200, 58, 0]},
    {"name": "Away", "position": [500, 7, 0]}])");
  struct Case {
    const char* object;
    float altitude;
  };
  // Heli's ray starts at 120 and meets the slab's top at 100, so 130 - 100 = 30. OverPlate's
  // starts at 60 above the plate's top at 50, giving 20. Low's starts at 95, inside the slab, and
  // NearPlate's at 48, already under the plate: neither finds a surface, and the result is the
  // object's own height, 105 and 58. Away has nothing below it and gives 7 the same way.
  for (Case c :
       {Case{"Heli", 30}, Case{"Low", 105}, Case{"OverPlate", 20}, Case{"NearPlate", 58}, Case{"Away", 7}}) {
    SCOPED_TRACE(c.object);
    EXPECT_NEAR(KXCommonStaticData::getAltitude(obj(c.object).transform()), c.altitude, 1e-3f);
  }
}

TEST_F(CommonTest, FlakAheadByTheNameOfTheHitObject) {
  // Targets 20 units from the origin in four directions; the truck's collider sits on a child named
  // "FlakBarrel", but the hit reports the truck, which carries the rigid body.
  start(R"([
    {"name": "Gun", "components": []},
    {"name": "FlakCannon", "position": [0, 0, 20], "components": [{"type": "BoxCollider"}]},
    {"name": "EnemyFlakGun", "position": [20, 0, 0], "components": [{"type": "BoxCollider"}]},
    {"name": "TowerFlak", "position": [0, 0, -20], "components": [{"type": "BoxCollider"}]},
    {"name": "flak tower", "position": [-20, 0, 0], "components": [{"type": "BoxCollider"}]},
    {"name": "Truck", "position": [0, 20, 20], "components": [{"type": "Rigidbody", "fields": {"isKinematic": true}}],
     "children": [{"name": "FlakBarrel", "components": [{"type": "BoxCollider"}]}]}])");
  struct Case {
    Vec3 euler;
    bool expected;
  };
  // The match is case sensitive and finds "Flak" anywhere in the name. A yaw of 0, 90, 180 and 270
  // looks along +z, +x, -z and -x, where the four named targets stand. A pitch of -45 looks up and
  // ahead at the truck at (0, 20, 20), whose own name has no "Flak" in it.
  const Case cases[] = {
      {{0, 0, 0}, true},     // at the start of the name
      {{0, 90, 0}, true},    // in the middle
      {{0, 180, 0}, true},   // at the end
      {{0, 270, 0}, false},  // lower case only
      {{-90, 0, 0}, false},  // straight up: nothing
      {{-45, 0, 0}, false},  // the truck, not its barrel
  };
  // One gun is turned on the spot for each case. It has no collider, so its own ray cannot hit it.
  Transform& t = obj("Gun").transform();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.euler.x << ", " << c.euler.y);
    t.setEulerAngles(c.euler);
    EXPECT_EQ(KXCommonStaticData::gotTargetRayCasted(t), c.expected);
  }
}

// ---------------------------------------------------------------- sounds

class CommonSoundTest : public CommonTest {
 protected:
  // Puts the content in place before start() loads an engine. The case about a missing template
  // relies on this order, as it removes the file between the two.
  void SetUp() override {
    std::filesystem::create_directories(dir / "resources");
    // A copy of the shipped template, so the cases test its real settings while one of them can
    // delete it without touching the shipped content.
    std::filesystem::copy_file(sourceContentFolder() / "resources/soundRunTime.json",
                               dir / "resources/soundRunTime.json");
    // The duration of 0.5 s is what the frame counts in the cases below are worked out from.
    writeFile(dir / "resources/sounds/Beep.json",
              R"({"duration": 0.5, "parts": [{"type": "tone", "frequency": 440}]})");
  }
  KXCommonStaticData::Clip beep() const {
    return engine->resources().require<audio::AudioClipResource>("sounds/Beep");
  }
};

TEST_F(CommonSoundTest, ShortSoundPlaysAtItsPointThenRemovesItself) {
  start();
  KXCommonStaticData::executeRunTimeSound(beep(), {1, 2, 3});
  auto sounds = engine->findObjectsOfType<SoundRunTime>();
  ASSERT_EQ(sounds.size(), 1u);
  SoundRunTime& sound = *sounds[0];
  // The clip is already there although started() is still false: it has to be set while the object
  // is being made, because the behaviour plays it when it starts.
  EXPECT_EQ(sound._clip, beep()) << "set before the behaviour starts";
  EXPECT_FALSE(sound.started());
  EXPECT_EQ(sound.transform().position(), Vec3(1, 2, 3));
  EXPECT_EQ(sound.transform().rotation(), kQuatIdentity);
  // The reference turns false once its object is destroyed, so it can be asked about the object
  // after the removal, when a plain pointer would dangle.
  Ref<SceneObject> made(&sound.object());
  engine->step();
  ASSERT_EQ(engine->find("SoundRunTime"), made.get());
  auto* source = made->getComponent<audio::AudioSource>();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FALSE(source->loop);
  // The clip lasts 0.5 s; the object goes 0.1 s after it (frames of 0.02 s).
  steps(27);
  EXPECT_TRUE(made) << "still there 0.54 s after it started";
  steps(5);
  EXPECT_FALSE(made) << "gone 0.64 s after it started";
  expectNoErrors();
}

// The flag also decides the object's name: the looping sound is found as "loopSound", the other as
// "SoundRunTime". That lets the case tell the two apart although both come from one template.
TEST_F(CommonSoundTest, LoopingSoundStaysAndTheShortFormKeepsTheTemplatesFlag) {
  start();
  KXCommonStaticData::executeRunTimeSound(beep(), {0, 0, 0}, true);
  KXCommonStaticData::executeRunTimeSound(beep(), {5, 0, 0}, false);
  engine->step();
  SceneObject* loop = engine->find("loopSound");
  ASSERT_NE(loop, nullptr);
  EXPECT_TRUE(loop->getComponent<audio::AudioSource>()->loop);
  ASSERT_NE(engine->find("SoundRunTime"), nullptr);
  EXPECT_EQ(engine->find("SoundRunTime")->transform().position(), Vec3(5, 0, 0));
  // 250 frames of 0.02 s are ten times the clip's length, so a sound that did not loop would long
  // have ended and been removed.
  steps(250);  // five seconds
  EXPECT_EQ(engine->find("loopSound"), loop);
  EXPECT_TRUE(loop->getComponent<audio::AudioSource>()->isPlaying());
  EXPECT_EQ(engine->find("SoundRunTime"), nullptr);
}

TEST_F(CommonSoundTest, MissingTemplateIsAnErrorAndMakesNoObject) {
  std::filesystem::remove(dir / "resources/soundRunTime.json");
  start();
  // The count is taken before the call, so an object that was half made and left behind when the
  // error was thrown would show.
  size_t before = engine->scene().objectCount();
  EXPECT_THROW(KXCommonStaticData::executeRunTimeSound(beep(), {0, 0, 0}), ContentError);
  EXPECT_EQ(engine->scene().objectCount(), before);
}

// ---------------------------------------------------------------- files

TEST_F(CommonTest, SavedFilesHoldExactlyTheseBytes) {
  start();
  struct IntCase {
    std::int32_t value;
    std::string bytes;
  };
  // The number is written as plain decimal text with no line end. The two limits of the 32-bit
  // range must survive the trip to the file and back.
  for (const IntCase& c : {IntCase{-42, "-42"}, IntCase{0, "0"}, IntCase{17, "17"},
                           IntCase{INT32_MIN, "-2147483648"}, IntCase{INT32_MAX, "2147483647"}}) {
    KXCommonStaticData::saveInt(c.value, "number");
    EXPECT_EQ(bytesOf(file("number")), c.bytes);
    EXPECT_EQ(KXCommonStaticData::getSavedInt("number"), c.value);
  }
  using List = std::vector<std::string>;
  // The list read back is given apart from the list saved, because the two differ when an element
  // holds a line break.
  struct ListCase {
    List list;
    std::string bytes;
    List readBack;
  };
  // A line feed follows each element, the last one included. That is what separates an empty list,
  // which gives an empty file, from a list of one empty string, which gives a single line feed.
  const ListCase lists[] = {
      {{"a", "", "b"}, "a\n\nb\n", {"a", "", "b"}},
      {{}, "", {}},
      {{""}, "\n", {""}},
      {{"x\ny"}, "x\ny\n", {"x", "y"}},  // a line break inside an element splits it
      {{"h\xC3\xA9lico"}, "h\xC3\xA9lico\n", {"h\xC3\xA9lico"}},
  };
  for (const ListCase& c : lists) {
    KXCommonStaticData::saveStringList(c.list, "list");
    EXPECT_EQ(bytesOf(file("list")), c.bytes);
    EXPECT_EQ(KXCommonStaticData::getStringList("list"), c.readBack);
  }
  // The loops save again and again under two names, so exactly "number" and "list" may be in the
  // folder at the end.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(engine->dataDir()), {}), 2)
      << "no temporary file left";
}

TEST_F(CommonTest, ReadersTakeAnyLineEndAndCheckTheNumber) {
  start();
  using List = std::vector<std::string>;
  struct ListCase {
    std::string bytes;
    List lines;
  };
  // A lone CR ends a line as well, and CR LF counts as one end, so "\r\n\r\n" is two empty lines
  // and not four. A leading UTF-8 byte order mark is dropped, and a byte that is not valid UTF-8
  // is read as the replacement character U+FFFD.
  const ListCase lists[] = {
      {"a\r\nb\r\n", {"a", "b"}},  // CR LF reads like LF
      {"a\nb\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},  // the last line has no terminator
      {"\xEF\xBB\xBFone\n", {"one"}},
      {"\r\n\r\n", {"", ""}},
      {"bad\xFFz\n", {"bad\xEF\xBF\xBDz"}},
  };
  for (const ListCase& c : lists) {
    put("lines", c.bytes);
    EXPECT_EQ(KXCommonStaticData::getStringList("lines"), c.lines) << c.bytes;
  }
  struct IntCase {
    std::string bytes;
    std::int32_t value;  // when valid
    bool valid;
  };
  // Only the first line counts: "-0\r\n3" reads as 0, while "\n5" fails because its first line is
  // empty. Blanks around the number and a sign are accepted, but a space inside, a hex prefix or a
  // value one past either limit is not. The literal with the byte order mark is in two pieces
  // because "4" and "2" would otherwise be taken as part of the hex escape.
  const IntCase ints[] = {
      {" 17 \n", 17, true},
      {"+5", 5, true},
      {"-0\r\n3", 0, true},
      {"\xEF\xBB\xBF"
       "42",
       42, true},
      {"\t-2147483648", INT32_MIN, true},
      {"", 0, false},
      {"\n5", 0, false},
      {"abc", 0, false},
      {"2147483648", 0, false},
      {"-2147483649", 0, false},
      {"1 2", 0, false},
      {"0x10", 0, false},
      {"-", 0, false},
      {"99999999999999999999", 0, false},
  };
  for (const IntCase& c : ints) {
    put("n", c.bytes);
    if (c.valid)
      EXPECT_EQ(KXCommonStaticData::getSavedInt("n"), c.value) << c.bytes;
    else
      EXPECT_THROW(KXCommonStaticData::getSavedInt("n"), StorageError) << c.bytes;
  }
  put("empty", "");
  // Caught by hand because the message is checked too: it has to give the full path of the file.
  try {
    KXCommonStaticData::getSavedInt("empty");
    ADD_FAILURE() << "an empty file has no first line";
  } catch (const StorageError& e) {
    EXPECT_NE(std::string(e.what()).find("empty"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(file("empty").string()), std::string::npos) << e.what();
  }
}

TEST_F(CommonTest, ExistsMissingFilesAndFolders) {
  start();
  // A missing file is reported by the exists check, but the readers throw and do not fall back to
  // 0 or an empty list. Callers have to ask first or catch the error.
  EXPECT_FALSE(KXCommonStaticData::_fileExists("score"));
  EXPECT_THROW(KXCommonStaticData::getSavedInt("score"), StorageError);
  EXPECT_THROW(KXCommonStaticData::getStringList("score"), StorageError);
  KXCommonStaticData::saveInt(3, "score");
  EXPECT_TRUE(KXCommonStaticData::_fileExists("score"));
  std::filesystem::create_directories(file("folder"));
  // A folder of that name does not count as a file.
  EXPECT_FALSE(KXCommonStaticData::_fileExists("folder"));
  EXPECT_THROW(KXCommonStaticData::getStringList("folder"), StorageError);
  // Saving does not create missing parent folders.
  EXPECT_THROW(KXCommonStaticData::saveInt(1, "no/such/dir/x"), StorageError);
  EXPECT_THROW(KXCommonStaticData::saveStringList({"a"}, "folder"), StorageError)
      << "a folder is not replaced";
  EXPECT_TRUE(std::filesystem::is_directory(file("folder")));
}

TEST_F(CommonTest, AWriteCutShortLeavesTheOldContentWhole) {
  start();
  KXCommonStaticData::saveStringList({"old", "list"}, "keep");
  KXCommonStaticData::saveInt(12345, "count");
  // A file size limit makes the writes fail part way through, as a full disk would.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
  // limit fails with an error that the store can turn into a StorageError.
  auto previous = ::signal(SIGXFSZ, SIG_IGN);
  // Copies the old limits so that only the soft one changes. The hard limit stays, which lets the
  // process raise the soft limit again afterwards.
  rlimit small = saved;
  // Four bytes are less than either new content: 50 lines of 9 bytes are 450, and "-1234567890" is
  // 11.
  small.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Nothing is printed while the limit holds: the results are checked once it is lifted.
  auto fails = [](auto&& write) {
    try {
      write();
    } catch (const StorageError&) {
      return true;
    }
    return false;
  };
  bool listFailed =
      fails([] { KXCommonStaticData::saveStringList(std::vector<std::string>(50, "new line"), "keep"); });
  bool intFailed = fails([] { KXCommonStaticData::saveInt(-1234567890, "count"); });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  EXPECT_TRUE(listFailed);
  EXPECT_TRUE(intFailed);
  // The old content must still be complete, not cut to four bytes or emptied: a failed save may
  // not touch the file it was going to replace.
  EXPECT_EQ(bytesOf(file("keep")), "old\nlist\n");
  EXPECT_EQ(KXCommonStaticData::getSavedInt("count"), 12345);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(engine->dataDir()), {}), 2)
      << "no temporary file left";
}

// ---------------------------------------------------------------- statics

TEST_F(CommonTest, TuningValuesAndCrossSceneValuesPerEngine) {
  start();
  struct Case {
    float& value;
    float initial;
  };
  // The accessors return references into the current engine's values, so the same call reads a
  // value here and sets it further down.
  const Case cases[] = {
      {KXCommonStaticData::explosionOnAirRadiusImpact(), 50},
      {KXCommonStaticData::explosionOnAirDamageFactor(), 20},
      {KXCommonStaticData::playerBulletDamageToApplyOnHit(), 20},
      {KXCommonStaticData::playerLife(), 100},
      {KXCommonStaticData::enemyRoketDamageToApply(), 20},
      {KXCommonStaticData::enemyKamikazePlaneDamageToApplyOnHitPlayerProps(), 20},
      {KXCommonStaticData::cannonsYRotCalibrationFactor(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, c.initial);
  EXPECT_EQ(KXStaticVariable::heliRotorMaxForce, 20000.0f);
  EXPECT_EQ(KXStaticVariable::heliType(), HeliType::realHeli);
  EXPECT_FALSE(KXStaticVariable::gotOpenSceneFromMainMenu());

  // Each value is moved away from its initial one, so a reset by the scene load would show.
  KXStaticVariable::heliType() = HeliType::cubeHeli;
  KXStaticVariable::gotOpenSceneFromMainMenu() = true;
  KXCommonStaticData::playerLife() = 55;
  engine->reloadScene();
  engine->step();
  EXPECT_EQ(KXStaticVariable::heliType(), HeliType::cubeHeli) << "survives the scene load";
  EXPECT_TRUE(KXStaticVariable::gotOpenSceneFromMainMenu());
  EXPECT_EQ(KXCommonStaticData::playerLife(), 55);

  // A second engine in the same process, to show that the changed values belong to one engine and
  // not to the process.
  EngineConfig other;
  other.name = "peer";
  other.seed = 2;
  Engine peer(other);
  {
    // Makes the peer current for this block. When the scope ends, the first engine is current
    // again, which the check after the block depends on.
    Engine::Scope inPeer(peer);
    EXPECT_EQ(KXStaticVariable::heliType(), HeliType::realHeli) << "each engine has its own block";
    EXPECT_EQ(KXCommonStaticData::playerLife(), 100);
  }
  EXPECT_EQ(KXStaticVariable::heliType(), HeliType::cubeHeli);
  // With the last scope gone no engine is current, and the accessor throws because it has no block
  // to return a value from.
  scope.reset();
  EXPECT_THROW(KXStaticVariable::heliType(), std::logic_error) << "no engine current";
}

}  // namespace
}  // namespace quelmo::testing
