// The mouse look on a headless engine, driven by mouse positions queued into Input.

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/packages/mouse_look.h"
#include "platform/packages/packages.h"

namespace quelmo::packages {
namespace {

// Runs one MouseLook on a bare object in a headless engine and feeds it pointer positions, one
// engine step per move. The component, the object and the input are raw pointers into the engine,
// so they live only as long as it does. Each test sets the rotation or limits, moves the pointer
// and compares turn(), tilt() and the object's rotation with the expected angles.
class MouseLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerTypes(*registry);
    EngineConfig c;
    c.name = "mouse-look-test";
    c.registry = registry;
    c.seed = 1;
    c.captureLog = true;
    engine = std::make_unique<Engine>(c);
    input = &inputOf(*engine);
    head = &engine->createObject("Head");
    look = head->addComponent<MouseLook>();
    moveTo(Vec2(400, 300));  // the first frame takes the starting view and ignores the jump
  }
  // Queueing comes before the step so that the frame run here already sees the new position; each
  // call is exactly one frame.
  void moveTo(Vec2 p) {
    input->queueMousePosition(p);
    engine->step();
  }
  // Relative to where the pointer is now, so successive moves add up, and a zero move runs a frame
  // with no mouse motion.
  void moveBy(Vec2 d) { moveTo(input->mousePosition() + d); }
  Vec3 forward() const { return head->transform().forward(); }

  std::shared_ptr<TypeRegistry> registry = std::make_shared<TypeRegistry>();
  std::unique_ptr<Engine> engine;
  Input* input = nullptr;
  SceneObject* head = nullptr;
  MouseLook* look = nullptr;
};

TEST_F(MouseLookTest, EachModeTurnsByItsSensitivity) {
  struct Case {
    MouseLookAxes axes;
    float sx, sy;
    float turn, tilt;  // expected after moving (+20, +10) pixels
  };
  // A pixel turns the view by a tenth of the sensitivity in degrees: 20 pixels at 15 give 30, and
  // 10 pixels at 7 give 7. In the single-axis modes the other angle stays 0 although the mouse
  // moved both ways.
  const Case cases[] = {
      {MouseLookAxes::MouseXAndY, 15, 15, 30, 15},
      {MouseLookAxes::MouseXAndY, 2.5f, 7, 5, 7},
      {MouseLookAxes::MouseX, 4, 15, 8, 0},
      {MouseLookAxes::MouseY, 15, 3, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.axes));
    look->axes = c.axes;
    look->sensitivityX = c.sx;
    look->sensitivityY = c.sy;
    head->transform().setLocalRotation(kQuatIdentity);
    moveBy(Vec2(0));  // a reset from outside: the look starts again from here
    moveBy(Vec2(20, 10));
    EXPECT_NEAR(look->turn(), c.turn, 1e-4f);
    EXPECT_NEAR(look->tilt(), c.tilt, 1e-4f);
    // The turn is about the parent's up axis and the tilt about the already turned right axis,
    // hence this order. The tilt is negated because a positive angle about right tips the forward
    // axis down.
    Quat expected = angleAxis(c.turn, kVecUp) * angleAxis(-c.tilt, kVecRight);
    EXPECT_NEAR(angleBetween(head->transform().localRotation(), expected), 0.0f, 1e-2f);
    if (c.turn > 0) {
      EXPECT_GT(forward().x, 0.0f) << "mouse right turns right";
    }
    if (c.tilt > 0) {
      EXPECT_GT(forward().y, 0.0f) << "mouse up looks up";
    }
  }
}

// At the default sensitivity a pixel is 1.5 degrees, so 1000 pixels ask for 1500 degrees of tilt
// and are cut to 35.
TEST_F(MouseLookTest, LimitsHoldTiltAndBoundedTurn) {
  look->minimumY = -20;
  look->maximumY = 35;
  moveBy(Vec2(0, 1000));
  EXPECT_FLOAT_EQ(look->tilt(), 35.0f);
  moveBy(Vec2(0, -5000));
  EXPECT_FLOAT_EQ(look->tilt(), -20.0f);
  EXPECT_LT(forward().y, 0.0f);

  // A full circle turns freely; a narrower range clamps.
  moveBy(Vec2(250, 0));  // 375 degrees
  EXPECT_NEAR(look->turn(), 15.0f, 1e-3f);
  look->minimumX = -30;
  look->maximumX = 40;
  // From 15 degrees this asks for 165 and stops at the new maximum of 40.
  moveBy(Vec2(100, 0));
  EXPECT_FLOAT_EQ(look->turn(), 40.0f);
  moveBy(Vec2(-1000, 0));
  EXPECT_FLOAT_EQ(look->turn(), -30.0f);
}

TEST_F(MouseLookTest, DisabledItLeavesTheObjectAndStartsAgainWhenEnabled) {
  Quat tilted = eulerToQuat(Vec3(0, 90, 0));
  head->transform().setLocalRotation(tilted);
  moveBy(Vec2(0));
  look->setEnabled(false);
  moveBy(Vec2(50, 50));
  EXPECT_NEAR(angleBetween(head->transform().localRotation(), tilted), 0.0f, 1e-3f);
  look->setEnabled(true);
  moveBy(Vec2(30, 0));  // the frame of enabling ignores the mouse
  EXPECT_NEAR(angleBetween(head->transform().localRotation(), tilted), 0.0f, 1e-3f);
  moveBy(Vec2(2, 0));
  // turn() counts from the view adopted at the start, so 2 pixels read as 3 degrees while the
  // object itself stands at 90 + 3 = 93.
  EXPECT_NEAR(look->turn(), 3.0f, 1e-4f);
  EXPECT_NEAR(head->transform().localEulerAngles().y, 93.0f, 1e-2f) << "measured from the starting view";
}

// The axes field accepts a mode's name or its number and refuses others with an error text. The
// context throws if asked for an engine, so the conversion has to work from the JSON value alone.
TEST(MouseLookContent, AxesByName) {
  struct Ctx : LoadContext {
    Engine& engine() override { throw std::logic_error("unused"); }
    void deferReference(const std::string&, const std::string&, std::function<bool(SceneObject&)>) override {}
  } ctx;
  MouseLookAxes a{};
  std::string error;
  EXPECT_TRUE(FieldTraits<MouseLookAxes>::fromJson("MouseY", a, ctx, error));
  EXPECT_EQ(a, MouseLookAxes::MouseY);
  EXPECT_TRUE(FieldTraits<MouseLookAxes>::fromJson(1, a, ctx, error));
  EXPECT_EQ(a, MouseLookAxes::MouseX);
  EXPECT_FALSE(FieldTraits<MouseLookAxes>::fromJson("MouseZ", a, ctx, error));
  // The message for an unknown name has to mention a valid one, so a content writer can see what
  // is accepted.
  EXPECT_NE(error.find("MouseXAndY"), std::string::npos) << error;
  EXPECT_FALSE(FieldTraits<MouseLookAxes>::fromJson(3, a, ctx, error));
}

}  // namespace
}  // namespace quelmo::packages
