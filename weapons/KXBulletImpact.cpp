/*
 * Turns on one of two effect objects when the impact starts; `metal` is read only then, so a later
 * change switches nothing.
 */
#include "weapons/KXBulletImpact.h"

#include "platform/core/type_registry.h"

namespace TarnHeliproject {

using namespace quelmo;

void KXBulletImpact::reflect(TypeBuilder<KXBulletImpact>& t) {
  t.field("dust", &KXBulletImpact::dust);
  t.field("sparks", &KXBulletImpact::sparks);
  t.field("metal", &KXBulletImpact::metal);
}

void KXBulletImpact::onStart() {
  if (SceneObject* shown = (metal ? sparks : dust).get()) shown->setActive(true);
}

}  // namespace TarnHeliproject
