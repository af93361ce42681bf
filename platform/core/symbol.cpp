#include "platform/core/symbol.h"

#include <deque>
#include <vector>

namespace quelmo {
namespace {

// Open-addressing table over a stable string store. The table is process-wide: names mean the same in
// every engine of the process, and it only ever grows.
struct SymbolTable {
  struct Slot {
    uint64_t hash = 0;
    uint32_t id = 0;
  };
  std::deque<std::string> names{std::string()};
  std::vector<Slot> slots = std::vector<Slot>(1024);

  static uint64_t hash(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
      h ^= c;
      h *= 1099511628211ull;
    }
    return h;
  }

  // Views of the stored names by id, for a compare without the deque's indirection.
  std::vector<std::string_view> views{std::string_view()};

  uint32_t lookup(std::string_view s, bool insert) {
    size_t mask = slots.size() - 1;
    uint64_t h = hash(s);
    size_t i = h & mask;
    while (true) {
      const Slot& slot = slots[i];
      if (slot.id == 0) break;
      if (slot.hash == h && views[slot.id] == s) return slot.id;
      i = (i + 1) & mask;
    }
    if (!insert) return 0;
    uint32_t id = static_cast<uint32_t>(names.size());
    names.emplace_back(s);
    views.emplace_back(names.back());
    slots[i] = {h, id};
    if (names.size() * 2 > slots.size()) grow();
    return id;
  }

  void grow() {
    std::vector<Slot> bigger(slots.size() * 2);
    size_t mask = bigger.size() - 1;
    for (const Slot& slot : slots) {
      if (slot.id == 0) continue;
      size_t i = slot.hash & mask;
      while (bigger[i].id != 0) i = (i + 1) & mask;
      bigger[i] = slot;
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
  // Callers mostly pass the same literal or string again and again: a small cache keyed by the text's
  // address and length skips hashing; the bytes are still compared, so a reused buffer is safe.
  struct CacheEntry {
    const char* data = nullptr;
    const char* stored = nullptr;
    size_t size = 0;
    uint32_t id = 0;
  };
  static CacheEntry cache[64];
  CacheEntry& e = cache[(reinterpret_cast<uintptr_t>(name.data()) >> 3 ^ name.size()) & 63];
  Symbol s;
  if (e.data == name.data() && e.size == name.size() && e.id != 0) {
    bool same = true;
    for (size_t i = 0; i < e.size; ++i) same &= e.stored[i] == name[i];
    if (same) {
      s.id_ = e.id;
      return s;
    }
  }
  SymbolTable& t = table();
  s.id_ = t.lookup(name, false);
  if (s.id_ != 0) e = {name.data(), t.views[s.id_].data(), name.size(), s.id_};
  return s;
}

const std::string& Symbol::str() const { return table().names[id_]; }

uint32_t Symbol::count() { return static_cast<uint32_t>(table().names.size()); }

}  // namespace quelmo
