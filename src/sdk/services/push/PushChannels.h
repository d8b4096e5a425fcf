// The push channels: a vendor plug-in chosen by the application package, Firebase, Huawei and JPush, each driving the
// studio's Java wrapper and turning its callbacks into token and message events.
#pragma once

#include "base/Renewable.h"
#include "platform/java/Object.h"
#include "sdk/core/ResultCallbacks.h"
#include "sdk/services/push/PushRecords.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace NYX {

/// The vendor plug-in that the package ships under "nyx-plugin/push". Its listener answers on a Java thread; the
/// handlers run on the main thread.
class AndroidPushProxy final : public Push::Proxy {
public:
    static void BootstrapInit();
    AndroidPushProxy() : Proxy(Push::Mode::Android) {}

    void Init(Push::InitCallBack cb, const std::optional<std::string>& arg0, const std::optional<std::string>& arg1,
              bool debugMode) override;
    void AddTokenReceived(Push::OnTokenReceived handler) override;
    void RemoveTokenReceived(const Push::OnTokenReceived& handler) override;
    /// The plug-in's name, listed again at each call.
    [[nodiscard]] std::string GetDeviceType() override;

    /// The first entry of the plug-in folder; nothing without a listing, and an empty listing throws.
    [[nodiscard]] static std::optional<std::string> GetAssetPushConfigFileName();
    static void AndroidPushInitialize();
    [[nodiscard]] static Java::Class AndroidPushJavaObject();

private:
    static inline Push::HandlerList<Push::OnTokenReceived> _tokenReceivedAndroid;
    static inline std::mutex _pluginMutex;
    static inline std::string _pluginName;
};

/// The studio's Java Firebase wrapper. Answers come on the wrapper's thread.
class FirebaseAndroidObject {
public:
    [[nodiscard]] static FirebaseAndroidObject& Instance();

    bool Initial();
    bool AuthInitEnabled(bool enable);
    void CheckDependencyAvailable(OnNyxFinish<std::string> callback);
    bool SetTokenReceivedListener(std::function<void(const std::string&)> callback);
    bool SetMessageReceivedListener(std::function<void(const Push::PushMessageReceivedEventArgs&)> callback);
    bool RequestToken(OnNyxFinish<std::string> callback);
    bool RequestPermission(OnNyxFinish<std::string> callback);
    /// Answers once, later from Java or at once without the wrapper.
    bool RequestInstanceId(OnNyxFinish<std::string> callback);

    /// The answers that Java may still give, by key; they are kept here so that they live until then.
    [[nodiscard]] size_t PendingCount() const;
    [[nodiscard]] std::vector<int32_t> PendingKeys() const;

private:
    FirebaseAndroidObject();
    friend class Base::Renewable<FirebaseAndroidObject>;

    Java::Object CreatePendingFinishProxy(OnNyxFinish<std::string> callback);

    /// The answers still awaited, apart from the run's object: Java keeps a proxy past the quit that ends this run,
    /// and its answer then finds the table gone instead of reading the object the quit freed.
    struct Pending {
        std::mutex Lock;
        std::map<int32_t, Java::Object> Proxies;
        int32_t NextKey = 0;
        Java::Object TokenProxy;
        Java::Object MessageReceivedProxy;
    };

    Java::Object androidInstance;
    std::shared_ptr<Pending> _pending = std::make_shared<Pending>();
};

/// Firebase Cloud Messaging. The wrapper answers on its own thread; its start's answer, tokens and messages are taken
/// on the main thread. The wrapper keeps the listeners it was given past the run that gave them, so they hold the
/// channel only weakly, and reach it only while it is still the run's channel.
class FirebasePushProxy final : public Push::Proxy, public std::enable_shared_from_this<FirebasePushProxy> {
public:
    static void BootstrapInit();
    [[nodiscard]] static std::shared_ptr<FirebasePushProxy> Instance();
    FirebasePushProxy() : Proxy(Push::Mode::FCM) {}

    void Init(Push::InitCallBack cb, const std::optional<std::string>& arg0, const std::optional<std::string>& arg1,
              bool debugMode) override;
    void AddTokenReceived(Push::OnTokenReceived handler) override { tokenReceivedFm.Add(std::move(handler)); }
    void RemoveTokenReceived(const Push::OnTokenReceived& handler) override { tokenReceivedFm.Remove(handler); }
    void AddMessageReceived(Push::OnMessageReceived handler) override { messageReceivedFm.Add(std::move(handler)); }
    void RemoveMessageReceived(const Push::OnMessageReceived& handler) override { messageReceivedFm.Remove(handler); }

    void NotifyTokenReceived(const std::string& token);
    void NotifyMessageReceived(const Push::PushMessageReceivedEventArgs& args);

private:
    /// The wrapper's answer to the start, on the main thread while this is the run's channel: answers `cb`, and when
    /// the dependencies are there gives the wrapper the run's listeners and asks for a token.
    void OnDependencies(const Push::InitCallBack& cb, bool available, const std::string& answer);

    Push::HandlerList<Push::OnTokenReceived> tokenReceivedFm;
    Push::HandlerList<Push::OnMessageReceived> messageReceivedFm;
};

/// Huawei push. A message arrives as a token event without token, and also reaches the message handlers.
class HuaweiHmsPush final : public Push::Proxy {
public:
    static void BootstrapInit();
    HuaweiHmsPush() : Proxy(Push::Mode::HuaweiHms) {}

    /// The first argument is the app id, without which it answers Error.
    void Init(Push::InitCallBack cb, const std::optional<std::string>& arg0, const std::optional<std::string>& arg1,
              bool debugMode) override;
    void AddTokenReceived(Push::OnTokenReceived handler) override;
    void RemoveTokenReceived(const Push::OnTokenReceived& handler) override;
    void AddMessageReceived(Push::OnMessageReceived handler) override;
    void RemoveMessageReceived(const Push::OnMessageReceived& handler) override;

    static void HuaweiHmsPushInitialize(const std::string& appId);
    /// The current activity, found once and then kept; nothing while it cannot be found.
    [[nodiscard]] static Java::Object AndroidMainActivity();

private:
    static inline Push::HandlerList<Push::OnTokenReceived> TokenReceivedHuaweiHms;
    static inline Push::HandlerList<Push::OnMessageReceived> MessageReceivedHuaweiHms;
};

/// JPush, whose registration id serves as the device token.
class JPushPushProxy final : public Push::Proxy {
public:
    static void BootstrapInit();
    JPushPushProxy() : Proxy(Push::Mode::JPush) {}

    void Init(Push::InitCallBack cb, const std::optional<std::string>& arg0, const std::optional<std::string>& arg1,
              bool debugMode) override;
    void AddTokenReceived(Push::OnTokenReceived handler) override;
    void RemoveTokenReceived(const Push::OnTokenReceived& handler) override;

    static void JPushInitialize();
    static void SetAlias(const std::string& alias);
    static void SetDebugMode(bool debug);
    /// The current activity, found once and then kept; nothing while it cannot be found.
    [[nodiscard]] static Java::Object AndroidMainActivity();
    [[nodiscard]] static Java::Class AndroidJPushChannelJavaObject();

private:
    static inline Push::HandlerList<Push::OnTokenReceived> _tokenReceivedJPush;
};

namespace Push {
/// Makes and registers the four channels, once.
void BootstrapChannels();

/// A message as the Firebase wrapper hands it over: the members of its JSON object, or no message for a blank text or
/// one that is no object.
[[nodiscard]] PushMessageReceivedEventArgs ReadFirebaseMessage(const std::string& text);
/// A message as the Huawei wrapper hands it over: the members of its JSON object, else the text itself; no message for
/// an absent or blank one.
[[nodiscard]] PushMessageReceivedEventArgs ReadHuaweiMessage(const std::optional<std::string>& message);
} // namespace Push

} // namespace NYX
