/*
 * Makes the Animator component known to the given type registry.
 */
#include "platform/anim/anim.h"

#include "platform/anim/animator.h"

namespace quelmo::anim {

void registerTypes(TypeRegistry& registry) {
  registry.add<Animator>();
}

}  // namespace quelmo::anim
