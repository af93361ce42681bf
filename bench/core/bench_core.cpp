// Frame dispatch and named-message costs of the engine core, and how the cost of a frame with widgets
// grows with the object count.
// Last lines: "message-vs-direct: X" (named message time / direct virtual calls time), then
// "frame-scaling: X" (frame time per object at 2,000 objects / at 200).

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/gui_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_types.h"

namespace benchcore {

using namespace quelmo;

// Outside an anonymous namespace and with a subclass, so the compiler cannot prove the dynamic type of
// a Pinged* and must make real virtual calls.
class Pinged : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Pinged";
  static void reflect(TypeBuilder<Pinged>& t) { t.op<&Pinged::Ping>("Ping"); }
  virtual void Ping() { ++count; }
  int count = 0;
};

class PingedTwice : public Pinged {
 public:
  static constexpr const char* kTypeName = "PingedTwice";
  static void reflect(TypeBuilder<PingedTwice>& t) { t.op<&PingedTwice::Ping>("Ping"); }
  void Ping() override { count += 2; }
};

}  // namespace benchcore

namespace {

using namespace quelmo;
using benchcore::Pinged;
using benchcore::PingedTwice;

class Empty : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Empty";
  void onFrame() override {}
};

EngineConfig quietConfig() {
  EngineConfig c;
  c.seed = 1;
  c.registry = std::make_shared<TypeRegistry>();
  return c;
}

// What a typical behaviour does each frame: finds a component of its object by type and moves a little.
class Drifter : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Drifter";
  void onFrame() override {
    if (object().getComponent<Empty>()) ++seen;
    transform().setLocalPosition(transform().localPosition() + Vec3(0.0f, 0.0f, 1e-3f * deltaTime()));
  }
  int seen = 0;
};

// A widget's behaviour: reads its rectangle and tints its image by it each frame.
class Blinker : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Blinker";
  void onFrame() override {
    auto* rt = object().getComponent<ui::RectTransform>();
    auto* image = object().getComponent<ui::Image>();
    if (rt && image) image->color.a = 0.5f + 0.5f * std::sin(static_cast<float>(time()) + rt->size.x);
  }
};

// A scene of `objects` objects in groups of ten, as game scenes are mostly still scenery: one widget
// (RectTransform, Image, Text and a Blinker) under one of ten canvases; one moving object (a Drifter)
// carrying four still children; four still objects on their own. Still objects carry a component with
// no hooks. The interface system is installed, headless.
class Scenery : public Component {
 public:
  static constexpr const char* kTypeName = "Scenery";
  float weight = 1.0f;
};

struct ScalingScene {
  Engine engine;
  explicit ScalingScene(int objects) : engine(quietConfig()) {
    ui::registerTypes(engine.registry());
    ui::installGui(engine);
    std::vector<SceneObject*> canvases;
    for (int i = 0; i < 10; ++i) {
      SceneObject& c = engine.createObject("Canvas" + std::to_string(i));
      c.addComponent<ui::Canvas>()->sortingOrder = i % 3;
      canvases.push_back(&c);
    }
    for (int g = 0; g < objects / 10; ++g) {
      SceneObject& w = engine.createObject("Widget" + std::to_string(g), canvases[g % 10]);
      auto* rt = w.addComponent<ui::RectTransform>();
      rt->anchorMin = rt->anchorMax = Vec2(0.1f * (g % 10), 0.5f);
      rt->size = Vec2(40.0f + g % 7, 20.0f);
      w.addComponent<ui::Image>();
      w.addComponent<ui::Text>()->text = "w";
      w.addComponent<Blinker>();
      SceneObject& mover = engine.createObject("Mover" + std::to_string(g));
      mover.addComponent<Drifter>();
      mover.addComponent<Empty>();
      for (int i = 0; i < 8; ++i) {
        SceneObject& still = engine.createObject("Still" + std::to_string(g * 8 + i), i < 4 ? &mover : nullptr);
        still.addComponent<Scenery>();
      }
    }
    engine.run(3);
  }
};

double threadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e9 + t.tv_nsec;
}

// Median over rounds of the thread CPU time of one frame, in microseconds per object.
double frameUsPerObject(int objects) {
  ScalingScene scene(objects);
  const int frames = std::max(20, 40000 / objects);
  std::vector<double> rounds;
  for (int r = 0; r < 9; ++r) {
    const double t0 = threadCpuNs();
    scene.engine.run(frames);
    rounds.push_back((threadCpuNs() - t0) / frames / 1e3 / objects);
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds[rounds.size() / 2];
}

void BM_FrameDispatch10k(benchmark::State& state) {
  Engine engine(quietConfig());
  for (int i = 0; i < 10000; ++i) engine.createObject("o").addComponent<Empty>();
  engine.step();
  for (auto _ : state) engine.step();
  state.counters["ns_per_behaviour"] =
      benchmark::Counter(10000.0 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameDispatch10k)->Unit(benchmark::kMillisecond);

struct MessageFixture {
  Engine engine{quietConfig()};
  SceneObject* object = nullptr;
  Pinged* behaviours[4] = {};
  MessageFixture() {
    object = &engine.createObject("target");
    for (auto*& b : behaviours) b = object->addComponent<Pinged>();
    // A second class with the operation keeps the calls honestly virtual.
    engine.createObject("other").addComponent<PingedTwice>()->Ping();
  }
};

void BM_NamedMessage(benchmark::State& state) {
  MessageFixture f;
  std::string name = "Ping";
  for (auto _ : state) {
    benchmark::DoNotOptimize(name.data());
    f.object->sendMessage(name);
  }
}
BENCHMARK(BM_NamedMessage);

void BM_DirectCalls(benchmark::State& state) {
  MessageFixture f;
  Pinged* targets[4];
  for (int i = 0; i < 4; ++i) targets[i] = f.behaviours[i];
  for (auto _ : state) {
    benchmark::DoNotOptimize(targets);
    for (Pinged* p : targets) p->Ping();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DirectCalls);

// Median of repeated timings of `body`, in ns per call.
template <class F>
double nsPerCall(F body, int calls) {
  std::vector<double> samples;
  for (int r = 0; r < 15; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) body();
    auto t1 = std::chrono::steady_clock::now();
    samples.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / calls);
  }
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // --scaling-objects N: only the scaling scene of N objects (for instruction counts under callgrind).
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--scaling-objects") {
      const int n = std::atoi(argv[i + 1]);
      std::printf("frame-us-per-object: %.4f at %d objects\n", frameUsPerObject(n), n);
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  MessageFixture f;
  std::string name = "Ping";
  Pinged* targets[4];
  for (int i = 0; i < 4; ++i) targets[i] = f.behaviours[i];
  double message = nsPerCall([&] {
    benchmark::DoNotOptimize(name.data());
    f.object->sendMessage(name);
  }, 200000);
  double direct = nsPerCall([&] {
    benchmark::DoNotOptimize(targets);
    for (Pinged* p : targets) p->Ping();
    benchmark::ClobberMemory();
  }, 200000);

  Engine engine(quietConfig());
  for (int i = 0; i < 10000; ++i) engine.createObject("o").addComponent<Empty>();
  engine.step();
  double frameNs = nsPerCall([&] { engine.step(); }, 200);
  std::printf("frame-dispatch-10k: %.3f ms per frame, %.1f ns per behaviour\n", frameNs / 1e6, frameNs / 10000);
  std::printf("named message to 4 behaviours: %.1f ns; 4 direct virtual calls: %.1f ns\n", message, direct);
  std::printf("message-vs-direct: %.2f\n", message / direct);

  const double small = frameUsPerObject(200);
  const double large = frameUsPerObject(2000);
  std::printf("frame-us-per-object: %.4f at 200 objects, %.4f at 2000 (a tenth of them widgets)\n", small, large);
  std::printf("frame-scaling: %.2f\n", large / small);
  return 0;
}
