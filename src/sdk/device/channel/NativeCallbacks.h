// The proxies through which the studio's Java libraries report. Make them with make_shared; Java keeps them alive.
// The success flag that they pass is always true: the code tells how it went.
#pragma once

#include "platform/engine/Guarded.h"
#include "platform/java/Proxy.h"
#include "sdk/core/ResultCallbacks.h"

#include <memory>
#include <string>

namespace NYX {

/// Reports on the main thread, to the callback that it holds by then.
class QueuedNativeCallback : public Java::Proxy, public std::enable_shared_from_this<QueuedNativeCallback> {
public:
    /// Answers the proxy, to be handed to Java in the same expression.
    std::shared_ptr<QueuedNativeCallback> SetCallback(OnNyxSDKFinish<std::string> callback);

protected:
    QueuedNativeCallback(std::string interfaceName, std::string method, OnNyxSDKFinish<std::string> callback);

private:
    Engine::Guarded<OnNyxSDKFinish<std::string>> m_Callback;
};

class AndroidNativeCallback final : public QueuedNativeCallback {
public:
    explicit AndroidNativeCallback(OnNyxSDKFinish<std::string> callback = {});
};

class AndroidNativeSDKCallback final : public QueuedNativeCallback {
public:
    explicit AndroidNativeSDKCallback(OnNyxSDKFinish<std::string> callback = {});
};

/// Reports on Java's thread.
class OnAndroidNativeSDKFinish : public Java::Proxy {
public:
    explicit OnAndroidNativeSDKFinish(OnNyxFinish<std::string> callback = {});

    void SetCallback(OnNyxFinish<std::string> callback) { m_Callback.Set(std::move(callback)); }
    /// Runs before the callback.
    virtual void OnNativeSdkFinish(int /*code*/, const std::string& /*errorMessage*/, const std::string& /*data*/) {}

private:
    Engine::Guarded<OnNyxFinish<std::string>> m_Callback;
};

/// Reports on Java's thread.
class OnAndroidNativeChange final : public Java::Proxy {
public:
    explicit OnAndroidNativeChange(OnChange<std::string> callback = {});

    void SetCallback(OnChange<std::string> callback) { m_Callback.Set(std::move(callback)); }

private:
    Engine::Guarded<OnChange<std::string>> m_Callback;
};

} // namespace NYX
