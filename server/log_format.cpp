/*
 * Turns spdlog messages into single lines, as key=value text or as JSON. makeLogFormatter() hands
 * out the formatter; both formats share the timestamp and the quoting, which escapes line breaks
 * so that a message cannot spread over several lines.
 */
#include "server/log_format.h"

#include <chrono>
#include <ctime>
#include <string>

#include <spdlog/details/log_msg.h>

namespace quelmo::server {
namespace {

// Quotes `text` with the escapes both formats accept (a JSON string is a valid quoted value).
void appendQuoted(spdlog::memory_buf_t& out, std::string_view text) {
  out.push_back('"');
  // The bytes are read as unsigned: where char is signed, bytes from 0x80 up would be negative,
  // fall below 0x20 and be escaped, which would break UTF-8 text. As it is, they pass through
  // unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out.append(std::string_view("\\\""));
        break;
      case '\\':
        out.append(std::string_view("\\\\"));
        break;
      case '\n':
        out.append(std::string_view("\\n"));
        break;
      case '\t':
        out.append(std::string_view("\\t"));
        break;
      case '\r':
        out.append(std::string_view("\\r"));
        break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out.append(std::string_view(escaped));
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

std::string timestamp(spdlog::log_clock::time_point when) {
  const auto seconds = std::chrono::time_point_cast<std::chrono::seconds>(when);
  // What is left after cutting to whole seconds, so 0 to 999 for times since 1970.
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(when - seconds).count();
  const std::time_t t = spdlog::log_clock::to_time_t(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  // Pads the milliseconds to three digits: 7 gives .007, 42 gives .042 and 500 stays .500. The Z
  // is right because gmtime_r yields UTC.
  return std::string(text) + "." + (millis < 100 ? (millis < 10 ? "00" : "0") : "") + std::to_string(millis) + "Z";
}

class StructuredFormatter final : public spdlog::formatter {
 public:
  explicit StructuredFormatter(LogFormat format) : format_(format) {}

  void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& out) override {
    const auto level = spdlog::level::to_string_view(msg.level);
    const std::string_view logger(msg.logger_name.data(), msg.logger_name.size());
    const std::string_view text(msg.payload.data(), msg.payload.size());
    if (format_ == LogFormat::Json) {
      out.append(std::string_view("{\"ts\":\""));
      out.append(timestamp(msg.time));
      out.append(std::string_view("\",\"level\":\""));
      out.append(std::string_view(level.data(), level.size()));
      out.append(std::string_view("\",\"logger\":"));
      appendQuoted(out, logger);
      out.append(std::string_view(",\"msg\":"));
      appendQuoted(out, text);
      // A custom formatter has to end the line itself; spdlog adds a line end only in its own
      // pattern formatter.
      out.append(std::string_view("}\n"));
      return;
    }
    out.append(std::string_view("ts="));
    out.append(timestamp(msg.time));
    out.append(std::string_view(" level="));
    out.append(std::string_view(level.data(), level.size()));
    out.append(std::string_view(" logger="));
    out.append(logger);
    out.append(std::string_view(" msg="));
    appendQuoted(out, text);
    out.push_back('\n');
  }

  // spdlog clones the formatter to give several sinks one each; the chosen format is all there is
  // to carry over.
  std::unique_ptr<spdlog::formatter> clone() const override { return std::make_unique<StructuredFormatter>(format_); }

 private:
  LogFormat format_;
};

}  // namespace

std::unique_ptr<spdlog::formatter> makeLogFormatter(LogFormat format) {
  return std::make_unique<StructuredFormatter>(format);
}

}  // namespace quelmo::server
