/*
 * Gathers the elements and layout roots that ask to be rebuilt, and works them off in rounds when
 * Flush runs. A request joins a waiting list in the one shared State, and a round swaps that list
 * into a running one before it calls anybody, so new requests land in the next round. All layout
 * rounds precede the graphics rounds: a layout request made while graphics are rebuilt waits for
 * the next Flush.
 */
#include "platform/ui/canvas/RebuildQueue.h"

#include "base/Immortal.h"
#include "platform/engine/Log.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/layout/LayoutRebuilder.h"

#include <algorithm>
#include <vector>

namespace Engine {
namespace {

// An element that dirties itself each time it is rebuilt must not hold up the frame.
constexpr int MaxRounds = 4;

struct LayoutRoot {
    int Depth = 0;
    Ref<RectTransform> Rect;

    bool operator==(const LayoutRoot&) const = default;
    // Depth counts first, so an outer root is laid out before those inside it. Rect only breaks
    // ties, which brings equal entries side by side for std::unique.
    bool operator<(const LayoutRoot& other) const { return std::tie(Depth, Rect) < std::tie(other.Depth, other.Rect); }
};

using Elements = std::vector<Ref<ICanvasElement>>;

struct State {
    Elements Layout;
    Elements Graphics;
    Elements Running;
    std::vector<LayoutRoot> Roots;
    std::vector<LayoutRoot> RunningRoots;
    const RectTransform* CurrentRoot = nullptr;
    bool InLayout = false;
    bool InGraphics = false;
    uint64_t RebuildCount = 0;
};

State& Get() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

int DepthOf(const Transform& node) {
    int depth = 0;
    for (const Transform* above = node.Parent(); above; above = above->Parent()) {
        ++depth;
    }
    return depth;
}

// Moves the waiting elements to the running list, so that each may ask again.
void BeginRound(Elements& waiting, bool ICanvasElement::* flag) {
    State& state = Get();
    state.Running.clear();
    // The swap leaves `waiting` empty but with the old buffer, so its capacity is used again.
    state.Running.swap(waiting);
    for (ICanvasElement* element : state.Running) {
        if (element) {
            // Lowered before any Rebuild runs. Were it still set, an element asking again from its
            // own Rebuild would be turned away as already waiting.
            element->*flag = false;
            ++state.RebuildCount;
        }
    }
}

void RunStage(CanvasUpdate stage) {
    for (ICanvasElement* element : Get().Running) {
        // Tested anew in each stage, since a rebuild may destroy an element that is still to come.
        if (element) {
            LogExceptions([&] { element->Rebuild(stage); });
        }
    }
}

void RebuildRoots() {
    State& state = Get();
    std::vector<LayoutRoot>& roots = state.RunningRoots;
    roots.clear();
    roots.swap(state.Roots);
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    for (const LayoutRoot& root : roots) {
        // Lets RegisterLayoutRoot recognise and ignore the root that is being laid out.
        state.CurrentRoot = root.Rect;
        LogExceptions([&] { LayoutRebuilder::ForceRebuildLayoutImmediate(root.Rect); });
    }
    state.CurrentRoot = nullptr;
    state.RebuildCount += roots.size();
}

} // namespace

void RebuildQueue::RegisterForLayout(ICanvasElement& element) {
    Canvas::JoinFrameLoop();
    if (!std::exchange(element.m_AwaitsLayout, true)) {
        Get().Layout.emplace_back(&element);
    }
}

void RebuildQueue::RegisterForGraphics(ICanvasElement& element) {
    Canvas::JoinFrameLoop();
    if (!std::exchange(element.m_AwaitsGraphics, true)) {
        Get().Graphics.emplace_back(&element);
    }
}

void RebuildQueue::RegisterLayoutRoot(RectTransform& root) {
    Canvas::JoinFrameLoop();
    State& state = Get();
    // A layout resizes its own members, which is no reason to do it again.
    if (&root != state.CurrentRoot && (state.Roots.empty() || state.Roots.back().Rect != &root)) {
        // The check above catches only a repeat of the last entry; other repeats go when
        // RebuildRoots sorts. The depth is taken now and does not follow a later change of parent.
        state.Roots.push_back({DepthOf(root), &root});
    }
}

bool RebuildQueue::IsRebuildingLayout() noexcept {
    return Get().InLayout;
}

bool RebuildQueue::IsRebuildingGraphics() noexcept {
    return Get().InGraphics;
}

uint64_t RebuildQueue::RebuildCount() noexcept {
    return Get().RebuildCount;
}

void RebuildQueue::Flush() {
    State& state = Get();
    // What still waits after the last round keeps its flag and its place until the next Flush. An
    // element that asks again in every round is rebuilt in 4 of them, and its fifth request is
    // left over.
    for (int round = 0; round < MaxRounds && !(state.Layout.empty() && state.Roots.empty()); ++round) {
        RunLayoutRound();
    }
    for (int round = 0; round < MaxRounds && !state.Graphics.empty(); ++round) {
        RunGraphicsRound();
    }
}

void RebuildQueue::RunLayoutRound() {
    State& state = Get();
    state.InLayout = true;
    BeginRound(state.Layout, &ICanvasElement::m_AwaitsLayout);
    RunStage(CanvasUpdate::Prelayout);
    // Roots that are registered during Prelayout are still laid out here in the same round; those
    // from later stages need another one.
    RebuildRoots();
    RunStage(CanvasUpdate::Layout);
    RunStage(CanvasUpdate::PostLayout);
    state.InLayout = false;
}

void RebuildQueue::RunGraphicsRound() {
    State& state = Get();
    state.InGraphics = true;
    BeginRound(state.Graphics, &ICanvasElement::m_AwaitsGraphics);
    RunStage(CanvasUpdate::PreRender);
    RunStage(CanvasUpdate::LatePreRender);
    state.InGraphics = false;
}

} // namespace Engine
