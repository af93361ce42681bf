/*
 * Adds every component type of the retained interface, the three small-screen behaviours included,
 * to the type registry given by the caller. A new widget type needs its own add call here, along
 * with its header above.
 */
#include "platform/ui/ui_types.h"

#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/small_screen.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"

namespace quelmo::ui {

void registerTypes(TypeRegistry& registry) {
  registry.add<Canvas>();
  registry.add<RectTransform>();
  registry.add<Text>();
  registry.add<Image>();
  registry.add<Button>();
  registry.add<Toggle>();
  registry.add<Slider>();
  registry.add<InputField>();
  registry.add<CompactPlace>();
  registry.add<FitToScreen>();
  registry.add<FoldingPanel>();
}

}  // namespace quelmo::ui
