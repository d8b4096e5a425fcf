// What a wrapper of an outside SDK derives from.
#pragma once

#include "base/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace KVN {

/// What the application tells the wrappers about itself.
class ISDKContext {
public:
    virtual ~ISDKContext() = default;
    [[nodiscard]] virtual bool Debug() const = 0;
};

/// A wrapper receives an event by implementing its interface.
class ISDKEvent {
public:
    virtual ~ISDKEvent() = default;
};

class IApplicationFocus : public virtual ISDKEvent {
public:
    virtual void OnApplicationFocus(bool isFocus) = 0;
};

class IApplicationPause : public virtual ISDKEvent {
public:
    virtual void OnApplicationPause(bool isPause) = 0;
};

class ISDKContextChanged : public virtual ISDKEvent {
public:
    virtual void OnContextChanged(const std::shared_ptr<ISDKContext>& context) = 0;
};

/// A call that waits for the main thread.
class SDKAction {
public:
    SDKAction(std::function<void(const Base::Value&)> action, Base::Value userdata)
        : m_Action(std::move(action)), m_UserData(std::move(userdata)) {}

    void Run() const {
        if (m_Action) {
            m_Action(m_UserData);
        }
    }

private:
    std::function<void(const Base::Value&)> m_Action;
    Base::Value m_UserData;
};

class SDKBase {
public:
    virtual ~SDKBase() = default;

    /// Lower ones are initialised and updated first, and released last.
    [[nodiscard]] virtual int Order() const { return 0; }
    /// The class's short name, unless overridden.
    [[nodiscard]] virtual std::string Name() const;
    virtual void Init(const std::shared_ptr<ISDKContext>& /*context*/) {}
    virtual void Update() {}
    virtual void Release() {}

protected:
    SDKBase() = default;

    /// Any thread.
    static void RunOnMainThread(SDKAction action);
};

} // namespace KVN
