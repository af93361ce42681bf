// quelmo-server: runs the room service until SIGINT or SIGTERM.
//
//   quelmo-server [--bind 127.0.0.1] [--port 5055] [--app-id ID ...] [--config FILE]
//                 [--redis HOST:PORT] [--public-address HOST:PORT] [--http-port PORT]
//                 [--log-format text|json] [--check-config] [--faults LINK]
//
// With --redis the node shares its room directory with the other nodes using that Redis; without it
// the node runs alone.
// The first line on standard output names the bound address ("listening on HOST:PORT"), so a script
// that asked for port 0 learns the port, and with an HTTP port the second names it ("http on
// HOST:PORT"); the log goes to standard error, one `key=value` line (or JSON object) an entry.
// --check-config reads the settings and flags, says what is wrong (naming the key) or "config ok", and
// exits without serving.
#include <pthread.h>
#include <signal.h>

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <tuple>
#include <thread>

#include "server/log_format.h"
#include "server/server.h"
#include "server/server_settings.h"

int main(int argc, char** argv) {
  using quelmo::server::ServerSettings;
  CLI::App app{"Quelmo room service"};
  std::string configFile;
  std::string bind;
  int port = -1;
  std::vector<std::string> appIds;
  std::string logLevel = "info";
  std::string redis;
  std::string publicAddress;
  int httpPort = -1;
  std::string logFormat = "text";
  bool checkConfig = false;
  std::string faults;
  app.add_option("--config", configFile, "JSON file of server settings")->check(CLI::ExistingFile);
  app.add_option("--bind", bind, "address to listen on (default 127.0.0.1)");
  app.add_option("--port", port, "UDP port, 0 picks a free one (default 5055)")->check(CLI::Range(0, 65535));
  app.add_option("--app-id", appIds, "application id to accept (repeatable; default: any)");
  app.add_option("--log-level", logLevel, "trace, debug, info, warn, error")
      ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error"}));
  app.add_option("--redis", redis, "HOST:PORT of the Redis holding the room directory the nodes share");
  app.add_option("--public-address", publicAddress,
                 "HOST:PORT by which clients and other nodes reach this node (default: bind address and port)");
  app.add_option("--http-port", httpPort, "TCP port of /status and /metrics, 0 picks a free one (default: none)")
      ->check(CLI::Range(0, 65535));
  app.add_option("--log-format", logFormat, "text (key=value) or json")->check(CLI::IsMember({"text", "json"}));
  app.add_flag("--check-config", checkConfig, "check the settings and flags, then exit");
  app.add_option("--faults", faults,
                 "a lossy link on what this node receives, for tests: loss=5%,delay=100ms,jitter=20ms,"
                 "reorder=1%,duplicate=1%,seed=N (default off)");
  CLI11_PARSE(app, argc, argv);

  auto log = spdlog::stderr_logger_mt("quelmo-server");
  log->set_level(spdlog::level::from_str(logLevel));
  log->set_formatter(quelmo::server::makeLogFormatter(logFormat == "json" ? quelmo::server::LogFormat::Json
                                                                          : quelmo::server::LogFormat::Text));

  // A check's verdict is for a person at a terminal: plain lines, not log entries.
  auto configError = [&](const std::string& text) {
    if (checkConfig) {
      std::fprintf(stderr, "%s\n", text.c_str());
    } else {
      log->error("{}", text);
    }
    return 2;
  };
  ServerSettings settings;
  if (!configFile.empty()) {
    auto loaded = quelmo::server::loadServerSettings(configFile);
    if (!loaded.ok()) return configError(loaded.error());
    settings = loaded.value();
  }
  if (!bind.empty()) settings.bindAddress = bind;
  if (port >= 0) settings.port = static_cast<uint16_t>(port);
  if (!appIds.empty()) settings.appIds = appIds;
  if (!faults.empty()) {
    auto parsed = quelmo::net::parseFaultSettings(faults);
    if (!parsed.ok()) return configError("--faults: " + parsed.error());
    settings.faults = parsed.value();
  }
  for (auto [flag, value, field] : {std::tuple{"--redis", &redis, &settings.redis},
                                    std::tuple{"--public-address", &publicAddress, &settings.publicAddress}}) {
    if (value->empty()) continue;
    if (auto parsed = quelmo::server::parseHostPort(*value); !parsed.ok()) {
      return configError(std::string(flag) + " " + parsed.error());
    }
    *field = *value;
  }
  if (httpPort >= 0) settings.httpPort = httpPort;
  if (std::string conflict = quelmo::server::settingsConflict(settings); !conflict.empty()) {
    return configError(conflict);
  }
  if (checkConfig) {
    std::printf("config ok%s%s\n", configFile.empty() ? "" : ": ", configFile.c_str());
    return 0;
  }

  // Signals are taken by a thread of their own with sigwait, so the loop thread needs no handler and
  // the process no global state.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  quelmo::server::Server server(settings, log);
  auto started = server.start();
  if (!started.ok()) {
    log->error("{}", started.error());
    return 1;
  }
  std::printf("listening on %s:%u\n", settings.bindAddress.c_str(), static_cast<unsigned>(started.value()));
  if (server.httpPort() != 0) {
    std::printf("http on %s:%u\n", settings.bindAddress.c_str(), static_cast<unsigned>(server.httpPort()));
  }
  std::fflush(stdout);

  std::thread signalWaiter([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    log->info("signal {} received, stopping", signal);
    server.requestStop();
  });
  server.run();
  pthread_kill(signalWaiter.native_handle(), SIGTERM);  // wakes the waiter if the loop ended first
  signalWaiter.join();
  return 0;
}
