#pragma once

// A frame round the viewport of a camera inset (the helicopter's view from below): four bars of
// `border` pixels just outside the camera's pixel rectangle and a caption inside its top left, shown
// exactly while the camera draws. It sits on an object below the camera's object carrying a Canvas,
// which it keeps at the world origin (widgets take their canvas object's pose as the screen's).

#include <string>

#include "platform/core/behaviour.h"
#include "platform/render/camera_component.h"

namespace TarnHeliproject {

class KXViewFrame : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXViewFrame";
  static void reflect(quelmo::TypeBuilder<KXViewFrame>& t);

  quelmo::Ref<quelmo::Camera> camera;  // empty: the camera of the parent object
  float border = 3;                    // pixels
  quelmo::Color color{0.86f, 0.88f, 0.90f, 0.9f};
  std::string caption;

  void onStart() override;
  void onLateFrame() override;

 private:
  void place();
  quelmo::Ref<quelmo::SceneObject> bars_[4];
  quelmo::Ref<quelmo::SceneObject> caption_;
};

}  // namespace TarnHeliproject
