/*
 * Moves the camera a share of the way towards its place beside a tagged target on each late frame.
 */
#include "missions/KXSideCamera.h"

#include "platform/core/engine.h"

#include <algorithm>

namespace TarnHeliproject {

void KXSideCamera::reflect(quelmo::TypeBuilder<KXSideCamera>& t) {
  t.field("targetTag", &KXSideCamera::targetTag);
  t.field("offset", &KXSideCamera::offset);
  t.field("followRate", &KXSideCamera::followRate);
  t.field("minHeight", &KXSideCamera::minHeight);
}

void KXSideCamera::onLateFrame() {
  quelmo::SceneObject* target = engine().findWithTag(targetTag);
  if (!target) return;
  quelmo::Vec3 wanted = target->transform().position() + offset;
  // The limit applies to the goal, so a camera that starts lower climbs to it gradually.
  wanted.y = std::max(wanted.y, minHeight);
  const quelmo::Vec3 at = transform().position();
  // A step of 0.02 s at rate 4 covers 0.08 of the gap; a slow frame of 0.5 s would give 2, and the
  // clamp to 1 stops it from overshooting.
  const float f = std::clamp(followRate * deltaTime(), 0.0f, 1.0f);
  transform().setPositionAndRotation(at + (wanted - at) * f, quelmo::kQuatIdentity);
}

}  // namespace TarnHeliproject
