#pragma once

// Shows an avatar's name tag over the avatar on the screen. The tag is a screen-space interface (a
// Canvas on this object, which sits where the tag belongs, above the avatar's head or rotor); each
// frame after the avatars and cameras moved, `plate` (a widget below this object, carrying the tag's
// texts) is put at the main camera's screen point of this object, upright, and hidden while this
// point lies behind the camera or farther than `maxDistance`. The texts are displayedName's (in the
// avatar templates Myname1 is the name and Myname2 its shadow, drawn first).
//
//   {"name": "NameTag", "position": [0, 2.2, 0],
//    "components": [{"type": "Canvas"}, {"type": "NameTagView", "fields": {"plate": {"ref": ".../Plate"}}}],
//    "children": [{"name": "Plate", "components": [{"type": "RectTransform", ...}], "children": [...]}]}

#include "platform/core/behaviour.h"
#include "platform/ui/rect_transform.h"

class NameTagView : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "NameTagView";
  static void reflect(quelmo::TypeBuilder<NameTagView>& t);

  quelmo::Ref<quelmo::ui::RectTransform> plate;  // moved over the anchor; hidden when out of sight
  float maxDistance = 150;                       // world units from the camera
  quelmo::Vec2 screenOffset{0.0f, 0.0f};         // pixels from the anchor's point, y up

  void onLateFrame() override;
};
