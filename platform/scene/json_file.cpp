#include "platform/scene/json_file.h"

#include <fstream>
#include <sstream>

namespace quelmo {
namespace {

// Line and column (1-based) of a byte offset of `text`.
std::string positionOf(const std::string& text, size_t at) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < at && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The library's reason without its own prefix: "[json.exception.parse_error.101] parse error at line 2,
// column 16: syntax error ..." keeps "syntax error ..."; the reason itself may hold ": ".
std::string reasonOf(const nlohmann::json::exception& e) {
  std::string what = e.what();
  if (auto bracket = what.find("] "); what.rfind("[json.exception.", 0) == 0 && bracket != std::string::npos)
    what = what.substr(bracket + 2);
  const std::string parseError = "parse error";
  if (what.rfind(parseError, 0) == 0) {
    auto colon = what.find(": ");
    what = colon == std::string::npos ? what.substr(parseError.size()) : what.substr(colon + 2);
  }
  return what;
}

}  // namespace

std::optional<nlohmann::json> parseJsonText(const std::string& text, std::string& error) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // e.byte is 1-based: the position just after the offending character.
    size_t at = e.byte > 0 ? e.byte - 1 : 0;
    error = "malformed JSON at " + positionOf(text, at) + ": " + reasonOf(e);
    return std::nullopt;
  } catch (const nlohmann::json::exception& e) {
    // A number too large for a double ("1e400") is not a parse error to the library and carries no
    // position; the text quoted in its reason is found instead.
    std::string reason = reasonOf(e);
    std::string where;
    if (auto q = reason.find('\''); q != std::string::npos) {
      auto end = reason.find('\'', q + 1);
      if (end != std::string::npos) {
        auto at = text.find(reason.substr(q + 1, end - q - 1));
        if (at != std::string::npos) where = " at " + positionOf(text, at);
      }
    }
    error = "malformed JSON" + where + ": " + reason;
    return std::nullopt;
  }
}

std::optional<nlohmann::json> readJsonFile(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    error = "the file does not exist";
    return std::nullopt;
  }
  if (std::filesystem::is_directory(file, ec)) {
    error = "a folder, not a file";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "the file cannot be read";
    return std::nullopt;
  }
  std::ostringstream s;
  s << in.rdbuf();
  return parseJsonText(s.str(), error);
}

}  // namespace quelmo
