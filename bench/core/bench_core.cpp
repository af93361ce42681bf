// Frame dispatch and named-message costs of the engine core.
// Last line: "message-vs-direct: X" (named message time / direct virtual calls time).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "platform/core/engine.h"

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
  return 0;
}
