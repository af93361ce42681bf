#pragma once

// Opens a web address in the desktop's browser. Only http and https addresses are passed on, and only
// as one argument to the desktop's opener program started directly (no shell), so an address cannot
// run anything or open a local file.

#include <string>
#include <string_view>

namespace quelmo::world {

// Empty when `url` is an absolute http or https address without blanks or control characters; else
// what is wrong with it.
std::string checkWebAddress(std::string_view url);

// Starts `program` (looked up in PATH) with `url` as its only argument and does not wait for it.
// False with `error` set when the address is refused or the program cannot be started.
bool openWebAddress(const std::string& url, std::string& error, const std::string& program = "xdg-open");

}  // namespace quelmo::world
