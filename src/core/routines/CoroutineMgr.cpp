/*
 * Runs routines on a scene component behind static calls. StartCoroutine has the shared routine
 * table wrap a routine with its name and a liveness test, and the host component then runs the
 * wrapped routine; stopping, suspending, resuming and lookup go to the table alone. OnCreate sets
 * the shared instance, so it has to run before anything can be started. A separate small cache
 * shares wait durations.
 */
#include "core/routines/CoroutineMgr.h"

#include "base/ErrorText.h"
#include "base/Immortal.h"
#include "base/Numeric.h"
#include "base/async/RoutineTable.h"
#include "base/reflect/Class.h"
#include "core/log/D.h"
#include "core/pools/LRUCache.h"
#include "platform/engine/SceneObject.h"

#include <utility>

namespace KVN {
namespace {

constexpr int CachedWaits = 64;
constexpr float WaitKeysPerSecond = 100;

struct State {
    Engine::Ref<CoroutineMgr> Instance;
    Base::RoutineTable Routines{[](const std::string& error) { D::Error(error); }};
};

State& GetState() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

CoroutineMgr& Host() {
    if (!GetState().Instance) {
        throw Base::InvalidOperationException("There is no CoroutineMgr in the scene to run the routine.");
    }
    return *GetState().Instance;
}

void RunDelayed(const std::function<void()>& action) {
    try {
        if (action) {
            action();
        }
    } catch (...) {
        // Whatever was thrown is folded into one exception whose text carries both the message and
        // the stack trace.
        const Base::ErrorText error = Base::TextOf(std::current_exception());
        throw Base::Exception("DelayCallImp: " + error.Message + ":" + error.StackTrace);
    }
}

} // namespace

Engine::RoutineHandle CoroutineMgr::StartCoroutine(Base::Routine routine, std::string name, Engine::Object* owner) {
    // Fetched first, so that a missing manager throws before the routine enters the table.
    CoroutineMgr& host = Host();
    // The liveness test captures a handle and not the `owner` pointer, so it can still be asked
    // after the owner has been destroyed.
    const Engine::ObjectHandle life = owner && owner->IsAlive() ? owner->WeakHandle() : host.GetSceneObject().Handle();
    return host.StartRoutine(
        GetState().Routines.Track(std::move(routine), std::move(name), [life] { return static_cast<bool>(life); }));
}

void CoroutineMgr::StopCoroutine(std::string_view name) {
    GetState().Routines.Stop(name);
}

void CoroutineMgr::StopAllCoroutines() {
    GetState().Routines.StopAll();
}

void CoroutineMgr::SuspendCoroutine(std::string_view name) {
    GetState().Routines.SetSuspended(name, true);
}

void CoroutineMgr::ResumeCoroutine(std::string_view name) {
    GetState().Routines.SetSuspended(name, false);
}

bool CoroutineMgr::HasCoroutine(std::string_view name) {
    return GetState().Routines.Contains(name);
}

void CoroutineMgr::DelayCall(float delay, std::function<void()> action) {
    StartCoroutine(Base::CallAfter(Base::WaitForSeconds{delay}, std::bind_front(RunDelayed, std::move(action))));
}

void CoroutineMgr::CallEndOfFrame(std::function<void()> action) {
    Host().StartRoutine(Base::CallAfter(Base::WaitForEndOfFrame{}, std::move(action)));
}

void CoroutineMgr::RegisterType() {
    Reflect::Class<CoroutineMgr>().Base<Engine::Component>();
}

void CoroutineMgr::OnCreate() {
    GetState().Instance = this;
}

Base::WaitForSeconds WaitForSecondsCache::Wait(float waitingTime) {
    static Base::Immortal<LRUCache<int, Base::WaitForSeconds>> s_Cache(CachedWaits);
    // Half a second gives 0.5 * 100 = key 50, and later calls that reach key 50 get the seconds
    // stored by the first.
    const int key = Base::SaturatingCast<int>(waitingTime * WaitKeysPerSecond);
    Base::WaitForSeconds wait;
    // A miss resets `wait` to its default value, so the duration is filled in afterwards.
    if (!s_Cache->TryGet(key, wait)) {
        wait.Seconds = waitingTime;
        s_Cache->Set(key, wait);
    }
    return wait;
}

} // namespace KVN
