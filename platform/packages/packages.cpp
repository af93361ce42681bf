#include "platform/packages/packages.h"

#include "platform/packages/mouse_look.h"

namespace quelmo::packages {

void registerTypes(TypeRegistry& registry) {
  registry.add<MouseLook>();
}

}  // namespace quelmo::packages
