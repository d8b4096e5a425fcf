/*
 * Keeps the registered wrappers in one shared state and drives them through their life. Init
 * stores the context, makes the root object, sorts the wrappers and initialises them; from then on
 * the root's SDKBehaviour forwards frames, focus and pause to them. Changes to the list are made
 * on a new copy, so a round in progress is not disturbed. Posted actions wait in a queue that
 * Update drains.
 */
#include "core/sdk/SDKManager.h"

#include "base/Immortal.h"
#include "base/async/ActionQueue.h"
#include "base/reflect/Class.h"
#include "core/log/D.h"
#include "platform/engine/SceneObject.h"

#include <algorithm>
#include <utility>

namespace KVN {
namespace {

using WrapperList = std::vector<std::shared_ptr<SDKBase>>;

struct State {
    Engine::Ref<Engine::SceneObject> Root;
    Base::ActionQueue Actions;
    // Replaced and never changed, so that a walk can go on over the list it began with.
    std::shared_ptr<const WrapperList> Wrappers = std::make_shared<WrapperList>();
    std::shared_ptr<ISDKContext> Context;
};

State& GetState() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

// The copy is already installed when it is returned, so the caller must finish its edit before
// anything walks the list.
WrapperList& EditWrappers() {
    const auto copy = std::make_shared<WrapperList>(*GetState().Wrappers);
    GetState().Wrappers = copy;
    return *copy;
}

// A stable insertion sort: the part before next is in order, and upper_bound puts a wrapper behind
// its equals. Orders 2, 0, 2 become 0, 2, 2, with the two 2s as they were registered.
void SortByOrder(WrapperList& wrappers) {
    for (auto next = wrappers.begin(); next != wrappers.end(); ++next) {
        const auto place = std::ranges::upper_bound(wrappers.begin(), next, (*next)->Order(), {}, &SDKBase::Order);
        std::rotate(place, next, next + 1);
    }
}

void EnsureRoot() {
    Engine::Ref<Engine::SceneObject>& root = GetState().Root;
    // A later Init reuses a living root, so the wrappers are not updated twice in a frame.
    if (!root) {
        root = Engine::SceneObject::Create("SDKRoot");
        root->AddComponent<SDKBehaviour>();
        root->KeepAcrossScenes();
    }
}

} // namespace

bool SDKManager::Register(std::shared_ptr<SDKBase> baseSDK) {
    if (!baseSDK) {
        throw Base::ArgumentNullException("baseSDK");
    }
    D::Log("Register SDK: [{0}]", baseSDK->Name());
    // Compares instances, so two objects of the same class can both be registered.
    if (std::ranges::count(*Wrappers(), baseSDK) != 0) {
        D::Error("SDK instance: [{0}] already registered", baseSDK->Name());
        return false;
    }
    EditWrappers().push_back(std::move(baseSDK));
    return true;
}

bool SDKManager::Unregister(const std::shared_ptr<SDKBase>& baseSDK) {
    return std::erase(EditWrappers(), baseSDK) != 0;
}

std::shared_ptr<ISDKContext> SDKManager::Context() {
    return GetState().Context;
}

void SDKManager::SetContext(std::shared_ptr<ISDKContext> context) {
    // The new context is stored before it is announced, so a listener that calls Context() already
    // gets it. Pointers are compared: setting the same object again announces nothing.
    if (std::exchange(GetState().Context, context) != context) {
        Trigger<ISDKContextChanged>([&](ISDKContextChanged& listener) { listener.OnContextChanged(context); });
    }
}

Engine::Ref<Engine::SceneObject> SDKManager::Root() {
    return GetState().Root;
}

void SDKManager::Init(std::shared_ptr<ISDKContext> context) {
    // Wrappers that listen for a new context hear of it here, before their own Init and before the
    // sort.
    SetContext(context);
    EnsureRoot();
    // The list is sorted only here, so a wrapper registered later stands at the end, whatever its
    // Order, until the next Init.
    SortByOrder(EditWrappers());
    for (const auto wrappers = Wrappers(); const std::shared_ptr<SDKBase>& wrapper : *wrappers) {
        D::Log("[SDKManager] Initialize SDK: {0}", wrapper->SDKBase::Name());
        wrapper->Init(context);
    }
}

void SDKManager::Release() {
    // Holding the pointer keeps this list alive if a wrapper unregisters during its Release.
    const auto wrappers = Wrappers();
    std::for_each(wrappers->rbegin(), wrappers->rend(), std::mem_fn(&SDKBase::Release));
}

void SDKManager::RunOnMainThread(SDKAction action) {
    GetState().Actions.Post([action = std::move(action)] { action.Run(); });
}

std::shared_ptr<const WrapperList> SDKManager::Wrappers() {
    return GetState().Wrappers;
}

void SDKManager::Update() {
    std::ranges::for_each(*Wrappers(), &SDKBase::Update);
    // Runs after the updates, so an action that a wrapper posts during its Update need not wait
    // for the next frame.
    GetState().Actions.Drain();
}

void SDKManager::OnApplicationFocus(bool isFocus) {
    Trigger<IApplicationFocus>([=](IApplicationFocus& listener) { listener.OnApplicationFocus(isFocus); });
}

void SDKManager::OnApplicationPause(bool isPause) {
    Trigger<IApplicationPause>([=](IApplicationPause& listener) { listener.OnApplicationPause(isPause); });
}

void SDKBehaviour::RegisterType() {
    Reflect::Class<SDKBehaviour>().Base<Engine::Component>();
}

} // namespace KVN
