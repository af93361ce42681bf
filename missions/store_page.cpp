/*
 * Finds the store address from an optional settings file, falling back to a built-in one. A file
 * that is present must be right in full: the first fault ends the reading with a message that
 * starts with the file's path.
 */
#include "missions/store_page.h"

#include <system_error>

#include "platform/scene/json_file.h"

namespace quelmo::missions {

std::optional<std::string> storePageAddress(const std::filesystem::path& configDir, std::string& error) {
  const std::filesystem::path file = configDir / kStoreSettingsFile;
  std::error_code ec;
  // The error_code form does not throw; a path that cannot be examined counts as no file.
  if (!std::filesystem::exists(file, ec)) return std::string(kDefaultStoreAddress);
  std::string why;
  auto json = readJsonFile(file, why);
  if (!json) {
    error = file.string() + ": " + why;
    return std::nullopt;
  }
  if (!json->is_object()) {
    error = file.string() + ": expected a JSON object";
    return std::nullopt;
  }
  std::string address = kDefaultStoreAddress;
  for (auto it = json->begin(); it != json->end(); ++it) {
    // Refusing other keys brings a misspelt "address" to light instead of quietly using the
    // default.
    if (it.key() != "address") {
      error = file.string() + ": unknown key \"" + it.key() + "\" (the only key is \"address\")";
      return std::nullopt;
    }
    if (!it.value().is_string()) {
      error = file.string() + ": \"address\" must be a string";
      return std::nullopt;
    }
    address = it.value().get<std::string>();
  }
  return address;
}

}  // namespace quelmo::missions
