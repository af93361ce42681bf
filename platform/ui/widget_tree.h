#pragma once

// Internal to platform/ui: walking the retained widgets of a scene.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/engine_system.h"
#include "platform/ui/gui_types.h"
#include "platform/ui/rect_transform.h"

namespace quelmo::ui {

class Canvas;

// The widgets of the active, enabled root canvases (canvases with no canvas above them), in draw order:
// canvases by sortingOrder then hierarchy order, each canvas's widgets depth first, parents before
// children, earlier siblings before later ones. The order is kept between calls: the scene is walked
// again only when its tree changed (see Scene::treeVersion), and the canvases are re-sorted only when
// a sortingOrder changed, so asking every frame costs a comparison per canvas.
class WidgetOrder {
 public:
  const std::vector<RectTransform*>& of(Scene& scene);
  // Forgets the scene (before it goes).
  void reset();

 private:
  struct CanvasWidgets {
    Canvas* canvas;
    int32_t sortingOrder;  // when the widgets were last put in order
    std::vector<RectTransform*> widgets;
  };
  bool sortingChanged() const;
  void sort();

  const Scene* scene_ = nullptr;
  uint64_t version_ = 0;
  std::vector<CanvasWidgets> canvases_;  // hierarchy order
  std::vector<RectTransform*> widgets_;
};

// Whether the object takes the pointer: an enabled Image or Text on it with raycastTarget set.
bool isRaycastTarget(const SceneObject& object);

// The topmost widget of `widgets` (in draw order) that takes the pointer at a screen point (pixels from
// the bottom left), or null.
SceneObject* widgetAt(const std::vector<RectTransform*>& widgets, Vec2 screen);

// The screen-aligned bounds of a widget in interface rectangle form (pixels from the top left).
GuiRect screenBounds(const RectTransform& widget, float screenHeight);

// One line per visible widget component of `widgets` (in draw order), as formatGuiLine prints them:
// text "<text>", image "<sprite name>", button "<label>", toggle "on"/"off", slider "<value>",
// inputfield "<text>".
std::vector<std::string> widgetLines(const std::vector<RectTransform*>& widgets, float screenHeight,
                                     std::optional<double> time);

}  // namespace quelmo::ui
