#pragma once

// An on-screen panel that the player can drag by its handle, hide and show with a button and zoom with
// a slider. Its show/hide state is the sprite its button shows: "Windowed" while the panel is visible.
// Drags tell the camera in use with the named message "gotDrag": false at each step, true at the end.

#include "platform/core/behaviour.h"
#include "platform/render/camera_component.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace TarnHeliproject {

class KXDrawContainerControl : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXDrawContainerControl";
  static void reflect(quelmo::TypeBuilder<KXDrawContainerControl>& t);

  static constexpr const char* kShownSpriteName = "Windowed";

  quelmo::Ref<quelmo::ui::Image> imageHideContainer;  // the show/hide button's image
  quelmo::ui::Sprite spriteHide;                      // on the button while the panel shows ("Windowed")
  quelmo::ui::Sprite spriteView;                      // on the button while the panel is hidden
  quelmo::Ref<quelmo::SceneObject> containerToHide;   // the content shown, hidden and zoomed
  quelmo::Ref<quelmo::ui::RectTransform> rectToDrag;  // what a drag moves
  quelmo::Ref<quelmo::Camera> cam;                    // optional: the camera for screen-to-world points
  quelmo::Ref<quelmo::Camera> currentCam;             // the camera in use, chosen at the start

  void onStart() override;
  void onDrag(const quelmo::PointerEvent& e) override;
  void onEndDrag(const quelmo::PointerEvent& e) override;

  void onSliderZoomChange(float val);
  void gotHideShowContailnerButton(quelmo::Ref<quelmo::SceneObject> _go);
};

}  // namespace TarnHeliproject
