#pragma once

// What the helicopter behaviours ask of the room service, in one place: ownership and the
// synchronisation of the object's networked view (platform/net). A helicopter without a networked view,
// or one instantiated locally rather than through the room, is owned by the local peer.

#include "platform/core/scene_object.h"

namespace TarnHeliproject {

// Whether the local peer owns the networked object `o` (decided once, when the object is created).
bool ownedLocally(const quelmo::SceneObject& o);

// Removes the object: through the room service, on every peer, when it is a networked object that this
// peer owns and the room still carries; otherwise (a local helicopter, or no room any more) here only.
// Either way it is gone at the end of the frame.
void removeEverywhere(quelmo::SceneObject& o);

// Asks for reliable delta-compressed synchronisation (values sent reliably and only when changed) on
// the object's networked view; nothing without one.
void useReliableDeltaSync(quelmo::SceneObject& o);

}  // namespace TarnHeliproject
