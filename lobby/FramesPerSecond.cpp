#include "lobby/FramesPerSecond.h"

#include <stdexcept>

namespace {

// The camera's mouse-look component; a camera without one ends the call, as a missing component does.
quelmo::Component& mouseLookOf(quelmo::Component& camera) {
  quelmo::Component* look = camera.object().getComponent("MouseLook");
  if (!look) throw std::runtime_error("\"" + camera.object().name() + "\" has no MouseLook");
  return *look;
}

}  // namespace

void FramesPerSecond::reflect(quelmo::TypeBuilder<FramesPerSecond>& t) {
  t.field("gamecam", &FramesPerSecond::gamecam);
  t.field("carcam", &FramesPerSecond::carcam);
  t.field("rotation", &FramesPerSecond::rotation);
  t.op("SetQuality", &FramesPerSecond::SetQuality);
  t.op("enabledRotation", &FramesPerSecond::enabledRotation);
}

void FramesPerSecond::onStart() {
  engine().setTargetFrameRate(kFrameRate);
}

void FramesPerSecond::SetQuality(int32_t par) {
  engine().setQualityLevel(par, true);
  quelmo::Component* cam = gamecam.get();
  if (!cam) return;
  if (par == 0) quelmo::ui::setFieldByName(*cam, "farClipPlane", quelmo::Value(kFarClipFastest));
  if (par == 3) quelmo::ui::setFieldByName(*cam, "farClipPlane", quelmo::Value(kFarClipBest));
}

void FramesPerSecond::enabledRotation(int32_t par) {
  rotation = quelmo::Vec3(0.0f);
  if (par != 0 && par != 1) return;
  for (quelmo::ui::CameraRef* cam : {&gamecam, &carcam}) {
    quelmo::Component* c = cam->get();
    if (!c) continue;
    mouseLookOf(*c).setEnabled(par == 1);
    c->transform().setLocalRotation(quelmo::eulerToQuat(rotation));
  }
}
