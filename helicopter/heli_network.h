#pragma once

// What the helicopter behaviours ask of the room service, in one place. The engine has no networked
// view component yet: until it does, every helicopter is owned by the local peer and nothing is
// streamed. The room-service binding plugs in here (ownership from the object's networked view, the
// view's synchronisation mode) and calls KXHelicopterScript's stream entry points
// (writeStreamState / readStreamState) at the stream's send rate.

#include "platform/core/scene_object.h"

namespace TarnHeliproject {

// Whether the local peer owns the networked object `o` (decided once, when the object is created).
// True for an object without a networked view.
bool ownedLocally(const quelmo::SceneObject& o);

// Asks for reliable delta-compressed synchronisation (values sent reliably and only when changed) on
// the object's networked view; nothing without one.
void useReliableDeltaSync(quelmo::SceneObject& o);

}  // namespace TarnHeliproject
