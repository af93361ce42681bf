/*
 * Adds one turn to the object's current rotation each frame, for example 40 degrees for a 0.02
 * second frame without useRot.
 */
#include "helicopter/KXRotate.h"

#include "platform/core/type_registry.h"

namespace TarnHeliproject {

using namespace quelmo;

void KXRotate::reflect(TypeBuilder<KXRotate>& t) {
  t.field("rot", &KXRotate::rot);
  t.field("useRot", &KXRotate::useRot);
}

void KXRotate::onFrame() {
  if (useRot)
    transform().rotate(rot * 10.0f, Space::Self);
  else
    transform().rotate(kVecForward, deltaTime() * 2000.0f, Space::Self);
}

}  // namespace TarnHeliproject
