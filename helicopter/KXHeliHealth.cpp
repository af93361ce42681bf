/*
 * Counts down the helicopter's health, blinks a warning light after a hit and draws the health
 * bar. applyDamage either starts a flash or, at 0, hands over to the damage behaviour. onFrame
 * then runs the flash, using the materials that applyDamage and showLight stored to know what to
 * restore and whether something else has changed the light.
 */
#include "helicopter/KXHeliHealth.h"

#include <algorithm>
#include <cmath>

#include "helicopter/KXHeliDamageControl.h"
#include "platform/core/engine.h"
#include "platform/ui/gui.h"
#include "platform/ui/gui_system.h"

namespace TarnHeliproject {

using namespace quelmo;

namespace {

const MeshMaterial kRed = [] {
  MeshMaterial m{Color{1, 0.1f, 0.1f, 1}};
  m.unlit = true;
  return m;
}();

// Searches depth first below root, not root itself, and returns the first match or null.
SceneObject* findBelow(SceneObject& root, std::string_view name) {
  for (SceneObject* c : root.children()) {
    if (c->name() == name) return c;
    if (SceneObject* found = findBelow(*c, name)) return found;
  }
  return nullptr;
}

}  // namespace

void KXHeliHealth::reflect(TypeBuilder<KXHeliHealth>& t) {
  t.field("health", &KXHeliHealth::health);
  t.field("flashSeconds", &KXHeliHealth::flashSeconds);
  t.field("barPosition", &KXHeliHealth::barPosition);
  t.field("barSize", &KXHeliHealth::barSize);
  t.op("applyDamage", &KXHeliHealth::applyDamage);
}

void KXHeliHealth::onStart() {
  // The small minimum keeps the division in onGui valid when health starts at 0.
  full_ = std::max(health, 1e-3f);
  if (SceneObject* o = findBelow(object(), "lightRedGreen"))
    light_ = Ref<MeshRenderer>(o->getComponent<MeshRenderer>());
}

void KXHeliHealth::applyDamage(float damage) {
  auto* control = object().getComponent<KXHeliDamageControl>();
  if (wrecked_ || (control && control->desroying)) return;
  health = std::max(0.0f, health - damage);
  if (health > 0) {
    if (MeshRenderer* light = light_.get()) {
      // Stored only when no flash is running; a second hit during one would otherwise save the red
      // as the light's own material.
      if (flashLeft_ <= 0) before_ = light->material(0);
      flashLeft_ = flashSeconds;
      showLight(true);
    }
    return;
  }
  wrecked_ = true;
  // onFrame does nothing once flashLeft_ is 0, so the light's own material has to be put back
  // here.
  if (flashLeft_ > 0) showLight(false);
  flashLeft_ = 0;
  if (!control)
    throw std::runtime_error(object().path() + ": KXHeliHealth needs the helicopter's KXHeliDamageControl");
  // With a zero normal the explosion appears exactly at the helicopter's position.
  control->wreck(transform().position(), kVecZero);
}

void KXHeliHealth::showLight(bool red) {
  MeshRenderer* light = light_.get();
  if (!light) return;
  // Remembered so that onFrame can tell its own last change from one made elsewhere.
  written_ = red ? kRed : before_;
  light->setMaterial(0, written_);
}

void KXHeliHealth::onFrame() {
  if (flashLeft_ <= 0) return;
  MeshRenderer* light = light_.get();
  // The helicopter changed its light meanwhile (altitude hold, fuel): its state wins.
  if (!light || !(light->material(0) == written_)) {
    flashLeft_ = 0;
    return;
  }
  // With flashSeconds 0.6 and 0.45 left, 0.15 s have passed and the light shows its own material;
  // with 0.35 left, 0.25 leaves 0.05 and it is red.
  flashLeft_ -= deltaTime();
  if (flashLeft_ <= 0) {
    showLight(false);
    return;
  }
  // Red in the first half of every 0.2 s.
  showLight(std::fmod(flashSeconds - flashLeft_, 0.2f) < 0.1f);
}

void KXHeliHealth::onGui() {
  // Only where the engine has an interface; asking for it would make one.
  auto* system = engine().system<ui::GuiSystem>();
  if (!system || !object().compareTag("Player")) return;
  ui::Gui& gui = system->immediate();
  const float f = std::clamp(health / full_, 0.0f, 1.0f);
  const float x = barPosition.x;
  const float y = barPosition.y;
  gui.box(ui::GuiRect{x - 4, y - 4, barSize.x + 8, barSize.y + 8});
  if (f > 0) {
    // The fill: a plain box whose colour goes from green to red as health falls.
    ui::GuiSkin fill = gui.skin();
    fill.boxBackground = {1, 1, 1, 0.85f};
    gui.setSkin(fill);
    // At 30 of 100 health f is 0.3: red is 0.76, green 0.43, and the fill is 60 of 200 pixels
    // wide.
    gui.setColor({0.2f + 0.8f * (1 - f), 0.25f + 0.6f * f, 0.15f, 1});
    gui.box(ui::GuiRect{x, y, barSize.x * f, barSize.y});
    gui.setColor({1, 1, 1, 1});
  }
  // Rounded up, so 0.4 still reads 1 and the label shows 0 only when no health is left.
  gui.label(ui::GuiRect{x + 8, y + 2, barSize.x - 8, barSize.y},
            "HEALTH " + std::to_string(static_cast<int>(std::ceil(health))));
}

}  // namespace TarnHeliproject
