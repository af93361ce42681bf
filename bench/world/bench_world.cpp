// The shared world as one of eight players sees it: eight headless engines in "demo scene2", all in one
// room of an in-process room server, each with the avatar it owns: two drive cars (the measured engine is
// the first of them), two ride the motorbikes, two hover in helicopters, two walk, and 16 cars stand
// parked in rows (two left by each player); the world's props run as placed. The vehicles are driven by
// a fixed input, the walkers walk, the helicopters' rotors run with W held.
//
// Measured: the wall time of the first engine's Engine::step (its own car simulated; the other players'
// avatars copies that follow the room's state streams) over 60 s of game time at the world's 30 frames a
// second, after 5 s of warm-up. The other engines and the server run between its frames, untimed.
// Last line: "world-frame-ms: X", the mean frame.

#include <spdlog/sinks/null_sink.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/registry.h"
#include "platform/audio/audio_system.h"
#include "platform/input/input.h"
#include "platform/net/net_system.h"
#include "platform/packages/car_controller.h"
#include "platform/physics/physics_system.h"
#include "platform/scene/content_scenes.h"
#include "platform/storage/storage_system.h"
#include "platform/ui/gui_system.h"
#include "server/server.h"
#include "world/DVM_VantroDemo.h"

namespace {

using namespace quelmo;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kPlayers = 8;
constexpr double kFrame = 1.0 / 30.0;
constexpr double kWarmUp = 5.0;
constexpr double kMeasured = 60.0;

std::unique_ptr<Engine> makePlayer(int i, uint16_t port, const fs::path& home,
                                   const std::shared_ptr<TypeRegistry>& registry) {
  EngineConfig c;
  c.name = "player" + std::to_string(i);
  c.registry = registry;
  c.seed = 100 + i;
  c.contentDir = QUELMO_SOURCE_CONTENT;
  c.configDir = home / c.name;
  c.dataDir = c.configDir / "data";
  c.frameStep = kFrame;
  auto e = std::make_unique<Engine>(c);
  installContent(*e);
  audio::installAudio(*e);
  ui::installGui(*e);
  physics::installPhysics(*e);
  net::NetSettings ns;
  ns.settingsFile = c.configDir / "room-service.json";
  ns.serverOverride = "127.0.0.1:" + std::to_string(port);
  net::installNet(*e, ns);
  std::vector<std::string> problems;
  inputOf(*e).loadAxes(fs::path(QUELMO_SOURCE_CONTENT) / "input.json", problems);
  preferencesOf(*e).setString("Sex", i % 2 ? "woman" : "man");
  e->loadSceneNow("demo scene2");
  return e;
}

}  // namespace

int main() {
  const fs::path home = fs::temp_directory_path() / ("quelmo-bench-world-" + std::to_string(getpid()));
  server::ServerSettings settings;
  settings.port = 0;
  server::Server server(settings, std::make_shared<spdlog::logger>("room", std::make_shared<spdlog::sinks::null_sink_mt>()));
  if (!server.start().ok()) {
    std::fprintf(stderr, "bench_world: the room server did not start\n");
    return 1;
  }
  const auto registry = app::makeRegistry();
  std::vector<std::unique_ptr<Engine>> players;
  auto round = [&] {
    server.poll(0);
    for (auto& p : players) p->step();
  };
  auto allInRoom = [&] {
    for (auto& p : players)
      if (net::netOf(*p).playerCountInRoom() != static_cast<int>(players.size())) return false;
    return true;
  };
  // One at a time, so that the first creates the room and the others join it.
  for (int i = 0; i < kPlayers; ++i) {
    players.push_back(makePlayer(i, server.port(), home, registry));
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!allInRoom()) {
      if (Clock::now() > deadline) {
        std::fprintf(stderr, "bench_world: player %d did not get into the room\n", i);
        return 1;
      }
      round();
    }
  }

  // The avatars: what each player's selector button would give it.
  const char* const ops[kPlayers] = {"Spawn1", "Spawn3", "Spawn2", "Spawn7", "Spawn8", "Spawn8", "SpawnThirdPerson",
                                     "SpawnThirdPerson"};
  const char* const parked[] = {"CarSports", "CarSaloon",  "CarHatchback", "CarMuscle", "CarPolice", "CarTaxi",
                                "CarJeep",   "CarPickup",  "CarVan",       "CarBus",    "CarTruck",  "CarLimousine",
                                "CarClassic", "CarRally",  "CarBuggy",     "CarKart"};
  for (int i = 0; i < kPlayers; ++i) {
    Engine& e = *players[static_cast<size_t>(i)];
    Engine::Scope scope(e);
    auto* manager = e.find("DVMCanvas Vantro")->getComponent<DVM_VantroDemo>();
    e.callOperation(*manager, ops[i]);
    for (int k = 0; k < 2; ++k) {
      const int n = i * 2 + k;
      net::netOf(e).instantiate(std::string("VantroVehicles/") + parked[n],
                                Vec3(30.0f + 8.0f * static_cast<float>(n % 8), 1.0f, -30.0f - 12.0f * static_cast<float>(n / 8)),
                                Quat(1, 0, 0, 0));
    }
  }
  for (int i = 0; i < 60; ++i) round();  // the cars' second of waiting, and every copy arrives
  // The owners' input: cars and bikes drive a wide circle, the pilots hold W, the walkers walk.
  for (int i = 0; i < kPlayers; ++i) {
    Engine& e = *players[static_cast<size_t>(i)];
    if (i >= 4) inputOf(e).queueKey("W", true);
    for (auto* v : e.findObjectsOfType<packages::WheeledVehicle>()) {
      auto* view = v->object().getComponent<net::NetworkView>();
      auto* car = dynamic_cast<packages::CarController*>(v);
      const bool driven = view && view->isMine() && (!car || car->canControl);
      if (driven) v->setScriptedInput(packages::DriverInput{0.45f, 0.0f, 0.12f, false, false});
    }
  }

  Engine& measured = *players.front();
  std::vector<double> ms;
  const double start = measured.time();
  size_t most = 0;
  while (measured.time() - start < kWarmUp + kMeasured) {
    server.poll(0);
    const bool timed = measured.time() - start >= kWarmUp;
    const auto t0 = Clock::now();
    measured.step();
    const auto t1 = Clock::now();
    if (timed) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    for (size_t i = 1; i < players.size(); ++i) players[i]->step();
    most = std::max(most, measured.scene().objectCount());
  }
  int cars = 0, bikes = 0;
  for (auto* v : measured.findObjectsOfType<packages::WheeledVehicle>())
    (dynamic_cast<packages::CarController*>(v) ? cars : bikes) += 1;
  std::printf("players: %d in room \"%s\"; on the measured engine %d cars, %d motorbikes, %zu objects at most\n",
              net::netOf(measured).playerCountInRoom(), net::netOf(measured).roomName().c_str(), cars, bikes, most);
  const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  std::printf("frames: %zu over %.0f s of game time\n", ms.size(), kMeasured);
  std::printf("median frame: %.3f ms, 99th percentile: %.3f ms, worst: %.3f ms\n", sorted[sorted.size() / 2],
              sorted[sorted.size() * 99 / 100], sorted.back());
  players.clear();
  std::error_code ec;
  fs::remove_all(home, ec);
  std::printf("world-frame-ms: %.3f\n", mean);
  return 0;
}
