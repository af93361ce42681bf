/*
 * Shifts a panel by the pointer's movement and reports the drag to the main camera's object. Each
 * step sends the message first and moves the panel second; the end of the drag only sends.
 */
#include "missions/KXMoveCanvas.h"

#include "platform/render/camera_component.h"
#include "platform/render/render_system.h"

namespace TarnHeliproject {
namespace {

// Throws when there is no render system or no main camera, so onDrag then stops before it moves
// anything.
quelmo::SceneObject& mainCameraObject(quelmo::Engine& engine) {
  quelmo::RenderSystem* rendering = quelmo::RenderSystem::of(engine);
  quelmo::Camera* camera = rendering ? rendering->mainCamera() : nullptr;
  if (!camera) throw quelmo::EmptyReference("the scene has no main camera");
  return camera->object();
}

}  // namespace

void KXMoveCanvas::reflect(quelmo::TypeBuilder<KXMoveCanvas>& t) {
  t.field("rectToDrag", &KXMoveCanvas::rectToDrag);
}

void KXMoveCanvas::onDrag(const quelmo::PointerEvent& e) {
  mainCameraObject(engine()).sendMessage("gotDrag", quelmo::Value(false), quelmo::Receiver::NotRequired);
  if (!e.fromPointer) return;
  quelmo::Transform& t = rectToDrag->transform();
  const quelmo::Vec3 p = t.position();
  // The movement is added to x and y and the depth stays: (100, 50, 5) with a delta of (3, -2)
  // becomes (103, 48, 5).
  t.setPosition(quelmo::Vec3(p.x + e.delta.x, p.y + e.delta.y, p.z));
}

void KXMoveCanvas::onEndDrag(const quelmo::PointerEvent&) {
  log().info("Got end drag");
  mainCameraObject(engine()).sendMessage("gotDrag", quelmo::Value(true), quelmo::Receiver::NotRequired);
}

}  // namespace TarnHeliproject
