/*
 * Hands out table slots and recycles them through a free list threaded by index, where 0 ends the
 * list because slot 0 is never given out.
 */
#include "platform/core/object.h"

namespace quelmo {

ObjectTable::ObjectTable() { slots_.emplace_back(); }

ObjectId ObjectTable::add(Object& object) {
  uint32_t index;
  if (freeHead_ != 0) {
    index = freeHead_;
    freeHead_ = slots_[index].nextFree;
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  s.object = &object;
  s.nextFree = 0;
  object.id_ = {index, s.generation};
  object.table_ = this;
  ++live_;
  return object.id_;
}

void ObjectTable::remove(Object& object) {
  ObjectId id = object.id_;
  // A repeated remove stops here, so a slot cannot enter the free list twice.
  if (get(id) != &object) return;
  Slot& s = slots_[id.index];
  s.object = nullptr;
  ++s.generation;
  if (s.generation == 0) s.generation = 1;
  s.nextFree = freeHead_;
  freeHead_ = id.index;
  --live_;
}

}  // namespace quelmo
