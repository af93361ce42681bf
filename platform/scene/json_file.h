#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace quelmo {

// Reads and parses a JSON file. On failure returns nothing and sets `error` to the reason, with line and
// column for malformed text ("line 3, column 14: ...").
std::optional<nlohmann::json> readJsonFile(const std::filesystem::path& file, std::string& error);
std::optional<nlohmann::json> parseJsonText(const std::string& text, std::string& error);

}  // namespace quelmo
