// The vocabulary of push: channels, registrations, token and message events, and the channel base with its registry.
#pragma once

#include "base/Value.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace NYX::Push {

enum class Mode : int32_t { FCM = 0, APNS = 1, JPush = 2, Android = 3, HuaweiHms = 4 };
enum class ResultCode : int32_t { OK = 1, Error = 2 };

[[nodiscard]] const char* NameOf(Mode mode) noexcept;
[[nodiscard]] const char* NameOf(ResultCode code) noexcept;

/// The registration of one device with the message service. Every field may be blank.
struct DeviceRegisterSNSArgs {
    std::string DeviceType;
    std::string DeviceToken;
    std::string Language;
    std::string UserID;
    std::string UserName;
    std::string UserAccount;
    std::string Location;
    std::string BundleID;
    std::string DeviceID;
};
using DeviceRegisterSNSArgsPtr = std::shared_ptr<DeviceRegisterSNSArgs>;

struct PushTokenReceivedEventArgs {
    std::optional<std::string> Token;
    /// Set only by channels whose messages arrive as token events.
    std::optional<std::string> Message;
};

struct PushMessageReceivedEventArgs {
    /// The message parsed into a map, or null when it was blank or no JSON object.
    Base::Value Message;
};

class Proxy;

using InitCallBack = std::function<void(ResultCode code, const std::string& msg, const Base::Value& data)>;
/// Handlers are shared so that they can be removed by identity: `Remove` takes the same pointer that `Add` took.
using OnTokenReceived = std::shared_ptr<const std::function<void(Proxy* sender, const PushTokenReceivedEventArgs&)>>;
using OnMessageReceived =
    std::shared_ptr<const std::function<void(Proxy* sender, const PushMessageReceivedEventArgs&)>>;

template <class F>
[[nodiscard]] OnTokenReceived MakeTokenHandler(F function) {
    return std::make_shared<const typename OnTokenReceived::element_type>(std::move(function));
}
template <class F>
[[nodiscard]] OnMessageReceived MakeMessageHandler(F function) {
    return std::make_shared<const typename OnMessageReceived::element_type>(std::move(function));
}

/// A list of handlers that any thread may change and raise. Raising calls a snapshot outside the lock, so a handler
/// may add or remove handlers.
template <class Handler>
class HandlerList {
public:
    void Add(Handler handler) {
        if (handler) {
            const std::lock_guard lock(m_Mutex);
            m_Handlers.push_back(std::move(handler));
        }
    }
    /// Removes the last occurrence.
    void Remove(const Handler& handler) {
        const std::lock_guard lock(m_Mutex);
        for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it) {
            if (*it == handler) {
                m_Handlers.erase(std::next(it).base());
                return;
            }
        }
    }
    [[nodiscard]] bool Empty() const {
        const std::lock_guard lock(m_Mutex);
        return m_Handlers.empty();
    }
    [[nodiscard]] size_t Count() const {
        const std::lock_guard lock(m_Mutex);
        return m_Handlers.size();
    }
    template <class... Args>
    void Raise(const Args&... arguments) const {
        std::vector<Handler> snapshot;
        {
            const std::lock_guard lock(m_Mutex);
            snapshot = m_Handlers;
        }
        for (const Handler& handler : snapshot) {
            (*handler)(arguments...);
        }
    }

private:
    mutable std::mutex m_Mutex;
    std::vector<Handler> m_Handlers;
};

/// The base of every push channel, one instance per mode, registered when the channel is made. The base operations do
/// nothing.
class Proxy {
public:
    /// The registry and its channels are the run's state: a channel keeps the device's service it started for this
    /// run.
    static constexpr bool RenewedWithRun = true;

    explicit Proxy(Mode m) : mode(m) {}
    virtual ~Proxy() = default;
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;

    /// An override calls `cb`, when given, with OK or Error.
    virtual void Init(InitCallBack cb, const std::optional<std::string>& arg0, const std::optional<std::string>& arg1,
                      bool debugMode);
    virtual void AddTokenReceived(OnTokenReceived handler);
    virtual void RemoveTokenReceived(const OnTokenReceived& handler);
    virtual void AddMessageReceived(OnMessageReceived handler);
    virtual void RemoveMessageReceived(const OnMessageReceived& handler);
    [[nodiscard]] virtual std::string GetDeviceType();

    /// Adds `p` under its mode; a second channel of one mode throws.
    static void Register(const std::shared_ptr<Proxy>& p);
    /// The channel of that mode, or null.
    [[nodiscard]] static std::shared_ptr<Proxy> P(Mode mode);

    const Mode mode;
};

} // namespace NYX::Push
