#pragma once

// Interned names. Operation and message names are interned once; dispatch compares small integers.
// The table is shared by all engines of the process and, like everything of the engine, is used from
// the main thread only.

#include <cstdint>
#include <string>
#include <string_view>

namespace quelmo {

class Symbol {
 public:
  Symbol() = default;
  // Interns `name` (cost: one hash look-up; allocates only the first time a name is seen).
  explicit Symbol(std::string_view name);
  // The symbol of `name` if it was ever interned, else the empty symbol; never allocates.
  static Symbol find(std::string_view name);

  uint32_t id() const { return id_; }
  bool empty() const { return id_ == 0; }
  const std::string& str() const;
  // One more than the highest id handed out so far.
  static uint32_t count();

  friend bool operator==(Symbol a, Symbol b) { return a.id_ == b.id_; }
  friend bool operator!=(Symbol a, Symbol b) { return a.id_ != b.id_; }
  friend bool operator<(Symbol a, Symbol b) { return a.id_ < b.id_; }

 private:
  uint32_t id_ = 0;
};

}  // namespace quelmo
