/*
 * Draws the instrument panel for one vehicle with immediate-mode calls. Each onGui finds the
 * vehicle through a car camera, works out the panel rectangle for the current screen and draws the
 * parts at offsets from its corner, all multiplied by `scale`. The camera list is cached against
 * the scene's tree version, but the vehicle is resolved anew on each call, so a change of target
 * shows at once.
 */
#include "platform/packages/car_dashboard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/engine.h"
#include "platform/core/type_registry.h"
#include "platform/packages/car_camera.h"
#include "platform/packages/wheeled_vehicle.h"
#include "platform/ui/gui_system.h"
#include "platform/ui/small_screen.h"

namespace quelmo::packages {

void CarDashboard::reflect(TypeBuilder<CarDashboard>& t) {
  t.field("selectorActive", &CarDashboard::selectorActive);
  t.field("carCamera", &CarDashboard::carCamera);
  t.field("scale", &CarDashboard::scale);
  t.field("anchor", &CarDashboard::anchor);
  t.field("margin", &CarDashboard::margin);
  t.field("compactBelow", &CarDashboard::compactBelow);
  t.field("compactAnchor", &CarDashboard::compactAnchor);
  t.field("compactMargin", &CarDashboard::compactMargin);
}

std::string CarDashboard::gearText(int gear) {
  if (gear < 0) return "R";
  if (gear == 0) return "N";
  return std::to_string(gear);
}

WheeledVehicle* CarDashboard::shownVehicle() const {
  auto vehicleOf = [](const CarCamera* c) -> WheeledVehicle* {
    SceneObject* t = c ? c->playerCar.get() : nullptr;
    return t ? t->getComponentInParent<WheeledVehicle>() : nullptr;
  };
  // A camera that is set decides alone: if it follows no vehicle the result is null, without a
  // search of the scene.
  if (CarCamera* c = carCamera.get()) return vehicleOf(c);
  for (const Ref<CarCamera>& ref : sceneCameras()) {
    CarCamera* c = ref.get();
    // The cached references can be empty or switched off, so each is tested before use.
    if (!c || !c->isActiveAndEnabled()) continue;
    if (WheeledVehicle* v = vehicleOf(c)) return v;
  }
  return nullptr;
}

// Which cameras there are (and are active) changes only with the scene's tree; what each follows is
// read fresh every frame.
const std::vector<Ref<CarCamera>>& CarDashboard::sceneCameras() const {
  const uint64_t version = engine().scene().treeVersion();
  // The cached version starts at UINT64_MAX, which makes the first call fill the list.
  if (version != camerasVersion_) {
    cameras_.clear();
    for (CarCamera* c : engine().findObjectsOfType<CarCamera>()) cameras_.emplace_back(c);
    camerasVersion_ = version;
  }
  return cameras_;
}

glm::vec4 CarDashboard::panelRect(glm::ivec2 screen) const {
  // The offsets in onGui rely on this size: the last text row ends at 95 + 18 = 113 of the 118
  // units.
  const float w = 260 * scale, h = 118 * scale;
  const bool compact = ui::screenBelow(Vec2(screen), compactBelow);
  const Vec2 edge = (compact ? compactMargin : margin) * scale;
  // The room left for the panel to slide in, held at zero when the screen is too small. At 1920 x
  // 1080 with the defaults it is 1628 x 930, so anchor (1, 1) puts the panel at (1644, 946), 16
  // pixels from the right and bottom edges.
  const Vec2 free = glm::max(Vec2(screen) - Vec2(w, h) - 2.0f * edge, Vec2(0));
  const Vec2 at = edge + glm::clamp(compact ? compactAnchor : anchor, Vec2(0), Vec2(1)) * free;
  return {at.x, at.y, w, h};
}

void CarDashboard::onGui() {
  if (selectorActive) return;
  WheeledVehicle* v = shownVehicle();
  if (!v) return;
  ui::Gui& gui = ui::GuiSystem::of(engine()).immediate();
  const glm::vec4 panel = panelRect(gui.screenSize());
  const float s = scale;
  const float x = panel.x, y = panel.y, w = panel.z, h = panel.w;
  gui.box({x, y, w, h});

  char text[64];
  // The absolute value shows reversing as a positive speed.
  std::snprintf(text, sizeof text, "%d km/h", static_cast<int>(std::lround(std::abs(v->speedKmh()))));
  // A local copy: a change to it has no effect on drawing until setSkin is called again.
  ui::GuiSkin skin = gui.skin();
  skin.fontSize = 30 * s;
  gui.setSkin(skin);
  gui.label({x + 12 * s, y + 8 * s, 170 * s, 40 * s}, text);
  skin.fontSize = 34 * s;
  gui.setSkin(skin);
  gui.label({x + w - 52 * s, y + 6 * s, 44 * s, 44 * s}, gearText(v->gear()));
  skin.fontSize = 14 * s;
  gui.setSkin(skin);

  // Rev counter: segments, the last fifth red.
  const int segments = 20;
  // The divisor is at least 1, so a vehicle without a rev limit does not divide by zero.
  const float u = std::clamp(v->rpm() / std::max(1.0f, v->maxEngineRpm()), 0.0f, 1.05f);
  const float segW = (w - 24 * s) / segments;
  const glm::vec4 boxColour = skin.boxBackground;
  for (int i = 0; i < segments; ++i) {
    // A segment lights once the revs reach its middle: at half the limit, segments 0 to 9 are lit.
    const bool lit = (i + 0.5f) / segments <= u;
    const bool red = i >= segments * 4 / 5;
    skin.boxBackground = lit ? (red ? glm::vec4(0.95f, 0.2f, 0.15f, 1) : glm::vec4(0.3f, 0.9f, 0.4f, 1))
                             : glm::vec4(0.25f, 0.27f, 0.3f, 0.8f);
    gui.setSkin(skin);
    gui.box({x + 12 * s + i * segW, y + 56 * s, segW - 2 * s, 16 * s});
  }
  // The bar changed the box background, so the saved colour goes back before anything else is
  // drawn.
  skin.boxBackground = boxColour;
  gui.setSkin(skin);
  // Rounded to the nearest ten, 3456 showing as 3460, which keeps the last digit from flickering.
  std::snprintf(text, sizeof text, "%d rpm", static_cast<int>(std::lround(v->rpm() / 10.0f) * 10));
  gui.label({x + 12 * s, y + 76 * s, 120 * s, 18 * s}, text);
  if (v->damage > 0.01f) {
    std::snprintf(text, sizeof text, "damage %d%%", static_cast<int>(std::lround(v->damage * 100)));
    gui.label({x + 140 * s, y + 76 * s, 110 * s, 18 * s}, text);
  }
  // Passed as an argument, so a percent sign in the name stays plain text; names over 63 bytes are
  // cut to fit the buffer.
  std::snprintf(text, sizeof text, "%s", v->handling().name.c_str());
  gui.label({x + 12 * s, y + 95 * s, 200 * s, 18 * s}, text);
}

}  // namespace quelmo::packages
