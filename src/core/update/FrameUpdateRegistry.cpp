/*
 * Owns the four handler lists and passes registrations and frame times on to them. Each controller
 * takes its input from public fields, so those are set just before its Perform. Update runs the
 * plain list, then the per-second list, then the labelled list, whose label and weight
 * AdvanceLabel works out first; LateUpdate runs its own list alone. All of this state sits in one
 * renewable object, which lets StartAfresh replace it as a whole.
 */
#include "core/update/FrameUpdateRegistry.h"

#include "base/Immortal.h"
#include "base/Renewable.h"
#include "core/update/LoopActionController.h"

#include <algorithm>
#include <utility>

namespace KVN {
namespace {

constexpr float LabelFadeTime = 2;

struct State {
    DeltaTimeUpdateController Update;
    DeltaTimeUpdateController LateUpdate;
    IntervalUpdateController PerSecondUpdate{1};
    LabelUpdateController LabelUpdate;
    float LabelTime = 0;
};

Base::Renewals& Lists() {
    static Base::Immortal<Base::Renewals> s_Lists;
    return *s_Lists;
}

State& GetState() {
    static Base::Renewable<State> s_State(Lists());
    return *s_State;
}

void AdvanceLabel(State& state, float deltaTime) {
    state.LabelTime += deltaTime;
    if (state.LabelTime >= FrameUpdateRegistry::IntervalLabelUpdate) {
        // The excess over the interval is dropped, so the new label starts at weight 0.
        state.LabelTime = 0;
        state.LabelUpdate.CurrentLabel = (state.LabelUpdate.CurrentLabel + 1) % FrameUpdateRegistry::NumLabel;
    }
    const float remaining = FrameUpdateRegistry::IntervalLabelUpdate - state.LabelTime;
    // This DeltaTime carries the label's weight, not a time. It rises for 2 s, stays at 1 and
    // falls for the last 2 s of 6: at 1 s it is 0.5, at 3 s min(3, 3, 2) / 2 = 1, and at 5 s 0.5
    // again.
    state.LabelUpdate.DeltaTime = std::min({state.LabelTime, remaining, LabelFadeTime}) / LabelFadeTime;
}

} // namespace

void FrameUpdateRegistry::RegisterUpdate(const ListenerKey& listener, Handler handler) {
    GetState().Update.AddAction(listener, std::move(handler));
}

void FrameUpdateRegistry::RegisterLateUpdate(const ListenerKey& listener, Handler handler) {
    GetState().LateUpdate.AddAction(listener, std::move(handler));
}

void FrameUpdateRegistry::RegisterPerSecondUpdate(const ListenerKey& listener, Handler handler) {
    GetState().PerSecondUpdate.AddAction(listener, std::move(handler));
}

void FrameUpdateRegistry::RegisterLabelUpdate(const ListenerKey& listener, LabelHandler handler) {
    GetState().LabelUpdate.AddAction(listener, std::move(handler));
}

void FrameUpdateRegistry::UnregisterUpdate(const ListenerKey& listener) {
    GetState().Update.RemoveAction(listener);
}

void FrameUpdateRegistry::UnregisterLateUpdate(const ListenerKey& listener) {
    GetState().LateUpdate.RemoveAction(listener);
}

void FrameUpdateRegistry::UnregisterPerSecondUpdate(const ListenerKey& listener) {
    GetState().PerSecondUpdate.RemoveAction(listener);
}

void FrameUpdateRegistry::UnregisterLabelUpdate(const ListenerKey& listener) {
    GetState().LabelUpdate.RemoveAction(listener);
}

void FrameUpdateRegistry::Update(float deltaTime) {
    State& state = GetState();
    state.Update.DeltaTime = deltaTime;
    state.Update.Perform();
    state.PerSecondUpdate.DeltaTime = deltaTime;
    state.PerSecondUpdate.Perform();
    AdvanceLabel(state, deltaTime);
    state.LabelUpdate.Perform();
}

void FrameUpdateRegistry::StartAfresh() {
    Lists().RenewAll();
}

void FrameUpdateRegistry::LateUpdate(float deltaTime) {
    State& state = GetState();
    state.LateUpdate.DeltaTime = deltaTime;
    state.LateUpdate.Perform();
}

} // namespace KVN
