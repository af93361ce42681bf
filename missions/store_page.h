#pragma once

// The address of the store page that the demo menu opens, a setting kept in `store.json` in the game's
// configuration folder ($XDG_CONFIG_HOME/quelmo):
//   {"address": "https://store.example.org/quelmo"}
// No file, or no "address" key, gives kDefaultStoreAddress. Any other key is an error naming it.

#include <filesystem>
#include <optional>
#include <string>

namespace quelmo::missions {

inline constexpr const char* kStoreSettingsFile = "store.json";
inline constexpr const char* kDefaultStoreAddress = "https://quelmo.example/store";

// The configured address, or nothing with `error` naming the file and what is wrong with it. The
// address itself is checked by the web opener when it is opened.
std::optional<std::string> storePageAddress(const std::filesystem::path& configDir, std::string& error);

}  // namespace quelmo::missions
