/*
 * Makes the folders and files that tests work in, and finds the source tree's content folder.
 */
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <fstream>

namespace quelmo::testing {

std::filesystem::path freshTestFolder() {
  static std::atomic<int> counter{0};
  const char* root = std::getenv("QUELMO_TEST_TMP");
  std::filesystem::path base = root ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
  std::string name = "case";
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
    name = std::string(info->test_suite_name()) + "." + info->name();
    // Names of parameterised tests contain slashes, which would otherwise split the name into
    // nested folders.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
  }
  // The process id keeps parallel test processes apart and the counter keeps calls apart: S.T in
  // process 41 gets S.T-41-0, then S.T-41-1.
  auto folder = base / (name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Process ids are reused, so an earlier run may have left this folder behind.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

void writeTextFile(const std::filesystem::path& file, const std::string& text) {
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::filesystem::path sourceContentFolder() {
  return std::filesystem::path(QUELMO_SOURCE_DIR) / "content";
}

}  // namespace quelmo::testing
