/*
 * Each late frame sets the colour of the renderer's first material from the Light's state, and
 * does nothing when either component is absent.
 */
#include "world/LampGlow.h"

#include "platform/core/type_registry.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"

void LampGlow::reflect(quelmo::TypeBuilder<LampGlow>& t) {
  t.field("lit", &LampGlow::lit);
  t.field("dark", &LampGlow::dark);
}

void LampGlow::onLateFrame() {
  auto* renderer = object().getComponent<quelmo::MeshRenderer>();
  auto* light = object().getComponent<quelmo::Light>();
  if (!renderer || !light) return;
  // Without this, index 0 below would be out of range.
  if (renderer->materials.empty()) renderer->materials.emplace_back();
  renderer->materials[0].color = light->shining() ? lit : dark;
}
