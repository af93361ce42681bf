/*
 * Locates and parses the JSON file that says which room service to use, and lays a HOST:PORT over
 * the result. Bad content comes back as a failed Result whose text names the file or address. The
 * path goes into the reader, and the settings it returns can then go through the override, which
 * replaces only embedded, address and port, so appId and region survive.
 */
#include "platform/net/room_service_settings.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace quelmo::net {

using R = protocol::Result<RoomServiceSettings>;

// A variable that is set but empty counts as unset; without either one the path is relative to the
// working directory.
std::filesystem::path roomServiceSettingsPath() {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = std::filesystem::path(home) / ".config";
  } else {
    base = ".";
  }
  return base / "quelmo" / "room-service.json";
}

R readRoomServiceSettings(const std::filesystem::path& file) {
  RoomServiceSettings settings;
  std::error_code error;
  // With an error_code a failed check returns false instead of throwing, so it also yields the
  // defaults.
  if (!std::filesystem::exists(file, error)) return settings;
  std::ifstream in(file);
  if (!in) return R::failure(file.string() + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  // The false turns parse exceptions off: bad text, an empty file included, gives a discarded
  // value that the next line catches.
  auto json = nlohmann::json::parse(text.str(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return R::failure(file.string() + ": not a JSON object");
  auto fail = [&](const std::string& key, const std::string& problem) {
    return R::failure(file.string() + ": \"" + key + "\" " + problem);
  };
  for (const auto& [key, value] : json.items()) {
    if (key == "address" || key == "appId" || key == "region") {
      if (!value.is_string()) return fail(key, "must be a string");
      const auto s = value.get<std::string>();
      if (key == "address") {
        settings.embedded = s.empty() || s == "embedded";
        settings.address = settings.embedded ? "" : s;
      } else if (key == "appId") {
        if (s.empty()) return fail(key, "must not be empty");
        settings.appId = s;
      } else {
        settings.region = s;
      }
    } else if (key == "port") {
      // The range is checked at 64 bits, before the narrowing below, which would turn 70000 into
      // 4464. Negative and fractional numbers fail the unsigned test.
      if (!value.is_number_unsigned() || value.get<uint64_t>() == 0 || value.get<uint64_t>() > 65535) {
        return fail(key, "must be a port number 1..65535");
      }
      settings.port = static_cast<uint16_t>(value.get<uint64_t>());
    } else {
      return fail(key, "is not a known key (address, port, appId, region)");
    }
  }
  return settings;
}

R overrideServerAddress(RoomServiceSettings settings, std::string_view hostPort) {
  // Splits at the last colon, so "::1:5055" gives host "::1" and port 5055.
  const size_t colon = hostPort.rfind(':');
  if (colon == std::string_view::npos || colon == 0) {
    return R::failure("server address \"" + std::string(hostPort) + "\" is not HOST:PORT");
  }
  unsigned port = 0;
  std::string_view digits = hostPort.substr(colon + 1);
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // Parsing must consume every character: "5055x" stops early and is refused, as is an empty port.
  if (error != std::errc{} || end != digits.data() + digits.size() || port == 0 || port > 65535) {
    return R::failure("server address \"" + std::string(hostPort) + "\" has no port 1..65535");
  }
  settings.embedded = false;
  settings.address = std::string(hostPort.substr(0, colon));
  settings.port = static_cast<uint16_t>(port);
  return settings;
}

}  // namespace quelmo::net
