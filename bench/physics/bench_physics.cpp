// Scenario: 1,000 dynamic boxes dropped onto a floor in two layers, plus 50 fast projectiles (swept)
// fired across them and fired again every 50 steps; 500 steps. The same bodies run through our layer
// (with its contact and trigger bookkeeping) and through a bare Bullet world set up the usual way, in
// alternating rounds; each side's median round is reported. Then ray casts per second against a scene
// of 200 static objects.
//
// Last line: "physics-overhead-ratio: X" (ours / bare, ms per step). Target: X <= 1.10.

#include "platform/physics/physics_world.h"

#include <btBulletDynamicsCommon.h>

#include <time.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using quelmo::physics::BodyDesc;
using quelmo::physics::BodyHandle;
using quelmo::physics::BoxShape;
using quelmo::physics::ColliderDesc;
using quelmo::physics::PhysicsWorld;
using quelmo::physics::Pose;
using quelmo::physics::SphereShape;
// Thread CPU time: on a shared machine, time spent preempted would otherwise land on whichever side
// happened to run then.
struct Clock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<Clock, duration>;
  // Works in whole nanoseconds held in 64 bits, so no precision is lost before two times are
  // subtracted. The clock counts the calling thread only, so both reads must come from the same
  // thread.
  static time_point now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return time_point(duration(static_cast<long long>(t.tv_sec) * 1000000000ll + t.tv_nsec));
  }
};

constexpr int kBoxes = 1000;
constexpr int kProjectiles = 50;
constexpr int kSteps = 500;
constexpr int kRounds = 5;
constexpr int kRefire = 50;
constexpr float kProjectileRadius = 0.1f;
constexpr float kProjectileSpeed = 150.0f;

// Each layer is 25 boxes along x by 20 along z, 1.2 apart. Box 537 has layer 1 and k 37, so it
// sits at x 12 * 1.2 - 15 = -0.6, y 1.55 and z 1 * 1.2 - 12 = -10.8.
glm::vec3 boxPosition(int i) {
  int layer = i / 500, k = i % 500;
  return {(k % 25) * 1.2f - 15.0f, 0.5f + layer * 1.05f, (k / 25) * 1.2f - 12.0f};
}
// Ten places along z with five heights each, all well short of the boxes, whose centres begin at x
// = -15. Projectile 7 starts at y 0.4 + 2 * 0.4 = 1.2 and z 2.4 - 11 = -8.6.
glm::vec3 projectileStart(int i) {
  return {-40.0f, 0.4f + (i % 5) * 0.4f, (i / 5) * 2.4f - 11.0f};
}

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Returns the mean ms per step. Building the scene is not timed, but the refires are, as in
// runBare; a change to the work inside one timed loop needs the same change in the other, or the
// ratio stops comparing like with like.
double runOurs() {
  PhysicsWorld world;
  ColliderDesc floor;
  floor.shape = BoxShape{{100, 0.5f, 100}};
  world.addStaticCollider(Pose{{0, -0.5f, 0}, {1, 0, 0, 0}}, floor);
  for (int i = 0; i < kBoxes; ++i) {
    BodyDesc d;
    d.pose.position = boxPosition(i);
    // Bullet bodies have no damping unless it is set, and runBare sets none, so the drag is zeroed
    // here to match.
    d.angularDrag = 0.0f;
    world.addCollider(world.createBody(d), ColliderDesc{});
  }
  std::vector<BodyHandle> shots;
  for (int i = 0; i < kProjectiles; ++i) {
    BodyDesc d;
    d.pose.position = projectileStart(i);
    d.mass = 0.1f;
    d.angularDrag = 0.0f;
    // Counterpart of the two Ccd calls in runBare. At speed 150 a step of 0.02 s covers 3 units,
    // 30 times the radius, so an unswept projectile could jump over a box.
    d.continuous = true;
    d.velocity = {kProjectileSpeed, 0, 0};
    shots.push_back(world.createBody(d));
    ColliderDesc s;
    s.shape = SphereShape{kProjectileRadius};
    world.addCollider(shots.back(), s);
  }
  std::size_t events = 0;
  auto start = Clock::now();
  for (int step = 0; step < kSteps; ++step) {
    // Fires again at steps 50 to 450, nine times. Step 0 is left out because the projectiles are
    // already at their starts with full speed.
    if (step > 0 && step % kRefire == 0) {
      for (int i = 0; i < kProjectiles; ++i) {
        world.teleport(shots[i], Pose{projectileStart(i), {1, 0, 0, 0}});
        world.setVelocity(shots[i], {kProjectileSpeed, 0, 0});
        world.setAngularVelocity(shots[i], {0, 0, 0});
      }
    }
    const auto& e = world.step();
    // Reading the events belongs to the timed work; the total also shows below whether contacts
    // were reported at all.
    events += e.contacts.size() + e.triggers.size();
  }
  double perStep = ms(Clock::now() - start) / kSteps;
  if (events == 0) std::printf("warning: no contact events\n");
  return perStep;
}

// The declaration order matters: the world uses the four objects above it and is destroyed before
// them, while bodies go before the shapes they point to.
double runBare() {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, -9.81f, 0));
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  // Makes a body, keeps ownership in bodies and returns a plain pointer that is valid as long as
  // that vector holds it. A mass of 0 makes the body static, and its inertia stays zero.
  auto add = [&](btCollisionShape* shape, float mass, const btVector3& at) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), at);
    bodies.push_back(std::make_unique<btRigidBody>(info));
    world.addRigidBody(bodies.back().get());
    return bodies.back().get();
  };
  shapes.push_back(std::make_unique<btBoxShape>(btVector3(100, 0.5f, 100)));
  add(shapes.back().get(), 0.0f, btVector3(0, -0.5f, 0));
  for (int i = 0; i < kBoxes; ++i) {
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
    glm::vec3 p = boxPosition(i);
    add(shapes.back().get(), 1.0f, btVector3(p.x, p.y, p.z));
  }
  std::vector<btRigidBody*> shots;
  for (int i = 0; i < kProjectiles; ++i) {
    shapes.push_back(std::make_unique<btSphereShape>(kProjectileRadius));
    glm::vec3 p = projectileStart(i);
    btRigidBody* b = add(shapes.back().get(), 0.1f, btVector3(p.x, p.y, p.z));
    b->setLinearVelocity(btVector3(kProjectileSpeed, 0, 0));
    // Bullet sweeps a body only in steps where it moves further than the threshold, here 0.05. The
    // swept sphere of radius 0.09 stays just inside the real one of 0.1.
    b->setCcdMotionThreshold(0.5f * kProjectileRadius);
    b->setCcdSweptSphereRadius(0.9f * kProjectileRadius);
    shots.push_back(b);
  }
  auto start = Clock::now();
  for (int step = 0; step < kSteps; ++step) {
    if (step > 0 && step % kRefire == 0) {
      for (int i = 0; i < kProjectiles; ++i) {
        glm::vec3 p = projectileStart(i);
        btTransform t(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
        shots[i]->setCenterOfMassTransform(t);
        shots[i]->setInterpolationWorldTransform(t);
        shots[i]->setLinearVelocity(btVector3(kProjectileSpeed, 0, 0));
        shots[i]->setAngularVelocity(btVector3(0, 0, 0));
        // Forces the body awake, since a projectile that came to rest may be asleep and would then
        // ignore its new velocity.
        shots[i]->activate(true);
        world.updateSingleAabb(shots[i]);
      }
    }
    // With 0 as the substep limit Bullet takes exactly one step of the given length, with no
    // accumulator or interpolation.
    world.stepSimulation(PhysicsWorld::kStep, 0, PhysicsWorld::kStep);
  }
  double perStep = ms(Clock::now() - start) / kSteps;
  // The bodies are destroyed before the world, so it must let go of them first. The time has
  // already been taken.
  for (auto& b : bodies) world.removeRigidBody(b.get());
  return perStep;
}

double raysPerSecond() {
  PhysicsWorld world;
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> across(-50.0f, 50.0f), size(0.3f, 2.0f), height(0.0f, 6.0f);
  ColliderDesc floor;
  floor.shape = BoxShape{{60, 0.5f, 60}};
  world.addStaticCollider(Pose{{0, -0.5f, 0}, {1, 0, 0, 0}}, floor);
  // Starts at 1 because the floor is the first of the 200 objects. The fixed seed gives the same
  // scene and rays on every run with the same library.
  for (int i = 1; i < 200; ++i) {
    ColliderDesc d;
    if (i % 3 == 0)
      d.shape = SphereShape{size(rng)};
    else if (i % 3 == 1)
      d.shape = BoxShape{{size(rng), size(rng), size(rng)}};
    else
      d.shape = quelmo::physics::CapsuleShape{0.5f, 2.5f};
    world.addStaticCollider(Pose{{across(rng), height(rng), across(rng)}, {1, 0, 0, 0}}, d);
  }
  constexpr int kRays = 200000;
  std::vector<std::pair<glm::vec3, glm::vec3>> rays;
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int i = 0; i < kRays; ++i) {
    // The y part lies between -1.2 and -0.2, so every ray goes down. A shallow one can still miss:
    // (1, -0.2, 0) travels 100 units sideways while falling 20, past the floor's edge at 60.
    glm::vec3 dir(unit(rng), -0.2f - std::abs(unit(rng)), unit(rng));
    rays.emplace_back(glm::vec3(across(rng), 20.0f, across(rng)), dir);
  }
  int hits = 0;
  auto start = Clock::now();
  for (const auto& [origin, dir] : rays) hits += world.raycast(origin, dir).has_value();
  double seconds = ms(Clock::now() - start) / 1000.0;
  std::printf("rays: %d cast, %d hit\n", kRays, hits);
  return kRays / seconds;
}

// Takes a copy, so the caller's order is kept. The list must not be empty; with an even count the
// upper middle value is returned, so {1, 2, 3, 4} gives 3.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

// Usage: bench_physics [--rounds N] [--only ours|bare]
// --only runs one side (no ratio), for counting each side's instructions under callgrind.
int main(int argc, char** argv) {
  int rounds = kRounds;
  std::string only;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--rounds") {
      // Text that is not a number reads as 0 and is raised to 1, which keeps the lists given to
      // median from being empty.
      rounds = std::max(1, std::atoi(argv[i + 1]));
    } else if (flag == "--only") {
      only = argv[i + 1];
    } else {
      std::fprintf(stderr, "bench_physics: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (only == "ours" || only == "bare") {
    double t = only == "ours" ? runOurs() : runBare();
    std::printf("%s: %.3f ms/step\n", only.c_str(), t);
    return 0;
  }
  if (!only.empty()) {
    std::fprintf(stderr, "bench_physics: --only takes ours or bare, not %s\n", only.c_str());
    return 2;
  }
  std::vector<double> ours, bare;
  for (int round = 0; round < rounds; ++round) {
    // Alternate which side goes first so drift in machine speed favours neither.
    if (round % 2 == 0) {
      bare.push_back(runBare());
      ours.push_back(runOurs());
    } else {
      ours.push_back(runOurs());
      bare.push_back(runBare());
    }
    std::printf("round %d: ours %.3f ms/step, bare %.3f ms/step\n", round, ours.back(), bare.back());
  }
  double o = median(ours), b = median(bare);
  std::printf("scenario: %d boxes + %d swept projectiles, %d steps of %.2f s, %d rounds, thread CPU time\n",
              kBoxes, kProjectiles, kSteps, PhysicsWorld::kStep, rounds);
  std::printf("ours: %.3f ms/step (median)\n", o);
  std::printf("bare bullet: %.3f ms/step (median)\n", b);
  // raysPerSecond runs while the arguments are evaluated, so its own "rays:" line is printed
  // before this one.
  std::printf("ray casts: %.0f per second (200-object scene)\n", raysPerSecond());
  std::printf("physics-overhead-ratio: %.3f\n", o / b);
  return 0;
}
