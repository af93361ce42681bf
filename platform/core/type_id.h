#pragma once

// Type look-ups without a dynamic_cast per candidate: every C++ class that code asks about
// (getComponent<T>, system<T>) gets a small integer, its type slot, on first use. A TypeCasts table
// belongs to one dynamic class (a registered component type) and remembers, per slot, whether objects of
// that class are a T; the first question per pair pays one dynamic_cast, every later one reads a byte.
//
// Slots are process-wide and never reused; the answers of a table are facts about C++ classes, so tables
// may be shared by every engine of a registry. Not safe to fill from two threads at once: one thread
// drives the engines that share a registry.

#include <cstdint>
#include <type_traits>
#include <vector>

namespace quelmo {

// A fresh slot (thread safe).
uint32_t newTypeSlot();

template <class T>
uint32_t typeSlot() {
  static const uint32_t slot = newTypeSlot();
  return slot;
}

class TypeCasts {
 public:
  // `p` (whose dynamic class is this table's) as a T*, or null. A T not derived from Base is a cross
  // cast: answered by dynamic_cast every time (the offset could differ between the bases).
  template <class T, class Base>
  T* cast(Base* p) const {
    using Plain = std::remove_cv_t<T>;
    if constexpr (std::is_base_of_v<Base, Plain>) {
      const uint32_t slot = typeSlot<Plain>();
      if (slot < answers_.size() && answers_[slot] != kUnknown) return answers_[slot] == kYes ? static_cast<T*>(p) : nullptr;
      T* t = dynamic_cast<T*>(p);
      learn(slot, t != nullptr);
      return t;
    } else {
      return dynamic_cast<T*>(p);
    }
  }

 private:
  static constexpr int8_t kUnknown = 0, kYes = 1, kNo = -1;
  void learn(uint32_t slot, bool yes) const;
  mutable std::vector<int8_t> answers_;
};

}  // namespace quelmo
