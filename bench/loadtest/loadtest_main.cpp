// quelmo-loadtest: fills rooms with bots and measures the room service under their traffic.
//
//   quelmo-loadtest --rooms R --players 8 --seconds S [--server HOST:PORT] [--threads T]
//
// Without --server it starts build/quelmo-server (beside this executable) on a free port. Every bot
// streams 10 states a second and sends one reliable call a second to its room; the receivers count each
// call, so lost and duplicated calls are exact. The last line sums it up:
//   loadtest: players=N lost=N dup=N p99_ms=X server_cpu=X server_rss_mb=X
// server_cpu is the server process's CPU time over the measured seconds, in percent of one core.
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "bench/loadtest/load_bot.h"
#include "bench/loadtest/server_process.h"
#include "platform/net/room_service_settings.h"

using namespace quelmo;
using namespace quelmo::loadtest;

namespace {

constexpr int kConnectsPerWave = 2;
constexpr int64_t kConnectWaveMicros = 10'000;

std::filesystem::path besideThisExecutable(const char* name) {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (error ? std::filesystem::path(".") : self.parent_path()) / name;
}

bool waitFor(const std::function<bool()>& done, int seconds, const char* what) {
  const int64_t deadline = steadyMicros() + int64_t{seconds} * 1'000'000;
  while (!done()) {
    if (steadyMicros() > deadline) {
      std::fprintf(stderr, "loadtest: timed out waiting for %s\n", what);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Quelmo room service load test"};
  int rooms = 125, players = 8, seconds = 60, threads = 4;
  std::string server;
  app.add_option("--rooms", rooms, "rooms to fill")->check(CLI::Range(1, 1000));
  app.add_option("--players", players, "bots a room")->check(CLI::Range(2, 16));
  app.add_option("--seconds", seconds, "seconds of measured traffic")->check(CLI::Range(1, 3600));
  app.add_option("--server", server, "HOST:PORT of a running service (default: start one)");
  app.add_option("--threads", threads, "client threads driving the bots")->check(CLI::Range(1, 64));
  CLI11_PARSE(app, argc, argv);

  LoadRun run;
  run.rooms = rooms;
  run.players = players;
  run.seconds = seconds;
  run.maxCalls = seconds + 5;
  const int total = rooms * players;
  run.roomCreated = std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(rooms));
  run.sendTimes = std::make_unique<std::atomic<int64_t>[]>(static_cast<size_t>(total) *
                                                           static_cast<size_t>(run.maxCalls));

  ServerProcess process;
  const bool ownServer = server.empty();
  if (ownServer) {
    if (auto started = process.start(besideThisExecutable("quelmo-server")); !started.ok()) {
      std::fprintf(stderr, "%s\n", started.error().c_str());
      return 2;
    }
    run.host = "127.0.0.1";
    run.port = process.port();
  } else {
    auto address = net::overrideServerAddress({}, server);
    if (!address.ok()) {
      std::fprintf(stderr, "loadtest: %s\n", address.error().c_str());
      return 2;
    }
    run.host = address->address;
    run.port = address->port;
  }
  std::fprintf(stderr, "loadtest: %d rooms x %d players against %s:%u for %d s on %d threads\n", rooms,
               players, run.host.c_str(), run.port, seconds, threads);

  std::vector<std::unique_ptr<LoadBot>> bots;
  for (int id = 0; id < total; ++id) bots.push_back(std::make_unique<LoadBot>(id, run));
  std::atomic<int> connectFailures{0};

  std::vector<std::vector<int64_t>> latencies(static_cast<size_t>(threads));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      // Whole rooms per thread, so a room's traffic stays within one thread's sweep where it can.
      const int first = total * t / threads, last = total * (t + 1) / threads;
      auto& mine = latencies[static_cast<size_t>(t)];
      // Players arrive over a second or two rather than in one burst, as they would.
      int connected = first;
      int64_t nextConnect = 0;
      while (!run.stop.load()) {
        const int64_t start = steadyMicros();
        if (connected < last && start >= nextConnect) {
          for (int k = 0; k < kConnectsPerWave && connected < last; ++k, ++connected) {
            if (!bots[static_cast<size_t>(connected)]->connect().ok()) connectFailures.fetch_add(1);
          }
          nextConnect = start + kConnectWaveMicros;
        }
        for (int id = first; id < connected; ++id) bots[static_cast<size_t>(id)]->step(steadyMicros(), mine);
        if (steadyMicros() - start < 1000) std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    });
  }

  const bool allReady = waitFor([&] { return run.ready.load() == total; }, 120, "every bot to join its room");
  double cpuStart = ownServer ? process.cpuSeconds() : 0;
  const int64_t measureStart = steadyMicros();
  run.measureStart.store(measureStart, std::memory_order_release);
  if (allReady) {
    std::fprintf(stderr, "loadtest: all %d bots in their rooms, measuring\n", total);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
  }
  run.sendingOver.store(true);
  const double wall = static_cast<double>(steadyMicros() - measureStart) * 1e-6;
  const double cpu = ownServer ? (process.cpuSeconds() - cpuStart) / wall * 100.0 : -1;
  std::this_thread::sleep_for(std::chrono::seconds(3));  // lets the last calls arrive
  run.stop.store(true);
  for (auto& w : workers) w.join();
  const double rss = ownServer ? process.peakRssMiB() : -1;
  const bool cleanStop = ownServer ? process.stop() : true;

  int64_t expected = 0, unique = 0, dup = 0;
  int failed = 0;
  for (const auto& bot : bots) {
    expected += int64_t{bot->callsSent()} * (players - 1);
    unique += bot->uniqueReceived();
    dup += bot->duplicates();
    failed += bot->failed();
  }
  std::vector<int64_t> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  double p99 = -1;
  if (!all.empty()) {
    const size_t k = std::min(all.size() - 1, all.size() * 99 / 100);
    std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(k), all.end());
    p99 = static_cast<double>(all[k]) / 1000.0;
  }
  failed += connectFailures.load();
  if (failed > 0) std::fprintf(stderr, "loadtest: %d bots lost their connection\n", failed);
  if (!cleanStop) std::fprintf(stderr, "loadtest: the server did not stop cleanly\n");
  std::fprintf(stderr, "loadtest: %lld calls expected, %lld received, %zu latency samples\n",
               static_cast<long long>(expected), static_cast<long long>(unique), all.size());
  std::printf("loadtest: players=%d lost=%lld dup=%lld p99_ms=%.2f server_cpu=%.1f server_rss_mb=%.1f\n",
              total, static_cast<long long>(expected - unique), static_cast<long long>(dup), p99, cpu, rss);
  return allReady && expected == unique && dup == 0 && failed == 0 ? 0 : 1;
}
