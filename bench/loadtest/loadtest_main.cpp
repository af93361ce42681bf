// quelmo-loadtest: fills rooms with bots and measures the room service under their traffic.
//
//   quelmo-loadtest --rooms R --players 8 --seconds S [--server HOST:PORT] [--threads T]
//                   [--connect-burst N] [--server-config FILE] [--nodes N [--redis HOST:PORT]]
//
// With --nodes it starts N nodes sharing one Redis (its own redis-server on a free loopback port
// unless --redis names one); each room's bots connect to different nodes and are sent on to the room's.
// It prints each node's metrics address (http://127.0.0.1:PORT/metrics, to curl during the run), reads
// quelmo_players from every node's /metrics at the end of the measured window (their sum must be the
// number of bots), prints each node's CPU, and then runs the same players' datagrams through a raw UDP forwarder
// (recvmmsg/sendmmsg, bench/loadtest/raw_forwarder.h) for comparison:
//   relay-vs-raw-udp: X   (the nodes' CPU per datagram in or out over the forwarder's)
//
// Without --server it starts build/quelmo-server (beside this executable) on a free port, with
// --server-config as its settings. Every bot streams 10 states a second and sends one reliable call a
// second to its room; the receivers count each call, so lost and duplicated calls are exact. With
// --connect-burst, N newcomers connect at once a second into the measured time (each joins a room or
// makes one, as the game does), and the relay latency of the players already in rooms while they
// arrive is printed as `connect-burst-p99-ms: X`. The last line sums it up, and says FAILED when the
// run did not work (bots that never got in, or were refused as the server was full, lost calls):
//   loadtest: OK|FAILED players=N full=N lost=N dup=N p99_ms=X server_cpu=X server_rss_mb=X
// server_cpu is the server process's CPU time over the measured seconds, in percent of one core.
// The bots are driven by --threads threads (default one per 1,250 bots, at least 4), each waiting on
// its bots' sockets with epoll (bench/loadtest/bot_driver.h); the load generator's own CPU is printed.
#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "bench/loadtest/bot_driver.h"
#include "bench/loadtest/load_bot.h"
#include "bench/loadtest/raw_forwarder.h"
#include "platform/net/room_service_settings.h"
#include "server/cluster_processes.h"

#include <httplib.h>

#include <fstream>
#include <sstream>

using namespace quelmo;
using namespace quelmo::loadtest;

namespace {

constexpr int kBurstThreads = 4;
// Room bots arrive at this pace in all (each thread takes its share), as players would, not in a burst.
constexpr int kArrivalsPerSecond = 1000;
constexpr int kBotsPerThread = 1250;  // for the default thread count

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

// The 99th percentile, in milliseconds, of the samples `take(sample, thread)` keeps; -1 with none.
double p99Of(const std::vector<std::unique_ptr<BotDriver>>& drivers,
             const std::function<bool(const LatencySample&, size_t)>& take) {
  std::vector<int64_t> all;
  for (size_t t = 0; t < drivers.size(); ++t) {
    for (const LatencySample& s : drivers[t]->latencies()) {
      if (take(s, t)) all.push_back(s.micros);
    }
  }
  if (all.empty()) return -1;
  const size_t k = std::min(all.size() - 1, all.size() * 99 / 100);
  std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(k), all.end());
  return static_cast<double>(all[k]) / 1000.0;
}

// Of the samples that arrived in [from, to).
double p99Between(const std::vector<std::unique_ptr<BotDriver>>& drivers, int64_t from, int64_t to) {
  return p99Of(drivers, [&](const LatencySample& s, size_t) { return s.at >= from && s.at < to; });
}

// Where a long tail comes from: "a,b,c" of the p99 of each part (thread, node, stretch of time).
std::string p99sBy(const std::vector<std::unique_ptr<BotDriver>>& drivers, int parts,
                   const std::function<int(const LatencySample&, size_t)>& partOf) {
  std::string text;
  for (int part = 0; part < parts; ++part) {
    char figure[24];
    std::snprintf(figure, sizeof figure, "%.1f",
                  p99Of(drivers, [&](const LatencySample& s, size_t t) { return partOf(s, t) == part; }));
    text += (text.empty() ? "" : ",") + std::string(figure);
  }
  return text;
}

// A sample of a node's /metrics, none when the page or the sample cannot be read.
std::optional<double> metricOf(uint16_t httpPort, const std::string& name) {
  httplib::Client http("127.0.0.1", httpPort);
  auto response = http.Get("/metrics");
  if (!response || response->status != 200) return std::nullopt;
  const std::string& text = response->body;
  const size_t at = text.find("\n" + name + " ");
  if (at == std::string::npos) return std::nullopt;
  return std::strtod(text.c_str() + at + name.size() + 2, nullptr);
}

// CPU seconds (user + system) this process has used so far, all its threads.
double ownCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Datagrams the kernel dropped as a socket's receive buffer was full, from /proc/net/udp: those of the
// sockets on the given loopback ports, and those of the bots' sockets (sent from 127.1.x.y).
struct ReceiveDrops {
  std::vector<uint64_t> ports;
  uint64_t bots = 0;
};

ReceiveDrops receiveDrops(const std::vector<uint16_t>& ports) {
  ReceiveDrops drops;
  drops.ports.assign(ports.size(), 0);
  std::ifstream table("/proc/net/udp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode ref pointer drops
    std::istringstream fields(line);
    std::string slot, local, field;
    fields >> slot >> local;
    for (int i = 0; i < 10; ++i) fields >> field;
    uint64_t dropped = 0;
    fields >> dropped;
    const size_t colon = local.find(':');
    if (colon == std::string::npos || dropped == 0) continue;
    const auto address = static_cast<uint32_t>(std::strtoul(local.substr(0, colon).c_str(), nullptr, 16));
    const auto port = static_cast<uint16_t>(std::strtoul(local.c_str() + colon + 1, nullptr, 16));
    // The address is printed as the bytes of the network-order word: 127.1.x.y reads 0x....017F.
    if ((address & 0xFFFF) == 0x017F) drops.bots += dropped;
    for (size_t i = 0; i < ports.size(); ++i) {
      if (ports[i] == port) drops.ports[i] += dropped;
    }
  }
  return drops;
}

// Each bot has a socket of its own, and the forwarder's clients as many again.
void raiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    (void)setrlimit(RLIMIT_NOFILE, &limit);
  }
}

struct NodeFigures {
  double cpu = 0;
  double datagrams = 0;
};

NodeFigures figuresOf(server::NodeProcess& node) {
  return {node.process().cpuSeconds(), metricOf(node.httpPort(), "quelmo_datagrams_in_total").value_or(0) +
                                           metricOf(node.httpPort(), "quelmo_datagrams_out_total").value_or(0)};
}

// The same players' datagrams (rooms x players sockets, 10 states and one call a second each) through
// the raw forwarder: its CPU seconds per datagram in or out.
double forwarderCpuPerDatagram(int rooms, int players, int threads, int seconds) {
  RawForwarder forwarder;
  if (auto started = forwarder.start(); !started.ok()) {
    std::fprintf(stderr, "loadtest: %s\n", started.error().c_str());
    return -1;
  }
  RawClients clients(rooms, players, threads, forwarder.port());
  if (auto started = clients.start(11, 40); !started.ok()) {
    std::fprintf(stderr, "loadtest: %s\n", started.error().c_str());
    return -1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));  // every client has been heard
  const double cpu0 = forwarder.cpuSeconds();
  const uint64_t n0 = forwarder.datagramsIn() + forwarder.datagramsOut();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double cpu = forwarder.cpuSeconds() - cpu0;
  const uint64_t n = forwarder.datagramsIn() + forwarder.datagramsOut() - n0;
  clients.stop();
  forwarder.stop();
  std::fprintf(stderr, "loadtest: raw forwarder: %.1f %% of a core, %.0f datagrams/s in+out, %.2f us each\n",
               cpu / seconds * 100.0, static_cast<double>(n) / seconds, n > 0 ? cpu / static_cast<double>(n) * 1e6 : 0);
  return n > 0 ? cpu / static_cast<double>(n) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Quelmo room service load test"};
  int rooms = 125, players = 8, seconds = 60, threads = 0, burst = 0, nodeCount = 0;
  std::string server, serverConfig, redisAddress;
  auto* roomsOption = app.add_option("--rooms", rooms, "rooms to fill")->check(CLI::Range(1, 5000));
  app.add_option("--nodes", nodeCount, "nodes sharing one Redis to start (default: one server alone)")
      ->check(CLI::Range(1, 16));
  app.add_option("--redis", redisAddress, "HOST:PORT of the Redis for --nodes (default: start one)");
  app.add_option("--players", players, "bots a room")->check(CLI::Range(2, 16));
  app.add_option("--seconds", seconds, "seconds of measured traffic")->check(CLI::Range(1, 3600));
  app.add_option("--server", server, "HOST:PORT of a running service (default: start one)");
  app.add_option("--threads", threads, "client threads driving the bots (default: one per 1,250 bots, at least 4)")
      ->check(CLI::Range(1, 64));
  app.add_option("--connect-burst", burst, "newcomers that connect at once during the run")
      ->check(CLI::Range(0, 8000));
  app.add_option("--server-config", serverConfig, "settings file for the server the run starts")
      ->check(CLI::ExistingFile);
  CLI11_PARSE(app, argc, argv);
  raiseOpenFileLimit();
  // A burst is measured against a few full rooms unless told otherwise, and needs a few seconds.
  if (burst > 0 && roomsOption->count() == 0) rooms = 10;
  if (burst > 0) seconds = std::max(seconds, 10);

  if (threads == 0) threads = std::clamp((rooms * players + kBotsPerThread - 1) / kBotsPerThread, 4, 64);

  LoadRun run;
  run.rooms = rooms;
  run.players = players;
  run.seconds = seconds;
  run.maxCalls = seconds + 5;
  const int total = rooms * players;
  run.roomCreated = std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(rooms));
  run.sendTimes = std::make_unique<std::atomic<int64_t>[]>(static_cast<size_t>(total) *
                                                           static_cast<size_t>(run.maxCalls));

  server::NodeProcess process;
  server::RedisProcess redis;
  std::vector<std::unique_ptr<server::NodeProcess>> nodes;
  std::filesystem::path nodeSettings;
  const bool ownServer = server.empty() && nodeCount == 0;
  if (nodeCount > 0) {
    if (redisAddress.empty()) {
      if (auto started = redis.start(); !started.ok()) {
        std::fprintf(stderr, "loadtest: %s\n", started.error().c_str());
        return 2;
      }
      redisAddress = redis.address();
    }
    // Players pass through a node on their way to their room's: room for more than its share.
    if (serverConfig.empty()) {
      nodeSettings = std::filesystem::temp_directory_path() / ("quelmo-loadtest-" + std::to_string(getpid()) + ".json");
      std::ofstream(nodeSettings) << R"({"maxPlayers": 4000})";
      serverConfig = nodeSettings.string();
    }
    for (int i = 0; i < nodeCount; ++i) {
      nodes.push_back(std::make_unique<server::NodeProcess>());
      auto started = nodes.back()->start(besideThisExecutable("quelmo-server"),
                                         {"--redis", redisAddress, "--http-port", "0", "--config", serverConfig});
      if (!started.ok()) {
        std::fprintf(stderr, "loadtest: %s\n", started.error().c_str());
        return 2;
      }
      run.nodePorts.push_back(nodes.back()->port());
      std::fprintf(stderr, "loadtest: node %d on 127.0.0.1:%u, metrics at http://127.0.0.1:%u/metrics\n", i + 1,
                   nodes.back()->port(), nodes.back()->httpPort());
    }
    if (!nodeSettings.empty()) std::filesystem::remove(nodeSettings);
    run.host = "127.0.0.1";
    run.port = run.nodePorts.front();
  } else if (ownServer) {
    std::vector<std::string> args;
    if (!serverConfig.empty()) args = {"--config", serverConfig};
    if (auto started = process.start(besideThisExecutable("quelmo-server"), args); !started.ok()) {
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
  std::fprintf(stderr, "loadtest: %d rooms x %d players against %s:%u%s for %d s on %d threads\n", rooms,
               players, run.host.c_str(), run.port,
               nodeCount > 0 ? (" and " + std::to_string(nodeCount - 1) + " more nodes, Redis " + redisAddress).c_str() : "",
               seconds, threads);

  std::vector<std::unique_ptr<LoadBot>> bots;
  for (int id = 0; id < total; ++id) bots.push_back(std::make_unique<LoadBot>(id, run));
  std::atomic<int> connectFailures{0};

  std::vector<std::unique_ptr<BotDriver>> drivers;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // Whole rooms per thread: a sender's time stamps are read by receivers on its own thread.
    const int first = rooms * t / threads * players, last = rooms * (t + 1) / threads * players;
    std::vector<DrivenBot*> mine;
    for (int id = first; id < last; ++id) mine.push_back(bots[static_cast<size_t>(id)].get());
    drivers.push_back(std::make_unique<BotDriver>(std::move(mine), int64_t{1'000'000} * threads / kArrivalsPerSecond));
    if (!drivers.back()->ok()) {
      std::fprintf(stderr, "loadtest: cannot make an epoll instance for client thread %d: %s\n", t + 1,
                   std::strerror(errno));
      run.stop.store(true);
      for (auto& w : workers) w.join();
      return 2;
    }
    workers.emplace_back([&, t] { drivers[static_cast<size_t>(t)]->run(run.stop, connectFailures); });
  }

  const bool allReady = waitFor([&] { return run.ready.load() == total; }, 120, "every bot to join its room");
  double cpuStart = ownServer ? process.process().cpuSeconds() : 0;
  std::vector<NodeFigures> nodeStart;
  for (auto& node : nodes) nodeStart.push_back(figuresOf(*node));
  const double ownCpuStart = ownCpuSeconds();
  const int64_t measureStart = steadyMicros();
  run.measureStart.store(measureStart, std::memory_order_release);
  std::vector<std::unique_ptr<BurstBot>> newcomers;
  // Newcomers whose connection could not even start, or whose thread could not wait on them: out.
  std::atomic<int> burstNotStarted{0};
  int64_t burstStart = 0, burstEnd = 0;
  if (allReady) {
    std::fprintf(stderr, "loadtest: all %d bots in their rooms, measuring\n", total);
    if (burst > 0) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      for (int id = 0; id < burst; ++id) newcomers.push_back(std::make_unique<BurstBot>(id, run));
      // Waited on with epoll like the room bots, so a thread steps only the newcomers with something
      // to do instead of polling every connection each sweep; all start connecting at once.
      std::vector<std::unique_ptr<BotDriver>> burstDrivers;
      for (int t = 0; t < kBurstThreads; ++t) {
        const int first = burst * t / kBurstThreads, last = burst * (t + 1) / kBurstThreads;
        std::vector<DrivenBot*> mine;
        for (int id = first; id < last; ++id) mine.push_back(newcomers[static_cast<size_t>(id)].get());
        burstDrivers.push_back(std::make_unique<BotDriver>(std::move(mine), 0));
        if (!burstDrivers.back()->ok()) {
          std::fprintf(stderr, "loadtest: cannot make an epoll instance for newcomers' thread %d: %s\n", t + 1,
                       std::strerror(errno));
          burstNotStarted.fetch_add(last - first);
        }
      }
      std::atomic<bool> burstOver{false};
      burstStart = steadyMicros();
      std::vector<std::thread> burstWorkers;
      for (auto& driver : burstDrivers) {
        if (!driver->ok()) continue;
        burstWorkers.emplace_back([&, d = driver.get()] { d->run(burstOver, burstNotStarted); });
      }
      waitFor([&] { return run.newcomersSettled.load() + burstNotStarted.load() == burst; }, 30,
              "every newcomer to get in");
      burstEnd = steadyMicros();
      std::fprintf(stderr, "loadtest: %d newcomers settled in %.2f s\n", burst,
                   static_cast<double>(burstEnd - burstStart) * 1e-6);
      const int64_t left = measureStart + int64_t{seconds} * 1'000'000 - steadyMicros();
      if (left > 0) std::this_thread::sleep_for(std::chrono::microseconds(left));
      burstOver.store(true);
      for (auto& w : burstWorkers) w.join();
    } else {
      std::this_thread::sleep_for(std::chrono::seconds(seconds));
    }
  }
  run.sendingOver.store(true);
  const double wall = static_cast<double>(steadyMicros() - measureStart) * 1e-6;
  if (allReady) {
    std::fprintf(stderr, "loadtest: load generator: cpu %.1f %% on %d threads\n",
                 (ownCpuSeconds() - ownCpuStart) / wall * 100.0, threads);
  }
  // What the nodes' own /metrics say of the players they hold, at the end of the measured window.
  std::string playersProblem;
  if (allReady && !nodes.empty()) {
    double sum = 0;
    std::string each;
    for (auto& node : nodes) {
      const std::optional<double> players = metricOf(node->httpPort(), "quelmo_players");
      if (!players) playersProblem = "cannot read quelmo_players from http://127.0.0.1:" + std::to_string(node->httpPort()) + "/metrics";
      sum += players.value_or(0);
      each += (each.empty() ? "" : "+") + std::to_string(static_cast<long long>(players.value_or(0)));
    }
    std::fprintf(stderr, "loadtest: quelmo_players on the nodes' /metrics: %s = %lld\n", each.c_str(),
                 static_cast<long long>(sum));
    const ReceiveDrops drops = receiveDrops(run.nodePorts);
    std::string nodeDrops;
    for (uint64_t d : drops.ports) nodeDrops += (nodeDrops.empty() ? "" : ",") + std::to_string(d);
    std::fprintf(stderr, "loadtest: datagrams the kernel dropped for a full receive buffer: nodes %s, bots %llu\n",
                 nodeDrops.c_str(), static_cast<unsigned long long>(drops.bots));
    if (playersProblem.empty() && static_cast<long long>(sum) != total) {
      playersProblem = "the nodes' /metrics count " + std::to_string(static_cast<long long>(sum)) + " players, not " + std::to_string(total);
    }
  }
  double cpu = ownServer ? (process.process().cpuSeconds() - cpuStart) / wall * 100.0 : -1;
  double relayCpu = 0, relayDatagrams = 0;
  std::string nodeCpus;
  // Without every bot in, nothing was measured.
  for (size_t i = 0; allReady && i < nodes.size(); ++i) {
    const NodeFigures end = figuresOf(*nodes[i]);
    const double share = (end.cpu - nodeStart[i].cpu) / wall * 100.0;
    relayCpu += end.cpu - nodeStart[i].cpu;
    relayDatagrams += end.datagrams - nodeStart[i].datagrams;
    std::fprintf(stderr, "loadtest: node %zu (127.0.0.1:%u): cpu %.1f %%, %.0f datagrams/s in+out\n", i + 1,
                 nodes[i]->port(), share, (end.datagrams - nodeStart[i].datagrams) / wall);
    char figure[16];
    std::snprintf(figure, sizeof figure, "%.1f", share);
    nodeCpus += (nodeCpus.empty() ? "" : ",") + std::string(figure);
  }
  if (!nodes.empty()) cpu = allReady ? relayCpu / wall * 100.0 : -1;
  std::this_thread::sleep_for(std::chrono::seconds(3));  // lets the last calls arrive
  run.stop.store(true);
  for (auto& w : workers) w.join();
  double rss = ownServer ? process.process().peakRssMiB() : -1;
  bool cleanStop = ownServer ? process.stop() : true;
  for (auto& node : nodes) {
    rss = std::max(rss, node->process().peakRssMiB());
    cleanStop = node->stop() && cleanStop;
  }

  int64_t expected = 0, unique = 0, dup = 0;
  int failed = 0, full = 0, notReady = 0;
  std::map<std::string, int> lostHow;
  for (const auto& bot : bots) {
    if (!bot->lost().empty()) ++lostHow[bot->lost()];
    expected += int64_t{bot->callsSent()} * (players - 1);
    unique += bot->uniqueReceived();
    dup += bot->duplicates();
    failed += bot->failed();
    full += bot->refusedFull();
  }
  for (const auto& [how, n] : lostHow) std::fprintf(stderr, "loadtest: %d bots lost their connection: %s\n", n, how.c_str());
  bots.clear();  // their sockets, before the forwarder's clients open as many
  notReady = total - run.ready.load();
  int burstFailed = 0, burstFull = 0;
  std::map<std::string, int> burstOutcomes;
  for (const auto& bot : newcomers) {
    const bool out = bot->failed() || !bot->inRoom();
    burstFailed += out;
    burstFull += bot->refusedFull();
    if (out) ++burstOutcomes[bot->outcome()];
  }
  for (const auto& [outcome, n] : burstOutcomes)
    std::fprintf(stderr, "loadtest: %d newcomers %s\n", n, outcome.c_str());
  size_t samples = 0;
  for (auto& d : drivers) samples += d->latencies().size();
  const double p99 = p99Between(drivers, INT64_MIN, INT64_MAX);
  if (samples > 0) {
    // A tail in one thread's bots is the load generator's; in one node's rooms, that node's.
    std::fprintf(stderr, "loadtest: p99 ms by client thread: %s\n",
                 p99sBy(drivers, threads, [](const LatencySample&, size_t t) { return static_cast<int>(t); }).c_str());
    if (!nodes.empty()) {
      std::fprintf(stderr, "loadtest: p99 ms by node of the room: %s\n",
                   p99sBy(drivers, nodeCount, [&](const LatencySample& s, size_t) { return s.room % nodeCount; }).c_str());
    }
    const int stretches = (seconds + 9) / 10;
    std::fprintf(stderr, "loadtest: p99 ms by 10 s of the window: %s\n",
                 p99sBy(drivers, stretches, [&](const LatencySample& s, size_t) {
                   return static_cast<int>(std::clamp<int64_t>((s.at - measureStart) / 10'000'000, 0, stretches - 1));
                 }).c_str());
  }
  failed += connectFailures.load();
  std::vector<std::string> why;
  if (!allReady) why.push_back(std::to_string(notReady) + " bots never got into their rooms");
  if (full > 0) why.push_back(std::to_string(full) + " bots were refused: server full");
  if (failed - full > 0) why.push_back(std::to_string(failed - full) + " bots lost their connection");
  if (expected != unique) why.push_back(std::to_string(expected - unique) + " calls lost");
  if (dup > 0) why.push_back(std::to_string(dup) + " calls duplicated");
  if (burstFailed > 0) {
    why.push_back(std::to_string(burstFailed) + " newcomers did not get in (" + std::to_string(burstFull) +
                  " refused: server full)");
  }
  if (!playersProblem.empty()) why.push_back(playersProblem);
  if (!cleanStop) why.push_back("the server did not stop cleanly");
  for (const std::string& w : why) std::fprintf(stderr, "loadtest: FAILED: %s\n", w.c_str());
  std::fprintf(stderr, "loadtest: %lld calls expected, %lld received, %zu latency samples\n",
               static_cast<long long>(expected), static_cast<long long>(unique), samples);
  if (burst > 0) {
    std::printf("connect-burst-p99-ms: %.2f\n", p99Between(drivers, burstStart, burstEnd + 1'000'000));
  }
  if (!nodes.empty() && allReady) {
    const double raw = forwarderCpuPerDatagram(rooms, players, threads, std::min(seconds, 15));
    const double ours = relayDatagrams > 0 ? relayCpu / relayDatagrams : -1;
    std::fprintf(stderr, "loadtest: relay %.2f us per datagram in or out\n", ours * 1e6);
    std::printf("relay-vs-raw-udp: %.2f\n", raw > 0 && ours > 0 ? ours / raw : -1);
  }
  std::printf(
      "loadtest: %s players=%d full=%d lost=%lld dup=%lld p99_ms=%.2f server_cpu=%.1f server_rss_mb=%.1f%s%s\n",
      why.empty() ? "OK" : "FAILED", total, full, static_cast<long long>(expected - unique),
      static_cast<long long>(dup), p99, cpu, rss, nodes.empty() ? "" : " node_cpu=", nodeCpus.c_str());
  return why.empty() ? 0 : 1;
}
