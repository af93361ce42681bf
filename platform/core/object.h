#pragma once

// Engine objects (scene objects and components) live in an engine's table and are referred to by
// `Ref<T>`: an index and a generation into that table. A Ref reads as empty once its target has been
// destroyed; the generation changes only when a deferred destroy takes effect.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace quelmo {

class Engine;
class ObjectTable;

struct ObjectId {
  uint32_t index = 0;  // 0: none
  uint32_t generation = 0;
  friend bool operator==(ObjectId, ObjectId) = default;
};

// Thrown when an empty reference is used; the engine catches it around each hook.
class EmptyReference : public std::runtime_error {
 public:
  explicit EmptyReference(const std::string& what) : std::runtime_error(what) {}
};

class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  ObjectId objectId() const { return id_; }
  ObjectTable* table() const { return table_; }

 private:
  friend class ObjectTable;
  ObjectId id_;
  ObjectTable* table_ = nullptr;
};

class ObjectTable {
 public:
  ObjectTable();
  ObjectId add(Object& object);
  // Bumps the slot's generation: every Ref to the object reads empty from now on.
  void remove(Object& object);
  Object* get(ObjectId id) const {
    if (id.index == 0 || id.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[id.index];
    return s.generation == id.generation ? s.object : nullptr;
  }
  size_t liveCount() const { return live_; }

 private:
  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
    uint32_t nextFree = 0;
  };
  std::vector<Slot> slots_;
  uint32_t freeHead_ = 0;
  size_t live_ = 0;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) {
    if (target) {
      table_ = static_cast<const Object*>(target)->table();
      id_ = static_cast<const Object*>(target)->objectId();
    }
  }
  Ref(T& target) : Ref(&target) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  // The target, or nullptr once it has been destroyed.
  T* get() const {
    if (!table_) return nullptr;
    return static_cast<T*>(table_->get(id_));
  }
  explicit operator bool() const { return get() != nullptr; }
  bool empty() const { return get() == nullptr; }
  T* operator->() const { return &deref(); }
  T& operator*() const { return deref(); }
  void reset() { *this = Ref(); }
  ObjectId id() const { return id_; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  T& deref() const {
    T* p = get();
    if (!p) throw EmptyReference("reference to a destroyed or missing object");
    return *p;
  }
  ObjectTable* table_ = nullptr;
  ObjectId id_;
};

}  // namespace quelmo
