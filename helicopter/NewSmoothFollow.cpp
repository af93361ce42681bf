/*
 * Derives each new pose from the current one: heading and height close a fraction of their
 * remaining gap, then the position is rebuilt behind the target at that heading. No smoothing
 * state is stored apart from the transform, so anything else that moves this object changes where
 * the next step starts.
 */
#include "helicopter/NewSmoothFollow.h"

#include "platform/core/engine.h"

namespace TarnHeliproject {

using namespace quelmo;

void NewSmoothFollow::reflect(TypeBuilder<NewSmoothFollow>& t) {
  t.field("target", &NewSmoothFollow::target);
  t.field("distance", &NewSmoothFollow::distance);
  t.field("height", &NewSmoothFollow::height);
  t.field("heightDamping", &NewSmoothFollow::heightDamping);
  t.field("rotationDamping", &NewSmoothFollow::rotationDamping);
  t.op("restartLevel", &NewSmoothFollow::restartLevel);
}

void NewSmoothFollow::onPhysicsStep() {
  SceneObject* followed = target.get();
  if (!followed) return;
  const float dt = engine().fixedDeltaTime();
  Transform& self = transform();
  const Transform& other = followed->transform();

  const float currentHeading = self.eulerAngles().y;
  const float turn = deltaAngle(currentHeading, other.eulerAngles().y);
  // With damping 3 and a 0.02 s step, 6% of the gap closes: from 350 towards 10 degrees, the turn
  // is 20 and the heading becomes 351.2. The clamp prevents overshooting on long steps.
  const float heading = currentHeading + turn * clamp01(rotationDamping * dt);

  const Vec3 targetPosition = other.position();
  const float currentHeight = self.position().y;
  const float wantedHeight = targetPosition.y + height;
  const float newHeight = currentHeight + (wantedHeight - currentHeight) * clamp01(heightDamping * dt);

  Vec3 position = targetPosition - eulerToQuat(Vec3(0.0f, heading, 0.0f)) * kVecForward * distance;
  position.y = newHeight;
  self.setPosition(position);
  self.lookAt(targetPosition, kVecUp);
}

void NewSmoothFollow::restartLevel() {
  startRoutine(reloadAfter(kRestartSeconds));
}

Routine NewSmoothFollow::reloadAfter(float seconds) {
  co_await wait(seconds);
  engine().loadScene(engine().sceneName());
}

}  // namespace TarnHeliproject
