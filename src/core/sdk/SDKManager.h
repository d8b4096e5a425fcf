#pragma once

#include "core/sdk/SDKBase.h"
#include "platform/engine/Component.h"

#include <concepts>
#include <functional>
#include <memory>
#include <vector>

namespace KVN {

/// The registry of outside-SDK wrappers. A wrapper may register or unregister while they are being called; the
/// change counts from the next round. A wrapper's exception ends the round. Main thread only, but for RunOnMainThread.
class SDKManager {
public:
    /// False, with an error logged, for a wrapper that is registered already.
    static bool Register(std::shared_ptr<SDKBase> baseSDK);
    template <std::derived_from<SDKBase> T>
    static bool Register() {
        return Register(std::make_shared<T>());
    }
    static bool Unregister(const std::shared_ptr<SDKBase>& baseSDK);

    /// The first wrapper that is a T, or null.
    template <class T>
    [[nodiscard]] static std::shared_ptr<T> Get() {
        for (const std::shared_ptr<SDKBase>& wrapper : *Wrappers()) {
            if (auto match = std::dynamic_pointer_cast<T>(wrapper)) {
                return match;
            }
        }
        return nullptr;
    }

    /// Appends the wrappers that implement T.
    template <std::derived_from<ISDKEvent> T>
    static std::vector<std::shared_ptr<T>>& GetByEvent(std::vector<std::shared_ptr<T>>& ret) {
        for (const std::shared_ptr<SDKBase>& wrapper : *Wrappers()) {
            if (auto match = std::dynamic_pointer_cast<T>(wrapper)) {
                ret.push_back(std::move(match));
            }
        }
        return ret;
    }
    template <std::derived_from<ISDKEvent> T>
    [[nodiscard]] static std::vector<std::shared_ptr<T>> GetByEvent() {
        std::vector<std::shared_ptr<T>> found;
        GetByEvent(found);
        return found;
    }

    template <std::derived_from<ISDKEvent> T>
    static void Trigger(const std::function<void(T&)>& onEvent) {
        if (!onEvent) {
            return;
        }
        for (const std::shared_ptr<T>& listener : GetByEvent<T>()) {
            onEvent(*listener);
        }
    }

    [[nodiscard]] static std::shared_ptr<ISDKContext> Context();
    /// A different context is announced to the wrappers that listen for it.
    static void SetContext(std::shared_ptr<ISDKContext> context);
    /// The persistent object that drives the wrappers; null before Init.
    [[nodiscard]] static Engine::Ref<Engine::SceneObject> Root();

    /// Sets the context, sorts the wrappers by Order (equal ones stay as registered) and initialises them.
    static void Init(std::shared_ptr<ISDKContext> context);
    /// Releases the wrappers, last first. They stay registered.
    static void Release();

    /// The action runs after the wrappers' next updates.
    static void RunOnMainThread(SDKAction action);

private:
    friend class SDKBehaviour;

    static std::shared_ptr<const std::vector<std::shared_ptr<SDKBase>>> Wrappers();
    static void Update();
    static void OnApplicationFocus(bool isFocus);
    static void OnApplicationPause(bool isPause);
};

/// Forwards the engine's frame, focus and pause to SDKManager.
class SDKBehaviour final : public Engine::Component {
public:
    static void RegisterType();

private:
    void OnUpdate() override { SDKManager::Update(); }
    void OnApplicationFocus(bool focused) override { SDKManager::OnApplicationFocus(focused); }
    void OnApplicationPause(bool paused) override { SDKManager::OnApplicationPause(paused); }
};

} // namespace KVN
