// The physics components on real scenes: events reaching behaviours, queries seeing transform writes,
// bodies and transforms in step, compound bodies, the character controller.

#include <cmath>

#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/shape_colliders.h"
#include "tests/platform/physics/scene_fixture.h"

namespace quelmo::testing {
namespace {

using physics::CharacterController;
using physics::Collider;
using physics::ForceMode;
using physics::Rigidbody;
using physics::Triggers;

// A floor whose top face lies at y = 0.
const std::string kFloor =
    R"({"name": "Floor", "position": [0, -0.5, 0], "components": [
        {"type": "BoxCollider", "fields": {"size": [40, 1, 40]}}, {"type": "HitLog"}]})";

// Builds small scenes from JSON and checks that colliders, bodies and behaviours agree with the
// physics world behind them. A test loads a scene, changes components or transforms, steps the
// engine where the effect needs a step, then reads HitLog records, raycasts or poses. Transform
// writes and activation have to show in queries at once, while forces and plain field writes wait
// for a step or a refresh. Unless a test sets a size, boxes are 1 unit wide and spheres have
// radius 0.5, which the expected distances rely on.
class PhysicsBindingTest : public SceneFixture {};

// The reported speed has to be the one before the solver stops the box, not what is left
// afterwards. Both sides get the same contact seen from their own end, with velocity and normal
// reversed.
TEST_F(PhysicsBindingTest, ContactReportsTheImpactSpeedToBothSides) {
  struct Case {
    float speed;     // set at the start; 0: dropped under gravity from `height`
    float height;    // of the box's bottom above the floor
    float expected;  // impact speed
    float tolerance;
  };
  // The first two boxes fly without gravity, so they arrive at exactly the set speed. The third
  // falls 2.5 units and reaches sqrt(2 * 9.81 * 2.5) = 7.0; speed grows by about 0.2 in each 0.02
  // s step, so the moment of contact shifts it and the tolerance is wider.
  for (Case c : {Case{3, 0.05f, 3, 1e-3f}, Case{15, 0.25f, 15, 1e-3f}, Case{0, 2.5f, 7.0f, 0.25f}}) {
    SCOPED_TRACE(c.expected);
    // The box's collider sits on a child: the floor must hear of the body's object, the collider of the
    // child, and the child hears of the contact too.
    load("[" + kFloor + R"(,
      {"name": "Box", "position": [0, )" +
         std::to_string(0.5f + c.height) + R"(, 0], "components": [
         {"type": "Rigidbody", "fields": {"useGravity": )" +
         (c.speed > 0 ? "false" : "true") + R"(}},
         {"type": "HitLog"}, {"type": "HitLog", "enabled": false}],
       "children": [{"name": "Hull", "components": [{"type": "BoxCollider"}, {"type": "HitLog"}]}]}])");
    if (c.speed > 0) get<Rigidbody>("Box").setVelocity({0, -c.speed, 0});
    // The enabled log is element 0 and the disabled one element 1, in the order the scene lists
    // them.
    auto logs = obj("Box").getComponents<HitLog>();
    auto& floorLog = get<HitLog>("Floor");
    // Stops at the first contact, so a later bounce cannot add a second one. The longest fall
    // takes about 0.71 s, or 36 steps, well inside the 60.
    for (int i = 0; i < 60 && floorLog.contacts.empty(); ++i) engine->step();

    // Has to be an ASSERT, since the next line takes element 0.
    ASSERT_EQ(floorLog.contacts.size(), 1u);
    const ContactInfo& seenByFloor = floorLog.contacts[0];
    EXPECT_NEAR(glm::length(seenByFloor.relativeVelocity), c.expected, c.tolerance);
    EXPECT_GT(seenByFloor.relativeVelocity.y, 0) << "the floor's velocity minus the falling box's";
    // The other object is the one that carries the Rigidbody, while the other collider is the
    // exact shape that touched, here on the child.
    EXPECT_EQ(seenByFloor.otherObject.get(), &obj("Box"));
    EXPECT_EQ(seenByFloor.otherCollider.get(), obj("Hull").getComponent<physics::BoxCollider>());
    ASSERT_FALSE(seenByFloor.points.empty());
    EXPECT_NEAR(seenByFloor.points[0].normal.y, -1, 1e-3f) << "from the box towards the floor";
    // At 15 units/s the box travels 0.3 in a step, so the point may lie that far from the floor's
    // face.
    EXPECT_NEAR(seenByFloor.points[0].point.y, 0, 0.35f);

    ASSERT_EQ(logs[0]->contacts.size(), 1u);
    const ContactInfo& seenByBox = logs[0]->contacts[0];
    EXPECT_NEAR(seenByBox.relativeVelocity.y, -seenByFloor.relativeVelocity.y, 1e-4f);
    EXPECT_EQ(seenByBox.otherObject.get(), &obj("Floor"));
    EXPECT_NEAR(seenByBox.points[0].normal.y, 1, 1e-3f);
    EXPECT_TRUE(logs[1]->contacts.empty()) << "a disabled behaviour hears nothing";
    EXPECT_EQ(get<HitLog>("Hull").contacts.size(), 1u);
  }
}

// The gate spans x from -1 to 1 and the ball covers 0.2 a step from x = -3. It touches the gate
// after about 9 steps, is at the middle after 15 and is clear after about 22, so the two batches
// of steps fall either side of the exit.
TEST_F(PhysicsBindingTest, TriggerEnterAndExitReachBothSidesOnceAndStayOutOfDefaultQueries) {
  load(R"([
    {"name": "Gate", "components": [
       {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [2, 2, 2]}}, {"type": "HitLog"}]},
    {"name": "Ball", "position": [-3, 0, 0], "components": [
       {"type": "Rigidbody", "fields": {"useGravity": false}},
       {"type": "SphereCollider", "fields": {"radius": 0.25}}, {"type": "HitLog"}]}])");
  get<Rigidbody>("Ball").setVelocity({10, 0, 0});
  steps(15);  // the ball is inside
  EXPECT_EQ(get<HitLog>("Gate").triggers, (std::vector<std::string>{"enter Ball"}));
  // At z = 0.6 the ray goes through the gate but misses the ball, whose radius is 0.25, so nothing
  // solid can answer in the trigger's place.
  EXPECT_FALSE(physics().raycast({0, 5, 0.6f}, kVecDown).has_value()) << "default rays pass through triggers";
  auto seen = physics().raycast({0, 5, 0.6f}, kVecDown, physics::kUnbounded, Triggers::Hit);
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->object, &obj("Gate"));
  // The gate's top is at y = 1, 4 below the ray's start.
  EXPECT_NEAR(seen->distance, 4, 1e-4f);
  steps(45);
  EXPECT_EQ(get<HitLog>("Gate").triggers, (std::vector<std::string>{"enter Ball", "exit Ball"}));
  EXPECT_EQ(get<HitLog>("Ball").triggers, (std::vector<std::string>{"enter Gate", "exit Gate"}));
  // The overlap must be reported as a trigger only, never as a contact too.
  EXPECT_TRUE(get<HitLog>("Ball").contacts.empty());
  EXPECT_NEAR(get<Rigidbody>("Ball").velocity().x, 10, 1e-4f) << "a trigger pushes nothing";
}

// A hit names both the collider's own object and the object that owns the body. For static
// geometry the two are the same and the rigidbody is null.
TEST_F(PhysicsBindingTest, RaysReportDistancePointColliderAndTheBodysObject) {
  // Slab spans y -10..0; Lower's top is at -19.5; Crate is a body whose collider sits on a child.
  load(R"([
    {"name": "Slab", "position": [0, -5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [10, 10, 10]}}]},
    {"name": "Lower", "position": [0, -20, 0], "components": [{"type": "BoxCollider", "fields": {"size": [10, 1, 10]}}]},
    {"name": "Crate", "position": [20, 0, 0], "components": [{"type": "Rigidbody", "fields": {"isKinematic": true}}],
     "children": [{"name": "Panel", "position": [0, 2, 0], "components": [{"type": "BoxCollider"}]}]}])");
  struct Case {
    Vec3 origin, direction;
    const char* object;    // nullptr: no hit
    const char* collider;  // the collider's own object
    float distance;
    Vec3 normal;
  };
  // Distances are in world units whatever the length of the direction: Panel's top is at 2.5, so
  // the ray from y = 10 with direction length 2 still reports 7.5.
  const Case cases[] = {
      {{0, 3, 0}, kVecDown, "Slab", "Slab", 3, kVecUp},
      {{0, -5, 0}, kVecDown, "Lower", "Lower", 14.5f, kVecUp},  // starts inside Slab: not that one
      {{0, -5, 0}, kVecUp, nullptr, nullptr, 0, {}},
      {{20, 10, 0}, {0, -2, 0}, "Crate", "Panel", 7.5f, kVecUp},  // direction need not be unit
      {{15, 2, 0}, kVecRight, "Crate", "Panel", 4.5f, -kVecRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.origin.x << "," << c.origin.y << " -> " << c.direction.y);
    auto hit = physics().raycast(c.origin, c.direction);
    if (!c.object) {
      EXPECT_FALSE(hit.has_value());
      continue;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object, &obj(c.object));
    ASSERT_NE(hit->collider, nullptr);
    EXPECT_EQ(&hit->collider->object(), &obj(c.collider));
    // Covers both kinds of target: getComponent gives null for the static boxes and Crate's body
    // for Panel.
    EXPECT_EQ(hit->rigidbody, obj(c.object).getComponent<Rigidbody>());
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
    EXPECT_NEAR(glm::length(hit->point - (c.origin + glm::normalize(c.direction) * c.distance)), 0, 1e-3f);
    // Both normals have unit length, so a dot product of 1 means they point the same way.
    EXPECT_NEAR(glm::dot(hit->normal, c.normal), 1, 1e-4f);
  }
  EXPECT_FALSE(physics().raycast({0, 3, 0}, kVecDown, 2.5f).has_value()) << "a bounded ray stops short";
}

// The result lists colliders, not objects, so Twin appears twice with its box and its sphere. Off
// sits at the origin as well but is inactive, so no case may list it.
TEST_F(PhysicsBindingTest, SphereOverlapCountsEachColliderOnce) {
  load(R"([
    {"name": "Twin", "components": [{"type": "BoxCollider"}, {"type": "SphereCollider", "fields": {"radius": 0.4}}]},
    {"name": "Single", "position": [1.5, 0, 0], "components": [{"type": "SphereCollider"}]},
    {"name": "Zone", "components": [{"type": "SphereCollider", "fields": {"isTrigger": true, "radius": 3}}]},
    {"name": "Far", "position": [10, 0, 0], "components": [{"type": "BoxCollider"}]},
    {"name": "Off", "active": false, "components": [{"type": "BoxCollider"}]}])");
  struct Case {
    Vec3 center;
    float radius;
    Triggers triggers;
    std::vector<std::string> expected;  // object names, sorted
  };
  // Single's near edge is at x = 1, out of reach of radius 0.1 but inside 1.2. Far begins at 9.5,
  // which a sphere of 0.6 around x = 9 just reaches.
  const Case cases[] = {
      {{0, 0, 0}, 0.1f, Triggers::Ignore, {"Twin", "Twin"}},
      {{0, 0, 0}, 0.1f, Triggers::Hit, {"Twin", "Twin", "Zone"}},
      {{0, 0, 0}, 1.2f, Triggers::Ignore, {"Single", "Twin", "Twin"}},
      {{5, 0, 0}, 0.5f, Triggers::Ignore, {}},
      {{9, 0, 0}, 0.6f, Triggers::Ignore, {"Far"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.center.x << " r " << c.radius);
    std::vector<std::string> names;
    for (Collider* col : physics().overlapSphere(c.center, c.radius, c.triggers))
      names.push_back(col->object().name());
    // Sorted so that the comparison does not depend on the order in which the query returns
    // colliders.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.expected);
  }
}

// The objects stand 10 apart along z, so each ray can meet only the shape it is meant for. A
// direction of 0 lays the shape along x and 2 along z.
TEST_F(PhysicsBindingTest, ShapesTakeTheObjectsScaleAxisAndCenter) {
  load(R"([
    {"name": "Wide", "position": [0, 0, 30], "scale": [4, 1, 1], "components": [{"type": "BoxCollider"}]},
    {"name": "Lying", "position": [0, 0, 40], "components": [{"type": "CapsuleCollider", "fields": {
       "height": 4, "direction": 0}}]},
    {"name": "Pipe", "position": [0, 0, 50], "components": [{"type": "CylinderCollider", "fields": {
       "radius": 1, "height": 6, "direction": 2}}]},
    {"name": "Tall", "position": [0, 0, 60], "scale": [1, 3, 1], "components": [{"type": "SphereCollider"}]},
    {"name": "Raised", "position": [0, 0, 70], "scale": [1, 2, 1], "components": [{"type": "BoxCollider", "fields": {
       "center": [0, 1, 0]}}]}])");
  struct Case {
    Vec3 origin, direction;
    const char* object;
    float distance;
  };
  const Case cases[] = {
      {{-5, 0, 30}, kVecRight, "Wide", 3},         // 4 wide
      {{-5, 0, 40}, kVecRight, "Lying", 3},        // 4 long along x
      {{0, 5, 40}, kVecDown, "Lying", 4.5f},       // radius 0.5
      {{0, 0, 45.5f}, kVecForward, "Pipe", 1.5f},  // 6 long along z
      {{0, 5, 50}, kVecDown, "Pipe", 4},           // radius 1
      {{0, 5, 60}, kVecDown, "Tall", 3.5f},        // radius 0.5 by the largest axis, 3
      {{0, 10, 70}, kVecDown, "Raised", 7},        // centre 1 up, scaled to 2; 2 tall
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    auto hit = physics().raycast(c.origin, c.direction);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object, &obj(c.object));
    EXPECT_NEAR(hit->distance, c.distance, 5e-3f);  // round shapes keep a small margin
  }
  obj("Wide").transform().setLocalScale({2, 1, 1});
  // Half the new width is 1, so the face moves from x = -2 to x = -1 and the distance from 3 to 4.
  EXPECT_NEAR(physics().raycast({-5, 0, 30}, kVecRight)->distance, 4, 2e-3f) << "a new scale applies at once";
}

// No step runs between a write and the ray that follows it, so the query itself has to see the new
// pose. Static colliders, children of a moved parent, bodies and parts within a body are each
// tried.
TEST_F(PhysicsBindingTest, TransformWritesAreSeenByQueriesAtOnce) {
  load(R"([
    {"name": "Wall", "position": [5, 0, 0], "components": [{"type": "BoxCollider"}]},
    {"name": "Pivot", "children": [{"name": "Arm", "position": [0, 0, 3], "components": [{"type": "BoxCollider"}]}]},
    {"name": "Crate", "position": [0, 0, -8], "components": [{"type": "Rigidbody", "fields": {"useGravity": false}}],
     "children": [{"name": "Lid", "position": [0, 1, 0], "components": [{"type": "BoxCollider"}]}]}])");
  // A miss is returned as -1, which no hit can give, so a check for less than 0 means that nothing
  // was there.
  auto distanceTo = [&](Vec3 from, Vec3 dir) {
    auto hit = physics().raycast(from, dir);
    return hit ? hit->distance : -1.0f;
  };
  EXPECT_NEAR(distanceTo({0, 0, 0}, kVecRight), 4.5f, 1e-3f);
  obj("Wall").transform().setPosition({8, 0, 0});  // a static collider
  EXPECT_NEAR(distanceTo({0, 0, 0}, kVecRight), 7.5f, 1e-3f);

  obj("Pivot").transform().setEulerAngles({0, 90, 0});  // a static child turned with its parent: now at x = 3
  EXPECT_NEAR(distanceTo({3, 5, 0}, kVecDown), 4.5f, 1e-3f);
  EXPECT_LT(distanceTo({0, 5, 3}, kVecDown), 0) << "gone from its old place";

  obj("Crate").transform().setPosition({0, 0, -20});  // a body and the child collider it carries
  // Lid's top is at 1 + 0.5 = 1.5, so the ray from y = 5 travels 3.5; raising Lid by one unit
  // shortens it to 2.5.
  EXPECT_NEAR(distanceTo({0, 5, -20}, kVecDown), 3.5f, 1e-3f);
  EXPECT_EQ(hitObject({0, 5, -20}), &obj("Crate"));
  obj("Lid").transform().setLocalPosition({0, 2, 0});  // a part moved within its body
  EXPECT_NEAR(distanceTo({0, 5, -20}, kVecDown), 2.5f, 1e-3f);
  // Stepping writes body poses back to transforms. Had the body kept its old position, Crate would
  // return to z = -8 here.
  steps(3);
  EXPECT_NEAR(obj("Crate").transform().position().z, -20, 1e-4f) << "the body stays where it was put";
}

TEST_F(PhysicsBindingTest, BodiesWriteTheirPoseBackAndForcesActInTheNextStep) {
  load(R"([
    {"name": "Faller", "position": [0, 100, 0], "components": [{"type": "Rigidbody"}, {"type": "SphereCollider"}]},
    {"name": "Pushed", "position": [10, 0, 0], "rotation": [0, 90, 0], "components": [
       {"type": "Rigidbody", "fields": {"useGravity": false, "mass": 2}}, {"type": "BoxCollider"}]}])");
  steps(50);  // one second
  // The exact fall in one second is 4.905; integrating in 50 steps differs from it by about 0.1,
  // which the tolerance of 0.15 allows for.
  EXPECT_NEAR(obj("Faller").transform().position().y, 100 - 0.5f * 9.81f, 0.15f);
  EXPECT_NEAR(get<Rigidbody>("Faller").velocity().y, -9.81f, 1e-3f);

  // A relative push along the body's own forward (+z), which its 90 degree turn points along world +x.
  struct Case {
    ForceMode mode;
    float expectedSpeed;  // after one step, mass 2, 10 units
  };
  // Force and Impulse are divided by the mass of 2, and Force and Acceleration are spread over the
  // 0.02 s step. The speeds are therefore 0.1, 0.2, 5 and 10.
  for (Case c : {Case{ForceMode::Force, 10 / 2.0f * 0.02f}, Case{ForceMode::Acceleration, 10 * 0.02f},
                 Case{ForceMode::Impulse, 10 / 2.0f}, Case{ForceMode::VelocityChange, 10}}) {
    auto& rb = get<Rigidbody>("Pushed");
    // All modes use the same body, so the speed left by the previous one has to be cleared first.
    rb.setVelocity(Vec3(0));
    rb.addRelativeForce({0, 0, 10}, c.mode);
    EXPECT_NEAR(rb.velocity().x, 0, 1e-6f) << "nothing before the step";
    engine->step();
    EXPECT_NEAR(rb.velocity().x, c.expectedSpeed, 1e-4f) << static_cast<int>(c.mode);
    // A push wrongly taken in world space would appear here, along z.
    EXPECT_NEAR(std::abs(rb.velocity().z), 0, 1e-4f);
  }
}

// The pusher's front face starts 0.5 short of the crate and advances 0.05 a step, so it arrives
// after about 10 of the 40 steps and pushes for the rest.
TEST_F(PhysicsBindingTest, KinematicBodyFollowsItsTransformAndPushes) {
  load("[" + kFloor + R"(,
    {"name": "Pusher", "position": [0, 0.5, 0], "components": [
       {"type": "Rigidbody", "fields": {"isKinematic": true}}, {"type": "BoxCollider"}]},
    {"name": "Crate", "position": [1.5, 0.5, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]}])");
  auto& pusher = get<Rigidbody>("Pusher");
  for (int i = 1; i <= 40; ++i) {
    obj("Pusher").transform().setPosition({0.05f * static_cast<float>(i), 0.5f, 0});  // 2.5 units/s
    engine->step();
  }
  EXPECT_NEAR(obj("Pusher").transform().position().x, 2.0f, 1e-5f) << "nothing moved it but its transform";
  // The body's velocity is worked out from the transform's movement: 0.05 per 0.02 s is 2.5.
  EXPECT_NEAR(pusher.velocity().x, 2.5f, 1e-3f);
  // Touching boxes have centres 1 apart, which would put the crate at x = 3; 0.05 is left for
  // slight overlap.
  EXPECT_GT(obj("Crate").transform().position().x, 2.0f + 0.95f) << "pushed ahead of the pusher";
  auto hit = physics().raycast({-5, 0.5f, 0}, kVecRight);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->object, &obj("Pusher"));
  // The pusher's rear face is at 2 - 0.5 = 1.5, which is 6.5 from the ray's start.
  EXPECT_NEAR(hit->distance, 6.5f, 1e-3f);
}

// Writing a component's field does not by itself tell the physics world. A body's field is picked
// up by the next step, a collider's shape by refresh(), and switching objects on or off acts at
// once.
TEST_F(PhysicsBindingTest, FieldWritesAndLifecycleReachTheWorld) {
  load("[" + kFloor + R"(,
    {"name": "Box", "position": [0, 5, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]},
    {"name": "Post", "position": [5, 0, 0], "components": [{"type": "BoxCollider"}]}])");
  auto& box = get<Rigidbody>("Box");
  box.isKinematic = true;  // picked up at the next step: the box hangs where it is
  steps(10);
  EXPECT_NEAR(obj("Box").transform().position().y, 5, 1e-5f);
  get<physics::BoxCollider>("Post").size = {1, 6, 1};
  EXPECT_FALSE(physics().raycast({5, 10, 0}, kVecDown, 6.0f).has_value()) << "not yet applied";
  get<physics::BoxCollider>("Post").refresh();
  // Post is centred on y = 0, so a height of 6 puts its top at 3, 7 below the start.
  EXPECT_NEAR(physics().raycast({5, 10, 0}, kVecDown)->distance, 7, 1e-3f);

  // Without its Rigidbody the box's collider stays as static geometry.
  engine->destroy(box);
  // The step lets the removal finish before the component and the world are examined.
  engine->step();
  EXPECT_EQ(obj("Box").getComponent<Rigidbody>(), nullptr);
  auto hit = physics().raycast({0, 10, 0}, kVecDown);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->object, &obj("Box"));
  EXPECT_EQ(hit->rigidbody, nullptr);

  // Deactivated objects leave the world and come back; destroyed ones leave for good.
  SceneObject& post = obj("Post");
  post.setActive(false);
  // With Post gone the same ray carries on to the floor, which reaches 20 units out from the
  // centre.
  EXPECT_EQ(hitObject({5, 10, 0}), &obj("Floor"));
  post.setActive(true);
  EXPECT_EQ(hitObject({5, 10, 0}), &post);
  engine->destroy(post);
  engine->step();
  EXPECT_EQ(hitObject({5, 10, 0}), &obj("Floor"));
  expectNoErrors();
}

// Bad holds a triangle index beyond its single vertex. That must be reported in the log while the
// other colliders in the scene still work.
TEST_F(PhysicsBindingTest, MeshAndTerrainCollidersFromContent) {
  load(R"([
    {"name": "Ramp", "position": [0, 1, 0], "components": [{"type": "MeshCollider", "fields": {
       "vertices": [[0, 0, 0], [0, 0, 4], [4, 2, 4], [4, 2, 0]], "triangles": [0, 1, 2, 0, 2, 3]}}]},
    {"name": "Ground", "position": [10, 0, 0], "scale": [2, 1, 2], "components": [{"type": "MeshCollider",
       "fields": {"mesh": "plane"}}]},
    {"name": "Hills", "position": [40, 0, 0], "components": [{"type": "TerrainCollider", "fields": {
       "columns": 3, "rows": 2, "spacingX": 2, "spacingZ": 4, "heights": [0, 1, 2, 0, 1, 2]}}]},
    {"name": "Bad", "position": [0, 0, 50], "components": [{"type": "MeshCollider", "fields": {
       "vertices": [[0, 0, 0]], "triangles": [0, 0, 3]}}]}])",
       "Test", false);
  struct Case {
    Vec3 origin;
    const char* object;
    float height;  // of the surface below the origin
  };
  // Ramp rises 2 over 4 units from a base at y = 1, so halfway along it is at 2. Hills starts at
  // its object's corner and climbs 1 per column of width 2: x = 42 is the second column at height
  // 1, and x = 43 lies halfway to the next, at 1.5.
  for (Case c : {Case{{2, 10, 2}, "Ramp", 2}, Case{{19, 10, 9}, "Ground", 0}, Case{{42, 10, 1}, "Hills", 1},
                 Case{{43, 10, 3}, "Hills", 1.5f}}) {
    SCOPED_TRACE(c.object);
    auto hit = physics().raycast(c.origin, kVecDown);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object, &obj(c.object));
    EXPECT_NEAR(hit->point.y, c.height, 1e-3f);
  }
  EXPECT_FALSE(physics().raycast({21, 10, 0}, kVecDown).has_value()) << "the plane is 10 x 10, scaled by 2";
  EXPECT_FALSE(physics().raycast({2, -10, 2}, kVecUp).has_value()) << "the ramp is one-sided";
  // The index is named by its position in the list, and the problem is reported once, not again
  // for each step or query.
  EXPECT_EQ(engine->log().countContaining("triangles[2] = 3 is not one of the 1 vertices"), 1u);
  EXPECT_EQ(engine->log().countContaining("MeshCollider on \"Bad\""), 1u);
  // These errors were expected, so they are removed before the test ends.
  engine->log().clearEntries();
}

// Low and High walk the same way at steps of 0.25 and 0.6 with a step offset of 0.35, so only the
// first can be climbed. The centre 1 above the object puts the character's feet at its position,
// which is why heights can be compared with the ground directly.
TEST_F(PhysicsBindingTest, CharacterControllerClimbsLowStepsStopsAtHighOnesAndFalls) {
  load("[" + kFloor + R"(,
    {"name": "LowStep", "position": [5, 0.125, 0], "components": [{"type": "BoxCollider", "fields": {"size": [5, 0.25, 4]}}]},
    {"name": "HighStep", "position": [5, 0.3, 10], "components": [{"type": "BoxCollider", "fields": {"size": [5, 0.6, 4]}}]},
    {"name": "Low", "position": [0, 0.05, 0], "components": [{"type": "CharacterController", "fields": {
       "center": [0, 1, 0], "stepOffset": 0.35}}]},
    {"name": "High", "position": [0, 0.05, 10], "components": [{"type": "CharacterController", "fields": {
       "center": [0, 1, 0], "stepOffset": 0.35}}]},
    {"name": "Jumper", "position": [12, 3, 0], "components": [{"type": "CharacterController", "fields": {
       "center": [0, 1, 0]}}]}])");
  // A frame is a walk followed by a short drop, and the drop comes last so that the character ends
  // pressed to the ground. The drop is a constant 0.196 a frame and does not speed up.
  auto frame = [&](CharacterController& c, Vec3 velocity) {
    c.move(velocity * 0.02f);
    c.move(Vec3(0, -9.81f * 0.02f, 0));
  };
  auto& low = get<CharacterController>("Low");
  auto& high = get<CharacterController>("High");
  for (int i = 0; i < 100; ++i) {
    frame(low, {2, 0, 0});
    frame(high, {2, 0, 0});
    engine->step();
  }
  EXPECT_NEAR(obj("Low").transform().position().y, 0.25f, 0.05f);
  // 100 frames at 2 units/s make 4 units, so climbing may not cost any distance. The step begins
  // at x = 2.5, so Low is standing on it.
  EXPECT_NEAR(obj("Low").transform().position().x, 4, 0.05f);
  EXPECT_TRUE(low.isGrounded());
  EXPECT_NEAR(obj("High").transform().position().y, 0, 0.05f);
  EXPECT_LT(obj("High").transform().position().x, 2.5f - 0.5f + 0.05f) << "against the face, radius 0.5";
  // High already stands against the face, so one more push reports a hit on the sides.
  EXPECT_TRUE(high.move({0.05f, 0, 0}).sides);

  auto& jumper = get<CharacterController>("Jumper");
  int frames = 0;
  // Stops at the first grounded frame, with 100 as a limit in case the character never lands.
  for (; frames < 100 && !jumper.isGrounded(); ++frames) {
    frame(jumper, Vec3(0));
    engine->step();
  }
  EXPECT_TRUE(jumper.isGrounded());
  // Falling 3 units at 0.196 a frame takes about 15 frames.
  EXPECT_NEAR(frames, 3 / (9.81f * 0.02f), 2);
  EXPECT_NEAR(obj("Jumper").transform().position().y, 0, 0.05f);

  // Rays see the character as a collider of its object until its collision is switched off; a
  // transform write puts it elsewhere without a sweep.
  auto hit = physics().raycast({12, 10, 0}, kVecDown);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, &jumper);
  EXPECT_EQ(hit->object, &obj("Jumper"));
  jumper.setDetectCollisions(false);
  EXPECT_EQ(hitObject({12, 10, 0}), &obj("Floor"));
  jumper.setDetectCollisions(true);
  obj("Jumper").transform().setPosition({16, 0.05f, 0});
  EXPECT_EQ(hitObject({16, 10, 0}), &obj("Jumper"));
  // The old place has to be empty as well: a move that left a copy behind would be hit here.
  EXPECT_EQ(hitObject({12, 10, 0}), &obj("Floor"));
}

// The box starts 0.02 above the floor, so it lands and rests within the 10 steps. The floor then
// still holds an open contact with it when it is destroyed, and later steps must not report
// anything about the missing object.
TEST_F(PhysicsBindingTest, DestroyedObjectsEndTheirContactsWithoutStaleEvents) {
  load("[" + kFloor + R"(,
    {"name": "Box", "position": [0, 0.52, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"},
       {"type": "HitLog"}]}])");
  steps(10);
  auto& floorLog = get<HitLog>("Floor");
  // Contacts are logged when they begin, so resting for several steps does not add more.
  ASSERT_EQ(floorLog.contacts.size(), 1u) << "resting: one begin";
  engine->destroy(obj("Box"));
  steps(10);
  EXPECT_EQ(engine->find("Box"), nullptr);
  EXPECT_EQ(floorLog.contacts.size(), 1u);
  EXPECT_EQ(floorLog.contactEnds, 0) << "removal ends pairs silently";
  EXPECT_EQ(hitObject({0, 5, 0}), &obj("Floor"));
}

TEST_F(PhysicsBindingTest, EachSceneHasItsOwnWorld) {
  load(
      "[" + kFloor +
      R"(, {"name": "Box", "position": [0, 3, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]}])");
  steps(5);
  // Five steps give a count of five, so load() itself has not advanced the physics.
  EXPECT_EQ(physics().stepCount(), 5u);
  engine->reloadScene();
  // The step after the request brings in the new scene without advancing its world, hence the
  // count of 0 below.
  engine->step();
  EXPECT_EQ(physics().stepCount(), 0u) << "a new world";
  // The floor has no Rigidbody, so it is not counted as a body.
  EXPECT_EQ(physics().world().bodyCount(), 1u) << "the reloaded box only";
  // The old box had fallen about 0.06 in its five steps, more than the tolerance, so a pose
  // carried over from the old world would fail here.
  EXPECT_NEAR(obj("Box").transform().position().y, 3, 0.01f);
  expectNoErrors();
}

}  // namespace
}  // namespace quelmo::testing
