#include "platform/core/symbol.h"

#include <deque>
#include <vector>

namespace quelmo {
namespace {

// Open-addressing table over a stable string store. The table is process-wide: names mean the same in
// every engine of the process, and it only ever grows.
struct SymbolTable {
  std::deque<std::string> names{std::string()};
  std::vector<uint32_t> slots = std::vector<uint32_t>(1024, 0);

  static uint64_t hash(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
      h ^= c;
      h *= 1099511628211ull;
    }
    return h;
  }

  uint32_t lookup(std::string_view s, bool insert) {
    size_t mask = slots.size() - 1;
    size_t i = hash(s) & mask;
    while (true) {
      uint32_t id = slots[i];
      if (id == 0) break;
      if (names[id] == s) return id;
      i = (i + 1) & mask;
    }
    if (!insert) return 0;
    uint32_t id = static_cast<uint32_t>(names.size());
    names.emplace_back(s);
    slots[i] = id;
    if (names.size() * 2 > slots.size()) grow();
    return id;
  }

  void grow() {
    std::vector<uint32_t> bigger(slots.size() * 2, 0);
    size_t mask = bigger.size() - 1;
    for (uint32_t id = 1; id < names.size(); ++id) {
      size_t i = hash(names[id]) & mask;
      while (bigger[i] != 0) i = (i + 1) & mask;
      bigger[i] = id;
    }
    slots.swap(bigger);
  }
};

SymbolTable& table() {
  static SymbolTable t;
  return t;
}

}  // namespace

Symbol::Symbol(std::string_view name) : id_(table().lookup(name, true)) {}

Symbol Symbol::find(std::string_view name) {
  Symbol s;
  s.id_ = table().lookup(name, false);
  return s;
}

const std::string& Symbol::str() const { return table().names[id_]; }

uint32_t Symbol::count() { return static_cast<uint32_t>(table().names.size()); }

}  // namespace quelmo
