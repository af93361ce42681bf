#pragma once

#include <string>
#include <vector>

namespace quelmo {

// One thing wrong with a content file: where (file, object path, field) and what.
struct ContentProblem {
  std::string file;
  std::string objectPath;  // empty for file-level problems
  std::string field;       // "Type.field", or a property such as "position"; may be empty
  std::string message;

  // "FILE: OBJECT: FIELD: message", leaving out empty parts.
  std::string text() const;
};

using ContentProblems = std::vector<ContentProblem>;

}  // namespace quelmo
