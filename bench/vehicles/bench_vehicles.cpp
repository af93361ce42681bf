// The vehicles on the test track: 16 cars (one of each template) and 8 motorbikes (four of each) lapping
// the carPark oval, each steered by the same simple autopilot (aim 15 m ahead on the centre line, hold
// 60 km/h), on a headless engine whose frame step equals the physics step.
//
// Measured, in rounds of 500 frames, the median round:
//   ours   the vehicles' part of the frame, from the input poll to the state-stream phase (physics hooks,
//          the Bullet step with our raycast vehicles and tyre model, contact events, the frame hooks
//          that place the wheels and set the sounds);
//   frame  the whole Engine::step (with the mixing of 48 engine and tyre sounds);
//   bare   the same track in a bare btDiscreteDynamicsWorld with 24 btRaycastVehicles (Bullet's own
//          raycaster and friction) of the same masses, boxes and wheels, driven by the same autopilot.
// Then each template's straight-line figures in the simulator preset: 0-100 km/h, braking from
// 100 km/h, top speed (tests/platform/packages/vehicle_figures.h drives them).
// Last lines: "vehicles-frame-ms: X" and "vehicle-overhead-ratio: X" (ours / bare).

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/registry.h"
#include "platform/audio/audio_system.h"
#include "platform/input/input.h"
#include "platform/packages/bike_controller.h"
#include "platform/packages/car_controller.h"
#include "platform/packages/handling.h"
#include "platform/physics/physics_system.h"
#include "platform/scene/content_scenes.h"
#include "tests/platform/packages/vehicle_figures.h"

namespace {

using namespace quelmo;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const char* const kCars[] = {"CarHatchback", "CarSaloon", "CarSports",    "CarMuscle",
                             "CarPickup",    "CarVan",    "CarJeep",      "CarPolice",
                             "CarTaxi",      "CarBus",    "CarTruck",     "CarRally",
                             "CarBuggy",     "CarKart",   "CarLimousine", "CarClassic"};
const char* const kBikes[] = {"MotorbikePolice", "MotobikeSport"};
// 12 start slots on each straight, and 16 cars plus 8 motorbikes; slot and templateOf both depend
// on this split.
constexpr int kVehicles = 24;

// Added first, so its input poll opens the frame and its stream phase closes the simulated part.
class PhaseProbe : public EngineSystem {
 public:
  // Restarts the timer each frame, while simulatedNs keeps adding up over frames until the owner
  // sets it to zero.
  void pollInput() override { start_ = Clock::now(); }
  void streamWrites() override {
    simulatedNs += std::chrono::duration<double, std::nano>(Clock::now() - start_).count();
  }
  double simulatedNs = 0;

 private:
  Clock::time_point start_;
};

// Where the autopilot steers: its lane of the oval (straights at x = +-radius for |z| <= 110, half
// circles round (0, +-110)), 15 m ahead, going north on the west straight. Lanes 3 m either side of the
// road's centre line at radius 60 keep neighbours apart.
Vec3 aimPoint(Vec3 p, float radius) {
  constexpr float kHalf = 110, kAhead = 15;
  // On a straight the target is the lane's own x with z moved 15 along the direction of travel,
  // north in the west and south in the east. A vehicle that has drifted sideways is thus drawn
  // back to its lane.
  if (std::abs(p.z) <= kHalf) return p.x < 0 ? Vec3(-radius, 0, p.z + kAhead) : Vec3(radius, 0, p.z - kAhead);
  float cz = p.z > 0 ? kHalf : -kHalf;
  // Lowering the angle drives the oval clockwise, from the west straight over the north end to the
  // east one. 15 m along the arc is 15 / radius in angle: at radius 63 that is about 0.24 rad. The
  // target lies on the lane's circle whatever the vehicle's own distance from the centre.
  float a = std::atan2(p.z - cz, p.x) - kAhead / radius;
  return Vec3(radius * std::cos(a), 0, cz + radius * std::sin(a));
}

// Steering (right positive) and throttle/brake to follow the lane at 50 km/h.
packages::DriverInput autopilot(Vec3 position, Vec3 forward, float speedKmh, float radius) {
  Vec3 to = aimPoint(position, radius) - position;
  // Headings are measured from +z towards +x, so a positive error means a turn towards +x for a
  // vehicle heading along +z.
  float want = std::atan2(to.x, to.z);
  float have = std::atan2(forward.x, forward.z);
  // Wraps the difference into -pi to pi so that the shorter turn is taken. With want 3.1 and have
  // -3.1 the raw 6.2 becomes about -0.08, a slight correction instead of almost a full circle.
  float err = std::remainder(want - have, 6.2831853f);
  packages::DriverInput in;
  // Full lock is reached at an error of 0.4 rad. Throttle is full from 10 km/h below the target
  // speed and fades to zero at it; the brake comes on only above 58 km/h, so between the two the
  // vehicle coasts and does not switch back and forth.
  in.steer = std::clamp(err * 2.5f, -1.0f, 1.0f);
  float v = 50 - speedKmh;
  in.throttle = std::clamp(v * 0.1f, 0.0f, 1.0f);
  in.brake = v < -8 ? 0.4f : 0.0f;
  return in;
}

// Both tracks build their surroundings from this list, so they drive on the same ground. Only
// top-level names are compared; the children of a chosen object come along inside it.
std::vector<nlohmann::json> trackObjects() {
  std::ifstream in(fs::path(QUELMO_SOURCE_CONTENT) / "scenes" / "carPark.json");
  nlohmann::json scene = nlohmann::json::parse(in);
  std::vector<nlohmann::json> out;
  for (const auto& o : scene["objects"]) {
    std::string n = o.value("name", "");
    if (n == "Ground" || n == "Track" || n == "Sun" || n == "Scene Look") out.push_back(o);
  }
  return out;
}

// Start slots: 12 along each straight, heading round the oval.
struct Slot {
  Vec3 position;
  float yaw;
};
// Slots are 16 m apart from z = -88 to 88, inside the straights, and alternate between the two
// lanes, so vehicles in one lane start 32 m apart. Slot 13 has k 1 and lies in the east at x 63, z
// 72, facing south.
Slot slot(int i) {
  int k = i % 12;
  bool west = i < 12;
  float z = -88 + k * 16.0f;
  float lane = (k % 2 ? 3.0f : -3.0f);
  return west ? Slot{Vec3(-60 + lane, 0.4f, z), 0} : Slot{Vec3(60 + lane, 0.4f, -z), 180};
}
// The radius of vehicle i's lane: its start slot's distance from the oval's axis.
float laneRadius(int i) {
  return std::abs(slot(i).position.x);
}

const char* templateOf(int i) {
  // Indices 0 to 15 take the cars in order and 16 to 23 alternate between the two bikes, four of
  // each.
  return i < 16 ? kCars[i] : kBikes[(i - 16) % 2];
}

// Makes a private copy because makeEngine writes its build list and scene into the directory. The
// process id keeps parallel runs apart, and remains under the same name are cleared first. The
// caller deletes the directory when done.
fs::path contentCopy(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  fs::copy(fs::path(QUELMO_SOURCE_CONTENT) / "resources", dir / "resources", fs::copy_options::recursive);
  fs::copy_file(fs::path(QUELMO_SOURCE_CONTENT) / "input.json", dir / "input.json");
  return dir;
}

// The objects argument must be the text of a JSON array. Each call overwrites the Bench scene in
// dir, so one directory can serve several engines in turn. The scene is not loaded here: callers
// can still add systems or settings before loadSceneNow.
std::unique_ptr<Engine> makeEngine(const fs::path& dir, const std::string& objects) {
  std::ofstream(dir / "build.json") << R"({"scenes": ["Bench"]})";
  std::ofstream(dir / "scenes" / "Bench.json") << R"({"objects": )" + objects + "}";
  EngineConfig c;
  c.name = "bench";
  c.registry = app::makeRegistry();
  c.seed = 1;
  c.frameStep = 0.02;
  c.contentDir = dir;
  c.dataDir = dir / "data";
  c.configDir = dir / "config";
  auto engine = std::make_unique<Engine>(c);
  installContent(*engine);
  physics::installPhysics(*engine);
  audio::installAudio(*engine);
  std::vector<std::string> problems;
  inputOf(*engine).loadAxes(dir / "input.json", problems);
  return engine;
}

// ------------------------------------------------------------------------------ ours: the whole engine

struct OurTrack {
  fs::path dir = contentCopy("bench_vehicles");
  std::unique_ptr<Engine> engine;
  PhaseProbe* probe = nullptr;
  std::vector<packages::WheeledVehicle*> vehicles;
  std::vector<float> lanes;

  OurTrack() {
    nlohmann::json objects = nlohmann::json::array();
    for (auto& o : trackObjects()) objects.push_back(o);
    for (int i = 0; i < kVehicles; ++i) {
      Slot s = slot(i);
      // The names V0 to V23 are how the vehicles are found again once the scene has loaded.
      objects.push_back({{"name", "V" + std::to_string(i)},
                         {"template", std::string("VantroVehicles/") + templateOf(i)},
                         {"position", {s.position.x, s.position.y, s.position.z}},
                         {"rotation", {0, s.yaw, 0}}});
    }
    engine = makeEngine(dir, objects.dump());
    probe = &engine->addSystemFirst(std::make_unique<PhaseProbe>());
    if (!engine->loadSceneNow("Bench")) throw std::runtime_error("bench scene did not load");
    for (int i = 0; i < kVehicles; ++i) {
      vehicles.push_back(engine->find("V" + std::to_string(i))->getComponent<packages::WheeledVehicle>());
      lanes.push_back(laneRadius(i));
    }
    // One second of game time lets the vehicles drop onto their wheels and pull away before
    // anything is measured; BareTrack does the same. The probe's total from these frames is then
    // discarded.
    for (int i = 0; i < 50; ++i) frame();
    probe->simulatedNs = 0;
  }
  ~OurTrack() {
    // The engine has to go before the directory it was given is deleted.
    engine.reset();
    fs::remove_all(dir);
  }
  void frame() {
    // Every vehicle gets its input before the step, from the state the previous step left.
    for (size_t i = 0; i < vehicles.size(); ++i) {
      const Transform& t = vehicles[i]->transform();
      vehicles[i]->setScriptedInput(autopilot(t.position(), t.forward(), vehicles[i]->speedKmh(), lanes[i]));
    }
    engine->step();
  }
  int onTrack() const {
    int n = 0;
    // An up vector with more than 0.7 along the vertical means a lean of less than about 45
    // degrees. A vehicle that is stuck or slow does not count either.
    for (auto* v : vehicles) n += v->speedKmh() > 20 && dot(v->transform().up(), kVecUp) > 0.7f;
    return n;
  }
};

// ------------------------------------------------------------------- bare: Bullet's own raycast vehicle

struct BareTrack {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btVehicleRaycaster* raycaster = new btDefaultVehicleRaycaster(&world);
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  std::vector<std::unique_ptr<btRigidBody>> chassis;
  std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
  std::vector<float> maxForce, radius;

  static btQuaternion yawPitchRoll(const nlohmann::json& r) {
    btQuaternion q;
    q.setEulerZYX(0, 0, 0);
    // Without a rotation array the result stays the identity. The angles go through the engine's
    // own eulerToQuat so that both sides read them alike; Bullet's constructor takes w last.
    if (r.is_array()) {
      glm::quat g = eulerToQuat(Vec3(r[0].get<float>(), r[1].get<float>(), r[2].get<float>()));
      q = btQuaternion(g.x, g.y, g.z, g.w);
    }
    return q;
  }

  // Adds one box for each BoxCollider of the object, then does the same for its children, whose
  // positions and rotations are relative to the parent's.
  void addStatic(const nlohmann::json& o, const btTransform& parent) {
    btVector3 p(0, 0, 0), s(1, 1, 1);
    if (o.contains("position")) p = btVector3(o["position"][0], o["position"][1], o["position"][2]);
    if (o.contains("scale")) s = btVector3(o["scale"][0], o["scale"][1], o["scale"][2]);
    btTransform t = parent * btTransform(yawPitchRoll(o.value("rotation", nlohmann::json())), p);
    for (const auto& c : o.value("components", nlohmann::json::array())) {
      if (c["type"] != "BoxCollider") continue;
      btVector3 size(1, 1, 1);
      if (c.contains("fields") && c["fields"].contains("size"))
        size = btVector3(c["fields"]["size"][0], c["fields"]["size"][1], c["fields"]["size"][2]);
      bool dynamic = false;
      // A Rigidbody among the components turns the box into a moving body with a fixed mass of 10
      // instead of a static object.
      for (const auto& d : o["components"]) dynamic |= d["type"] == "Rigidbody";
      // Bullet wants half extents: a size of (1, 1, 1) with scale (10, 2, 4) gives (5, 1, 2).
      shapes.push_back(std::make_unique<btBoxShape>(size * s * 0.5f));
      if (dynamic) {
        float mass = 10;
        btVector3 inertia;
        shapes.back()->calculateLocalInertia(mass, inertia);
        auto body = std::make_unique<btRigidBody>(mass, nullptr, shapes.back().get(), inertia);
        body->setWorldTransform(t);
        world.addRigidBody(body.get());
        chassis.push_back(std::move(body));  // owned with the chassis, not driven
      } else {
        auto obj = std::make_unique<btCollisionObject>();
        obj->setCollisionShape(shapes.back().get());
        obj->setWorldTransform(t);
        world.addCollisionObject(obj.get());
        statics.push_back(std::move(obj));
      }
    }
    for (const auto& c : o.value("children", nlohmann::json::array())) addStatic(c, t);
  }

  BareTrack() {
    world.setGravity(btVector3(0, -9.81f, 0));
    for (const auto& o : trackObjects()) addStatic(o, btTransform::getIdentity());
    const size_t firstVehicleBody = chassis.size();
    for (int i = 0; i < kVehicles; ++i) {
      std::ifstream in(fs::path(QUELMO_SOURCE_CONTENT) / "resources" / "VantroVehicles" /
                       (std::string(templateOf(i)) + ".json"));
      nlohmann::json t = nlohmann::json::parse(in)["object"];
      nlohmann::json rigid, box, ctl;
      for (const auto& c : t["components"]) {
        if (c["type"] == "Rigidbody") rigid = c["fields"];
        if (c["type"] == "BoxCollider") box = c["fields"];
        if (c["type"] == "CarController" || c["type"] == "BikeController") ctl = c["fields"];
      }
      float mass = rigid["mass"];
      btVector3 size(box["size"][0], box["size"][1], box["size"][2]);
      btVector3 center(box["center"][0], box["center"][1], box["center"][2]);
      btVector3 com(ctl["centerOfMass"][0], ctl["centerOfMass"][1], ctl["centerOfMass"][2]);
      auto* compound = new btCompoundShape();
      shapes.emplace_back(compound);
      shapes.push_back(std::make_unique<btBoxShape>(size * 0.5f));
      // A Bullet body's origin is its centre of mass, so the box is moved by center - com here and
      // the whole body by com when it is placed. The two cancel out, and the box ends up where the
      // template has it.
      compound->addChildShape(btTransform(btQuaternion::getIdentity(), center - com), shapes.back().get());
      btVector3 inertia;
      compound->calculateLocalInertia(mass, inertia);
      auto body = std::make_unique<btRigidBody>(mass, nullptr, compound, inertia);
      Slot s = slot(i);
      btTransform pose(btQuaternion(btVector3(0, 1, 0), s.yaw * 3.14159265f / 180),
                       btVector3(s.position.x, s.position.y, s.position.z));
      body->setWorldTransform(pose * btTransform(btQuaternion::getIdentity(), com));
      // Keeps the chassis from falling asleep, which would take it out of the simulation.
      body->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(body.get());
      btRaycastVehicle::btVehicleTuning tuning;
      auto vehicle = std::make_unique<btRaycastVehicle>(tuning, body.get(), raycaster);
      // Right is x, up is y and forward is z, which is why step reads the heading from column 2.
      vehicle->setCoordinateSystem(0, 1, 2);
      float f = ctl["suspensionFrequency"], rest = ctl["suspensionRest"];
      float omega = 2 * 3.14159265f * f;
      size_t wheels = ctl["wheels"].size();
      for (const auto& w : t["children"]) {
        if (w["name"] != "Wheels") continue;
        for (const auto& wheel : w["children"]) {
          btVector3 p(wheel["position"][0], wheel["position"][1], wheel["position"][2]);
          bool front = p.z() > 0;
          float r = front ? ctl["frontWheelRadius"].get<float>() : ctl["rearWheelRadius"].get<float>();
          // Bullet multiplies the suspension force by the chassis mass, so these values are per
          // unit of mass and shared among the wheels. A frequency of 1.5 gives omega 9.42 and
          // omega squared 88.8, so with four wheels the stiffness is 22.2. The compression value
          // follows from a damping ratio of 0.45: 2 * 0.45 * 9.42 / 4 = 2.12, and rebound is half
          // as much again.
          tuning.m_suspensionStiffness = omega * omega / wheels;
          tuning.m_suspensionCompression = 2 * 0.45f * omega / wheels;
          tuning.m_suspensionDamping = tuning.m_suspensionCompression * 1.5f;
          tuning.m_frictionSlip = ctl.value("tyreGrip", 1.0f) * 1.2f;
          tuning.m_maxSuspensionForce = mass * 9.81f * 5;
          // Places the suspension's top so that the wheel sits at its template position once the
          // weight has pressed the spring down by g / omega squared. With omega squared 88.8 the
          // sag is 0.11, so a rest length of 0.3 puts the top 0.19 above the wheel. Subtracting
          // com makes it relative to the body's origin.
          btVector3 hard = p + btVector3(0, rest - 9.81f / (omega * omega), 0) - com;
          vehicle->addWheel(hard, btVector3(0, -1, 0), btVector3(-1, 0, 0), rest, r, tuning, front);
          radius.push_back(r);
        }
      }
      world.addVehicle(vehicle.get());
      // Torque times the last gear ratio, 1.5 and the final drive, divided by the radius of the
      // last wheel added, gives a force. For example 200 * 0.8 * 1.5 * 4 / 0.3 = 3200. step gives
      // half of it to each wheel that is not a front one.
      maxForce.push_back(ctl["maxTorque"].get<float>() * ctl["gearRatios"].back().get<float>() * 1.5f *
                         ctl["finalDrive"].get<float>() / radius.back());
      chassis.push_back(std::move(body));
      vehicles.push_back(std::move(vehicle));
    }
    (void)firstVehicleBody;
    for (int i = 0; i < 50; ++i) step();
  }
  ~BareTrack() {
    // The world is declared before these lists and so outlives them; everything must be taken out
    // of it before the lists free their objects. Vehicles go first because they refer to the
    // chassis.
    for (auto& v : vehicles) world.removeVehicle(v.get());
    for (auto& b : chassis) world.removeRigidBody(b.get());
    for (auto& o : statics) world.removeCollisionObject(o.get());
    delete raycaster;
  }
  void step() {
    // Indexes vehicles and not chassis, since chassis also holds the movable objects of the scene,
    // added ahead of the vehicles.
    for (size_t i = 0; i < vehicles.size(); ++i) {
      btRaycastVehicle& v = *vehicles[i];
      const btTransform& t = v.getChassisWorldTransform();
      btVector3 p = t.getOrigin(), f = t.getBasis().getColumn(2);
      packages::DriverInput in = autopilot(Vec3(p.x(), p.y(), p.z()), Vec3(f.x(), f.y(), f.z()),
                                           v.getCurrentSpeedKmHour(), laneRadius(static_cast<int>(i)));
      for (int w = 0; w < v.getNumWheels(); ++w) {
        bool front = v.getWheelInfo(w).m_bIsFrontWheel;
        v.setSteeringValue(front ? in.steer * 0.5f : 0.0f, w);
        v.applyEngineForce(front ? 0.0f : in.throttle * maxForce[i] * 0.5f, w);
        v.setBrake(in.brake * 2000, w);
      }
    }
    // A substep limit of 0 makes this a single step of 0.02 s, the same length as a frame on the
    // other side.
    world.stepSimulation(0.02f, 0);
  }
};

void BM_OursFrame(benchmark::State& state) {
  // Built outside the timed loop, so loading and settling are not counted.
  OurTrack track;
  for (auto _ : state) track.frame();
  state.counters["on_track"] = track.onTrack();
}
BENCHMARK(BM_OursFrame)->Unit(benchmark::kMillisecond);

void BM_BareStep(benchmark::State& state) {
  BareTrack track;
  for (auto _ : state) track.step();
}
BENCHMARK(BM_BareStep)->Unit(benchmark::kMillisecond);

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  bool figures = true;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    // Our own flag is taken out before the benchmark library parses the rest.
    if (std::string(argv[i]) == "--no-figures")
      figures = false;
    else
      args.push_back(argv[i]);
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // Alternating rounds of 500 frames (10 s of game time) on both sides.
  OurTrack ours;
  BareTrack bare;
  std::vector<double> oursMs, frameMs, bareMs;
  for (int round = 0; round < 5; ++round) {
    // Zeroed each round, so that dividing by 500 frames and 1e6 gives ms per frame: 600,000,000 ns
    // becomes 1.2 ms.
    ours.probe->simulatedNs = 0;
    auto t0 = Clock::now();
    for (int i = 0; i < 500; ++i) ours.frame();
    frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / 500);
    oursMs.push_back(ours.probe->simulatedNs / 500 / 1e6);
    auto t1 = Clock::now();
    for (int i = 0; i < 500; ++i) bare.step();
    bareMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t1).count() / 500);
  }
  std::printf("vehicles moving upright at the end: %d of %d\n", ours.onTrack(), kVehicles);
  std::printf("ours, vehicles' part of the frame: %.3f ms (median of 5 rounds)\n", median(oursMs));
  std::printf("bare Bullet raycast vehicles, step: %.3f ms\n", median(bareMs));

  if (figures) {
    std::printf("\nsimulator preset, flat road, scripted test driver\n");
    std::printf("%-16s %9s %10s %12s\n", "vehicle", "0-100 s", "top km/h", "100-0 m");
    fs::path dir = contentCopy("bench_vehicles_figures");
    for (const char* name : kCars) {
      // The ground's top is at y = 0 and reaches from z = -6000 to 6000. Starting at -5000 leaves
      // 11,000 m ahead for the acceleration, top speed and braking runs.
      std::string objects = R"([{"name": "Ground", "position": [0, -1, 0], "components": [
          {"type": "BoxCollider", "fields": {"size": [12000, 2, 12000]}}]},
          {"name": "V", "template": "VantroVehicles/)" +
                            std::string(name) + R"(", "position": [0, 0.3, -5000]}])";
      // A new engine for each car, destroyed at the end of the pass, so no state carries over and
      // the scene file can be rewritten for the next one.
      auto engine = makeEngine(dir, objects);
      packages::setGlobalHandlingPreset(*engine, 0);
      if (!engine->loadSceneNow("Bench")) continue;
      auto* car = engine->findObjectOfType<packages::CarController>();
      car->canControl = true;
      for (int i = 0; i < 50; ++i) engine->step();
      auto f = testing::measureStraightLine(*engine, *car);
      std::printf("%-16s %9.1f %10.0f %12.1f\n", name, f.zeroTo100, f.topSpeed, f.brakeFrom100);
    }
    fs::remove_all(dir);
  }
  std::printf("vehicles-frame-ms: %.3f\n", median(frameMs));
  // Uses the simulated part of the frame, not the whole frame printed above, because the bare side
  // has no counterpart to the rest of the engine's work.
  std::printf("vehicle-overhead-ratio: %.3f\n", median(oursMs) / median(bareMs));
  return 0;
}
