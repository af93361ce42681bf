#include "helicopter/heli_network.h"

namespace TarnHeliproject {

bool ownedLocally(const quelmo::SceneObject&) {
  return true;
}

void useReliableDeltaSync(quelmo::SceneObject&) {}

}  // namespace TarnHeliproject
