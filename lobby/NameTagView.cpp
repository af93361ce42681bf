/*
 * Projects this object's position through the main camera each late frame, then places the plate
 * at that pixel or switches it off.
 */
#include "lobby/NameTagView.h"

#include "platform/render/camera_component.h"
#include "platform/render/render_system.h"

void NameTagView::reflect(quelmo::TypeBuilder<NameTagView>& t) {
  t.field("plate", &NameTagView::plate);
  t.field("maxDistance", &NameTagView::maxDistance);
  t.field("screenOffset", &NameTagView::screenOffset);
}

void NameTagView::onLateFrame() {
  quelmo::SceneObject& shown = plate->object();
  quelmo::RenderSystem* rendering = quelmo::RenderSystem::of(engine());
  quelmo::Camera* camera = rendering ? rendering->mainCamera() : nullptr;
  if (!camera) {
    // Only the plate is switched off, so this method keeps running and can show it again once a
    // camera exists.
    shown.setActive(false);
    return;
  }
  const quelmo::Vec3 p = camera->worldToScreenPoint(transform().position());
  // Both bounds are exclusive: with maxDistance 150, a depth of 150 hides the tag.
  const bool inSight = p.z > camera->nearClipPlane && p.z < maxDistance;
  shown.setActive(inSight);
  if (!inSight) return;
  // Screen pixels are the widgets' world units; the tag stands upright whatever the avatar does.
  shown.transform().setPositionAndRotation(quelmo::Vec3(p.x + screenOffset.x, p.y + screenOffset.y, 0.0f),
                                           quelmo::kQuatIdentity);
}
