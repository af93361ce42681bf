#pragma once

// What every enemy and destructible target does at its first "ApplyDamage", whatever the amount.

#include <memory>

#include "platform/core/behaviour.h"

namespace quelmo::enemies {

// Logs "KXDestructibleTargetController --> ###ApplyDamage### : <damage>", creates `explosion` (when set)
// at the object, unrotated, tells the object tagged "GameController" "gotEnemyDie" with the object's
// name when `reportDeath`, and destroys the object. A second hit in the frame of the first does nothing.
void dieAtFirstHit(Behaviour& self, float damage, const std::shared_ptr<const Template>& explosion,
                   bool reportDeath);

}  // namespace quelmo::enemies
