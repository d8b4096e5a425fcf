#pragma once

#include "base/async/Task.h"
#include "base/async/YieldObject.h"
#include "core/singletons/Singleton.h"
#include "platform/engine/SceneObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <vector>

namespace KVN {

/// One copy of an object template that waits for its turn.
class InstantiateTask final : public Base::IYieldObject {
public:
    using Handler = std::function<void(Engine::Ref<Engine::SceneObject>)>;

    Engine::Ref<Engine::SceneObject> Result;

    InstantiateTask() = default;
    InstantiateTask(int32_t priority, Engine::Ref<Engine::SceneObject> target, Handler handler) {
        Set(priority, target, std::move(handler));
    }

    void Set(int32_t priority, Engine::Ref<Engine::SceneObject> target, Handler handler);
    void Clear() { Set(0, nullptr, nullptr); }
    /// Makes the copy, null if the template is gone, and hands it to the handler. Failures are logged.
    void Finish();
    [[nodiscard]] bool IsDone() override { return m_IsDone; }
    /// Positive when this one runs first.
    [[nodiscard]] int CompareTo(const InstantiateTask& other) const noexcept {
        return (m_Priority > other.m_Priority) - (m_Priority < other.m_Priority);
    }

private:
    int32_t m_Priority = 0;
    bool m_IsDone = false;
    Handler m_Handler;
    Engine::Ref<Engine::SceneObject> m_Target;
};

/// Spreads the copying of object templates over frames, when the resource settings ask for that.
class InstantiateMgr final : public Utility::Singleton<InstantiateMgr> {
public:
    ~InstantiateMgr();

    /// The copy. Without `framing` it is made at once; else the highest priority goes first, and equals in any order.
    /// For a template that is gone already the result is null and `onOver` is not called.
    Base::Task<Engine::Ref<Engine::SceneObject>>
    Add(Engine::Ref<Engine::SceneObject> obj, InstantiateTask::Handler onOver, bool framing, int32_t priority = 0);

private:
    friend class Utility::Singleton<InstantiateMgr>;

    using TaskPtr = std::shared_ptr<InstantiateTask>;

    struct RunsLater {
        bool operator()(const TaskPtr& a, const TaskPtr& b) const noexcept { return a->CompareTo(*b) < 0; }
    };

    InstantiateMgr();

    void RunFrame();

    std::priority_queue<TaskPtr, std::vector<TaskPtr>, RunsLater> m_TaskQueue;
};

} // namespace KVN
