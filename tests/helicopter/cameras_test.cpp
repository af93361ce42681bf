// The helicopter's cameras: the cycle and "cameraAIM", the shared follow camera, and the hand-over and
// level reload when the helicopter is wrecked (with the real damage behaviour).

#include <cmath>

#include "helicopter/KXCamerasControl.h"
#include "helicopter/KXHeliDamageControl.h"
#include "helicopter/NewSmoothFollow.h"
#include "tests/helicopter/heli_fixture.h"

namespace quelmo::testing {
namespace {

using TarnHeliproject::KXCamerasControl;
using TarnHeliproject::KXHeliDamageControl;
using TarnHeliproject::NewSmoothFollow;

// Hears the camera switcher's "cameraAIM" on the helicopter.
class AimLog : public Behaviour {
 public:
  // The scene JSON refers to the class by this string, so it has to match the "type" entry in
  // kHeli.
  static constexpr const char* kTypeName = "AimLog";
  // Publishing the method as an operation under this string lets a message sent by name reach it.
  // A different string would leave the list below empty.
  static void reflect(TypeBuilder<AimLog>& t) { t.op("cameraAIM", &AimLog::cameraAIM); }
  // One entry per message in order of arrival, so a test can check both how often the message came
  // and with which value.
  std::vector<bool> aims;
  void cameraAIM(bool on) { aims.push_back(on); }
};

// The level's follow camera, and a helicopter with its aiming and cockpit cameras (element 0 of the
// list left empty, so the follow camera is found by name) and the damage behaviour.
const std::string kFollow =
    R"({"name": "SharedCameraFollow", "position": [5, 30, -40], "rotation": [20, 15, 0], "components": [
        {"type": "Camera"}, {"type": "NewSmoothFollow"}]})";
// Both child cameras start inactive, so the scene begins as "F..". The collisionFactor of 2 lies
// far below the speed of 30 that wreck() reports, so that contact destroys the helicopter.
const std::string kHeli =
    R"({"name": "Heli", "position": [0, 20, 0], "rotation": [0, 40, 0], "components": [
        {"type": "KXCamerasControl", "fields": {"Cameras": [null, {"ref": "Heli/Aim"}, {"ref": "Heli/Cockpit"}]}},
        {"type": "KXHeliDamageControl", "fields": {"collisionFactor": 2}}, {"type": "AimLog"}],
      "children": [
        {"name": "Aim", "active": false, "components": [{"type": "Camera"}]},
        {"name": "Cockpit", "active": false, "components": [{"type": "Camera"}]}]})";
const std::string kRock =
    R"({"name": "Rock", "position": [50, 0, 0], "components": [{"type": "BoxCollider"}]})";

// Fixture for scenes with one helicopter called "Heli". The accessors go through that object by
// name, so they work only while it exists; a test that goes on after the wreck takes its
// references beforehand.
class CamerasTest : public HeliFixture {
 protected:
  // The type has to be registered before a test calls load(), because kHeli names it.
  CamerasTest() { registry->add<AimLog>(); }

  KXCamerasControl& cameras() const { return get<KXCamerasControl>("Heli"); }
  // Dereferences the link without a check, so use it in a scene that has a follow camera, after
  // load() and a first step, as the tests here do.
  NewSmoothFollow& follow() const { return *cameras()._NSF; }
  // The follow camera, found through the list (look-ups by name miss it while it is inactive).
  SceneObject& followCamera() const { return *cameras().Cameras[0]; }
  // Which of follow, aim and cockpit cameras are active, as "F.." letters.
  std::string active() const {
    // Dereferences three elements, so the list must hold three live cameras. The test with a
    // missing camera checks followCamera() instead.
    std::string s;
    s += cameras().Cameras[0]->activeSelf() ? 'F' : '.';
    s += cameras().Cameras[1]->activeSelf() ? 'A' : '.';
    s += cameras().Cameras[2]->activeSelf() ? 'C' : '.';
    return s;
  }
  // Key down for one step, then up for one step, so that the next call is a new press and not a
  // key that is still held.
  void press(const char* key) const {
    input().queueKey(key, true);
    steps(1);
    input().queueKey(key, false);
    steps(1);
  }
  // A hard contact as the physics binding reports it.
  void wreck() const {
    // Handed straight to the damage behaviour, so the reaction can be checked before another step
    // runs. The scene must contain "Rock", since both the collider and the object are taken from
    // it.
    ContactInfo c;
    c.otherCollider = obj("Rock").getComponent("BoxCollider");
    c.otherObject = &obj("Rock");
    c.relativeVelocity = Vec3(0, 30, 0);
    get<KXHeliDamageControl>("Heli").onContact(c);
  }
  // Counts over the whole log, so a test takes the number before the wreck and compares against
  // it, rather than expecting a fixed value.
  size_t sceneLoads() const { return engine->log().countContaining("Loaded scene \"Test\""); }
};

TEST_F(CamerasTest, AtTheStartTheFollowCameraIsFoundByNameAimedAtTheHelicopterAndItsPoseKept) {
  load("[" + kFollow + "," + kHeli + "]");
  steps(1);
  auto& c = cameras();
  // Element 0 is null in the content, so a match here shows that the search by name filled it in.
  EXPECT_EQ(c.Cameras[0].get(), &obj("SharedCameraFollow"));
  EXPECT_EQ(c._NSF.get(), &follow());
  EXPECT_EQ(follow().target.get(), &obj("Heli"));
  EXPECT_EQ(active(), "F..");
  // The start pose is remembered because the camera is put back there 1 s after a wreck.
  EXPECT_EQ(c.cameraFollowStartPos, Vec3(5, 30, -40));
  EXPECT_NEAR(angleBetween(c.cameraFollowStartRot, eulerToQuat(Vec3(20, 15, 0))), 0, 0.01f);
  EXPECT_EQ(c.currentCamera, 0);
}

TEST_F(CamerasTest, KeyCCyclesThroughTheCamerasAndAnnouncesTheAimingOneOnly) {
  load("[" + kFollow + "," + kHeli + "]");
  steps(1);
  auto& aims = get<AimLog>("Heli").aims;
  // The states after the first, second and third press: aiming camera, cockpit camera, then back
  // round to the follow camera.
  const char* expected[] = {".A.", "..C", "F.."};
  for (int i = 0; i < 3; ++i) {
    press("C");
    // Gives 1, 2, 0: the third press wraps to the start of the list.
    EXPECT_EQ(cameras().currentCamera, (i + 1) % 3);
    EXPECT_EQ(active(), expected[i]) << "press " << i + 1;
  }
  // Each press sends the message, and the value tells whether the camera that came on is the
  // aiming one.
  EXPECT_EQ(aims, (std::vector<bool>{true, false, false})) << "true only after the first press";
  // No key event is queued for these steps, so the count must stay at three.
  steps(5);
  EXPECT_EQ(aims.size(), 3u) << "a held key acts once";

  // The touch handler does the same, by name, as the bridge sends it.
  obj("Heli").sendMessage("MUI_changeCamera", Value(&obj("Heli")), Receiver::Required);
  // The three presses ended on camera 0, so one more change brings up camera 1.
  EXPECT_EQ(active(), ".A.");
  EXPECT_EQ(aims.back(), true);
  expectNoErrors();
}

TEST_F(CamerasTest, WithoutAReceiverCameraAimIsNoError) {
  load("[" + kFollow + "," + kHeli + "]");
  // The listener goes but the helicopter stays, so the press below sends "cameraAIM" to an object
  // on which nothing hears it.
  engine->destroy(*obj("Heli").getComponent<AimLog>());
  steps(1);
  press("C");
  EXPECT_EQ(active(), ".A.");
  expectNoErrors();
}

TEST_F(CamerasTest, TheFollowCameraTurnsTheShortWayThroughNorthAndApproachesItsHeight) {
  // From heading 350 to heading 10 the short way is +20 degrees through north and the long way is
  // -340. The wanted height is 15, which is 5 above the target, so the camera has to come down
  // from 20.
  load(R"([{"name": "Target", "position": [0, 10, 0], "rotation": [0, 10, 0]},
           {"name": "Cam", "position": [0, 20, -10], "rotation": [0, 350, 0], "components": [
             {"type": "NewSmoothFollow", "fields": {"target": {"ref": "Target"}}}]}])");
  const Transform& cam = obj("Cam").transform();
  // Heading and height as the physics steps move them; unwrapped, so a turn through north shows as a rise
  // past 360.
  float heading = 350;
  bool firstStepSeen = false;
  // 150 frames at 60 per second are 2.5 s, or about 125 physics steps. By then 20 x 0.94^125 =
  // 0.01 degrees and 5 x 0.96^125 = 0.03 units remain, both inside the tolerances after the loop.
  for (int frame = 0; frame < 150; ++frame) {
    engine->step();
    // The signed turn since the last frame. The running heading can exceed 360, so it is wrapped
    // before the comparison: 361.2 is compared as 1.2.
    const float turned = deltaAngle(wrapAngle360(heading), cam.eulerAngles().y);
    // A frame is shorter than the 0.02 s physics step, so some frames move nothing. The exact
    // check waits for the first frame with a turn in it.
    if (!firstStepSeen && std::fabs(turned) > 0.01f) {
      firstStepSeen = true;
      EXPECT_NEAR(turned, 20 * 3 * 0.02f, 1e-3f) << "the first step closes 3 x 0.02 of the 20 degrees";
      // 20 - 5 x 0.04 = 19.8.
      EXPECT_NEAR(cam.position().y, 20 + (15 - 20) * 2 * 0.02f, 1e-4f) << "and 2 x 0.02 of the height";
    }
    EXPECT_GE(turned, -1e-3f) << "frame " << frame << ": never back through 340";
    // The largest step is the first, 1.2 degrees, and the second is 1.128, so the limit would
    // still allow two physics steps in one frame.
    EXPECT_LE(turned, 2.5f) << "frame " << frame;
    heading += turned;
  }
  EXPECT_TRUE(firstStepSeen);
  EXPECT_NEAR(heading, 370, 0.1f) << "20 degrees forwards, through north";
  EXPECT_NEAR(cam.position().y, 15, 0.05f);
  // Behind the target at `distance` on its heading, looking at it.
  const Vec3 toTarget = obj("Target").transform().position() - cam.position();
  // Measured in the horizontal plane, because the height difference of 5 is not part of the
  // following distance.
  EXPECT_NEAR(glm::length(Vec2(toTarget.x, toTarget.z)), 10, 1e-3f);
  EXPECT_NEAR(glm::dot(glm::normalize(toTarget), cam.forward()), 1, 1e-4f) << "looks at the target";
}

TEST_F(CamerasTest, WithoutATargetTheFollowCameraStaysWhereItIs) {
  load(R"([{"name": "Cam", "position": [3, 4, 5], "rotation": [10, 20, 0], "components": [
             {"type": "NewSmoothFollow"}]}])");
  steps(30);
  // An exact comparison: with no target the behaviour must not write the position, not even with a
  // tiny change.
  EXPECT_EQ(obj("Cam").transform().position(), Vec3(3, 4, 5));
  EXPECT_NEAR(angleBetween(obj("Cam").transform().rotation(), eulerToQuat(Vec3(10, 20, 0))), 0, 1e-3f);
}

TEST_F(CamerasTest, AWreckHandsTheViewToTheFollowCameraStopsItAfter1sAndReloadsTheLevelAfter6s) {
  load("[" + kFollow + "," + kHeli + "," + kRock + "]");
  steps(1);
  press("C");  // the aiming camera is current at the wreck
  ASSERT_EQ(active(), ".A.");
  runUntil(0.5);
  // Taken before the wreck, so that the reload shows up as exactly one more.
  const size_t loadsBefore = sceneLoads();
  // Fetched through the helicopter's list while the helicopter still exists. Being a Ref, it turns
  // false once its object is destroyed, which the checks after the reload rely on.
  Ref<SceneObject> followObject = &followCamera();
  auto& follower = follow();
  wreck();
  // No step runs between the wreck and this line, so it is the origin for every delay below.
  const double hit = engine->time();
  EXPECT_EQ(active(), "F..") << "at once";
  // The hand-over switches the camera objects directly and leaves the cycle's index on the aiming
  // camera.
  EXPECT_EQ(cameras().currentCamera, 1) << "not changed";
  EXPECT_EQ(follower.target.get(), &obj("Heli")) << "still following";
  steps(3);
  const Vec3 followed = followObject->transform().position();
  EXPECT_GT(glm::distance(followed, Vec3(5, 30, -40)), 1) << "it moved towards the helicopter";

  // The two checks stand 0.02 s either side of the 1 s mark. That is a little more than one frame,
  // so a timer that fires on a neighbouring frame still passes.
  runUntil(hit + 0.98);
  EXPECT_TRUE(follower.target);
  runUntil(hit + 1.02);
  EXPECT_FALSE(follower.target) << "stops following 1 s after the wreck";
  EXPECT_EQ(followObject->transform().position(), Vec3(5, 30, -40)) << "back at its start pose";
  EXPECT_NEAR(angleBetween(followObject->transform().rotation(), eulerToQuat(Vec3(20, 15, 0))), 0, 0.01f);
  // A follower still at work would pull the camera away from its start pose during these steps.
  steps(5);
  EXPECT_EQ(followObject->transform().position(), Vec3(5, 30, -40)) << "and stays there";

  // The damage behaviour removes the helicopter 4.5 s after the wreck; the follow camera stays on.
  runUntil(hit + 4.45);
  ASSERT_NE(engine->find("Heli"), nullptr);
  runUntil(hit + 4.55);
  EXPECT_EQ(engine->find("Heli"), nullptr);
  EXPECT_TRUE(followObject->activeSelf());

  // The helicopter has been gone for about 1.5 s when the reload falls due, so the pending reload
  // has to outlive the object that was wrecked.
  runUntil(hit + 5.95);
  EXPECT_EQ(sceneLoads(), loadsBefore);
  EXPECT_TRUE(followObject) << "the level has not been reloaded yet";
  runUntil(hit + 6.05);
  EXPECT_EQ(sceneLoads(), loadsBefore + 1) << "reloaded 6 s after the wreck";
  EXPECT_FALSE(followObject) << "a fresh copy of the level";
  // Found again because the reloaded level brings its own helicopter, although the old one was
  // removed at 4.5 s.
  EXPECT_NE(engine->find("Heli"), nullptr);
  expectNoErrors();
}

TEST_F(CamerasTest, DestroyingTheHelicopterActivatesTheFollowCamera) {
  load("[" + kFollow + "," + kHeli + "]");
  steps(1);
  press("C");
  // Has to be taken first, since followCamera() looks up the helicopter that is about to go.
  Ref<SceneObject> followObject = &followCamera();
  ASSERT_FALSE(followObject->activeSelf());
  engine->destroy(obj("Heli"));
  steps(1);
  EXPECT_TRUE(followObject->activeSelf()) << "the level keeps a live camera";
}

TEST_F(CamerasTest, AWreckIn2DReloadsAfter6sThroughThe2DCameraAndLeavesTheListAlone) {
  // Here "Aim" has no "active": false, so it starts switched on, and the checks below can tell
  // whether the 2D mode touches it.
  load(R"([{"name": "camera2D", "components": [{"type": "Camera"}, {"type": "NewSmoothFollow"}]},
           {"name": "SharedCameraFollow", "components": [{"type": "Camera"}, {"type": "NewSmoothFollow"}]},
           {"name": "Heli", "components": [
             {"type": "KXCamerasControl", "fields": {"is2DGame": true, "totCameras": 2,
                                                     "Cameras": [null, {"ref": "Heli/Aim"}]}}],
            "children": [{"name": "Aim", "components": [{"type": "Camera"}]}]}])");
  steps(1);
  auto& c = cameras();
  // This link holds the Camera component itself, while the elements of Cameras are scene objects.
  EXPECT_EQ(c.camera2D.get(), obj("camera2D").getComponent<Camera>());
  ASSERT_TRUE(c.Cameras[0]) << "found by name";
  EXPECT_EQ(c.Cameras[0]->name(), "SharedCameraFollow");
  EXPECT_FALSE(c.Cameras[0]->activeSelf()) << "2D: the follow camera is switched off at the start";
  press("C");
  EXPECT_EQ(c.currentCamera, 0) << "no cycling in 2D";
  EXPECT_TRUE(obj("Heli/Aim").activeSelf());

  const size_t loadsBefore = sceneLoads();
  // This helicopter has no damage behaviour, so the test sends the wreck's message itself. For the
  // same reason nothing removes the helicopter before the reload.
  obj("Heli").sendMessage("changeCameraBeforeDIE", Value(), Receiver::Required);
  const double wreck = engine->time();
  EXPECT_TRUE(obj("Heli/Aim").activeSelf()) << "the list is left alone";
  EXPECT_FALSE(c.Cameras[0]->activeSelf());
  runUntil(wreck + 5.95);
  EXPECT_EQ(sceneLoads(), loadsBefore);
  runUntil(wreck + 6.05);
  EXPECT_EQ(sceneLoads(), loadsBefore + 1);
  expectNoErrors();
}

TEST_F(CamerasTest, AWreckWithoutAFollowCameraIsReportedAndTheHelicopterStillGoes) {
  load("[" + kHeli + "," + kRock + "]");
  steps(1);
  // Counted before the wreck, because the later message contains these words too and would raise
  // the number.
  EXPECT_EQ(engine->log().countContaining("no follow camera"), 1u) << "reported at the start";
  wreck();
  EXPECT_EQ(engine->log().countContaining("no follow camera to restart the level"), 1u);
  EXPECT_TRUE(get<KXHeliDamageControl>("Heli").desroying);
  // The 4.5 s removal delay plus a margin of 0.1 s.
  runUntil(engine->time() + 4.6);
  EXPECT_EQ(engine->find("Heli"), nullptr) << "the wreck is removed all the same";
}

TEST_F(CamerasTest, AListShorterThanTotCamerasIsReportedAndPadded) {
  // The list has two entries for a count of three, so position 2 of the cycle has no camera behind
  // it.
  load("[" + kFollow +
       R"(, {"name": "Heli", "components": [
             {"type": "KXCamerasControl", "fields": {"totCameras": 3, "Cameras": [null, {"ref": "Heli/Aim"}]}}],
            "children": [{"name": "Aim", "active": false, "components": [{"type": "Camera"}]}]}])");
  steps(1);
  EXPECT_EQ(engine->log().countContaining("totCameras is 3 but Cameras holds 2"), 1u);
  EXPECT_EQ(cameras().Cameras.size(), 3u);
  press("C");
  press("C");
  // The cycle runs over the padded length, 0 to 1 to 2, and does not skip the empty place.
  EXPECT_EQ(cameras().currentCamera, 2);
  EXPECT_FALSE(followCamera().activeSelf()) << "the missing camera shows nothing";
  // From 2 the index wraps to 0, so the player gets out of the empty place with one more press.
  press("C");
  EXPECT_TRUE(followCamera().activeSelf());
}

}  // namespace
}  // namespace quelmo::testing
