/*
 * Flies one helicopter by splitting the work between frame and physics step. onFrame measures the
 * flight values, turns the controls into a new rotor_Velocity and watches the fuel; onPhysicsStep
 * turns that speed, with pitch and roll, into force and torque on the body. The two meet in member
 * fields, so each works with what the other last left there. onCreate settles ownership first,
 * because onFrame takes another path for a copy, which follows the streamed pose. References found
 * by name can still be empty while frames run, so their users test them.
 */
#include "helicopter/KXHelicopterScript.h"

#include <stdexcept>

#include "common/KXStaticVariable.h"
#include "helicopter/KXRotate.h"
#include "helicopter/heli_network.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/physics_system.h"
#include "platform/render/camera_component.h"
#include "platform/ui/gui.h"

namespace TarnHeliproject {

using namespace quelmo;
using physics::Rigidbody;

void KXHelicopterScript::reflect(TypeBuilder<KXHelicopterScript>& t) {
  using S = KXHelicopterScript;
  t.field("isMultiplayer", &S::isMultiplayer);
  t.field("is2DGame", &S::is2DGame);
  t.field("maxAltitude2DGame", &S::maxAltitude2DGame);
  t.field("maxAltitude", &S::maxAltitude);
  t.field("main_Rotor_GameObject", &S::main_Rotor_GameObject);
  t.field("tail_Rotor_GameObject", &S::tail_Rotor_GameObject);
  t.field("max_Rotor_Force", &S::max_Rotor_Force);
  t.field("max_Rotor_Velocity", &S::max_Rotor_Velocity);
  t.field("rotor_Velocity", &S::rotor_Velocity);
  t.field("rotor_Rotation", &S::rotor_Rotation);
  t.field("max_tail_Rotor_Force", &S::max_tail_Rotor_Force);
  t.field("max_Tail_Rotor_Velocity", &S::max_Tail_Rotor_Velocity);
  t.field("tail_Rotor_Velocity", &S::tail_Rotor_Velocity);
  t.field("tail_Rotor_Rotation", &S::tail_Rotor_Rotation);
  t.field("forward_Rotor_Torque_Multiplier", &S::forward_Rotor_Torque_Multiplier);
  t.field("sideways_Rotor_Torque_Multiplier", &S::sideways_Rotor_Torque_Multiplier);
  t.field("_speed", &S::_speed);
  t.field("main_Rotor_Active", &S::main_Rotor_Active);
  t.field("tail_Rotor_Active", &S::tail_Rotor_Active);
  t.field("v", &S::v);
  t.field("h_2", &S::h_2);
  t.field("v_2", &S::v_2);
  t.field("h", &S::h);
  t.field("altitude", &S::altitude);
  t.field("altitudeSensor", &S::altitudeSensor);
  t.field("speed", &S::speed);
  t.field("aerodynamicForce", &S::aerodynamicForce);
  t.field("airplaneangley", &S::airplaneangley);
  t.field("airplaneanglex", &S::airplaneanglex);
  t.field("airplaneanglez", &S::airplaneanglez);
  t.field("textMessageFuelAlert", &S::textMessageFuelAlert);
  t.field("fuel", &S::fuel);
  t.field("fuelConsume", &S::fuelConsume);
  t.field("_lightRedGreen", &S::_lightRedGreen);
  t.field("_greenRedMAT", &S::_greenRedMAT);
  t.field("keepLastY", &S::keepLastY);
  t.field("stopEngine", &S::stopEngine);
  t.field("alarmAS", &S::alarmAS);
  t.field("landingAltitudeAlarm", &S::landingAltitudeAlarm);
  t.field("atStartEngineIsStoped", &S::atStartEngineIsStoped);
  t.field("powerFactor", &S::powerFactor);
  t.field("waitTime", &S::waitTime);
  t.field("velocityThreshold", &S::velocityThreshold);
  t.field("lastOkTime", &S::lastOkTime);
  t.field("correctPlayerPos", &S::correctPlayerPos);
  t.field("correctPlayerRot", &S::correctPlayerRot);
  t.field("listToDeactivateOnRemotePlayer", &S::listToDeactivateOnRemotePlayer);
  t.field("controlledByInput", &S::controlledByInput);
  t.field("useKeyBoardCommands", &S::useKeyBoardCommands);
  t.field("mobile_v2", &S::mobile_v2);
  t.field("mobile_h2", &S::mobile_h2);
  t.field("showCameraUnderView", &S::showCameraUnderView);
  t.field("cameraUnderView", &S::cameraUnderView);
  t.field("flying", &S::flying);

  t.op<&S::MUI_keepQuote>("MUI_keepQuote");
  t.op<&S::RightHeli>("RightHeli");
  t.op<&S::gotVerticalDOWN>("gotVerticalDOWN");
  t.op<&S::gotVerticalUP>("gotVerticalUP");
  t.op<&S::gotVerticalDOWN_Back>("gotVerticalDOWN_Back");
  t.op<&S::gotVerticalUP_Back>("gotVerticalUP_Back");
  t.op<&S::gotHorizontalDOWN_DX>("gotHorizontalDOWN_DX");
  t.op<&S::gotHorizontalUP_DX>("gotHorizontalUP_DX");
  t.op<&S::gotHorizontalDOWN_SX>("gotHorizontalDOWN_SX");
  t.op<&S::gotHorizontalUP_SX>("gotHorizontalUP_SX");
  t.op<&S::gotStopEngine>("gotStopEngine");
  t.op<&S::gotDownEngineDOWN>("gotDownEngineDOWN");
  t.op<&S::gotDownEngineUP>("gotDownEngineUP");
  t.op("isFlying", &S::isFlying);
}

// --- creation and start ---

void KXHelicopterScript::onCreate() {
  max_Rotor_Force = KXStaticVariable::heliRotorMaxForce;
  body_ = object().getComponent<Rigidbody>();
  engineSound_ = object().getComponent<audio::AudioSource>();
  if (!isMultiplayer) return;
  useReliableDeltaSync(object());
  if (ownedLocally(object())) {
    controlledByInput = true;
  } else {
    becomeRemoteCopy();
  }
}

// Clearing owned_ is what sends onFrame down the stream-following path; the rest keeps local
// physics and behaviours from competing with the streamed pose.
void KXHelicopterScript::becomeRemoteCopy() {
  owned_ = false;
  controlledByInput = false;
  object().setTag("remote");
  for (const BehaviourRef& b : listToDeactivateOnRemotePlayer)
    if (Component* c = b.target.get()) c->setEnabled(false);
  if (Rigidbody* rb = body_.get()) {
    rb->useGravity = false;
    rb->isKinematic = true;
    rb->applySettings();
  }
  // The rotors of a copy spin without the flight model.
  for (const char* name : {"RotorTemplate", "tail_Rotor"}) {
    SceneObject* child = nullptr;
    // Depth first over the descendants: children go on the stack in reverse, so A, B is pushed as
    // B, A and A is visited first. Unlike findOwnOrScene, this also enters inactive objects and
    // has no fallback to the scene, so it cannot pick another helicopter's rotor.
    std::vector<SceneObject*> open(object().children().rbegin(), object().children().rend());
    while (!open.empty() && !child) {
      SceneObject* o = open.back();
      open.pop_back();
      if (o->name() == name)
        child = o;
      else
        open.insert(open.end(), o->children().rbegin(), o->children().rend());
    }
    if (!child) continue;
    if (auto* spinner = child->getComponent<KXRotate>()) spinner->setEnabled(true);
  }
}

void KXHelicopterScript::onStart() {
  stopEngine = atStartEngineIsStoped;
  if (isMultiplayer)
    startRoutine(multiplayerPostStart());
  else
    lookUpReferences(false);
}

Routine KXHelicopterScript::multiplayerPostStart() {
  co_await wait(1.0);
  lookUpReferences(true);
}

SceneObject* KXHelicopterScript::findOwnOrScene(std::string_view name) const {
  // Depth first in hierarchy order over the active descendants, then the whole scene.
  std::vector<SceneObject*> open(object().children().rbegin(), object().children().rend());
  while (!open.empty()) {
    SceneObject* o = open.back();
    open.pop_back();
    if (!o->activeInHierarchy()) continue;
    if (o->name() == name) return o;
    open.insert(open.end(), o->children().rbegin(), o->children().rend());
  }
  return engine().find(name);
}

// cameraUnderView is overwritten even by a failed search, while the other references keep their
// content value unless an object of that name turns up.
void KXHelicopterScript::lookUpReferences(bool withFuelText) {
  cameraUnderView = findOwnOrScene("Camera_below");
  // The under-view shows exactly while showCameraUnderView is set, from the start on: otherwise every
  // copy's camera would draw until its first H. A template ships its camera switched off, so that it
  // draws nothing either while the look-up waits (it must stay active to be found); from here on the
  // object's active flag alone says whether it shows.
  if (SceneObject* cam = cameraUnderView.get()) {
    for (Camera* c : cam->getComponents<Camera>()) c->setEnabled(true);
    cam->setActive(showCameraUnderView);
  }
  if (SceneObject* o = findOwnOrScene("_alarm")) alarmAS = o->getComponent<audio::AudioSource>();
  if (SceneObject* o = findOwnOrScene("lightRedGreen")) {
    _lightRedGreen = o->getComponent<MeshRenderer>();
    setLight(0);
  }
  if (SceneObject* o = findOwnOrScene("altitudeSensor")) altitudeSensor = o;
  if (withFuelText) {
    if (SceneObject* o = findOwnOrScene("textMessageFuelAlert")) {
      textMessageFuelAlert = o->getComponent<ui::Text>();
      if (ui::Text* text = textMessageFuelAlert.get()) text->setEnabled(false);
    }
  }
}

// --- small helpers ---

void KXHelicopterScript::setLight(int material) {
  // Without a light nothing shows the state; the helicopter templates all carry one.
  MeshRenderer* light = _lightRedGreen.get();
  // Returning before lightMaterial_ is written means emptyTank asks again in later frames until a
  // light exists.
  if (!light) return;
  // With one material in the list, 0 passes (0 >= 1 is false) and 1 throws, so a short list shows
  // up when red is first needed.
  if (material >= static_cast<int>(_greenRedMAT.size()))
    throw std::runtime_error(object().path() +
                             ": KXHelicopterScript._greenRedMAT needs a green and a red material, has " +
                             std::to_string(_greenRedMAT.size()));
  light->setMaterial(0, _greenRedMAT[material]);
  lightMaterial_ = material;
}

physics::MotionLocks KXHelicopterScript::currentLocks() const {
  const Rigidbody& rb = *body_;
  return physics::MotionLocks{rb.freezePositionX, rb.freezePositionY, rb.freezePositionZ,
                              rb.freezeRotationX, rb.freezeRotationY, rb.freezeRotationZ};
}

// Overwrites all six flags, so locks set by content are replaced, not merged.
void KXHelicopterScript::setLocks(const physics::MotionLocks& l) {
  Rigidbody& rb = *body_;
  rb.freezePositionX = l.positionX;
  rb.freezePositionY = l.positionY;
  rb.freezePositionZ = l.positionZ;
  rb.freezeRotationX = l.rotationX;
  rb.freezeRotationY = l.rotationY;
  rb.freezeRotationZ = l.rotationZ;
  rb.applySettings();
}

flight::ControlSettings KXHelicopterScript::controlSettings() const {
  return flight::ControlSettings{useKeyBoardCommands, is2DGame, powerFactor};
}

flight::AxisReadings KXHelicopterScript::readAxes() const {
  const Input& in = inputOf(engine());
  flight::AxisReadings a;
  a.vertical = in.getAxis("Vertical");
  a.horizontal = in.getAxis("Horizontal");
  a.vertical2 = in.getAxis("Vertical2");
  a.horizontal2 = in.getAxis("Horizontal2");
  // The on-screen joystick feeds the input's virtual axes of the same names; touch mode reads them
  // alone, so held keys never steer a helicopter flown by touch.
  a.touchVertical = in.virtualAxis("Vertical");
  a.touchHorizontal = in.virtualAxis("Horizontal");
  return a;
}

float KXHelicopterScript::currentHoverSpeed() const {
  return flight::hoverSpeed(body_->mass, physics::physicsOf(engine()).gravity().y, max_Rotor_Force);
}

// --- operations ---

void KXHelicopterScript::MUI_keepQuote() {
  keepLastY = !keepLastY;
  if (keepLastY) {
    setLight(1);
    setLocks(flight::holdLocks(is2DGame));
    // A negative pitch input left from before the hold is dropped: -0.4 becomes 0, while 0.4
    // stays.
    if (v < 0) v = 0;
  } else {
    setLight(0);
    setLocks(flight::releasedLocks(is2DGame));
  }
}

void KXHelicopterScript::RightHeli() {
  Transform& t = transform();
  t.setPositionAndRotation(t.position() + kVecUp, flight::uprightRotation(t.rotation()));
}

// --- networking ---

void KXHelicopterScript::writeStreamState(Vec3& position, Quat& rotation) const {
  position = transform().position();
  rotation = transform().rotation();
}

// Stores the target and moves nothing; onFrame carries the copy towards it.
void KXHelicopterScript::readStreamState(Vec3 position, Quat rotation) {
  correctPlayerPos = position;
  correctPlayerRot = rotation;
}

void KXHelicopterScript::onSerializeState(net::StateStream& stream) {
  if (stream.isWriting()) {
    Vec3 p;
    Quat q;
    writeStreamState(p, q);
    stream.writePose(p, q);
  } else {
    Vec3 p;
    Quat q;
    stream.readPose(p, q);
    readStreamState(p, q);
  }
}

// --- physics step ---

void KXHelicopterScript::onPhysicsStep() {
  // Charged per physics step without a time factor, so a different step length changes the use per
  // second. At 0.001 and half rotor speed a step costs 0.0005; a full tank of 100 at full speed
  // lasts about 100000 steps. Nothing here stops the value from going below 0, which is the sign
  // fuelAlert waits for.
  fuel -= fuelConsume * rotor_Velocity;
  // A working copy of all four inputs. v and h_2 are copied back here; v_2 and h are powerStep's
  // to change, so a change to them in this copy would be lost.
  flight::Controls c{v, h_2, v_2, h};
  flight::readPitchAndRoll(c, controlSettings(), readAxes(), altitude, mobile_h2);
  v = c.v;
  h_2 = c.h_2;

  const flight::RotorSettings s{max_Rotor_Force,
                                forward_Rotor_Torque_Multiplier,
                                sideways_Rotor_Torque_Multiplier,
                                _speed,
                                max_tail_Rotor_Force,
                                main_Rotor_Active,
                                tail_Rotor_Active};
  // Loads use the pitch and roll just read, but the rotor and tail values from the latest
  // powerStep, since those change per frame.
  const flight::RotorLoads loads = flight::rotorLoads(s, rotor_Velocity, tail_Rotor_Velocity, v, h_2);
  Rigidbody& rb = *body_;
  if (main_Rotor_Active) {
    rb.addRelativeForce(loads.force);
    if (auto level =
            flight::levelledRotation(transform().rotation(), engine().fixedDeltaTime(), rotor_Velocity))
      transform().setRotation(*level);
  }
  // Applied even with the main rotor inactive: the settings in s carry both active flags, so
  // rotorLoads can account for them.
  rb.addRelativeTorque(loads.torque);
}

// --- frame ---

void KXHelicopterScript::uprightCheck() {
  const float bodySpeed = body_ ? glm::length(body_->velocity()) : 0.0f;
  // Each good check restarts the wait. With waitTime 3 and a last good check at 10 s, RightHeli
  // runs from the first frame after 13 s and repeats each frame until a check succeeds again.
  if (flight::uprightOrMoving(transform().up(), bodySpeed, velocityThreshold))
    lastOkTime = static_cast<float>(time());
  if (time() > lastOkTime + waitTime) RightHeli();
}

void KXHelicopterScript::hotKeys() {
  if (ui::Gui::chatOpen()) return;
  const Input& in = inputOf(engine());
  if (in.getKeyDown("H")) {
    // The flag flips even while the camera is unknown; lookUpReferences applies it once the camera
    // is found.
    showCameraUnderView = !showCameraUnderView;
    if (SceneObject* cam = cameraUnderView.get()) cam->setActive(showCameraUnderView);
  }
  if (in.getKeyDown("Z")) MUI_keepQuote();
  if (in.getKeyDown("L")) stopEngine = !stopEngine;
}

void KXHelicopterScript::measureFlight() {
  altitude = 0;
  if (SceneObject* sensor = altitudeSensor.get()) {
    if (auto hit = physics::physicsOf(engine()).raycast(sensor->transform().position(), kVecDown))
      altitude = hit->distance;
  }
  // fuelAlert plays the same source; the isPlaying test keeps either from restarting a sound that
  // is still running.
  if (flight::inLandingAlarmBand(altitude, landingAltitudeAlarm))
    if (audio::AudioSource* alarm = alarmAS.get(); alarm && !alarm->isPlaying()) alarm->play();
  const Vec3 e = transform().eulerAngles();
  airplaneangley = e.y;
  airplaneanglex = e.x;
  airplaneanglez = e.z;
  // Metres per second to miles per hour: 10 becomes 22.37.
  speed = body_ ? glm::length(body_->velocity()) * 2.237f : 0.0f;
  // powerStep runs later in the frame, so the pitch follows the previous frame's rotor speed.
  if (audio::AudioSource* engineSound = engineSound_.get()) engineSound->setPitch(rotor_Velocity);
}

void KXHelicopterScript::spinRotorModels() {
  // Each model's rotation is built from the helicopter's rotation and a stored angle, not added to
  // the model's current one, so errors do not pile up and a rotation set on the model elsewhere is
  // overwritten.
  const Quat heli = transform().rotation();
  const float dt = deltaTime();
  if (main_Rotor_Active)
    main_Rotor_GameObject->transform().setRotation(heli * eulerToQuat(Vec3(-90.0f, rotor_Rotation, 0.0f)));
  if (tail_Rotor_Active)
    tail_Rotor_GameObject->transform().setRotation(heli * eulerToQuat(Vec3(tail_Rotor_Rotation, 0.0f, 0.0f)));
  // Kept in 0..360: an angle that only grew would lose the frame's step to float rounding within
  // hours (at 2^24 degrees a float no longer holds single degrees).
  rotor_Rotation = wrapAngle360(rotor_Rotation + max_Rotor_Velocity * rotor_Velocity * dt);
  // Both models turn with rotor_Velocity; tail_Rotor_Velocity goes to rotorLoads instead. At half
  // speed and 0.02 s the main rotor gains 7200 x 0.5 x 0.02 = 72 degrees, so 350 wraps to 62, and
  // the tail gains 22. The new angles show in the next frame.
  tail_Rotor_Rotation = wrapAngle360(tail_Rotor_Rotation + max_Tail_Rotor_Velocity * rotor_Velocity * dt);
}

void KXHelicopterScript::powerStep() {
  // The counterpart of the input step in onPhysicsStep: v_2 and h are kept and the copy's v and
  // h_2 dropped. stopEngine takes effect through this call.
  flight::Controls c{v, h_2, v_2, h};
  flight::readCollectiveAndYaw(c, controlSettings(), readAxes(), altitude, mobile_v2, stopEngine);
  v_2 = c.v_2;
  h = c.h;

  // Kept apart so that the tail command uses the speed from before this frame's change, wherever
  // rotor_Velocity is assigned.
  const float r = rotor_Velocity;
  const float next = flight::nextRotorSpeed(r, v_2, currentHoverSpeed(), deltaTime());
  tail_Rotor_Velocity = flight::tailCommand(max_Rotor_Force, r, max_tail_Rotor_Force, h);
  // A next of 1.04 would be stored as 1, which keeps fuel use, sound pitch and model spin within
  // their full-speed values.
  rotor_Velocity = clamp01(next);
  aerodynamicForce = rotor_Velocity;
}

void KXHelicopterScript::fuelAlert() {
  if (!(fuel < 10)) return;
  if (ui::Text* text = textMessageFuelAlert.get()) {
    text->setText(flight::fuelAlertText(fuel));
    text->setEnabled(true);
  }
  if (audio::AudioSource* alarm = alarmAS.get(); alarm && !alarm->isPlaying()) alarm->play();
  // An empty tank is a value below 0, not 0 itself: 0.0004 left minus a step of 0.0008 gives
  // -0.0004 and stops the engine.
  if (fuel < 0) emptyTank();
}

void KXHelicopterScript::emptyTank() {
  // Every frame of an empty tank forces the engine and the hold off, so a switch-on lasts at most to
  // the end of its frame; the light and the locks are only set again when something changed them (the
  // hold's toggle does both).
  stopEngine = true;
  keepLastY = false;
  if (lightMaterial_ != 1) setLight(1);
  if (!(currentLocks() == physics::MotionLocks{})) setLocks(physics::MotionLocks{});
}

void KXHelicopterScript::onFrame() {
  uprightCheck();
  if (isMultiplayer && !owned_) {
    const flight::Pose now{transform().position(), transform().rotation()};
    const flight::Pose next = flight::followStream(now, {correctPlayerPos, correctPlayerRot}, deltaTime());
    transform().setPositionAndRotation(next.position, next.rotation);
    // Leaving here keeps keys, fuel and power from acting on a copy, so a key press reaches just
    // the helicopters owned by this peer.
    return;
  }
  // The order matters: keys come first so a switched engine counts in this frame's powerStep,
  // measureFlight supplies the altitude that powerStep passes on, and fuelAlert follows both so
  // that emptyTank overrides a switch-on made by key.
  hotKeys();
  measureFlight();
  spinRotorModels();
  powerStep();
  fuelAlert();
  if (keepLastY && aerodynamicForce < 0.52f) keepLastY = false;
  const Vec3 p = transform().position();
  // Works on the position left by the steps above; an empty result leaves it alone, otherwise y is
  // replaced while x and z stay.
  if (auto y = flight::ceilingHeight(p.y, is2DGame, maxAltitude2DGame, maxAltitude))
    transform().setPosition(Vec3(p.x, *y, p.z));
}

}  // namespace TarnHeliproject
