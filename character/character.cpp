/*
 * Adds the walking character's behaviour types to the registry the caller passes in.
 */
#include "character/character.h"

#include "character/RPGMovement.h"
#include "character/Ragdoll.h"

namespace quelmo::character {

void registerTypes(TypeRegistry& registry) {
  registry.add<RPGMovement>();
  registry.add<Ragdoll>();
}

}  // namespace quelmo::character
