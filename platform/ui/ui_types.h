#pragma once

#include "platform/core/type_registry.h"

namespace quelmo::ui {

// The retained widgets: Canvas, RectTransform, Text, Image, Button, Toggle, Slider, InputField. The
// executable calls it with every folder's.
void registerTypes(TypeRegistry& registry);

}  // namespace quelmo::ui
