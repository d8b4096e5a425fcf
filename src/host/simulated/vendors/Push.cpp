#include "host/simulated/vendors/Push.h"

#include "host/simulated/DeviceState.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/HeldAnswers.h"
#include "host/simulated/android/Activity.h"
#include "host/simulated/java/StandIn.h"

#include <map>
#include <mutex>

namespace Simulated {
namespace {

using Java::Object;

constexpr const char* AssetManagerClass = "android.content.res.AssetManager";
constexpr const char* BadgeClass = "com.nyx.sdk.utils.BadgeUtil";
constexpr const char* FirebaseClass = "com.nyx.sdk.push.firebase.FirebasePush";
constexpr const char* HuaweiClass = "com.nyx.sdk.push.huaweihms.HuaweiHmsPush";
constexpr const char* JPushClass = "com.nyx.framework.channel.internal.push.JPushChannelSDK";

struct Services {
    std::mutex Mutex;
    // An empty list means a folder without plug-ins, while nullopt means that the folder cannot be
    // listed.
    std::optional<std::vector<std::string>> Plugins = std::vector<std::string>{"xiaomi"};
    std::map<PushService, std::string> Tokens = {{PushService::Plugin, "plugin-token-1"},
                                                 {PushService::Firebase, "firebase-token-1"},
                                                 {PushService::Huawei, "huawei-token-1"},
                                                 {PushService::JPush, "jpush-token-1"}};
    /// The listeners each service was last given.
    std::map<std::string, Object> Listeners;
    // Used without holding Mutex: the answer that AnswerOldestFirebaseTokenRequest gives calls
    // TokenOf, which locks it, and a std::mutex must not be locked twice by one thread.
    HeldAnswers<Object> TokenRequests;
    int DependencyCode = 2000;
    int BadgeResets = 0;
    std::string HuaweiAppId;
};

Services& TheServices() {
    static DeviceState<Services> s_Services;
    return *s_Services;
}

// Returns a copy, so the token can be used after the lock is gone. The caller must not hold the
// mutex.
std::string TokenOf(PushService service) {
    const std::lock_guard lock(TheServices().Mutex);
    return TheServices().Tokens[service];
}

// Holds one listener per name, the latest replacing the one before. The name must match the one
// passed to Kept: "plugin", "huawei", "jpush", "firebase-token" or "firebase-message".
void Keep(const std::string& name, const Object& listener) {
    const std::lock_guard lock(TheServices().Mutex);
    TheServices().Listeners[name] = listener;
}

// Gives an empty Object when no listener was kept under that name.
Object Kept(const std::string& name) {
    const std::lock_guard lock(TheServices().Mutex);
    const auto found = TheServices().Listeners.find(name);
    return found == TheServices().Listeners.end() ? Object() : found->second;
}

// Plug-ins differ only in class and reported name; they share the "plugin" listener and token. For
// "xiaomi" the class is com.nyx.plugin.push.xiaomi.PushSDK, and its init reports "xiaomi" with
// "plugin-token-1" by default.
void DefinePlugin(const std::string& name) {
    Define("com.nyx.plugin.push." + name + ".PushSDK")
        .Constructor()
        .Static("setPushTokenListener", [name](const Object& listener) { Keep("plugin", listener); })
        .Static("init", [name](const Object&) {
            // The token goes to the listener kept at this moment, so setPushTokenListener has to
            // be called before init to receive it.
            Notify(Kept("plugin"), "getPushToken", name, TokenOf(PushService::Plugin), std::string("{}"));
        });
}

} // namespace

void InstallPush() {
    Define(BadgeClass).Constructor().Static("resetBadgeCount", [] {
        const std::lock_guard lock(TheServices().Mutex);
        ++TheServices().BadgeResets;
    });
    Define(AssetManagerClass).Method("list", [](const std::string& folder) -> std::optional<std::vector<std::string>> {
        const std::lock_guard lock(TheServices().Mutex);
        // Another folder lists as empty even while the plug-in folder is scripted as one that
        // cannot be listed.
        if (folder != "nyx-plugin/push") {
            return std::vector<std::string>();
        }
        return TheServices().Plugins;
    });
    Define(ActivityClass).Method("getAssets", [] { return Object(Define(AssetManagerClass).Make()); });
    DefinePlugin("xiaomi");
    Define(JPushClass)
        .Constructor()
        .Static("Init",
                [](const Object&, const Object& listener) {
                    Keep("jpush", listener);
                    Notify(listener, "onInitCallback", TokenOf(PushService::JPush));
                })
        .Static("SetAlias", [](const std::string&) {})
        .Static("SetDebug", [](bool) {});
    Define(HuaweiClass)
        .Constructor()
        .Static("init", [](const std::string& appId, const Object&, const Object& listener) {
            {
                const std::lock_guard lock(TheServices().Mutex);
                TheServices().HuaweiAppId = appId;
            }
            // Keep and TokenOf lock the mutex themselves, so the scope above has to end first.
            Keep("huawei", listener);
            Notify(listener, "receiveToken", TokenOf(PushService::Huawei));
        });
    Define(FirebaseClass)
        .Singleton()
        .Answer("initial", true)
        .Answer("authInitEnabled", true)
        .Method("checkDependencyAvailable",
                [](const Object&, const Object& finish) {
                    int code = 0;
                    {
                        const std::lock_guard lock(TheServices().Mutex);
                        // Copied out so that the listener is notified without the lock. With 2000
                        // the message is empty; another code comes with "missing".
                        code = TheServices().DependencyCode;
                    }
                    Notify(finish, "onSdkFinish", code, std::string(code == 2000 ? "" : "missing"), std::string());
                })
        .Method("setTokenUpdateListener",
                [](const Object& listener) {
                    Keep("firebase-token", listener);
                    return true;
                })
        .Method("setMessageReceivedListener",
                [](const Object& listener) {
                    Keep("firebase-message", listener);
                    return true;
                })
        .Method("requestToken",
                [](const Object&, const Object& finish) {
                    // A held request notifies nobody now. Its later answer goes to this finish
                    // listener alone, not to the "firebase-token" listener.
                    if (TheServices().TokenRequests.Keep(finish)) {
                        return true;
                    }
                    // Read once, so that both listeners get the same token even if SetPushToken is
                    // called in between.
                    const std::string token = TokenOf(PushService::Firebase);
                    Notify(finish, "onSdkFinish", 2000, std::string(), token);
                    Notify(Kept("firebase-token"), "onSdkChanged", token);
                    return true;
                })
        .Method("requestPermission", [](const Object&, const Object& finish) {
            Notify(finish, "onSdkFinish", 2000, std::string(), std::string("granted"));
            return true;
        });
}

void SetPushPlugins(std::optional<std::vector<std::string>> entries) {
    // The classes are defined before the new list is visible, so a name the app finds in the
    // folder already has its class. Names dropped from the list keep theirs.
    if (entries) {
        for (const std::string& name : *entries) {
            DefinePlugin(name);
        }
    }
    const std::lock_guard lock(TheServices().Mutex);
    TheServices().Plugins = std::move(entries);
}

void SetPushToken(PushService service, std::string token) {
    const std::lock_guard lock(TheServices().Mutex);
    TheServices().Tokens[service] = std::move(token);
}

void HoldFirebaseTokenRequests(bool hold) {
    TheServices().TokenRequests.Hold(hold);
}

size_t HeldFirebaseTokenRequests() {
    return TheServices().TokenRequests.Count();
}

bool AnswerOldestFirebaseTokenRequest() {
    return TheServices().TokenRequests.AnswerOldest([](const Object& finish) {
        // The token is read when the answer is given, not when it was asked for: a request held
        // under "firebase-token-1" and answered after SetPushToken gets the new token.
        Notify(finish, "onSdkFinish", 2000, std::string(), TokenOf(PushService::Firebase));
    });
}

void SetFirebaseDependencyCode(int code) {
    const std::lock_guard lock(TheServices().Mutex);
    TheServices().DependencyCode = code;
}

// Sends the current token without changing it; to report a different one, call SetPushToken first.
void RenewPushToken(PushService service) {
    const std::string token = TokenOf(service);
    switch (service) {
    case PushService::Plugin:
        // "renew" stands where init passes the plug-in's name.
        Notify(Kept("plugin"), "getPushToken", std::string("renew"), token, std::string("{}"));
        break;
    case PushService::Firebase:
        Notify(Kept("firebase-token"), "onSdkChanged", token);
        break;
    case PushService::Huawei:
        Notify(Kept("huawei"), "receiveToken", token);
        break;
    case PushService::JPush:
        Notify(Kept("jpush"), "onRegistrationId", token);
        break;
    }
}

void DeliverHuaweiMessage(std::string message) {
    Notify(Kept("huawei"), "receiveMessage", message);
}

void DeliverFirebaseMessage(std::string message) {
    // Token changes use the same method name, so only the separate listener tells a message from a
    // token.
    Notify(Kept("firebase-message"), "onSdkChanged", message);
}

int BadgeResets() {
    const std::lock_guard lock(TheServices().Mutex);
    return TheServices().BadgeResets;
}

std::string HuaweiPushAppId() {
    const std::lock_guard lock(TheServices().Mutex);
    return TheServices().HuaweiAppId;
}

} // namespace Simulated
