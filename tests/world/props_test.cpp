// The world's props on their shipped templates: the start poles' countdown and sounds, the start object
// alone, the trampoline's gap, repair of this peer's car only, the radio's toggle, the aircraft and the
// rotator.

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/packages/car_controller.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera_component.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "tests/world/props_fixture.h"
#include "world/Music.h"
#include "world/StartLights.h"
#include "world/StartRacing.h"
#include "world/airplane.h"

namespace quelmo::testing {
namespace {

class Props : public PropsFixture {};

std::string placedProp(const std::string& name, const std::string& tmpl, Vec3 p,
                       const std::string& extra = "") {
  return R"({"name": ")" + name + R"(", "template": "Props/)" + tmpl + R"(", "position": [)" +
         std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + "]" + extra + "}";
}

// What a countdown did, in seconds from its start: when each light went on and off, when the race text
// showed and went, and when a sound began.
struct CountdownTrace {
  std::vector<double> lightOn[4], lightOff[4], textShown, textHidden, sounds;
};

TEST_F(Props, PoleCountdownLightsBeepsAndRaceText) {
  struct Case {
    bool one;
    bool withText;
    std::vector<double> sounds;
  };
  const Case cases[] = {
      {true, true, {0, 1, 2, 3}},
      {false, true, {4}},
      {true, false, {0, 1, 2, 3}},  // a pole without race text lights and clears all the same
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "one=" << c.one << " text=" << c.withText);
    load("[" +
         placedProp("Pole", "StartPole", {0, 0, 0},
                    R"(, "overrides": [{"type": "StartLights", "fields": {"one": )" +
                        std::string(c.one ? "true" : "false") + "}}]") +
         "]");
    StartLights& pole = get<StartLights>("Pole");
    SceneObject& text = *pole.textRace;  // inactive, so not found by name
    if (!c.withText) pole.textRace.reset();
    engine->step();
    const double t0 = engine->time();
    withEngine([&] { pole.sendStart(); });
    Light* lights[4] = {pole.Light0.get(), pole.Light1.get(), pole.Light2.get(), pole.Light3.get()};
    auto* source = obj("Pole").getComponent<audio::AudioSource>();
    bool lit[4] = {}, shown = false, sounding = false;
    CountdownTrace trace;
    auto look = [&] {
      const double t = engine->time() - t0;
      for (int i = 0; i < 4; ++i) {
        if (lights[i]->enabled() != lit[i])
          (lights[i]->enabled() ? trace.lightOn : trace.lightOff)[i].push_back(t);
        lit[i] = lights[i]->enabled();
      }
      if (text.activeSelf() != shown) (text.activeSelf() ? trace.textShown : trace.textHidden).push_back(t);
      shown = text.activeSelf();
      if (source->isPlaying() && !sounding) trace.sounds.push_back(t);
      sounding = source->isPlaying();
    };
    look();
    runUntil(t0 + 8, look);
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(trace.lightOn[i].size(), 1u) << "light " << i;
      EXPECT_NEAR(trace.lightOn[i][0], i, 0.021) << "light " << i;
      ASSERT_EQ(trace.lightOff[i].size(), 1u) << "light " << i;
      EXPECT_NEAR(trace.lightOff[i][0], 6, 0.021) << "light " << i;
    }
    ASSERT_EQ(trace.sounds.size(), c.sounds.size());
    for (size_t i = 0; i < c.sounds.size(); ++i) EXPECT_NEAR(trace.sounds[i], c.sounds[i], 0.021);
    if (c.withText) {
      ASSERT_EQ(trace.textShown.size(), 1u);
      EXPECT_NEAR(trace.textShown[0], 4, 0.021);
      ASSERT_EQ(trace.textHidden.size(), 1u);
      EXPECT_NEAR(trace.textHidden[0], 6, 0.021);
    } else {
      EXPECT_TRUE(trace.textShown.empty());
    }
    expectNoErrors(*engine);
  }
}

// The shipped race start: two poles, the first beeping with each light, the second sounding once.
TEST_F(Props, RaceStartTemplateRunsBothPoles) {
  load("[" + placedProp("Race", "RaceStart", {0, 0, 0}) + "]");
  StartRacing& start = get<StartRacing>("StartButton");
  EXPECT_TRUE(get<StartLights>("Pole1").one);
  EXPECT_FALSE(get<StartLights>("Pole2").one);
  EXPECT_EQ(start.startPole1.get(), &obj("Pole1"));
  EXPECT_EQ(start.startPole2.get(), &obj("Pole2"));
  engine->step();
  withEngine([&] { start.beginRace(); });
  runUntil(engine->time() + 4.5);
  for (const char* pole : {"Pole1", "Pole2"}) {
    EXPECT_TRUE(get<StartLights>(pole).Light3->enabled()) << pole;
    EXPECT_TRUE(get<StartLights>(pole).textRace->activeSelf()) << pole;
  }
  expectNoErrors(*engine);
}

// A start object with neither pole turns green and, 6 s after each call, red; a second call during the
// first keeps the first's return to red.
TEST_F(Props, StartObjectAloneTurnsGreenThenRed) {
  struct Case {
    std::vector<double> calls;
    std::vector<double> turnsRed;  // the moments the colour is set to red
  };
  const Case cases[] = {{{0}, {6}}, {{0, 1}, {6, 7}}};
  for (const Case& c : cases) {
    load(
        R"([{"name": "Start", "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "materials": ["#ff0000"]}},
              {"type": "NetworkView", "fields": {"sync": "off"}}, {"type": "StartRacing"}]}])");
    StartRacing& start = get<StartRacing>("Start");
    engine->step();
    const double t0 = engine->time();
    auto colour = [&] { return start.rend->materials[0].color; };
    size_t next = 0;
    std::vector<double> red;
    Color last = colour();
    runUntil(t0 + 9, [&] {
      const double t = engine->time() - t0;
      if (next < c.calls.size() && t + 1e-9 >= c.calls[next]) {
        ++next;
        withEngine([&] { start.beginRace(); });
        EXPECT_EQ(colour(), StartRacing::kGreen) << t;
        last = colour();
        return;
      }
      if (colour() == StartRacing::kRed && last != StartRacing::kRed) red.push_back(t);
      last = colour();
    });
    ASSERT_EQ(red.size(), 1u) << "red from the first return on";
    EXPECT_NEAR(red[0], c.turnsRed[0], 0.021);
    EXPECT_EQ(colour(), StartRacing::kRed);
    expectNoErrors(*engine);
  }
}

// Outside a room the click's call reaches no peer and does not run here either.
TEST_F(Props, StartClickOutsideARoomDoesNothing) {
  load("[" + placedProp("Race", "RaceStart", {0, 0, 0}) + "]");
  engine->step();
  withEngine([&] { get<StartRacing>("StartButton").onPointerClick(PointerEvent{}); });
  runUntil(engine->time() + 1.5);
  EXPECT_FALSE(get<StartLights>("Pole1").Light0->enabled());
  EXPECT_EQ(get<MeshRenderer>("StartButton").materials[0].color, StartRacing::kRed);
}

// Things dropped into the volume over the mat: the first entry takes the mat away for 2 s, a second
// entry 1 s later does not lengthen the gap.
TEST_F(Props, TrampolineGoneForTwoSecondsFromTheFirstEntry) {
  const std::string ball = R"({"name": "%N", "position": [%X, 30, 0], "components": [
      {"type": "Rigidbody", "fields": {"useGravity": false}}, {"type": "SphereCollider", "fields": {"radius": 0.3}}]})";
  auto ballAt = [&](const std::string& name, float x) {
    std::string s = ball;
    s.replace(s.find("%N"), 2, name);
    s.replace(s.find("%X"), 2, std::to_string(x));
    return s;
  };
  load("[" + placedProp("Tramp1", "Trampoline", {0, 0, 0}) + ", " + ballAt("BallA", -1) + ", " +
       ballAt("BallB", 1) + "]");
  SceneObject& mat = obj("Tramp1/Tramp");
  engine->step();
  const double t0 = engine->time();
  auto drop = [&](const std::string& name, float x) {
    withEngine([&] { obj(name).transform().setPosition({x, 1.3f, 0}); });
  };
  std::vector<double> gone, back;
  bool active = true, droppedB = false;
  drop("BallA", -1);
  runUntil(t0 + 4, [&] {
    const double t = engine->time() - t0;
    if (!droppedB && t + 1e-9 >= 1.0) {
      droppedB = true;
      drop("BallB", 1);
    }
    if (mat.activeSelf() != active) (mat.activeSelf() ? back : gone).push_back(t);
    active = mat.activeSelf();
  });
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_LT(gone[0], 0.1) << "gone at the first physics step after the entry";
  ASSERT_EQ(back.size(), 1u);
  EXPECT_NEAR(back[0] - gone[0], 2.0, 0.021);
  EXPECT_TRUE(mat.activeSelf());
  expectNoErrors(*engine);
}

// A bare car of the car package: body, collider and four wheels, lying on its side.
std::string plainCar(const std::string& name, Vec3 p) {
  std::string wheels, refs;
  const char* names[] = {"FL", "FR", "RL", "RR"};
  const float xs[] = {-0.8f, 0.8f, -0.8f, 0.8f}, zs[] = {1.4f, 1.4f, -1.4f, -1.4f};
  for (int i = 0; i < 4; ++i) {
    wheels += std::string(i ? ", " : "") + R"({"name": ")" + names[i] + R"(", "position": [)" +
              std::to_string(xs[i]) + ", 0.35, " + std::to_string(zs[i]) + "]}";
    refs += std::string(i ? ", " : "") + R"({"ref": ")" + name + "/" + names[i] + R"("})";
  }
  return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(p.x) + ", " + std::to_string(p.y) +
         ", " + std::to_string(p.z) + R"(], "rotation": [0, 0, 90], "components": [
      {"type": "Rigidbody", "fields": {"mass": 1200}},
      {"type": "BoxCollider", "fields": {"size": [1.8, 1.2, 4.2], "center": [0, 0.8, 0]}},
      {"type": "CarController", "fields": {"wheels": [)" +
         refs + "]}}], \"children\": [" + wheels + "]}";
}

// Two cars lying on their sides: this peer's (controllable) and another player's. A repair point's
// click puts only this peer's back on its wheels.
TEST_F(Props, RepairOnlyTheCarThisPeerControls) {
  load(
      "[" + placedProp("Repair1", "RepairPoint", {0, 0, 0}) +
      R"(, {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [200, 1, 200]}}]},
)" + plainCar("Mine", {20, 1.2f, 0}) +
      ", " + plainCar("Theirs", {-20, 1.2f, 0}) + R"(,
           {"name": "Eye", "tag": "MainCamera", "position": [0, 4, -12], "rotation": [10, 0, 0],
            "components": [{"type": "Camera"}]}])");
  auto& mine = get<packages::CarController>("Mine");
  auto& theirs = get<packages::CarController>("Theirs");
  mine.canControl = true;
  runUntil(2);
  auto upright = [&](const std::string& name) { return obj(name).transform().up().y > 0.9f; };
  ASSERT_FALSE(upright("Mine"));
  ASSERT_FALSE(upright("Theirs"));
  // Nothing controllable: a click changes nothing.
  mine.canControl = false;
  withEngine([&] { obj("Repair1").sendMessage("repairMine"); });
  EXPECT_FALSE(mine.repairNow);
  EXPECT_FALSE(theirs.repairNow);
  mine.canControl = true;
  // A click of the mouse on the sign, seen from the main camera.
  auto& gui = ui::GuiSystem::of(*engine);
  const Vec3 sign = get<Camera>("Eye").worldToScreenPoint(obj("Repair1/Sign").transform().position());
  gui.pointerDown(0, Vec2(sign));
  engine->step();
  gui.pointerUp(0, Vec2(sign));
  engine->step();
  runUntil(engine->time() + 1);
  EXPECT_TRUE(upright("Mine"));
  EXPECT_FALSE(upright("Theirs"));
  expectNoErrors(*engine);
}

// Sequences of the radio's operations and where each leaves it.
TEST_F(Props, RadioPlaysAndToggles) {
  struct Case {
    std::vector<std::string> ops;
    bool once;
    bool playing;
  };
  const Case cases[] = {
      {{}, false, false},
      {{"pauseRadio"}, true, true},  // a silent radio starts
      {{"pauseRadio", "pauseRadio"}, false, false},
      {{"playRadio"}, true, true},
      {{"playRadio", "pauseRadio"}, false, false},
      {{"playRadio", "pauseRadio", "pauseRadio"}, true, true},  // resumes
      {{"playRadio", "playRadio"}, true, true},
  };
  load("[" + placedProp("Radio1", "Radio", {0, 0, 0}) + "]");
  auto& radio = get<Music>("Radio1");
  auto& source = *obj("Radio1").getComponent<audio::AudioSource>();
  for (const Case& c : cases) {
    std::string seq;
    for (const auto& op : c.ops) seq += op + " ";
    SCOPED_TRACE(seq);
    withEngine([&] { source.stop(); });
    radio.once = false;
    runUntil(engine->time() + 0.1);
    for (const auto& op : c.ops) {
      withEngine([&] { obj("Radio1").sendMessage(op); });
      runUntil(engine->time() + 0.5);
    }
    EXPECT_EQ(radio.once, c.once);
    EXPECT_EQ(source.isPlaying(), c.playing);
  }
  // A paused radio resumes where it was.
  withEngine([&] { source.stop(); });
  radio.once = false;
  withEngine([&] { radio.playRadio(); });
  runUntil(engine->time() + 1);
  withEngine([&] { radio.pauseRadio(); });
  const double at = source.time();
  runUntil(engine->time() + 1);
  withEngine([&] { radio.pauseRadio(); });
  EXPECT_NEAR(source.time(), at, 0.05);
  expectNoErrors(*engine);
}

// The aircraft flies backwards along its own forward axis, without turning; the rotator turns about
// the world's vertical at 1 degree a second in the negative sense, whatever its own tilt.
TEST_F(Props, AirplaneAndRotatorMotion) {
  struct Plane {
    const char* name;
    Vec3 euler;
    float speed;
  };
  const Plane planes[] = {{"North", {0, 0, 0}, 3}, {"East", {0, 90, 0}, 3}, {"Climbing", {-30, 45, 0}, 10}};
  std::string objects = "[";
  for (const Plane& p : planes) {
    objects += R"({"name": ")" + std::string(p.name) + R"(", "position": [0, 100, 0], "rotation": [)" +
               std::to_string(p.euler.x) + ", " + std::to_string(p.euler.y) + ", " +
               std::to_string(p.euler.z) +
               R"(], "components": [{"type": "airplane", "fields": {"movementSpeed": )" +
               std::to_string(p.speed) + "}}]},";
  }
  objects += R"({"name": "Mill", "rotation": [20, 30, 0], "components": [{"type": "Rotate"}]},)";
  objects += placedProp("Plane", "Airplane", {0, 80, 0}) + "]";
  load(objects);
  EXPECT_FLOAT_EQ(::airplane{}.movementSpeed, 3.0f);
  engine->step();
  std::vector<Vec3> from;
  for (const Plane& p : planes) from.push_back(obj(p.name).transform().position());
  const Quat millStart = obj("Mill").transform().rotation();
  const double t0 = engine->time();
  const uint64_t steps0 = physics::physicsOf(*engine).stepCount();
  runUntil(t0 + 10);
  const float flown = 0.02f * static_cast<float>(physics::physicsOf(*engine).stepCount() - steps0);
  EXPECT_NEAR(flown, 10, 0.021);
  for (size_t i = 0; i < std::size(planes); ++i) {
    const Plane& p = planes[i];
    SCOPED_TRACE(p.name);
    Transform& t = obj(p.name).transform();
    const Vec3 expected = from[i] - eulerToQuat(p.euler) * kVecForward * (p.speed * flown);
    EXPECT_NEAR(glm::distance(t.position(), expected), 0, 0.01f);
    EXPECT_NEAR(std::abs(glm::dot(t.rotation(), eulerToQuat(p.euler))), 1, 1e-5);
  }
  const float turned = static_cast<float>(engine->time() - t0);
  const Quat expectedMill = glm::angleAxis(glm::radians(-turned), kVecUp) * millStart;
  EXPECT_NEAR(std::abs(glm::dot(obj("Mill").transform().rotation(), expectedMill)), 1, 1e-6);
  EXPECT_NEAR(std::abs(glm::dot(millStart, expectedMill)), std::cos(glm::radians(5.0f)), 1e-4)
      << "10 degrees";
  // The shipped aircraft flies nose first: its nose lies towards its own -z.
  Transform& plane = obj("Plane").transform();
  EXPECT_LT(obj("Plane/Nose").transform().localPosition().z, 0);
  EXPECT_LT(plane.position().z, -150) << "18 units a second towards -z";
  expectNoErrors(*engine);
}

}  // namespace
}  // namespace quelmo::testing
