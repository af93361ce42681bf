#pragma once

#include <memory>
#include <string_view>

#include <spdlog/formatter.h>

namespace quelmo::server {

// Log lines an operator's tools can split: `ts=... level=... logger=... msg="..."` (text), or one JSON
// object a line with the same keys (json).
enum class LogFormat { Text, Json };
std::unique_ptr<spdlog::formatter> makeLogFormatter(LogFormat format);

}  // namespace quelmo::server
