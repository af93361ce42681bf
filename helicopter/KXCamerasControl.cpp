/*
 * Keeps one camera of a list active at a time and hands the view back to camera 0 when the
 * helicopter is wrecked or destroyed. Start-up fills the gaps in the list, points the follow
 * script at the helicopter and stores the follow camera's pose. Cycling then moves through the
 * list by index, while the wreck path goes straight to element 0 and starts a routine that uses
 * the stored pose.
 */
#include "helicopter/KXCamerasControl.h"

#include <string>

#include "platform/input/input.h"

namespace TarnHeliproject {

using namespace quelmo;

void KXCamerasControl::reflect(TypeBuilder<KXCamerasControl>& t) {
  t.field("is2DGame", &KXCamerasControl::is2DGame);
  t.field("Cameras", &KXCamerasControl::Cameras);
  t.field("currentCamera", &KXCamerasControl::currentCamera);
  t.field("totCameras", &KXCamerasControl::totCameras);
  t.field("cameraFollowStartPos", &KXCamerasControl::cameraFollowStartPos);
  t.field("cameraFollowStartRot", &KXCamerasControl::cameraFollowStartRot);
  t.field("_NSF", &KXCamerasControl::_NSF);
  t.field("camera2D", &KXCamerasControl::camera2D);
  t.op("MUI_changeCamera", &KXCamerasControl::MUI_changeCamera);
  t.op("changeCameraBeforeDIE", &KXCamerasControl::changeCameraBeforeDIE);
}

void KXCamerasControl::onStart() {
  // A count below 1 could leave the list empty, and the accesses to Cameras[0] below need at least
  // one element.
  if (totCameras < 1) {
    log().error("KXCamerasControl on " + object().path() + ": totCameras is " + std::to_string(totCameras) +
                ", it must be at least 1; using 1");
    totCameras = 1;
  }
  if (Cameras.size() < static_cast<size_t>(totCameras)) {
    // An empty list is padded silently, because element 0 can still be found by name; only a
    // partly filled one is reported. With totCameras 3 and one camera given, two empty references
    // are added.
    if (!Cameras.empty())
      log().error("KXCamerasControl on " + object().path() + ": totCameras is " + std::to_string(totCameras) +
                  " but Cameras holds " + std::to_string(Cameras.size()) + "; the missing ones show nothing");
    Cameras.resize(static_cast<size_t>(totCameras));
  }
  if (!Cameras[0]) Cameras[0] = find("SharedCameraFollow");

  if (is2DGame) {
    if (!camera2D)
      if (SceneObject* o = find("camera2D")) camera2D = o->getComponent<Camera>();
    if (SceneObject* follow = Cameras[0].get()) follow->setActive(false);
    return;
  }
  SceneObject* follow = Cameras[0].get();
  if (!follow) {
    log().error(
        "KXCamerasControl on " + object().path() +
        ": no follow camera (Cameras element 0 is empty and there is no active \"SharedCameraFollow\")");
    return;
  }
  _NSF = follow->getComponent<NewSmoothFollow>();
  if (NewSmoothFollow* nsf = _NSF.get()) nsf->target = &object();
  follow->setActive(true);
  // Taken before any following has been done from here, so executeChange can put the camera back
  // in this pose after a wreck.
  cameraFollowStartPos = follow->transform().position();
  cameraFollowStartRot = follow->transform().rotation();
}

void KXCamerasControl::onFrame() {
  if (!is2DGame && inputOf(engine()).getKeyDown("C")) MUI_changeCamera();
}

void KXCamerasControl::deactivateAll() {
  // Covers the whole list, including cameras beyond totCameras that the cycle does not reach.
  // Empty references are skipped.
  for (const auto& camera : Cameras)
    if (SceneObject* o = camera.get()) o->setActive(false);
}

void KXCamerasControl::MUI_changeCamera() {
  if (is2DGame) return;
  // With totCameras 3 the index runs 0, 1, 2, 0; with 1 it stays at 0.
  currentCamera = currentCamera + 1 == totCameras ? 0 : currentCamera + 1;
  deactivateAll();
  // currentCamera is also a content field, so its range is checked before it is used as an index.
  // An empty element leaves no listed camera active.
  if (currentCamera >= 0 && static_cast<size_t>(currentCamera) < Cameras.size())
    if (SceneObject* o = Cameras[static_cast<size_t>(currentCamera)].get()) o->setActive(true);
  object().sendMessage("cameraAIM", Value(currentCamera == 1), Receiver::NotRequired);
}

void KXCamerasControl::changeCameraBeforeDIE() {
  // Reached from inside the damage behaviour's contact hook: a missing camera is reported here rather
  // than thrown, so the wreck itself (explosion, removal) still happens.
  if (is2DGame) {
    if (Camera* camera = camera2D.get())
      camera->object().sendMessage("restartLevel", Value(), Receiver::Required);
    else
      log().error("KXCamerasControl on " + object().path() + ": no 2D camera to restart the level");
    return;
  }
  deactivateAll();
  SceneObject* follow = Cameras.empty() ? nullptr : Cameras[0].get();
  if (follow) follow->setActive(true);
  startRoutine(executeChange());
  // The request goes to the follow camera's object, not the helicopter's: the helicopter is
  // removed 4.5 s after a wreck, before the reload at 6 s.
  if (NewSmoothFollow* nsf = _NSF.get())
    nsf->object().sendMessage("restartLevel", Value(), Receiver::Required);
  else
    log().error("KXCamerasControl on " + object().path() + ": no follow camera to restart the level");
}

Routine KXCamerasControl::executeChange() {
  // This wait is shorter than the 4.5 s until the wreck is removed, so the routine ends while the
  // helicopter still exists.
  co_await wait(kStopFollowingSeconds);
  // The target is cleared before the pose is written, so the follow script no longer holds the
  // helicopter as its target when the camera is put back.
  if (NewSmoothFollow* nsf = _NSF.get()) nsf->target.reset();
  if (SceneObject* follow = Cameras.empty() ? nullptr : Cameras[0].get())
    follow->transform().setPositionAndRotation(cameraFollowStartPos, cameraFollowStartRot);
}

void KXCamerasControl::onDestroy() {
  SceneObject* follow = Cameras.empty() ? nullptr : Cameras[0].get();
  // A follow camera that is itself about to be destroyed is left as it is.
  if (follow && !follow->destroyPending()) follow->setActive(true);
}

}  // namespace TarnHeliproject
