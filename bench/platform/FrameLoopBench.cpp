#include "platform/engine/FrameLoop.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Waits.h"
#include "support/Bench.h"

namespace {

using namespace Engine;

constexpr int ComponentCount = 10'000;

struct Counter : Component {
    int Count = 0;
    void OnUpdate() override { ++Count; }
};

std::vector<Counter*> Populate() {
    std::vector<Counter*> counters;
    for (int i = 0; i < ComponentCount; ++i) {
        counters.push_back(SceneObject::Create()->AddComponent<Counter>());
    }
    return counters;
}

void Clear() {
    Scene::Active()->Unload();
    FrameLoop::RunFrame();
}

void FrameOver10000Components(benchmark::State& state) {
    Populate();
    const Base::CancellationSource stop;
    WaitUntil([] { return false; }, stop.Token()).AsTask().Forget();
    FrameLoop::RunFrame();
    {
        const Bench::CountAllocations allocations(state);
        for ([[maybe_unused]] auto _ : state) {
            FrameLoop::RunFrame();
        }
    }
    stop.Cancel();
    Clear();
}
BENCHMARK(FrameOver10000Components);

/// The same objects, in a bare loop of virtual calls.
void FrameOver10000Components_Baseline(benchmark::State& state) {
    const std::vector<Counter*> counters = Populate();
    for ([[maybe_unused]] auto _ : state) {
        for (Counter* counter : counters) {
            counter->OnUpdate();
        }
        benchmark::ClobberMemory();
    }
    Clear();
}
BENCHMARK(FrameOver10000Components_Baseline);

} // namespace
