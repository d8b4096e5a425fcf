#include "host/simulated/studio/LoginWrappers.h"
#include "host/simulated/studio/HuaweiPurchases.h"

#include "host/simulated/DeviceState.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/StandIn.h"
#include "host/simulated/studio/Channel.h"
#include "host/simulated/studio/InternalChannel.h"
#include "platform/java/Peer.h"

#include <array>
#include <map>
#include <mutex>

namespace Simulated {
namespace {

using Java::Object;

struct Wrappers {
    std::mutex Mutex;
    std::map<Wrapper, WrapperScript> Scripts;
    /// The listeners that each wrapper was last given, by the name under which they were set.
    std::map<std::string, Object, std::less<>> Listeners;
    bool GuestLogin = false;
    std::string LoginExtraInfo;
};

Wrappers& TheWrappers() {
    static DeviceState<Wrappers> s_Wrappers;
    return *s_Wrappers;
}

WrapperScript ScriptOf(Wrapper wrapper) {
    const std::lock_guard lock(TheWrappers().Mutex);
    return TheWrappers().Scripts[wrapper];
}

void Keep(std::string name, const Object& listener) {
    const std::lock_guard lock(TheWrappers().Mutex);
    TheWrappers().Listeners[std::move(name)] = listener;
}

Object Kept(std::string_view name) {
    const std::lock_guard lock(TheWrappers().Mutex);
    const auto found = TheWrappers().Listeners.find(name);
    return found == TheWrappers().Listeners.end() ? Object() : found->second;
}

/// Calls the listener as often as the script says, each time on a worker.
template <class... Args>
void Tell(const WrapperScript& script, const Object& listener, std::string method, const Args&... arguments) {
    if (!listener) {
        return;
    }
    for (int i = 0; i < script.Answers; ++i) {
        DeviceThreads::PostToWorker(
            [listener, method, list = Java::Detail::Pack(arguments...)] { listener.Invoke(method, list); });
    }
}

Object MakeUser(const WrapperScript& script) {
    if (script.NoAccount) {
        return {};
    }
    const std::shared_ptr<Instance> user = Define(ChannelUserClass).Make();
    user->SetField("uid", script.UserId);
    user->SetField("token", script.Token);
    user->SetField("loginType", script.LoginType ? Base::Value(*script.LoginType) : Base::Value());
    return user;
}

void TellChannelLogin(const WrapperScript& script, const Object& listener) {
    if (script.Code == 0) {
        Tell(script, listener, "onSuccess", MakeUser(script));
    } else if (script.Code == 1) {
        Tell(script, listener, "onCancel");
    } else {
        Tell(script, listener, "onFailed", script.Message);
    }
}

/// Success or failure with the message, as the init, logout and refresh listeners of the channel hear it.
void TellOutcome(const WrapperScript& script, const Object& listener, const char* success, const std::string& data) {
    if (script.Code != 0) {
        Tell(script, listener, "onFailed", script.Message);
    } else if (data.empty()) {
        Tell(script, listener, success);
    } else {
        Tell(script, listener, success, data);
    }
}

void DefineChannelLogin() {
    Define(ChannelUserClass)
        .Field("uid", "")
        .Field("token", "")
        .Field("loginType", Base::Value())
        .Method("getUid", [](Instance& self) { return self.GetField("uid"); })
        .Method("getToken", [](Instance& self) { return self.GetField("token"); })
        .Method("getLoginType", [](Instance& self) { return self.GetField("loginType"); });
    Define(ChannelSdkClass)
        .Method("LoginInit",
                [](const Object&, const Object& listener) {
                    TellOutcome(ScriptOf(Wrapper::Channel), listener, "onSuccess", "");
                })
        .Method("Login",
                [](const Object&, const Object& listener) {
                    Keep("login", listener);
                    TellChannelLogin(ScriptOf(Wrapper::Channel), listener);
                })
        .Method("Logout",
                [](const Object&, const Object& listener) {
                    TellOutcome(ScriptOf(Wrapper::Channel), listener, "onSuccess", "");
                })
        .Method("LoginRefreshToken",
                [](const Object&, const Object& listener) {
                    const WrapperScript script = ScriptOf(Wrapper::Channel);
                    TellOutcome(script, listener, "onTokenRefreshed", script.Token);
                })
        .Method("SetLoginExtraInfo",
                [](const Object&, const std::string& info) {
                    const std::lock_guard lock(TheWrappers().Mutex);
                    TheWrappers().LoginExtraInfo = info;
                })
        .Method("getLoginExtraInfo",
                [] {
                    const std::lock_guard lock(TheWrappers().Mutex);
                    return TheWrappers().LoginExtraInfo;
                })
        .Method("setLoginListener", [](const Object& listener) { Keep("login", listener); });

    StandIn& internal = Define(InternalChannelClass);
    internal.Method("setShowTouristLogin", [](bool visible) {
        const std::lock_guard lock(TheWrappers().Mutex);
        TheWrappers().GuestLogin = visible;
    });
    for (const char* setter : {"setVerifyCodeListener", "setSwitchAccountListener", "setAccountBindListener"}) {
        internal.Method(setter, [name = std::string(setter)](const Object& listener) { Keep(name, listener); });
    }
}

void DefineTwitter() {
    Define(TwitterClass)
        .Static("Initialize",
                [](const Object&, const std::string& clientId, const std::string&, const std::string&,
                   const Object& listener) {
                    Keep("twitter", listener);
                    const WrapperScript script = ScriptOf(Wrapper::Twitter);
                    Tell(script, listener, "onInitResult", script.Code == 0, script.Message, clientId);
                })
        .Static("Login", [] {
            const WrapperScript script = ScriptOf(Wrapper::Twitter);
            Tell(script, Kept("twitter"), "onLoginResult", script.Code == 0, script.Message,
                 script.Code == 0 ? script.Token : std::string());
        });
}

/// VK and the partner's wrapper share one shape, down to the logout callback's name.
void DefineCodeWrapper(const char* className, Wrapper wrapper, const char* logoutCallback, bool takesKey) {
    const std::string name = className;
    StandIn& java = Define(className);
    const auto init = [wrapper, name](const Object& listener) {
        Keep(name, listener);
        const WrapperScript script = ScriptOf(wrapper);
        Tell(script, listener, "initCallback", script.Code, script.Message);
    };
    if (takesKey) {
        java.Static("initSDK", [init](const Object&, const std::string&, const Object& listener) { init(listener); });
    } else {
        java.Static("initSDK", [init](const Object&, const Object& listener) { init(listener); });
    }
    java.Static("login",
                [wrapper, name] {
                    const WrapperScript script = ScriptOf(wrapper);
                    Tell(script, Kept(name), "loginCallback", script.Code, script.Message, script.UserId, script.Token);
                })
        .Static("logout", [wrapper, name, logoutCallback = std::string(logoutCallback)] {
            const WrapperScript script = ScriptOf(wrapper);
            Tell(script, Kept(name), logoutCallback, script.Code, script.Message);
        });
}

constexpr const char* HuaweiAccountClass = "com.huawei.hms.support.account.result.AuthAccount";

Base::Value AccountField(Instance& self, const char* method, const char* field) {
    if (self.GetField("fails") == Base::Value(method)) {
        throw Java::JavaException("java.lang.IllegalStateException", std::string(method) + " failed");
    }
    return self.GetField(field);
}

void DefineHuawei() {
    Define(HuaweiAccountClass)
        .Field("email", "")
        .Field("idToken", "")
        .Field("authorizationCode", "")
        .Field("fails", "")
        .Method("getEmail", [](Instance& self) { return AccountField(self, "getEmail", "email"); })
        .Method("getIdToken", [](Instance& self) { return AccountField(self, "getIdToken", "idToken"); })
        .Method("getAuthorizationCode",
                [](Instance& self) { return AccountField(self, "getAuthorizationCode", "authorizationCode"); });
    Define(HmsClass)
        .Static("init", [](const Object&, const Object& listener) { Keep("hms-init", listener); })
        .Static("initialize",
                [](const Object&, const std::string& kind, const Object& listener) {
                    // The one class serves the purchases too, each kind with its own listener.
                    if (kind == "pay") {
                        InitializeHuaweiPurchases(listener);
                        return;
                    }
                    Keep("hms", listener);
                    const WrapperScript script = ScriptOf(Wrapper::Huawei);
                    Tell(script, listener, "onInitCallBack", script.Code, script.Message);
                })
        .Static("login",
                [] {
                    const WrapperScript script = ScriptOf(Wrapper::Huawei);
                    Object account;
                    if (!script.NoAccount) {
                        const std::shared_ptr<Instance> made = Define(HuaweiAccountClass).Make();
                        made->SetField("email", script.Email);
                        made->SetField("idToken", script.IdToken);
                        made->SetField("authorizationCode", script.AuthorizationCode);
                        made->SetField("fails", script.AccountFails);
                        account = made;
                    }
                    Tell(script, Kept("hms"), "onLoginCallBack", script.Code, script.Message, account);
                })
        .Static("signOut", [] {
            const WrapperScript script = ScriptOf(Wrapper::Huawei);
            Tell(script, Kept("hms"), "onLogoutCallBack", script.Code, script.Message);
        });
}

bool CallOnWorker(std::string_view listenerName, std::string method, Base::ValueList arguments) {
    const Object listener = Kept(listenerName);
    if (!listener) {
        return false;
    }
    DeviceThreads::PostToWorker([listener, method = std::move(method), arguments = std::move(arguments)] {
        listener.Invoke(method, arguments);
    });
    return true;
}

} // namespace

void InstallLoginWrappers() {
    DefineChannelLogin();
    DefineTwitter();
    DefineCodeWrapper(VkClass, Wrapper::VK, "logoutCallback", false);
    DefineCodeWrapper(QuolbaClass, Wrapper::Quolba, "onLogoutResult", true);
    DefineHuawei();
}

void ScriptWrapper(Wrapper wrapper, WrapperScript script) {
    const std::lock_guard lock(TheWrappers().Mutex);
    TheWrappers().Scripts[wrapper] = std::move(script);
}

bool SignInOnChannelScreen(WrapperScript script) {
    const Object listener = Kept("login");
    if (!listener) {
        return false;
    }
    TellChannelLogin(script, listener);
    return true;
}

bool AskPhoneCodeOnChannelScreen(const std::string& phone) {
    return CallOnWorker("setVerifyCodeListener", "getVerifyCode", {phone});
}

bool EnterPhoneCodeOnChannelScreen(const std::string& phone, const std::string& code) {
    return CallOnWorker("setVerifyCodeListener", "phoneCodeVerify", {phone, code});
}

bool SwitchAccountOnChannelScreen() {
    return CallOnWorker("setSwitchAccountListener", "onSwitchAccount", {});
}

bool ShowBindingsOnChannelScreen() {
    return CallOnWorker("setAccountBindListener", "requestAccountBindRelation", {});
}

bool ChannelScreenShowsGuestLogin() {
    const std::lock_guard lock(TheWrappers().Mutex);
    return TheWrappers().GuestLogin;
}

bool RaiseHuaweiEvent(const std::string& method) {
    return CallOnWorker("hms-init", method, {});
}

} // namespace Simulated
