#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "protocol/result.h"

namespace quelmo::net {

// Where the game finds its room service, from `room-service.json`:
//   {"address": "play.example.org" | "embedded", "port": 5055, "appId": "...", "region": "eu"}
// Every key is optional. No file, no address, or the address "embedded" mean: start the service in
// this process on a free loopback port (the caller does that; this only reads the file).
struct RoomServiceSettings {
  bool embedded = true;
  std::string address;  // host name or IP address when not embedded
  uint16_t port = 5055;
  std::string appId = "quelmo";
  std::string region;
};

// $XDG_CONFIG_HOME/quelmo/room-service.json, or ~/.config/quelmo/room-service.json without it.
std::filesystem::path roomServiceSettingsPath();

// An absent file gives the defaults; a malformed one fails with the file and the key at fault.
protocol::Result<RoomServiceSettings> readRoomServiceSettings(const std::filesystem::path& file);

// "HOST:PORT" (as given to `quelmo --server`) over the stored settings: never embedded.
protocol::Result<RoomServiceSettings> overrideServerAddress(RoomServiceSettings settings,
                                                            std::string_view hostPort);

}  // namespace quelmo::net
