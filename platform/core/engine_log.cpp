/*
 * Sends engine lines to an spdlog logger and, when asked, to stored entries and a listener. The
 * level methods all pass through write, which logs first, then stores, then calls the listener, so
 * a listener that reads the entries finds the new line already there. The level prefix goes only
 * to the logger; stored text, and so the searches over it, lacks it. Diagnostics use separate
 * loggers, shared by the whole process.
 */
#include "platform/core/engine_log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <map>
#include <mutex>

namespace quelmo {

// Without toStdout the logger has no sinks and prints nothing, but capture and the listener still
// work.
EngineLog::EngineLog(std::string name, bool toStdout, bool capture) : capture_(capture) {
  std::vector<spdlog::sink_ptr> sinks;
  if (toStdout) {
    auto sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    sink->set_pattern("%v");
    sinks.push_back(sink);
  }
  logger_ = std::make_shared<spdlog::logger>(std::move(name), sinks.begin(), sinks.end());
  logger_->set_level(spdlog::level::info);
  logger_->flush_on(spdlog::level::info);
}

EngineLog::~EngineLog() = default;

void EngineLog::info(std::string_view text) {
  write(LogLevel::Info, text);
}
void EngineLog::warning(std::string_view text) {
  write(LogLevel::Warning, text);
}
void EngineLog::error(std::string_view text) {
  write(LogLevel::Error, text);
}

void EngineLog::write(LogLevel level, std::string_view text) {
  switch (level) {
    case LogLevel::Info:
      // The text is an argument, not the format string, so braces in it are printed as they stand.
      logger_->info("{}", text);
      break;
    case LogLevel::Warning:
      logger_->warn("warning: {}", text);
      break;
    case LogLevel::Error:
      logger_->error("error: {}", text);
      break;
  }
  if (capture_) entries_.push_back({level, std::string(text)});
  if (listener_) listener_({level, std::string(text)});
}

size_t EngineLog::countContaining(std::string_view needle) const {
  size_t n = 0;
  for (const auto& e : entries_)
    if (e.text.find(needle) != std::string::npos) ++n;
  return n;
}

bool EngineLog::contains(std::string_view line) const {
  for (const auto& e : entries_)
    if (e.text == line) return true;
  return false;
}

spdlog::logger& diagnostics(const std::string& subsystem) {
  // Guards the look-up and creation below. Loggers are not removed from the map, so the returned
  // reference stays valid after the lock is released.
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<spdlog::logger>> loggers;
  std::lock_guard lock(mutex);
  auto& l = loggers[subsystem];
  if (!l) {
    auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    sink->set_pattern("[%n] %l: %v");
    l = std::make_shared<spdlog::logger>(subsystem, sink);
    l->set_level(spdlog::level::warn);
  }
  return *l;
}

}  // namespace quelmo
