#include "world/WorldStartPoint.h"

#include "platform/core/engine.h"
#include "platform/core/type_registry.h"

void WorldStartPoint::reflect(quelmo::TypeBuilder<WorldStartPoint>& t) {
  t.field("points", &WorldStartPoint::points);
}

void WorldStartPoint::onCreate() {
  if (points.empty()) return;
  const auto index = static_cast<size_t>(engine().randomInt(0, static_cast<int32_t>(points.size()) - 1));
  if (const quelmo::SceneObject* p = points[index].get())
    transform().setPositionAndRotation(p->transform().position(), p->transform().rotation());
}
