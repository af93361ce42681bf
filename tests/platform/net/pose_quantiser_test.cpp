// The quantised pose (platform/net/pose_quantiser.h): its stated error bounds over a table of poses,
// the box's edges and outside, the quaternion's sign, near-identity rotations, and its size on the wire.
#include "platform/net/pose_quantiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/net/state_stream.h"
#include "protocol/message_codec.h"

namespace quelmo::net::pose_quantiser_test {

using quelmo::Quat;
using quelmo::Vec3;

// In double: acos near 1 in float alone is off by some hundredths of a degree.
float degreesBetween(Quat a, Quat b) {
  const glm::dquat x = glm::normalize(glm::dquat(a)), y = glm::normalize(glm::dquat(b));
  // The dot product is the cosine of half the angle between the rotations, so a dot of 0.5 gives
  // acos 60 degrees and a result of 120. Taking its absolute value makes q and -q count as the
  // same rotation. The cap at 1 matters because rounding can push the dot just above 1, where acos
  // returns NaN.
  const double d = std::min(1.0, std::abs(glm::dot(x, y)));
  return static_cast<float>(glm::degrees(2 * std::acos(d)));
}

struct Decoded {
  Vec3 position;
  Quat rotation;
};

Decoded roundTrip(const PoseBox& box, Vec3 p, Quat q) {
  Decoded d;
  unpackPose(box, packPose(box, p, q), d.position, d.rotation);
  return d;
}

TEST(PoseQuantiser, ATableOfPosesComesBackWithinTheStatedBounds) {
  const PoseBox box{Vec3(-300, -20, -300), Vec3(300, 280, 300)};
  const float bound = box.positionErrorBound();
  // The box measures 600 by 300 by 600, and the one bound used for all three axes follows from the
  // longest side. 262143 is 2^18 - 1 steps, so a step is about 0.00229 units and rounding to the
  // nearest is off by at most half of that.
  EXPECT_NEAR(bound, 600.0f / 262143 / 2, 1e-7f);  // 1.14 mm
  struct Case {
    Vec3 position;
    Quat rotation;
  };
  const Case cases[] = {
      {Vec3(0), kQuatIdentity},
      {box.min, kQuatIdentity},                                   // the lowest corner
      {box.max, Quat(0, 0, 1, 0)},                                // the highest, half a turn
      {Vec3(box.min.x, 10, box.max.z), angleAxis(90, kVecUp)},    // an edge
      {Vec3(299.9995f, 279.9999f, -299.9993f), angleAxis(-179.9f, kVecRight)},
      {Vec3(12.345f, 67.891f, -101.112f), eulerToQuat(Vec3(10, 20, 30))},
      {Vec3(-0.0004f, 0.0004f, 0), eulerToQuat(Vec3(-89.9f, 45, 179))},
      {Vec3(150, 140, 150), Quat(0.5f, 0.5f, 0.5f, 0.5f)},        // all four components tie
      {Vec3(-150, 0, 75), glm::normalize(Quat(0.7071f, 0.7071f, 0.0001f, 0))},  // two nearly tie
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.position.x << "," << c.position.y << "," << c.position.z);
    const Decoded d = roundTrip(box, c.position, c.rotation);
    // The extra 0.1 % leaves room for float rounding on top of the half step.
    for (int i = 0; i < 3; ++i) EXPECT_LE(std::abs(d.position[i] - c.position[i]), bound * 1.001f) << i;
    EXPECT_LE(degreesBetween(d.rotation, c.rotation), kRotationErrorDegrees);
    // degreesBetween normalises its inputs and would hide a wrong length, so the length is checked
    // on its own.
    EXPECT_NEAR(glm::length(d.rotation), 1.0f, 1e-5f);
  }
  // The corners themselves are steps: they come back exactly.
  EXPECT_EQ(roundTrip(box, box.min, kQuatIdentity).position, box.min);
  EXPECT_EQ(roundTrip(box, box.max, kQuatIdentity).position, box.max);
}

TEST(PoseQuantiser, RandomPosesStayWithinTheBounds) {
  const PoseBox box;  // 512 units a side
  std::mt19937 random(5);
  // Positions keep to the default box, because one outside it would be clamped and break the
  // bound.
  std::uniform_real_distribution<float> at(-256, 256), component(-1, 1);
  float worstAngle = 0, worstAxis = 0;
  for (int i = 0; i < 20000; ++i) {
    const Vec3 p(at(random), at(random), at(random));
    const Quat q = glm::normalize(Quat(component(random), component(random), component(random), component(random)));
    const Decoded d = roundTrip(box, p, q);
    // The largest errors are gathered here and compared once after the loop, so a failure reports
    // one figure instead of thousands.
    for (int k = 0; k < 3; ++k) worstAxis = std::max(worstAxis, std::abs(d.position[k] - p[k]));
    worstAngle = std::max(worstAngle, degreesBetween(d.rotation, q));
  }
  EXPECT_LE(worstAxis, box.positionErrorBound() * 1.001f);
  EXPECT_LE(worstAngle, kRotationErrorDegrees);
  // The property goes into the test report as a whole number; the cast drops the fraction, so
  // 0.0456 degrees is recorded as 45.
  RecordProperty("worstAngleMilliDegrees", static_cast<int>(worstAngle * 1000));
}

TEST(PoseQuantiser, QAndMinusQPackAlikeAndNearIdentityStaysNear) {
  const PoseBox box;
  const Quat rotations[] = {eulerToQuat(Vec3(30, -60, 120)), Quat(-0.2f, 0.9f, -0.3f, 0.2f),
                            Quat(0.5f, -0.5f, 0.5f, -0.5f), kQuatIdentity};
  for (Quat q : rotations) {
    // The second entry has a length of only about 0.99, so the copy is normalised before it is
    // packed and negated.
    q = glm::normalize(q);
    // The packed values themselves must match, which is stricter than unpacking to the same
    // rotation.
    EXPECT_EQ(packPose(box, Vec3(1), q), packPose(box, Vec3(1), -q));
  }
  // The identity is a step; rotations of a hundredth of a degree and less about any axis stay that small.
  EXPECT_EQ(roundTrip(box, Vec3(0), kQuatIdentity).rotation, kQuatIdentity);
  EXPECT_EQ(roundTrip(box, Vec3(0), -kQuatIdentity).rotation, kQuatIdentity);
  // The diagonal axis spreads a tiny turn over three components at once, where the main axes use
  // one.
  for (Vec3 axis : {kVecUp, kVecRight, kVecForward, glm::normalize(Vec3(1, -1, 1))}) {
    for (float degrees : {0.001f, 0.01f, -0.05f}) {
      const Quat q = angleAxis(degrees, axis);
      EXPECT_LE(degreesBetween(roundTrip(box, Vec3(0), q).rotation, q), kRotationErrorDegrees);
    }
  }
}

TEST(PoseQuantiser, OutsideTheBoxLandsOnItsFaceAndNonsenseStaysSane) {
  const PoseBox box{Vec3(0), Vec3(100)};
  // Each axis is clamped by itself: x goes from -5 to 0 and z from 1e9 to 100, while y keeps its
  // value to within the bound.
  const Decoded d = roundTrip(box, Vec3(-5, 50, 1e9f), kQuatIdentity);
  EXPECT_EQ(d.position.x, 0.0f);
  EXPECT_NEAR(d.position.y, 50.0f, box.positionErrorBound());
  EXPECT_EQ(d.position.z, 100.0f);
  const float nan = std::nanf("");
  // A NaN coordinate has no nearest face and a zero quaternion cannot be normalised, so both get a
  // fixed replacement.
  const Decoded bad = roundTrip(box, Vec3(nan, 0, 0), Quat(0, 0, 0, 0));
  EXPECT_NEAR(bad.position.x, 50.0f, box.positionErrorBound());  // the box's middle
  EXPECT_EQ(bad.rotation, kQuatIdentity);
  // A side of zero length or a NaN corner makes a box invalid. The extra parentheses stop the
  // macro from splitting its argument at the commas inside the braces.
  EXPECT_FALSE((PoseBox{Vec3(0), Vec3(0, 1, 1)}.valid()));
  EXPECT_FALSE((PoseBox{Vec3(0), Vec3(nan, 1, 1)}.valid()));
  EXPECT_TRUE(PoseBox{}.valid());
}

TEST(PoseQuantiser, APoseIsTwelveBytesOnTheWireAgainstThirtyAsFloats) {
  auto encodedBytes = [](std::vector<protocol::WireValue> values) {
    protocol::StateBatch batch;
    // The mask sets one bit per value: two values give 0b11, none gives 0.
    batch.entries.push_back({7, static_cast<uint8_t>(values.size()), (1u << values.size()) - 1, values});
    return protocol::encodeMessage(batch).value().size();
  };
  StateStream quantised(7, 0.0);
  quantised.setPoseBox(PoseBox{});
  quantised.writePose(Vec3(1, 2, 3), angleAxis(40, kVecUp));
  StateStream floats(7, 0.0);
  floats.writePose(Vec3(1, 2, 3), angleAxis(40, kVecUp));
  ASSERT_EQ(quantised.values().size(), 1u);
  ASSERT_EQ(floats.values().size(), 2u);
  // An entry without values is the baseline, so the differences below count only what the values
  // add. Seven 4-byte floats alone make 28 of the 30 bytes.
  const size_t empty = encodedBytes({});
  EXPECT_EQ(encodedBytes(quantised.values()) - empty, 12u);
  EXPECT_EQ(encodedBytes(floats.values()) - empty, 30u);
  // And it reads back through the codec.
  auto decoded = protocol::decodeServerMessage(protocol::encodeMessage(protocol::StateBatch{
      1, 0, 0, false, {{7, 1, 1, quantised.values()}}}).value());
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  StateStream read(7, 1, 0.0, std::get<protocol::StateBatch>(decoded.value()).entries[0].values);
  // The reader has to be given the same box as the writer, since the packed steps mean a position
  // only relative to it.
  read.setPoseBox(PoseBox{});
  Vec3 p;
  Quat q;
  read.readPose(p, q);
  // Half a step of the 512-unit box is about 0.00098 on each axis, so the distance over three axes
  // can reach about 0.0017.
  EXPECT_NEAR(glm::distance(p, Vec3(1, 2, 3)), 0, 0.002f);
  EXPECT_LE(degreesBetween(q, angleAxis(40, kVecUp)), kRotationErrorDegrees);
  // A float record read as quantised names the mismatch.
  StateStream wrong(7, 1, 0.0, floats.values());
  wrong.setPoseBox(PoseBox{});
  EXPECT_THROW(wrong.readPose(p, q), StreamError);
}

}  // namespace quelmo::net::pose_quantiser_test
