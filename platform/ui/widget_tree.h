#pragma once

// Internal to platform/ui: walking the retained widgets of a scene.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/gui_types.h"
#include "platform/ui/rect_transform.h"

namespace quelmo::ui {

// The widgets of the active, enabled root canvases (canvases with no canvas above them), in draw order:
// canvases by sortingOrder then hierarchy order, each canvas's widgets depth first, parents before
// children, earlier siblings before later ones.
std::vector<RectTransform*> widgetsInDrawOrder(Scene& scene);

// Whether the object takes the pointer: an enabled Image or Text on it with raycastTarget set.
bool isRaycastTarget(const SceneObject& object);

// The topmost widget that takes the pointer at a screen point (pixels from the bottom left), or null.
SceneObject* widgetAt(Scene& scene, Vec2 screen);

// The screen-aligned bounds of a widget in interface rectangle form (pixels from the top left).
GuiRect screenBounds(const RectTransform& widget, float screenHeight);

// One line per visible widget component, in draw order, as formatGuiLine prints them:
// text "<text>", image "<sprite name>", button "<label>", toggle "on"/"off", slider "<value>",
// inputfield "<text>".
std::vector<std::string> widgetLines(Scene& scene, float screenHeight, std::optional<double> time);

}  // namespace quelmo::ui
