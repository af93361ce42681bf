/*
 * Checks how the engine's clocks drive scheduled invocations, routines, physics steps and random
 * numbers. Small behaviours record when they were called, and the tests advance the engine by a
 * fixed frame step and compare those records. The first frame runs at time 0, so frame n stands at
 * n steps and a run of n frames ends at n - 1 steps. Most tests share one fixture engine at 60
 * frames a second; those that need coarser frames build their own from the same registry.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "tests/platform/core/recorder.h"

namespace quelmo::testing {
namespace {

// Polls once a second for an object with a tag, like a button looking for its late target.
class Seeker : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Seeker";
  static void reflect(TypeBuilder<Seeker>& t) {
    t.op("search", &Seeker::search);
    t.op("other", &Seeker::other);
  }
  // First call after one second, then one each second. onStart runs in frame 0, so the calls fall
  // at 1 s, 2 s and so on.
  void onStart() override { invokeRepeating("search", 1, 1); }
  void search() {
    calls.push_back(engine().time());
    // The assignment is intended: the result is kept in found and tested in one go. Cancelling
    // from inside the scheduled call itself must stop the repeats that follow.
    if ((found = engine().findWithTag("Target"))) cancelInvoke("search");
  }
  void other() { ++otherCalls; }
  std::vector<double> calls;
  Ref<SceneObject> found;
  int otherCalls = 0;
};

class Waiter : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Waiter";
  // Runs up to the first co_await as soon as it is started, so the "begun" mark is there before
  // any further frame. Each mark carries the frame number, which shows exactly where the routine
  // was resumed.
  [[nodiscard]] Routine waitThenMark(double seconds) {
    marks.push_back("begun " + std::to_string(engine().frameCount()));
    co_await wait(seconds);
    marks.push_back("resumed " + std::to_string(engine().frameCount()));
    co_await nextFrame();
    marks.push_back("next " + std::to_string(engine().frameCount()));
  }
  std::vector<std::string> marks;
};

// Counts its frames, physics steps and a repeating invocation.
class Ticker : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Ticker";
  static void reflect(TypeBuilder<Ticker>& t) { t.op("tick", &Ticker::tick); }
  void onStart() override { invokeRepeating("tick", 0.5f, 0.5f); }
  void onFrame() override { ++frames; }
  void onPhysicsStep() override { ++steps; }
  void tick() { ++ticks; }
  int frames = 0, steps = 0, ticks = 0;
};

// Asks for an invocation in its first physics step.
class PhysicsAsker : public Behaviour {
 public:
  static constexpr const char* kTypeName = "PhysicsAsker";
  static void reflect(TypeBuilder<PhysicsAsker>& t) { t.op("fire", &PhysicsAsker::fire); }
  void onPhysicsStep() override {
    // Only the first physics step asks; later steps would otherwise overwrite askedAt and add
    // further invocations.
    if (askedAt < 0) {
      askedAt = engine().timeNs();
      invoke("fire", 0.08f);
    }
  }
  void fire() { firedAt = engine().timeNs(); }
  int64_t askedAt = -1;
  int64_t firedAt = -1;
};

// Invokes "late" again from "early" once.
class Chain : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Chain";
  static void reflect(TypeBuilder<Chain>& t) {
    t.op("early", &Chain::early);
    t.op("late", &Chain::late);
  }
  void early() {
    order.push_back("early");
    // The reasked flag limits this to one extra "late" for each component, however often "early"
    // is called.
    if (!reasked) invoke("late", 0);  // due now, but asked for during the dispatch: next frame
    reasked = true;
  }
  void late() { order.push_back("late"); }
  std::vector<std::string> order;
  bool reasked = false;
};

// runTo leaves the engine on the first frame that reaches the given time. Its margin of 1e-9 s
// keeps a rounding error in the double from costing an extra frame.
class TimingTest : public ::testing::Test {
 protected:
  // The engine is already built here, but it shares this registry, so types added now or later in
  // a test are known to it.
  void SetUp() override {
    registry->add<Seeker>();
    registry->add<Waiter>();
  }
  // Runs until game time reaches `seconds`.
  void runTo(double seconds) {
    while (engine.time() + 1e-9 < seconds) engine.step();
  }
  std::shared_ptr<TypeRegistry> registry = std::make_shared<TypeRegistry>();
  Engine engine{testConfig(registry)};
};

TEST_F(TimingTest, GameTimeIsExactInWholeFrames) {
  engine.run(7);  // frames 0..6
  // Adding up a step rounded to 16,666,667 ns would give 100,000,002 after six frames, so frame
  // times must not collect rounding errors.
  EXPECT_EQ(engine.timeNs(), 100'000'000) << "six frames of 1/60 s are exactly 0.1 s";
  EXPECT_NEAR(engine.deltaTime(), 1.0 / 60.0, 1e-6);
}

TEST_F(TimingTest, RepeatingSearchFindsATargetTaggedLaterAtTheNextCall) {
  auto* s = engine.createObject("Button").addComponent<Seeker>();
  runTo(1.5);
  EXPECT_EQ(s->calls.size(), 1u) << "first call at 1 s";
  EXPECT_FALSE(s->found);
  engine.createObject("Heli").setTag("Target");
  runTo(3.5);
  ASSERT_EQ(s->calls.size(), 2u) << "found at the 2 s call, then cancelled";
  EXPECT_NEAR(s->calls[1], 2.0, 1e-9);
  EXPECT_TRUE(s->found);
  EXPECT_FALSE(s->isInvoking("search"));
}

TEST_F(TimingTest, CancelByNameStopsEverySchedule) {
  auto& o = engine.createObject("A");
  auto* s = o.addComponent<Seeker>();
  engine.step();
  // Two schedules now carry the name "search", due at 1 s and at 0.5 s. Both are still waiting
  // when the name is cancelled at 0.3 s, so no call may be recorded at all.
  s->invokeRepeating("search", 0.5f, 0.5f);  // a second schedule beside the one from onStart
  s->invoke("other", 0.25f);
  runTo(0.3);
  EXPECT_EQ(s->otherCalls, 1);
  s->cancelInvoke("search");
  runTo(3);
  EXPECT_TRUE(s->calls.empty());
  s->invokeRepeating("other", 0.1f, 0.1f);
  runTo(3.35);
  s->cancelInvoke();
  int before = s->otherCalls;
  runTo(4);
  EXPECT_EQ(s->otherCalls, before);
  // One call from the single invocation, plus those at about 3.1, 3.2 and 3.3 s. The lower bound
  // proves that the repeats did run before they were cancelled.
  EXPECT_GE(before, 4);
}

TEST_F(TimingTest, InvocationsCountTheirDelayOnTheFrameClockAlsoFromAPhysicsHook) {
  // Frames of 0.05 s: frame 1 (t = 0.05) runs the physics steps of 0.02 and 0.04.
  registry->add<PhysicsAsker>();
  EngineConfig c = testConfig(registry);
  c.frameStep = 0.05;
  Engine e(c);
  auto* asker = e.createObject("A").addComponent<PhysicsAsker>();
  e.run(4);  // t = 0, 0.05, 0.10, 0.15
  EXPECT_EQ(asker->askedAt, 20'000'000) << "asked for in the physics step of 0.02";
  // Due at 0.05 + 0.08 = 0.13 s, so the frame of 0.15 is the first to reach it. Counted from the
  // physics step it would be due at 0.10 s and fire one frame sooner.
  EXPECT_EQ(asker->firedAt, 150'000'000) << "0.08 s after the frame of 0.05, not after the step of 0.02";
}

TEST_F(TimingTest, ManyInvocationsDueTogetherRunInDueOrderAndThoseAskedForMeanwhileWait) {
  registry->add<Chain>();
  auto& o = engine.createObject("A");
  std::vector<Chain*> chains;
  for (int i = 0; i < 300; ++i) chains.push_back(o.addComponent<Chain>());
  engine.step();
  for (Chain* ch : chains) {
    // Asked for in the opposite order to when they are due, so running them in the order of asking
    // would put "late" first.
    ch->invoke("late", 0.1f);
    ch->invoke("early", 0.05f);
  }
  chains[7]->cancelInvoke("late");
  runTo(0.2);
  // "early" at 0.05 s asks for "late" again, which runs one frame later; the "late" asked for at
  // the start follows at 0.1 s. Component 7 had that one cancelled and keeps only the second
  // request.
  EXPECT_EQ(chains[0]->order, (std::vector<std::string>{"early", "late", "late"}));
  EXPECT_EQ(chains[7]->order, (std::vector<std::string>{"early", "late"})) << "only the one asked for again";
  EXPECT_EQ(chains[299]->order, chains[0]->order);
}

TEST_F(TimingTest, UnknownInvocationNameIsReported) {
  auto* s = engine.createObject("A").addComponent<Seeker>();
  s->invoke("nothingLikeThis", 1);
  // No step has run, so the name is checked when invoke is called and not when the delay ends.
  EXPECT_EQ(engine.log().countContaining("\"nothingLikeThis\" is not an operation"), 1u);
}

TEST_F(TimingTest, RoutineWaitsResumeInTheFrameThatReachesTheirEnd) {
  auto* w = engine.createObject("A").addComponent<Waiter>();
  engine.step();                        // frame 0
  w->startRoutine(w->waitThenMark(0));  // outside a hook, after this frame's routine step
  engine.step();                        // frame 1
  EXPECT_EQ(w->marks, (std::vector<std::string>{"begun 0", "resumed 1"}));
  engine.step();
  EXPECT_EQ(w->marks.back(), "next 2");

  w->marks.clear();
  w->startRoutine(w->waitThenMark(0.5));  // frame 2 at t = 2/60
  runTo(0.5);
  EXPECT_EQ(w->marks.size(), 1u) << "t = 0.5 is not yet 2/60 + 0.5";
  runTo(0.5 + 2.0 / 60.0);
  // The wait began in frame 2 and lasts 30 frames, so it ends in frame 32; frame 30, at 0.5 s, is
  // two frames short.
  EXPECT_EQ(w->marks.back(), "resumed 32");
}

TEST_F(TimingTest, ZeroWaitBegunInStartResumesInTheSameFrame) {
  class Starter : public Behaviour {
   public:
    void onStart() override { startRoutine(run()); }
    [[nodiscard]] Routine run() {
      co_await wait(0);
      resumedFrame = static_cast<int>(engine().frameCount());
    }
    int resumedFrame = -1;
  };
  // The class declares no kTypeName, so its name is passed to the registry here.
  registry->add<Starter>("Starter");
  auto* s = engine.createObject("A").addComponent<Starter>();
  engine.step();
  // Start hooks run before the frame's routine step, so a zero wait begun there is over within
  // frame 0. Begun after the step, as in the test above, it takes until frame 1.
  EXPECT_EQ(s->resumedFrame, 0);
}

TEST_F(TimingTest, RoutinesEndWithTheirObjectButNotWithDisabling) {
  auto& a = engine.createObject("A");
  auto& b = engine.createObject("B");
  auto& c = engine.createObject("C");
  auto* wa = a.addComponent<Waiter>();
  auto* wb = b.addComponent<Waiter>();
  auto* wc = c.addComponent<Waiter>();
  for (auto* w : {wa, wb, wc}) w->startRoutine(w->waitThenMark(0.1));
  EXPECT_EQ(engine.routineCount(), 3u);
  engine.destroy(a);
  b.setActive(false);
  wc->setEnabled(false);
  runTo(0.5);
  b.setActive(true);
  runTo(1);
  // Only "begun" is there. The 0.1 s wait would have ended long before, both during the inactive
  // stretch and after reactivation.
  EXPECT_EQ(wb->marks.size(), 1u) << "deactivation ended the routine for good";
  EXPECT_EQ(wc->marks.size(), 3u) << "a disabled behaviour's routine goes on";
  EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(TimingTest, SeededRandomRangesIncludeBothEnds) {
  std::set<int> seen;
  // The seed is fixed, so the 2000 draws are the same on each run and the outcome cannot vary by
  // chance.
  for (int i = 0; i < 2000; ++i) seen.insert(engine.randomInt(1, 3));
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
  Engine same{testConfig()};
  Engine again{testConfig()};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(same.randomInt(0, 9999), again.randomInt(0, 9999));
  EXPECT_TRUE(again.log().contains("Random seed 1"));
}

TEST_F(TimingTest, WhilePausedFramesRunButGameTimeRoutinesAndPhysicsStandStill) {
  registry->add<Ticker>();
  auto* t = engine.createObject("A").addComponent<Ticker>();
  auto* w = engine.createObject("B").addComponent<Waiter>();
  runTo(1.0);
  w->startRoutine(w->waitThenMark(0.5));
  const int ticks = t->ticks, steps = t->steps, frames = t->frames;
  const double gameTime = engine.time(), clock = engine.clockTime();

  engine.setPaused(true);
  engine.run(120);  // two seconds of frames
  EXPECT_EQ(engine.time(), gameTime);
  EXPECT_EQ(engine.deltaTime(), 0.0f);
  EXPECT_NEAR(engine.clockTime(), clock + 2.0, 1e-9) << "the frame clock goes on";
  EXPECT_EQ(t->frames, frames + 120) << "frames still run";
  EXPECT_EQ(t->steps, steps);
  EXPECT_EQ(t->ticks, ticks);
  EXPECT_EQ(w->marks.size(), 1u) << "the wait has not ended";

  engine.setPaused(false);
  // Thirty-one frames bring game time to at most 1 + 31/60 = 1.517 s. That passes the end of the
  // wait and one tick, both at 1.5 s, and holds 25 physics steps, as the 26th is due at 1.52 s.
  engine.run(31);
  ASSERT_GE(w->marks.size(), 2u) << "the wait ends half a second of game time on";
  EXPECT_EQ(w->marks[1].rfind("resumed", 0), 0u);
  EXPECT_EQ(t->ticks, ticks + 1);
  EXPECT_EQ(t->steps, steps + 25);
}

TEST_F(TimingTest, PhysicsStepsFollowGameTimeWithAtMostFivePerFrame) {
  class Counter : public Behaviour {
   public:
    void onPhysicsStep() override {
      ++steps;
      EXPECT_FLOAT_EQ(deltaTime(), 0.02f);
    }
    int steps = 0;
  };
  registry->add<Counter>("Counter");
  auto* c = engine.createObject("A").addComponent<Counter>();
  runTo(1.0);
  EXPECT_EQ(c->steps, 50);
  EngineConfig slow = testConfig(registry);
  slow.frameStep = 0.25;
  Engine e2(slow);
  auto* c2 = e2.createObject("A").addComponent<Counter>();
  e2.run(3);  // t = 0, 0.25, 0.5: 12 steps due each frame, 5 run
  // The frame at t = 0 has no step due, so two frames with five steps each make 10.
  EXPECT_EQ(c2->steps, 10);
}

}  // namespace
}  // namespace quelmo::testing
