/*
 * Pins down the order in which the engine calls behaviour hooks from creation through frames to
 * destruction. Recorder components append entries such as "A:start" to a shared list, and the
 * tests step the engine by hand and compare what was added since the last look. Create and enable
 * run at once on an active object, start waits for the next frame, and destruction waits for the
 * end of a frame. Later tests let hooks create, destroy, message, move or throw while the engine
 * is in the middle of that work. Timing assumes 60 frames per second and a physics step of 0.02 s.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "tests/platform/core/recorder.h"

namespace quelmo::testing {

// Static because Recorder instances are made by the engine and cannot be handed a list; the
// fixture points it at its own list for the length of one test.
std::vector<std::string>* Recorder::events = nullptr;

namespace {

// Members are destroyed in reverse order, so the engine goes first while the registry and the
// event list still exist. Keep the engine declared last.
class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry->add<Recorder>();
    Recorder::events = &events;
  }
  // This runs before the engine member is destroyed, so hooks called by that teardown find no list
  // to write to.
  void TearDown() override { Recorder::events = nullptr; }
  // Returns the events since the previous call and empties the list, so each expectation covers
  // just the steps in between.
  std::vector<std::string> take() {
    auto e = events;
    events.clear();
    return e;
  }
  // The engine is built from this registry before SetUp runs, and tests add further types to it
  // afterwards.
  std::shared_ptr<TypeRegistry> registry = std::make_shared<TypeRegistry>();
  std::vector<std::string> events;
  Engine engine{testConfig(registry)};
};

using Events = std::vector<std::string>;

TEST_F(LifecycleTest, FirstFramesRunTheHooksInFrameOrder) {
  auto& o = engine.createObject("A");
  o.addComponent<Recorder>();
  // Create and enable have already run inside addComponent, before any step.
  EXPECT_EQ(take(), (Events{"A:create", "A:enable"}));
  engine.step();  // t = 0: no physics step is due yet
  EXPECT_EQ(take(), (Events{"A:start", "A:frame", "A:late", "A:gui"}));
  engine.step();  // t = 1/60
  engine.step();  // t = 2/60 crosses 0.02
  // Two frames are covered: the first has no physics since 1/60 ≈ 0.017 is below 0.02, the second
  // runs physics ahead of its frame hook. Start does not come again.
  EXPECT_EQ(take(), (Events{"A:frame", "A:late", "A:gui", "A:physics", "A:frame", "A:late", "A:gui"}));
}

TEST_F(LifecycleTest, DisabledBehaviourIsCreatedButStartsOnlyWhenEnabled) {
  auto& o = engine.createObject("A");
  o.setActive(false);
  auto* r = o.addComponent<Recorder>();
  r->setEnabled(false);
  EXPECT_TRUE(take().empty()) << "nothing runs on an inactive object";
  o.setActive(true);
  // Create depends on the object being active, not on the component being enabled, so it runs
  // alone here.
  EXPECT_EQ(take(), (Events{"A:create"}));
  engine.step();
  EXPECT_TRUE(take().empty());
  r->setEnabled(true);
  // Enable follows at once, but start is held back until the next step.
  EXPECT_EQ(take(), (Events{"A:enable"}));
  engine.step();
  EXPECT_EQ(take(), (Events{"A:start", "A:frame", "A:late", "A:gui"}));
}

TEST_F(LifecycleTest, DeactivationDisablesAndDestroyRunsOnDestroyAtFrameEnd) {
  auto& o = engine.createObject("A");
  auto& child = engine.createObject("B", &o);
  o.addComponent<Recorder>();
  child.addComponent<Recorder>();
  engine.step();
  take();
  o.setActive(false);
  // Deactivation goes from the child up to the parent, and activation below goes from the parent
  // down. Neither repeats create or start.
  EXPECT_EQ(take(), (Events{"B:disable", "A:disable"}));
  EXPECT_FALSE(child.activeInHierarchy());
  o.setActive(true);
  EXPECT_EQ(take(), (Events{"A:enable", "B:enable"}));
  // These references do not keep their objects alive; they turn empty when the object is gone,
  // which makes the moment of destruction visible.
  Ref<SceneObject> a(&o), b(&child);
  engine.destroy(o);
  EXPECT_TRUE(a) << "a destroyed object exists until the end of the frame";
  EXPECT_EQ(engine.find("B"), &child);
  engine.step();
  // Destruction finishes the parent, disable then destroy, before it turns to the child, unlike
  // the child-first order of deactivation.
  EXPECT_EQ(take(), (Events{"A:disable", "A:destroy", "B:disable", "B:destroy"}))
      << "an object marked for destruction runs no more hooks";
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  EXPECT_EQ(engine.find("B"), nullptr);
}

TEST_F(LifecycleTest, DelayedDestroyTakesEffectAtTheEndOfTheDueFrame) {
  auto& o = engine.createObject("A");
  Ref<SceneObject> a(&o);
  engine.step();
  engine.destroy(o, 0.5f);
  int frames = 0;
  // The limit of 100 frames ends the loop if the object is never destroyed, so the test fails
  // instead of hanging.
  while (a && frames < 100) {
    engine.step();
    ++frames;
  }
  EXPECT_EQ(frames, 30) << "0.5 s at 60 frames per second";
  EXPECT_THROW(a->name(), EmptyReference);
}

TEST_F(LifecycleTest, ObjectDestroyedDuringCreateNeverStartsOrRuns) {
  class SelfDestroyer : public Behaviour {
   public:
    void onCreate() override { engine().destroy(object()); }
  };
  // A local class cannot have a static data member such as kTypeName, so its name is passed here.
  registry->add<SelfDestroyer>("SelfDestroyer");
  // As content builds it: the whole tree exists before the first hook runs.
  auto& o = engine.scene().createObjectForConstruction("A", nullptr);
  // The Recorder is added ahead of the SelfDestroyer so that its create hook runs before the
  // object is marked for destruction.
  o.addComponent<Recorder>();
  o.addComponent<SelfDestroyer>();
  engine.scene().createObjectForConstruction("Child", &o).addComponent<Recorder>();
  engine.scene().finishConstruction(o);
  EXPECT_EQ(take(), (Events{"A:create"}));
  engine.step();
  // There is no disable event because the component was never enabled.
  EXPECT_EQ(take(), (Events{"A:destroy"})) << "never enabled, started, run or drawn; the child never created";
  EXPECT_EQ(engine.scene().objectCount(), 0u);
}

// Does in its onDisable or onDestroy what the case asks: make a child under its own object, destroy
// another object, send it a message.
class DyingWish : public Behaviour {
 public:
  static constexpr const char* kTypeName = "DyingWish";
  void onDisable() override {
    if (childOnDisable) engine().createObject("MadeOnDisable", &object()).addComponent<Recorder>();
  }
  void onDestroy() override {
    if (childOnDestroy) {
      madeOnDestroy = &engine().createObject("MadeOnDestroy", &object());
      madeOnDestroy->addComponent<Recorder>();
    }
    // A null result means that no victim was set or that it is already gone, so the same class
    // serves cases without one.
    if (SceneObject* o = victim.get()) {
      o->sendMessage("Ping");
      engine().destroy(*o);
    }
    // Tries to move the first child to the scene's root; the engine is expected to refuse this
    // while the tree is dying.
    if (moveChildAway && !object().children().empty()) object().children().front()->setParent(nullptr);
  }
  bool childOnDisable = false;
  bool childOnDestroy = false;
  bool moveChildAway = false;
  Ref<SceneObject> victim;
  Ref<SceneObject> madeOnDestroy;
};

TEST_F(LifecycleTest, ObjectsMadeUnderADyingParentGoToTheRootAndLiveOn) {
  registry->add<DyingWish>();
  auto& parent = engine.createObject("Parent");
  auto& child = engine.createObject("Child", &parent);
  auto* wish = child.addComponent<DyingWish>();
  wish->childOnDisable = true;
  wish->childOnDestroy = true;
  Ref<SceneObject> parentRef(&parent), childRef(&child);
  engine.step();
  take();
  engine.destroy(parent);
  // The destruction happens at the end of this step, and both hooks of the child make their
  // objects during it.
  engine.step();
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(engine.scene().roots().size(), 2u) << "both new objects at the root, the dying tree gone";
  SceneObject* onDisable = engine.find("MadeOnDisable");
  SceneObject* onDestroy = engine.find("MadeOnDestroy");
  ASSERT_NE(onDisable, nullptr);
  ASSERT_NE(onDestroy, nullptr);
  EXPECT_EQ(onDisable->parent(), nullptr);
  EXPECT_EQ(onDestroy->path(), "MadeOnDestroy");
  EXPECT_EQ(engine.log().countContaining("made under \"Parent/Child\" while that is being destroyed: put at "
                                         "the scene's root"),
            2u);
  engine.step();
  // The list spans two steps: create and enable come from the end of the previous frame, the rest
  // from this one. This is the third step, at t = 2/60, hence the physics events. Each hook runs
  // on both objects before the next hook begins.
  EXPECT_EQ(take(), (Events{"MadeOnDisable:create", "MadeOnDisable:enable", "MadeOnDestroy:create",
                            "MadeOnDestroy:enable", "MadeOnDisable:start", "MadeOnDestroy:start",
                            "MadeOnDisable:physics", "MadeOnDestroy:physics", "MadeOnDisable:frame",
                            "MadeOnDestroy:frame", "MadeOnDisable:late", "MadeOnDestroy:late",
                            "MadeOnDisable:gui", "MadeOnDestroy:gui"}))
      << "they run as any new object does";
}

TEST_F(LifecycleTest, DestroyHooksMayDestroySendAndNotMoveTheDyingTree) {
  registry->add<DyingWish>();
  auto& a = engine.createObject("A");
  auto& aChild = engine.createObject("AChild", &a);
  auto& b = engine.createObject("B");
  b.addComponent<Recorder>();
  auto* wish = a.addComponent<DyingWish>();
  wish->victim = &b;
  wish->moveChildAway = true;
  Ref<SceneObject> bRef(&b), childRef(&aChild);
  engine.step();
  take();
  engine.destroy(a);
  engine.step();
  // B still gets its normal frame because A is only destroyed at the end of it. The ping comes
  // before the disable since the message is sent before the destroy.
  EXPECT_EQ(take(), (Events{"B:frame", "B:late", "B:gui", "B:Ping", "B:disable", "B:destroy"}))
      << "the message arrives, the destroy takes effect in the same end-of-frame pass";
  EXPECT_FALSE(bRef);
  EXPECT_FALSE(childRef) << "a child of the dying tree is not moved out of it";
  EXPECT_TRUE(engine.scene().roots().empty());
  EXPECT_EQ(engine.log().countContaining("\"A/AChild\" not moved under \"\": it is being destroyed"), 1u);
}

TEST_F(LifecycleTest, TeardownDestroysWhatDestroyHooksMakeAndNamesWhatKeepsComing) {
  class Phoenix : public Behaviour {
   public:
    void onDestroy() override {
      // The old count is tested and the lowered one is passed on. Starting from 2, the successors
      // get 1 and then 0, and the last one makes nothing.
      if (rebirths-- > 0) engine().createObject(object().name()).addComponent<Phoenix>()->rebirths = rebirths;
    }
    int rebirths = 0;
  };
  registry->add<Phoenix>("Phoenix");
  std::vector<std::string> errors;
  {
    // The engine has its own scope so that its destructor, which unloads the scene, runs before
    // the checks. The error list lives outside it because the listener writes to it during that
    // teardown.
    Engine e{testConfig(registry)};
    e.log().setListener([&](const LogEntry& entry) {
      if (entry.level == LogLevel::Error) errors.push_back(entry.text);
    });
    e.createObject("Twice").addComponent<Phoenix>()->rebirths = 2;
    e.createObject("Recorded").addComponent<Recorder>();
    e.step();
  }
  // The streamed text is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_NE(std::find(events.begin(), events.end(), "Recorded:destroy"), events.end());
  {
    Engine e{testConfig(registry)};
    e.log().setListener([&](const LogEntry& entry) {
      if (entry.level == LogLevel::Error) errors.push_back(entry.text);
    });
    // A count of 1000 outlasts the 8 rounds that unloading allows, so the engine has to give up
    // and name the object in a single error.
    e.createObject("Forever").addComponent<Phoenix>()->rebirths = 1000;
    e.step();
  }
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(
      errors[0],
      "Objects made by onDestroy hooks in 8 rounds of unloading the scene, destroyed without their hooks: "
      "\"Forever\"");
}

TEST_F(LifecycleTest, HookExceptionIsLoggedOnceAndTheFrameGoesOn) {
  class Thrower : public Behaviour {
   public:
    void onFrame() override { throw EmptyReference("reference to a destroyed or missing object"); }
  };
  registry->add<Thrower>("Thrower");
  engine.createObject("Bad").addComponent<Thrower>();
  engine.createObject("Good").addComponent<Recorder>();
  engine.run(3);
  EXPECT_EQ(std::count(events.begin(), events.end(), "Good:frame"), 3);
  EXPECT_EQ(engine.log().countContaining("Exception in onFrame of \"Bad\""), 1u);
  // 360 more frames bring the run to about 6.05 s, past the first 5 s mark but short of a second,
  // so exactly one repeat line is expected.
  engine.run(6 * 60);  // the repeat count is written every 5 s
  EXPECT_EQ(engine.log().countContaining("repeated"), 1u);
}

TEST_F(LifecycleTest, ComponentsAddedDuringAFrameStartBeforeTheirFirstFrameHook) {
  class Spawner : public Behaviour {
   public:
    void onFrame() override {
      // The flag limits this to the first frame; otherwise each frame would add another object and
      // the event lists would grow.
      if (!done) engine().createObject("Late").addComponent<Recorder>();
      done = true;
    }
    bool done = false;
  };
  registry->add<Spawner>("Spawner");
  engine.createObject("S").addComponent<Spawner>();
  engine.step();
  // The object appears while frame hooks are running, yet it gets neither the late nor the gui
  // hook of that frame.
  EXPECT_EQ(take(), (Events{"Late:create", "Late:enable"})) << "no hook of this frame before onStart";
  engine.step();
  EXPECT_EQ(take(), (Events{"Late:start", "Late:frame", "Late:late", "Late:gui"}));
}

}  // namespace
}  // namespace quelmo::testing
