/*
 * Times a frame over 10,000 components, each on an object of its own, against direct calls to the
 * same components. Both sides raise the same counters, so the component pointers must stay valid
 * until timing ends and Clear unloads the scene.
 */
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

/// The baseline calls the same objects in a bare loop of virtual calls.
void FrameOver10000Components(benchmark::State& state) {
    const std::vector<Counter*> counters = Populate();
    const Base::CancellationSource stop;
    // The condition is never true, so this wait stays pending through the timed frames until the
    // token is cancelled.
    WaitUntil([] { return false; }, stop.Token()).AsTask().Forget();
    FrameLoop::RunFrame();
    Bench::TimeInTurn(
        state, [] { FrameLoop::RunFrame(); },
        [&] {
            for (Counter* counter : counters) {
                counter->OnUpdate();
            }
            // Makes the compiler treat the raised counts as observed, so it can't drop the loop's
            // writes.
            benchmark::ClobberMemory();
        },
        Bench::Nothing{}, Bench::Nothing{}, Bench::Threads::This);
    stop.Cancel();
    Clear();
}
BENCHMARK(FrameOver10000Components)->UseManualTime();

} // namespace
