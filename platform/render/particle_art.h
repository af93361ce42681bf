#pragma once

// Internal to platform/render: the pictures of the particle shapes, painted once when a renderer starts.

#include "platform/render/frame_scene.h"
#include "platform/render/image.h"

namespace quelmo::render {

// "particle soft", "particle puff", "particle spark".
const char* particleShapeName(ParticleShape shape);
// White RGBA with the shape in the alpha channel (the puff also shades its colour a little).
Image particleImage(ParticleShape shape);

}  // namespace quelmo::render
