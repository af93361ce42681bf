/*
 * Both accessors hand out references into one block kept by the current engine, so a value written
 * through either of them is what later readers under that engine get, without any setter or
 * notification.
 */
#include "common/KXStaticVariable.h"

#include <stdexcept>

#include "platform/core/engine.h"

namespace TarnHeliproject {

namespace {

struct Values {
  HeliType heliType = HeliType::realHeli;
  bool gotOpenSceneFromMainMenu = false;
};

Values& values() {
  quelmo::Engine* e = quelmo::Engine::current();
  if (!e)
    throw std::logic_error(
        "KXStaticVariable used with no engine current (call it from a hook or under Engine::Scope)");
  return e->statics<Values>();
}

}  // namespace

HeliType& KXStaticVariable::heliType() {
  return values().heliType;
}

bool& KXStaticVariable::gotOpenSceneFromMainMenu() {
  return values().gotOpenSceneFromMainMenu;
}

}  // namespace TarnHeliproject
