/*
 * Keeps one host component, which runs the routines, and one table, which knows them by name. A
 * start needs the host, which OnCreate sets; the table wraps the routine and the host then runs
 * the wrapped one. Stopping, suspending and looking up go to the table alone and need no host.
 */
#include "sdk/core/runtime/NYXCoroutineMgr.h"

#include "base/Immortal.h"
#include "base/async/RoutineTable.h"
#include "base/reflect/Class.h"
#include "platform/engine/SceneObject.h"
#include "sdk/core/log/LogUtil.h"

namespace NYX {
namespace {

struct State {
    /// Runs every routine; empty until one is created, and again once it is destroyed.
    Engine::Ref<NYXCoroutineMgr> Host;
    Base::RoutineTable Routines{[](const std::string& error) { NYX_ERROR(error); }};
};

State& GetState() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

Engine::Ref<NYXCoroutineMgr>& Host() {
    return GetState().Host;
}

Base::RoutineTable& Routines() {
    return GetState().Routines;
}

// Tests the host for both ways of starting, and logs when there is none, so that a start made too
// early leaves a trace.
bool CheckHost() {
    const bool hosted = static_cast<bool>(Host());
    if (!hosted) {
        NYX_ERROR("[NYXCoroutineMgr] 协程管理器没有初始化.");
    }
    return hosted;
}

} // namespace

Engine::RoutineHandle NYXCoroutineMgr::StartCoroutine(Base::Routine routine, std::string name, Engine::Object* owner) {
    if (!CheckHost()) {
        return {};
    }
    // With no owner, or one that is no longer alive, the routine's life is tied to the host. The
    // lambda keeps a handle rather than the pointer, so it can still be asked after the object is
    // gone.
    const Engine::ObjectHandle life = owner && owner->IsAlive() ? owner->WeakHandle() : Host().Handle();
    return Host()->StartRoutine(
        Routines().Track(std::move(routine), std::move(name), [life] { return static_cast<bool>(life); }));
}

void NYXCoroutineMgr::StopCoroutine(std::string_view name) {
    Routines().Stop(name);
}

void NYXCoroutineMgr::StopAllCoroutines() {
    Routines().StopAll();
}

void NYXCoroutineMgr::SuspendCoroutine(std::string_view name) {
    Routines().SetSuspended(name, true);
}

void NYXCoroutineMgr::ResumeCoroutine(std::string_view name) {
    Routines().SetSuspended(name, false);
}

bool NYXCoroutineMgr::HasCoroutine(std::string_view name) {
    return Routines().Contains(name);
}

std::string NYXCoroutineMgr::GetUniqueName(std::string_view prefix) {
    return Routines().UniqueName(prefix);
}

void NYXCoroutineMgr::DelayCall(float delay, std::function<void()> action) {
    StartCoroutine(Base::CallAfter(Base::WaitForSeconds{delay}, std::move(action)));
}

// Goes straight to the host and not through the table, so StopAllCoroutines and the calls by name
// do not reach it.
void NYXCoroutineMgr::CallEndOfFrame(std::function<void()> action) {
    if (CheckHost()) {
        Host()->StartRoutine(Base::CallAfter(Base::WaitForEndOfFrame{}, std::move(action)));
    }
}

void NYXCoroutineMgr::RegisterType() {
    Reflect::Class<NYXCoroutineMgr>().Base<Engine::Component>();
}

// From here on CheckHost succeeds. A component created later would take over as host.
void NYXCoroutineMgr::OnCreate() {
    Host() = this;
}

} // namespace NYX
