#pragma once

// The engine log: the game's own lines (status, diagnostics in fixed texts) with a level. Each engine
// has its own logger; tests capture the entries, the headless runner prints them one per line.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog {
class logger;
}

namespace quelmo {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
  LogLevel level;
  std::string text;
};

class EngineLog {
 public:
  // `name` tells peers apart in diagnostics; `toStdout` prints each entry as it is logged.
  EngineLog(std::string name, bool toStdout, bool capture);
  ~EngineLog();

  void info(std::string_view text);
  void warning(std::string_view text);
  void error(std::string_view text);
  void write(LogLevel level, std::string_view text);

  // Captured entries (empty unless capture was asked for).
  const std::vector<LogEntry>& entries() const { return entries_; }
  void clearEntries() { entries_.clear(); }
  // Captured entries' texts that contain `needle`, and whether one equals `line`.
  size_t countContaining(std::string_view needle) const;
  bool contains(std::string_view line) const;
  // Extra listener (the runner's watch printing, a test's recorder).
  void setListener(std::function<void(const LogEntry&)> f) { listener_ = std::move(f); }
  spdlog::logger& logger() { return *logger_; }

 private:
  std::shared_ptr<spdlog::logger> logger_;
  std::vector<LogEntry> entries_;
  bool capture_;
  std::function<void(const LogEntry&)> listener_;
};

// Diagnostic loggers per subsystem ("physics", "net", ...), on standard error, apart from the game's
// own lines. Writing to one needs <spdlog/spdlog.h> (engine.h includes it).
spdlog::logger& diagnostics(const std::string& subsystem);

}  // namespace quelmo
