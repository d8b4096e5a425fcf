// Components that turn the engine's calls into callbacks which game code sets at run time.
#pragma once

#include "platform/engine/Component.h"

#include <functional>
#include <string>

namespace KVN {

/// Calls the callback if it is set. It works on a copy, so the callback may replace itself.
template <class Signature, class... Args>
void Relay(std::function<Signature> callback, const Args&... args) {
    if (callback) {
        callback(args...);
    }
}

/// Passes on the animation events that name the function "NewEvent".
class EngineAnimationEventToCallback final : public Engine::Component {
public:
    std::function<void(const std::string&)> OnEngineAnimationEvent;

    static void RegisterType();

private:
    void NewEvent(const std::string& p) { Relay(OnEngineAnimationEvent, p); }
};

class EngineEventFuncToAction final : public Engine::Component {
public:
    /// Comes at once on an active object, so it is heard only if it is set while the object is inactive.
    std::function<void()> OnEngineAwake;
    std::function<void()> OnEngineStart;
    std::function<void()> OnEngineUpdate;
    std::function<void()> OnEngineEnable;
    std::function<void()> OnEngineDisable;
    std::function<void()> OnEngineDestroy;

    static void RegisterType();

private:
    void OnCreate() override { Relay(OnEngineAwake); }
    void OnStart() override { Relay(OnEngineStart); }
    void OnUpdate() override { Relay(OnEngineUpdate); }
    void OnEnable() override { Relay(OnEngineEnable); }
    void OnDisable() override { Relay(OnEngineDisable); }
    void OnDestroy() override { Relay(OnEngineDestroy); }
};

/// Tells when the object's renderer enters the view of any camera, or leaves that of all.
class EngineVisibleFuncToAction final : public Engine::Component {
public:
    std::function<void(bool)> OnEngineVisible;
    /// Already changed when the callback runs.
    bool IsVisible = false;

    static void RegisterType();

private:
    void OnVisibilityChanged(bool visible) override;
};

} // namespace KVN
