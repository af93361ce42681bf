/*
 * Exercises scene objects through a real engine: messages, look-ups, references, operations and
 * fields by name, per-engine statics and parented transforms. Message tests attach components that
 * append a line to one shared list, send a message and compare the whole list, so both the
 * receivers and their order are checked. Error paths are checked through the captured engine log.
 * Destruction only takes effect during a step, so tests call destroy and then step before they
 * expect an object to be gone.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "tests/platform/core/recorder.h"

namespace quelmo::testing {
namespace {

// The registry is declared before the engine because the engine's configuration takes it during
// construction. Members are destroyed in reverse order, so the engine also goes before the event
// list and the registry.
class ObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry->add<Recorder>();
    Recorder::events = &events;
  }
  // The list dies with the fixture while the static pointer outlives it; clearing the pointer
  // makes later Recorder notes do nothing instead of writing to a dead vector.
  void TearDown() override { Recorder::events = nullptr; }
  std::shared_ptr<TypeRegistry> registry = std::make_shared<TypeRegistry>();
  std::vector<std::string> events;
  Engine engine{testConfig(registry)};
};

TEST_F(ObjectsTest, MessagesTravelToReceiversUpwardsAndDownwards) {
  auto& root = engine.createObject("Root");
  auto& mid = engine.createObject("Mid", &root);
  auto& leaf = engine.createObject("Leaf", &mid);
  auto& off = engine.createObject("Off", &mid);
  for (auto* o : {&root, &mid, &leaf, &off}) o->addComponent<Recorder>();
  off.setActive(false);
  // Drops whatever the lifecycle hooks noted while the components were added and one object was
  // switched off, so that the comparisons below see messages alone.
  events.clear();

  EXPECT_TRUE(mid.sendMessage("Ping"));
  EXPECT_EQ(events, (std::vector<std::string>{"Mid:Ping"}));
  events.clear();
  EXPECT_TRUE(leaf.sendMessageUpwards("Ping"));
  EXPECT_EQ(events, (std::vector<std::string>{"Leaf:Ping", "Mid:Ping", "Root:Ping"}));
  events.clear();
  EXPECT_TRUE(root.broadcastMessage("Take", Value(7)));
  EXPECT_EQ(events, (std::vector<std::string>{"Root:Take 7", "Mid:Take 7", "Leaf:Take 7"}))
      << "inactive objects receive nothing";
  events.clear();
  EXPECT_TRUE(mid.sendMessage("Ping", Value(&leaf))) << "an argument reaches an operation that takes none";
  EXPECT_EQ(events, (std::vector<std::string>{"Mid:Ping"}));
}

// Receivers of X(int) and Y(int) that note what they got; a relay sends Y(99) to its own object from
// inside X.
class TakesX : public Behaviour {
 public:
  static constexpr const char* kTypeName = "TakesX";
  static void reflect(TypeBuilder<TakesX>& t) { t.op("X", &TakesX::X); }
  void X(int32_t v) {
    note("X " + std::to_string(v));
    // Runs while the outer sendMessage is still walking its receivers. The inner message is
    // delivered in full before this call returns, so its Y lines land ahead of the X lines of
    // later components.
    if (relays) object().sendMessage("Y", Value(99));
  }
  void note(const std::string& what) {
    // Writes without a null check, unlike Recorder::note, so the fixture must have set the list
    // before any message arrives.
    Recorder::events->push_back(object().name() + "." + label + ":" + what);
  }
  std::string label;
  bool relays = false;
};
class TakesY : public Behaviour {
 public:
  static constexpr const char* kTypeName = "TakesY";
  static void reflect(TypeBuilder<TakesY>& t) { t.op("Y", &TakesY::Y); }
  void Y(int32_t v) {
    Recorder::events->push_back(object().name() + "." + label + ":Y " + std::to_string(v));
  }
  std::string label;
};

TEST_F(ObjectsTest, AMessageSentFromAReceiverToTheSameObjectLeavesTheOuterMessageWhole) {
  registry->add<TakesX>();
  registry->add<TakesY>();
  struct Case {
    const char* name;
    const char* layout;  // one letter per component in order: x takes X, r takes X and relays Y, y takes Y
    std::vector<std::string> expected;
  };
  // In "xrxyyy" components 0 and 1 take X, then 1 relays Y to 3, 4 and 5, and only then does 2
  // take X. Three inner receivers against three outer ones with the outer walk half done: a
  // receiver list shared between both sends would lose component 2 or hand it the argument 99.
  const Case cases[] = {
      {"inner list as long as the outer", "xryy", {"O.0:X 1", "O.1:X 1", "O.2:Y 99", "O.3:Y 99"}},
      {"inner list longer: the outer receivers after the relay still get X with its argument",
       "xrxyyy",
       {"O.0:X 1", "O.1:X 1", "O.3:Y 99", "O.4:Y 99", "O.5:Y 99", "O.2:X 1"}},
      {"inner list shorter: the outer walk does not run past it",
       "xrxxxy",
       {"O.0:X 1", "O.1:X 1", "O.5:Y 99", "O.2:X 1", "O.3:X 1", "O.4:X 1"}},
      {"two relays: each one's inner message, then the rest",
       "rryx",
       {"O.0:X 1", "O.2:Y 99", "O.1:X 1", "O.2:Y 99", "O.3:X 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& o = engine.createObject("O");
    int index = 0;
    for (const char* l = c.layout; *l; ++l, ++index) {
      if (*l == 'y') {
        o.addComponent<TakesY>()->label = std::to_string(index);
      } else {
        auto* x = o.addComponent<TakesX>();
        x->label = std::to_string(index);
        x->relays = *l == 'r';
      }
    }
    events.clear();
    EXPECT_TRUE(o.sendMessage("X", Value(1)));
    EXPECT_EQ(events, c.expected);
    events.clear();
    EXPECT_TRUE(o.sendMessage("X", Value(2))) << "the cached list is still the one for X";
    // Counts only the X lines: for "xrxyyy" the second send must again reach three X receivers,
    // although the last list looked up during the first send was the one for Y.
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](auto& e) { return e.find(":X 2") != std::string::npos; }),
              std::count_if(c.expected.begin(), c.expected.end(),
                            [](auto& e) { return e.find(":X") != std::string::npos; }));
    engine.destroy(o);
    // Carries out the destruction, so the next case starts with a single object named "O".
    engine.step();
  }
}

TEST_F(ObjectsTest, MissingReceiverIsAnErrorOnlyWhenOneIsRequired) {
  auto& o = engine.createObject("Lonely");
  EXPECT_FALSE(o.sendMessage("isFlying", Value(true), Receiver::NotRequired));
  // The silent send has to come first, since the log accumulates and the second send adds the very
  // text counted here.
  EXPECT_EQ(engine.log().countContaining("has no receiver"), 0u);
  EXPECT_FALSE(o.sendMessage("isFlying", Value(true)));
  EXPECT_TRUE(engine.log().contains("Message \"isFlying\" to \"Lonely\" has no receiver"));
}

TEST_F(ObjectsTest, LookupsSeeActiveObjectsInHierarchyOrder) {
  auto& a = engine.createObject("A");
  auto& a1 = engine.createObject("Twin", &a);
  auto& b = engine.createObject("B");
  auto& twinRoot = engine.createObject("Twin");
  a1.setTag("enemy");
  b.setTag("enemy");
  twinRoot.setTag("enemy");
  auto* r1 = a1.addComponent<Recorder>();
  twinRoot.addComponent<Recorder>();

  EXPECT_EQ(engine.find("Twin"), &a1) << "depth first: A's child comes before the later root";
  EXPECT_EQ(engine.find("A/Twin"), &a1);
  EXPECT_EQ(engine.findWithTag("enemy"), &a1);
  EXPECT_EQ(engine.findAllWithTag("enemy"), (std::vector<SceneObject*>{&a1, &b, &twinRoot}));
  EXPECT_EQ(engine.findObjectOfType<Recorder>(), r1);
  // Only the parent is switched off, yet its child a1 drops out of the engine-wide look-ups too.
  // That leaves b and twinRoot with the tag, and twinRoot with the only Recorder found.
  a.setActive(false);
  EXPECT_EQ(engine.find("Twin"), &twinRoot);
  EXPECT_EQ(engine.findAllWithTag("enemy").size(), 2u);
  EXPECT_EQ(engine.findObjectsOfType<Recorder>().size(), 1u);
  EXPECT_EQ(a.findChild("Twin"), &a1) << "a child look-up also sees inactive children";
}

TEST_F(ObjectsTest, ReferencesReadEmptyOnceTheTargetIsDestroyed) {
  auto& o = engine.createObject("A");
  auto* r = o.addComponent<Recorder>();
  Ref<SceneObject> obj(&o);
  Ref<Recorder> comp(r);
  Ref<Component> base(comp);
  engine.destroy(o);
  // destroy only marks the object; all three references stay usable until the step below removes
  // it.
  EXPECT_TRUE(obj && comp && base);
  engine.step();
  EXPECT_FALSE(obj);
  EXPECT_FALSE(comp);
  EXPECT_FALSE(base);
  EXPECT_THROW(comp->label = "x", EmptyReference);
  // A new object in the freed slot is not the old one.
  auto& fresh = engine.createObject("B");
  EXPECT_NE(obj.get(), &fresh);
}

TEST_F(ObjectsTest, OperationsByNameCheckTheirArgument) {
  auto& o = engine.createObject("A");
  o.addComponent<Recorder>();
  events.clear();
  // The result tells whether an operation of that name was found, not whether it ran: the string
  // argument below still returns true, but leaves a log line and no event.
  EXPECT_TRUE(engine.callOperationOn(o, "Take", Value(3)));
  EXPECT_TRUE(engine.callOperationOn(o, "Take", Value("three")));  // logged, not thrown
  EXPECT_EQ(events, (std::vector<std::string>{"A:Take 3"}));
  EXPECT_EQ(engine.log().countContaining("operation Take takes int, not string"), 1u);
  EXPECT_FALSE(engine.callOperationOn(o, "Nope"));
  EXPECT_TRUE(engine.log().contains("\"A\" has no operation \"Nope\""));
}

TEST_F(ObjectsTest, ReflectedFieldsReadAndWriteByName) {
  auto* r = engine.createObject("A").addComponent<Recorder>();
  const FieldInfo* f = r->typeInfo().findField("label");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->set(*r, Value("x")));
  EXPECT_EQ(r->label, "x");
  EXPECT_EQ(f->get(*r).toString(), "x");
  // A vector cannot be stored in a string field, and set reports that by returning false.
  EXPECT_FALSE(f->set(*r, Value(Vec3(1, 2, 3))));
}

TEST_F(ObjectsTest, StaticsBlockIsPerEngineAndSurvivesSceneChanges) {
  struct Block {
    int chosen = 0;
  };
  // The block is made on first use with its default of 0, and later calls on the same engine
  // return that same block. The second engine therefore reads 0 while this one keeps 1.
  engine.statics<Block>().chosen = 1;
  Engine other{testConfig()};
  EXPECT_EQ(other.statics<Block>().chosen, 0);
  EXPECT_EQ(engine.statics<Block>().chosen, 1);
}

TEST_F(ObjectsTest, ChildWorldTransformFollowsItsParent) {
  auto& p = engine.createObject("P");
  auto& c = engine.createObject("C", &p);
  c.transform().setLocalPosition({0, 0, 2});
  p.transform().setPosition({1, 0, 0});
  p.transform().setEulerAngles({0, 90, 0});
  // The parent's yaw of 90 turns the local offset (0, 0, 2) into (2, 0, 0), and its position adds
  // 1, which gives x = 3 and z = 0. With no parent, local and world values coincide, so the same 3
  // is read back as a local position below.
  Vec3 w = c.transform().position();
  EXPECT_NEAR(w.x, 3, 1e-5);
  EXPECT_NEAR(w.z, 0, 1e-5);
  c.setParent(nullptr);
  EXPECT_NEAR(c.transform().localPosition().x, 3, 1e-5) << "re-parenting keeps the world pose";
  EXPECT_NEAR(c.transform().eulerAngles().y, 90, 1e-3);
}

}  // namespace
}  // namespace quelmo::testing
