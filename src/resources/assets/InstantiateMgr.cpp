/*
 * Copies object templates at once, or through a priority queue that is drained early in each
 * frame. A framed Add takes a task from the pool, queues it and waits; RunFrame pops it and calls
 * Finish, which stores the copy and calls the handler. The waiting coroutine then reads the result
 * and gives the task back to the pool.
 */
#include "resources/assets/InstantiateMgr.h"

#include "core/pools/Pool.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/Waits.h"
#include "platform/engine/assets/Instantiate.h"
#include "resources/bundles/ResourceSettings.h"

#include <cmath>

namespace KVN {

using Engine::Ref;
using Engine::SceneObject;
using ResourceManagement::ResourceSettings;

void InstantiateTask::Set(int32_t priority, Ref<SceneObject> target, Handler handler) {
    // Every member is reset, since a pooled task is used many times.
    m_Priority = priority;
    m_Target = target;
    m_Handler = std::move(handler);
    m_IsDone = false;
    Result = nullptr;
}

void InstantiateTask::Finish() {
    // The done flag is set outside the guard: if a copy or handler throws, the waiter in Add must
    // still resume. When only the handler throws, the result keeps the copy.
    Engine::LogExceptions([this] {
        Result = m_Target ? Engine::Instantiate(m_Target) : Ref<SceneObject>();
        if (m_Handler) {
            m_Handler(Result);
        }
    });
    m_IsDone = true;
}

InstantiateMgr::InstantiateMgr() {
    Engine::FrameLoop::On(Engine::Phase::Early).Add({this, &InstantiateMgr::RunFrame});
}

InstantiateMgr::~InstantiateMgr() {
    // Must name the same object and method as the constructor did, or the frame loop would go on
    // calling a destroyed manager.
    Engine::FrameLoop::On(Engine::Phase::Early).Remove({this, &InstantiateMgr::RunFrame});
}

Base::Task<Ref<SceneObject>> InstantiateMgr::Add(Ref<SceneObject> obj, InstantiateTask::Handler onOver, bool framing,
                                                 int32_t priority) {
    if (!obj) {
        co_return nullptr;
    }
    if (!framing || !ResourceSettings::Current().frameInstantiate) {
        const Ref<SceneObject> copy = Engine::Instantiate(obj);
        if (onOver) {
            onOver(copy);
        }
        co_return copy;
    }

    const TaskPtr task = Utility::Pool<InstantiateTask>::Get();
    task->Set(priority, obj, std::move(onOver));
    m_TaskQueue.push(task);
    co_await Engine::WaitUntil([task] { return task->IsDone(); });
    const Ref<SceneObject> copy = task->Result;
    // Cleared only after the result is read, so that the pool holds on to no template, copy or
    // handler.
    task->Clear();
    Utility::Pool<InstantiateTask>::Release(task);
    co_return copy;
}

void InstantiateMgr::RunFrame() {
    if (m_TaskQueue.empty()) {
        return;
    }
    // The budget is checked after each task, so at least one runs per frame. Elapsed time is cut
    // to whole milliseconds: with a budget of 5, 5.9 ms counts as 5 and another task starts, while
    // 6.0 ms ends the frame's work.
    const double budgetMilliseconds = ResourceSettings::Current().instantiateTime;
    const double start = Engine::Time::RealTimeAsDouble();
    do {
        // Taken off the queue before it runs, because its handler may queue a task that becomes
        // the new top.
        const TaskPtr task = m_TaskQueue.top();
        m_TaskQueue.pop();
        task->Finish();
    } while (!m_TaskQueue.empty() &&
             std::floor((Engine::Time::RealTimeAsDouble() - start) * 1000) <= budgetMilliseconds);
}

} // namespace KVN
