#pragma once

#include <filesystem>
#include <string>

namespace quelmo::testing {

// A fresh, empty folder for the running test case, under the build tree (QUELMO_TEST_TMP) or the
// system's temporary folder. Each call for the same case returns a new folder.
std::filesystem::path freshTestFolder();

// Writes `text` to `file` as it stands, making the folders on the way.
void writeTextFile(const std::filesystem::path& file, const std::string& text);

// The shipped content folder of the source tree.
std::filesystem::path sourceContentFolder();

}  // namespace quelmo::testing
