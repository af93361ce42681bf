/*
 * Makes the behaviour classes of this folder known to the engine's type registry, one add call per
 * class. The classes live in TarnHeliproject while the function sits in quelmo::helicopter, so
 * they are written with their namespace and TypeRegistry is found through the enclosing one. The
 * class itself is the template argument, so a new behaviour needs both its header included above
 * and its own line in the function.
 */
#include "helicopter/helicopter.h"

#include "helicopter/Costyl.h"
#include "helicopter/KXAutodestroy.h"
#include "helicopter/KXCamerasControl.h"
#include "helicopter/KXDialArt.h"
#include "helicopter/KXGetScreenShoot.h"
#include "helicopter/KXHeliDamageControl.h"
#include "helicopter/KXHeliHealth.h"
#include "helicopter/KXHelicopterScript.h"
#include "helicopter/KXPlatformCheck.h"
#include "helicopter/KXRotate.h"
#include "helicopter/KXRotatePlane.h"
#include "helicopter/KXScreenCanvas.h"
#include "helicopter/KXTrigerCheckOnFly.h"
#include "helicopter/KXViewFrame.h"
#include "helicopter/KXVirtualJoystick.h"
#include "helicopter/NewSmoothFollow.h"

namespace quelmo::helicopter {

void registerTypes(TypeRegistry& registry) {
  // The classes are passed as types, not as name strings, so renaming a class without updating its
  // line here fails to compile.
  registry.add<TarnHeliproject::KXHelicopterScript>();
  registry.add<TarnHeliproject::KXHeliDamageControl>();
  registry.add<TarnHeliproject::KXHeliHealth>();
  registry.add<TarnHeliproject::KXTrigerCheckOnFly>();
  registry.add<TarnHeliproject::KXPlatformCheck>();
  registry.add<TarnHeliproject::Costyl>();
  registry.add<TarnHeliproject::KXRotate>();
  registry.add<TarnHeliproject::KXAutodestroy>();
  registry.add<TarnHeliproject::KXGetScreenShoot>();
  registry.add<TarnHeliproject::KXRotatePlane>();
  registry.add<TarnHeliproject::KXDialArt>();
  registry.add<TarnHeliproject::KXCamerasControl>();
  registry.add<TarnHeliproject::NewSmoothFollow>();
  registry.add<TarnHeliproject::KXVirtualJoystick>();
  registry.add<TarnHeliproject::KXScreenCanvas>();
  registry.add<TarnHeliproject::KXViewFrame>();
}

}  // namespace quelmo::helicopter
