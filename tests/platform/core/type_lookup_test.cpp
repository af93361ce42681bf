/*
 * Checks look-ups by C++ class for components, for components across the object tree and for
 * engine systems. A look-up answers with the first match in order, and a match is the class
 * itself, a class derived from it or an interface it carries. Answers are remembered by the
 * engine, so the tests repeat questions and change the set of objects or systems in between to see
 * that no stale answer comes back. Components carry a label, which lets the expected results be
 * written as lists of strings.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "tests/platform/core/recorder.h"

namespace quelmo::testing {
namespace {

// A small family: Vehicle <- Car <- RaceCar, Vehicle <- Boat, and Wheel beside it. Horn is an
// interface that is not a component; Car and Boat carry it.
struct Horn {
  virtual ~Horn() = default;
  virtual std::string honk() const = 0;
};
class Vehicle : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Vehicle";
  std::string label;
};
// Horn is a second base, so inside a Car it lies at a different address from the Vehicle part. A
// look-up by Horn has to convert the pointer and not merely relabel it.
class Car : public Vehicle, public Horn {
 public:
  static constexpr const char* kTypeName = "Car";
  std::string honk() const override { return "car " + label; }
};
class RaceCar : public Car {
 public:
  static constexpr const char* kTypeName = "RaceCar";
};
class Boat : public Vehicle, public Horn {
 public:
  static constexpr const char* kTypeName = "Boat";
  std::string honk() const override { return "boat " + label; }
};
class Wheel : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Wheel";
};

// Adds a component and labels it. T must derive from Vehicle or have a label of its own, so Wheel
// cannot be used here.
template <class T>
T* labelled(SceneObject& o, const std::string& label) {
  T* t = o.addComponent<T>();
  t->label = label;
  return t;
}

template <class T>
std::vector<std::string> labels(const std::vector<T*>& found) {
  std::vector<std::string> out;
  for (T* t : found) out.push_back(t->label);
  return out;
}

class TypeLookups : public ::testing::Test {
 protected:
  std::shared_ptr<TypeRegistry> registry = std::make_shared<TypeRegistry>();
  Engine engine{testConfig(registry)};
};

TEST_F(TypeLookups, GetComponentFindsTheFirstComponentOfTheClassOrOneDerivedFromIt) {
  SceneObject& a = engine.createObject("A");
  // Wheel goes in first and is no Vehicle, so a look-up that simply took the first component would
  // fail. The order that counts below is Wheel, b1, r1, c1.
  a.addComponent<Wheel>();
  labelled<Boat>(a, "b1");
  labelled<RaceCar>(a, "r1");
  labelled<Car>(a, "c1");
  SceneObject& plain = engine.createObject("Plain");
  labelled<Vehicle>(plain, "v1");

  // Asked twice: the second answer comes from the type's table and must agree with the first.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_NE(a.getComponent<Vehicle>(), nullptr);
    EXPECT_EQ(a.getComponent<Vehicle>()->label, "b1") << "first in component order, derived classes count";
    ASSERT_NE(a.getComponent<Car>(), nullptr);
    EXPECT_EQ(a.getComponent<Car>()->label, "r1") << "a RaceCar is a Car";
    EXPECT_EQ(a.getComponent<RaceCar>()->label, "r1");
    EXPECT_NE(a.getComponent<Wheel>(), nullptr);
    EXPECT_NE(a.getComponent<Component>(), nullptr);
    EXPECT_EQ(plain.getComponent<Car>(), nullptr) << "a Vehicle is not a Car";
    EXPECT_EQ(plain.getComponent<Wheel>(), nullptr);
    EXPECT_EQ(plain.getComponent<Vehicle>()->label, "v1");
    EXPECT_EQ(labels(a.getComponents<Vehicle>()), (std::vector<std::string>{"b1", "r1", "c1"}));
    EXPECT_EQ(labels(a.getComponents<Car>()), (std::vector<std::string>{"r1", "c1"}));
    const SceneObject& constA = a;
    // Asking a const object for a const class must find the same component as the plain call.
    const Car* constCar = constA.getComponent<const Car>();
    ASSERT_NE(constCar, nullptr);
    EXPECT_EQ(constCar->label, "r1");
  }

  // An interface that is not a component: found through the same call, with the right object behind it.
  Horn* horn = a.getComponent<Horn>();
  ASSERT_NE(horn, nullptr);
  // The virtual call reaches Boat's own text and label, which works only if the pointer was
  // adjusted to the Horn part of the Boat.
  EXPECT_EQ(horn->honk(), "boat b1");
  EXPECT_EQ(a.getComponents<Horn>().size(), 3u);
  EXPECT_EQ(plain.getComponent<Horn>(), nullptr);

  // The component's own view of its class agrees.
  Component* first = a.components()[1].get();
  // Index 1 is the Boat b1, behind the Wheel at index 0. It is a Vehicle but not a Car, and the
  // const overload must agree.
  EXPECT_NE(first->as<Vehicle>(), nullptr);
  EXPECT_EQ(first->as<Car>(), nullptr);
  EXPECT_EQ(static_cast<const Component*>(first)->as<Boat>()->label, "b1");
}

TEST_F(TypeLookups, DestroyedComponentsAreSkippedAndLookupsInTheTreeKeepHierarchyOrder) {
  SceneObject& root = engine.createObject("Root");
  SceneObject& mid = engine.createObject("Mid", &root);
  SceneObject& leaf = engine.createObject("Leaf", &mid);
  SceneObject& other = engine.createObject("Other");
  Car* rootCar = labelled<Car>(root, "root");
  labelled<Boat>(mid, "mid");
  labelled<RaceCar>(leaf, "leaf");
  labelled<RaceCar>(other, "other");

  // The search starts at the root itself and goes down: its Car is not a RaceCar and neither is
  // the Boat on mid, so the leaf's component is the first match.
  EXPECT_EQ(root.getComponentInChildren<RaceCar>()->label, "leaf");
  EXPECT_EQ(labels(root.getComponentsInChildren<Vehicle>()), (std::vector<std::string>{"root", "mid", "leaf"}));
  // Looking upwards, the leaf's own RaceCar does not match and the Boat one level up does.
  EXPECT_EQ(leaf.getComponentInParent<Boat>()->label, "mid");
  EXPECT_EQ(labels(engine.findObjectsOfType<Car>()), (std::vector<std::string>{"root", "leaf", "other"}));

  // Destroys the component alone; the root object stays, and the tree below it can still be
  // searched. The step is needed for the removal to take effect.
  engine.destroy(*rootCar);
  engine.step();
  EXPECT_EQ(root.getComponent<Car>(), nullptr);
  EXPECT_EQ(engine.findObjectOfType<Car>()->label, "leaf");
  // Switching off mid also hides its child leaf, whose RaceCar was the first match until now.
  mid.setActive(false);
  EXPECT_EQ(engine.findObjectOfType<Car>()->label, "other") << "inactive objects are not looked in";
}

// Systems: one that is a Clock and a LookupTicker, one that is only a LookupTicker.
struct LookupTicker {
  virtual ~LookupTicker() = default;
  virtual const char* name() const = 0;
};
class LookupClockSystem : public EngineSystem, public LookupTicker {
 public:
  const char* name() const override { return "clock"; }
};
class LookupMetronomeSystem : public EngineSystem, public LookupTicker {
 public:
  const char* name() const override { return "metronome"; }
};
class LookupFastClockSystem : public LookupClockSystem {
 public:
  const char* name() const override { return "fast clock"; }
};

TEST_F(TypeLookups, SystemLookupsFindTheFirstSystemOfTheClassAndSeeSystemsAddedLater) {
  // Asking before any system exists gives the engine two misses to remember, which the additions
  // below must undo.
  EXPECT_EQ(engine.system<LookupClockSystem>(), nullptr);
  EXPECT_EQ(engine.system<LookupTicker>(), nullptr);

  // The engine takes ownership through the unique_ptr; the returned reference serves only to
  // compare addresses.
  auto& metronome = engine.addSystem(std::make_unique<LookupMetronomeSystem>());
  EXPECT_EQ(engine.system<LookupClockSystem>(), nullptr) << "a remembered miss is forgotten when a system comes";
  EXPECT_EQ(engine.system<LookupTicker>(), &metronome);
  EXPECT_STREQ(engine.system<LookupTicker>()->name(), "metronome");

  auto& fast = engine.addSystem(std::make_unique<LookupFastClockSystem>());
  EXPECT_EQ(engine.system<LookupClockSystem>(), &fast) << "a derived class counts";
  EXPECT_EQ(engine.system<LookupTicker>(), &metronome) << "still the first in order";

  // This goes in front of the metronome and the fast clock, so the remembered answers for both the
  // clock class and the interface have to change. Look-ups for the two more specific classes keep
  // their results.
  auto& first = engine.addSystemFirst(std::make_unique<LookupClockSystem>());
  EXPECT_EQ(engine.system<LookupClockSystem>(), &first);
  EXPECT_STREQ(engine.system<LookupTicker>()->name(), "clock") << "a system put first is found first";
  EXPECT_EQ(engine.system<LookupFastClockSystem>(), &fast);
  EXPECT_EQ(engine.system<LookupMetronomeSystem>(), &metronome);
}

}  // namespace
}  // namespace quelmo::testing
