// The lists behind FrameUpdateRegistry.
#pragma once

#include "base/Delegate.h"
#include "core/update/ListenerKey.h"

#include <unordered_map>
#include <vector>

namespace KVN {

/// Handlers under listener keys, which may come and go while the list runs: a removal only marks its slot, and
/// marked slots are later filled from the end. A handler that throws is logged and the rest still run.
template <class Signature>
class LoopActionController {
public:
    using Action = Base::Delegate<Signature>;

    static constexpr int QueueInitLength = 256;

    LoopActionController();
    virtual ~LoopActionController();

    /// The slot; -1 for a null listener or action, and for a listener that is registered already.
    int AddAction(const ListenerKey& listener, Action action);
    void RemoveAction(const ListenerKey& listener);
    void WipeQueue();
    /// Runs this frame's handlers. One added meanwhile waits for the next call.
    virtual void Perform() = 0;

protected:
    struct Node {
        Action Handler;
        bool IsUsing = false;
        float LastUpdateTime = 0;
    };

    /// Marks a walk, during which no handler is destroyed: it may be the one that is running.
    class Walk;

    virtual void OnAdded(Node&) {}
    /// Runs every handler, from the highest slot down.
    template <class... Args>
    void PerformAll(Args... args);
    void Resync();

    std::vector<Node> m_Queue;
    int m_UpperBound = 0;
    bool m_NeedResync = false;

private:
    void Grow();
    void Retire(Node& node);
    void DropRetired();

    std::vector<ListenerKey> m_Listeners; // By slot; apart from the nodes, to keep the walk dense.
    std::unordered_map<ListenerKey, int, ListenerKey::Hash> m_ListenerToIndex;
    std::vector<Action> m_Retired;
    int m_Walks = 0;
};

extern template class LoopActionController<void(float)>;
extern template class LoopActionController<void(float, int)>;

class DeltaTimeUpdateController final : public LoopActionController<void(float)> {
public:
    float DeltaTime = 0;

    void Perform() override;
};

class LabelUpdateController final : public LoopActionController<void(float, int)> {
public:
    /// The label's weight.
    float DeltaTime = 0;
    int CurrentLabel = 0;

    void Perform() override;
};

/// Spreads its handlers over the frames of each interval, and tells each the game time since it last ran.
class IntervalUpdateController final : public LoopActionController<void(float)> {
public:
    float IntervalTime;
    float DeltaTime = 0;

    explicit IntervalUpdateController(float intervalTime) : IntervalTime(intervalTime) {}
    void Perform() override;

private:
    void OnAdded(Node& node) override;
    int TakeDueCount();
    void PerformUpTo(int end);

    float m_PerformDeltaTime = 0;
    int m_SplitPerformIndex = 0;
};

} // namespace KVN
