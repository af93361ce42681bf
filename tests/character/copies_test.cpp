// The walking character on two peers: the copy never reads input and animates from the stream; hard
// contacts throw the character into its ragdoll on every peer for 6.05 s, after which it stands where
// the ragdoll came to rest.

#include <gtest/gtest.h>

#include "character/Ragdoll.h"
#include "platform/anim/animator.h"
#include "platform/physics/joint.h"
#include "platform/physics/rigidbody.h"
#include "tests/character/character_peers.h"

namespace quelmo::testing {
namespace {

class TwoWalkers : public CharacterPeers {};

TEST_F(TwoWalkers, TheCopyNeverReadsInputAndAnimatesFromTheStream) {
  Engine& a = peer("a");
  Engine& b = peer("b");
  RPGMovement& mine = spawn(a, "VantroVehicles/GangWoman");
  RPGMovement& copy = copyOn(b, mine);
  rounds(10);
  EXPECT_TRUE(mine.canMove);
  EXPECT_FALSE(copy.canMove);
  EXPECT_TRUE(mine.cam->activeSelf());
  EXPECT_FALSE(copy.cam->activeSelf());
  // Keys on the copy's peer move nothing there.
  const Vec3 copyAt = copy.transform().position();
  hold(b, "S");
  hold(b, "D");
  rounds(20);
  EXPECT_EQ(copy.m_CurrentMovement, Vec3(0));
  EXPECT_FLOAT_EQ(copy.m_CurrentTurnSpeed, 0.0f);
  EXPECT_LT(distance(copy.transform().position(), copyAt), 1e-3f);
  // The owner runs forward: the copy follows and its animation runs too.
  hold(a, "W");
  auto& copyAnimator = *copy.object().getComponent<anim::Animator>();
  ASSERT_TRUE(runUntil([&] { return copyAnimator.getFloat("Speed") > 0.99f; }));
  EXPECT_NEAR(copyAnimator.getFloat("Direction"), 0.0f, 0.1f);
  EXPECT_EQ(copy.m_CurrentMovement, Vec3(0)) << "a copy never moves by input";
  // It stops: so does the copy's animation, and the copy comes to rest where the owner stands (how far
  // behind it runs meanwhile depends on the link's delay, which a loaded machine stretches).
  hold(a, "W", false);
  ASSERT_TRUE(runUntil([&] { return copyAnimator.getFloat("Speed") == 0.0f; }));
  EXPECT_TRUE(runUntil([&] { return distance(copy.transform().position(), mine.transform().position()) < 0.5f; }))
      << "the copy is " << distance(copy.transform().position(), mine.transform().position()) << " away";
  EXPECT_EQ(copy.m_CurrentMovement, Vec3(0));
}

ContactInfo hitAt(float speed) {
  ContactInfo c;
  c.relativeVelocity = Vec3(0, 0, speed);
  return c;
}

TEST_F(TwoWalkers, OnlyTheOwnersContactsFasterThanForceThrowTheRagdoll) {
  Engine& a = peer("a");
  Engine& b = peer("b");
  RPGMovement& mine = spawn(a);
  RPGMovement& copy = copyOn(b, mine);
  const float force = static_cast<float>(mine.force);
  ASSERT_GT(force, 0.0f);
  // A "ragdoll" that another peer sends itself is refused everywhere, its own peer included.
  ASSERT_TRUE(copy.networkView()->rpc("ragdoll", net::CallTarget::All, false));
  ASSERT_TRUE(runUntil([&] {
    return a.log().countContaining("ragdoll refused") == 1 && b.log().countContaining("ragdoll refused") == 1;
  }));
  EXPECT_FALSE(mine.doll->activeSelf());
  EXPECT_FALSE(copy.doll->activeSelf());
  struct Case {
    const char* name;
    RPGMovement* who;
    float speed;
    bool ragdoll;
  };
  const Case cases[] = {
      {"owner, at force", &mine, force, false},
      {"copy, far above force", &copy, force * 3, false},
      {"owner, just above force", &mine, force + 0.01f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.who->onContact(hitAt(c.speed));
    // A ragdoll reaches the other peer through the room service: wait for it; no ragdoll: give a
    // wrong one the same time to show.
    if (c.ragdoll) {
      EXPECT_TRUE(runUntil([&] { return mine.doll->activeSelf() && copy.doll->activeSelf(); }));
    } else {
      rounds(20);
    }
    EXPECT_EQ(mine.doll->activeSelf(), c.ragdoll);
    EXPECT_EQ(copy.doll->activeSelf(), c.ragdoll);
  }
}

TEST_F(TwoWalkers, TheRagdollLiesSixSecondsOnEveryPeerAndTheCharacterStandsUpWhereItCameToRest) {
  Engine& a = peer("a");
  Engine& b = peer("b");
  RPGMovement& mine = spawn(a, "VantroVehicles/bandit", Vec3(2, 0, 3));
  RPGMovement& copy = copyOn(b, mine);
  rounds(30);
  auto* dollBody = mine.doll->getComponent<physics::Rigidbody>();
  const float headRest = mine.doll->findChild("Head")->transform().localPosition().y;
  // The copy lies as long, in its own peer's time, from whenever the call reaches it.
  double copyFell = -1, copyRose = -1;
  afterRound = [&] {
    if (copyFell < 0 && copy.doll->activeSelf()) copyFell = b.time();
    if (copyFell >= 0 && copyRose < 0 && !copy.doll->activeSelf()) copyRose = b.time();
  };
  mine.onContact(hitAt(100));
  const double t0 = a.time();
  auto& animator = *mine.object().getComponent<anim::Animator>();
  auto& controller = *mine.object().getComponent<physics::CharacterController>();
  EXPECT_TRUE(mine.doll->activeSelf());
  EXPECT_FALSE(controller.detectCollisions);
  EXPECT_FALSE(mine.object().findChild("Figure")->activeSelf()) << "the limp body stands in for the figure";
  EXPECT_TRUE(mine.object().getComponent<audio::AudioSource>()->isPlaying());
  // The limbs are joined bodies.
  const auto joints = mine.doll->getComponentsInChildren<physics::Joint>();
  EXPECT_EQ(joints.size(), 10u);
  round();
  for (physics::Joint* j : joints) EXPECT_TRUE(j->active()) << j->object().name();
  runFor(a, 0.04 - (a.time() - t0));
  EXPECT_TRUE(mine.enabled());
  EXPECT_TRUE(animator.enabled());
  runFor(a, 0.02);
  EXPECT_FALSE(mine.enabled());
  EXPECT_FALSE(animator.enabled());
  EXPECT_FALSE(mine.mLook->enabled());
  // It falls and lies; the character's own object stays where it was.
  Vec3 resting{0};
  while (a.time() - t0 < 6.04) {
    round();
    resting = mine.transform().transformPoint(mine.doll->transform().localPosition());
  }
  EXPECT_FALSE(mine.enabled());
  EXPECT_TRUE(mine.doll->activeSelf());
  EXPECT_LT(resting.y, 0.5f) << "the ragdoll fell";
  EXPECT_TRUE(dollBody->isSleeping() || glm::length(dollBody->velocity()) < 0.5f);
  runFor(a, 0.02);
  EXPECT_TRUE(mine.enabled());
  EXPECT_FALSE(mine.doll->activeSelf());
  EXPECT_TRUE(mine.object().findChild("Figure")->activeSelf());
  EXPECT_TRUE(controller.detectCollisions);
  EXPECT_TRUE(animator.enabled());
  EXPECT_TRUE(mine.mLook->enabled());
  EXPECT_EQ(mine.doll->transform().localPosition(), RPGMovement::kDollRest);
  EXPECT_LT(distance(Vec3(mine.transform().position().x, 0, mine.transform().position().z),
                     Vec3(resting.x, 0, resting.z)), 0.05f);
  // The copy went through the same, a little later.
  ASSERT_TRUE(runUntil([&] { return copyRose >= 0; }));
  EXPECT_TRUE(copy.enabled());
  EXPECT_NEAR(copyRose - copyFell, 6.05, 1.5 / 60) << "counted from the frame the call arrived in";
  afterRound = nullptr;
  // A second fall starts from the template's pose again.
  mine.onContact(hitAt(100));
  EXPECT_NEAR(mine.doll->findChild("Head")->transform().localPosition().y, headRest, 1e-4f);
}

TEST_F(TwoWalkers, TheOwnerLooksAroundWithTheMouseAndEveryPeerReadsTheOwnersName) {
  Engine& a = peer("a");
  Engine& b = peer("b");
  RPGMovement& mine = spawn(a);
  RPGMovement& copy = copyOn(b, mine);
  ASSERT_TRUE(runUntil([&] { return copy.object().name() == "a"; })) << "the name tag's buffered call";
  EXPECT_EQ(mine.object().name(), "a");
  EXPECT_FALSE(mine.object().findChild("NameTag")->activeSelf()) << "no tag over one's own head";
  EXPECT_TRUE(copy.object().findChild("NameTag")->activeSelf());
  // Mouse look turns the owner's rig; the character itself keeps its heading.
  const Quat rig0 = mine.cam->transform().rotation();
  const Vec3 forward0 = mine.transform().forward();
  for (int i = 1; i <= 10; ++i) {
    inputOf(a).queueMousePosition(Vec2(640 + 20 * i, 360));
    round();
  }
  EXPECT_GT(angleBetween(mine.cam->transform().rotation(), rig0), 5.0f);
  EXPECT_LT(distance(mine.transform().forward(), forward0), 1e-4f);
}

TEST_F(TwoWalkers, ACrateThrownHardAtTheOwnersCharacterThrowsItOnBothPeers) {
  Engine& a = peer("a");
  Engine& b = peer("b");
  RPGMovement& mine = spawn(a, "VantroVehicles/GangWoman", Vec3(0, 0, 0));
  RPGMovement& copy = copyOn(b, mine);
  rounds(10);
  SceneObject& crate = a.instantiate("Test/Crate", mine.transform().position() + Vec3(-3, 1, 0));
  crate.getComponent<physics::Rigidbody>()->setVelocity(Vec3(static_cast<float>(mine.force) * 2.5f, 0, 0));
  ASSERT_TRUE(runUntil([&] { return copy.doll->activeSelf(); }));
  EXPECT_TRUE(mine.doll->activeSelf());
  EXPECT_EQ(a.log().countContaining("ragdoll"), 0u) << "no error about the call";
}

}  // namespace
}  // namespace quelmo::testing
