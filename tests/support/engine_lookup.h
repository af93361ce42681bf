#pragma once

// Look-ups that tests make in an engine's scene: they throw instead of returning null, so a missing
// object fails the test with its name rather than crashing it.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/core/engine.h"

namespace quelmo::testing {

// Adds a failure for each error the engine has logged.
inline void expectNoErrors(Engine& engine) {
  for (const auto& e : engine.log().entries()) EXPECT_NE(e.level, LogLevel::Error) << e.text;
}

// The first active object of that name.
inline SceneObject& objectNamed(Engine& engine, const std::string& name) {
  SceneObject* o = engine.find(name);
  if (!o) throw std::runtime_error("no object " + name);
  return *o;
}

template <class T>
T& componentOf(Engine& engine, const std::string& name) {
  T* c = objectNamed(engine, name).getComponent<T>();
  if (!c) throw std::runtime_error(name + " has no " + T::kTypeName);
  return *c;
}

}  // namespace quelmo::testing
