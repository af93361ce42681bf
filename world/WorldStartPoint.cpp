/*
 * Places its object once, at creation; with no points, or when the chosen entry is empty, the
 * object stays where it is.
 */
#include "world/WorldStartPoint.h"

#include "platform/core/engine.h"
#include "platform/core/type_registry.h"
#include "platform/net/net_system.h"

void WorldStartPoint::reflect(quelmo::TypeBuilder<WorldStartPoint>& t) {
  t.field("points", &WorldStartPoint::points);
}

void WorldStartPoint::onCreate() {
  if (points.empty()) return;
  const uint32_t actor = quelmo::net::netOf(engine()).localPlayer().actor;
  // With 4 points, actor 1 takes index 0, actor 4 index 3, and actor 5 wraps round to 0; actor 0
  // means no number, hence the draw.
  const auto index = actor > 0 ? static_cast<size_t>(actor - 1) % points.size()
                               : static_cast<size_t>(engine().randomInt(0, static_cast<int32_t>(points.size()) - 1));
  if (const quelmo::SceneObject* p = points[index].get())
    transform().setPositionAndRotation(p->transform().position(), p->transform().rotation());
}
