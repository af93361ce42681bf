/*
 * Applies the frame rate at start, then quality and mouse-look choices made through the bound
 * operations. Either camera reference may be empty and is then skipped, but enabledRotation throws
 * for a camera without a MouseLook.
 */
#include "lobby/FramesPerSecond.h"

#include "platform/core/engine.h"
#include "platform/packages/mouse_look.h"

namespace {

// The camera's mouse-look component; a camera without one ends the call, as a missing component does.
quelmo::packages::MouseLook& mouseLookOf(quelmo::Camera& camera) {
  auto* look = camera.object().getComponent<quelmo::packages::MouseLook>();
  if (!look) throw quelmo::EmptyReference("\"" + camera.object().name() + "\" has no MouseLook");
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
  quelmo::Camera* cam = gamecam.get();
  if (!cam) return;
  // Only levels 0 and 3 set the far plane; others keep the previous one, so going from 3 to 1
  // leaves kFarClipBest.
  if (par == 0) cam->farClipPlane = kFarClipFastest;
  if (par == 3) cam->farClipPlane = kFarClipBest;
}

void FramesPerSecond::enabledRotation(int32_t par) {
  rotation = quelmo::Vec3(0.0f);
  if (par != 0 && par != 1) return;
  for (quelmo::Camera* cam : {gamecam.get(), carcam.get()}) {
    if (!cam) continue;
    mouseLookOf(*cam).setEnabled(par == 1);
    // Runs for 0 as well as 1, so turning mouse look off also returns the camera to zero local
    // rotation.
    cam->transform().setLocalRotation(quelmo::eulerToQuat(rotation));
  }
}
