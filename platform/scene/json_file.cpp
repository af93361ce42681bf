#include "platform/scene/json_file.h"

#include <fstream>
#include <sstream>

namespace quelmo {

std::optional<nlohmann::json> parseJsonText(const std::string& text, std::string& error) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // e.byte is 1-based: the position just after the offending character.
    size_t at = e.byte > 0 ? e.byte - 1 : 0;
    size_t line = 1, column = 1;
    for (size_t i = 0; i < at && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    std::string what = e.what();
    // Keep the library's reason, drop its own position prefix.
    if (auto p = what.find(": "); p != std::string::npos) {
      auto q = what.find(": ", p + 2);
      if (q != std::string::npos) what = what.substr(q + 2);
    }
    error = "malformed JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
    return std::nullopt;
  }
}

std::optional<nlohmann::json> readJsonFile(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot be read";
    return std::nullopt;
  }
  std::ostringstream s;
  s << in.rdbuf();
  return parseJsonText(s.str(), error);
}

}  // namespace quelmo
