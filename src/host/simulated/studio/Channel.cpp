/*
 * Declares the channel's SDK singleton and the device checks with answers that let a game go
 * ahead: start and exit succeed, and neither a VPN nor an emulator is reported. Listeners that the
 * game sets are stored in the singleton's state, and RaiseChannelNotice later calls one of them by
 * its place in Notices. InstallChannel has to run first, since raising a notice looks the
 * singleton up by class name.
 */
#include "host/simulated/studio/Channel.h"

#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/StandIn.h"

#include <array>

namespace Simulated {
namespace {

using Java::Object;

constexpr int NoEmulator = 0;

struct NoticeMethods {
    const char* Setter;
    const char* Callback;
};

/// In the order of ChannelNotice.
constexpr std::array<NoticeMethods, 4> Notices = {{
    {"setAntiAddictionListener", "onAntiAddiction"},
    {"setMustUpdateListener", "onMustUpdate"},
    {"setRejectPrivacyListener", "onRejectPrivacy"},
    {"setOnLogoutRequestedListener", "onLogoutRequested"},
}};

using NoticeListeners = std::array<Object, Notices.size()>;

struct EmulatorCheck {
    Object Callback;
};

void Succeed(const Object& /*activity*/, const Object& listener) {
    Notify(listener, "onSuccess");
}

void DefineChannelSdk() {
    // One object, made here without a constructor call and answered by every usual getUserInfo
    // call.
    const Object user = Define("com.nyx.framework.bean.UserInfo").Answer("setUid").Make();
    StandIn& sdk = Define(ChannelSdkClass)
                       .Singleton()
                       .Answer("getCcn", "global")
                       .Answer("getCustomParams", "")
                       .Answer("getLoginExtraInfo", "")
                       .Answer("getPayExtraInfo", "")
                       .Answer("getUserInfo", Java::ToValue(user))
                       .Answer("submitRoleInfo")
                       .Answer("IsChannelHasExitDialog", false)
                       .Method("Init", Succeed)
                       .Method("Exit", Succeed)
                       .Method("raiseNotice", [](NoticeListeners& listeners, size_t notice) {
                           // Shares its listeners with the setters below, as an object keeps one
                           // state for each type. A notice of 4 or more makes at() throw, which
                           // Dispatch turns into a Java RuntimeException.
                           Notify(listeners.at(notice), Notices.at(notice).Callback);
                       });
    for (size_t notice = 0; notice < Notices.size(); ++notice) {
        // Each setter holds its own index by value: for 1, setMustUpdateListener fills slot 1, and
        // raising notice 1 calls onMustUpdate on that listener.
        sdk.Method(Notices[notice].Setter,
                   [notice](NoticeListeners& listeners, const Object& listener) { listeners[notice] = listener; });
    }

    StandIn& role = Define(RoleInfoClass).Constructor();
    for (const char* setter :
         {"setRoleId", "setRoleName", "setRoleLevel", "setRoleCreateTime", "setServerId", "setServerName"}) {
        role.Answer(setter);
    }
}

void DefineDeviceChecks() {
    Define(NetworkUtilClass).Static("isVPNConnected", [](const Object& /*activity*/) { return false; });
    Define(EmulatorCheckerClass)
        .Constructor([](const Object& /*activity*/) {})
        .Static("checkEmulatorBasic", [] { return NoEmulator; })
        .Method("setCallback", [](EmulatorCheck& check, const Object& callback) { check.Callback = callback; })
        .Method("checkEmulatorAsync", [](EmulatorCheck& check) {
            // Scripting the basic check thus steers both.
            DeviceThreads::PostToWorker([callback = check.Callback] {
                // Asked when the task runs, so a script set after posting still counts, while the
                // callback is the one that was set at posting.
                callback.Call("onCheckResult", Java::Class(EmulatorCheckerClass).CallStatic<int>("checkEmulatorBasic"));
            });
        });
}

} // namespace

void InstallChannel() {
    DefineChannelSdk();
    DefineDeviceChecks();
}

void RaiseChannelNotice(ChannelNotice notice) {
    // Goes through the bridge, so it reaches the same singleton as the game does, and the call
    // log, when on, records getInstance and raiseNotice too.
    Java::Class(ChannelSdkClass).CallStatic<Object>("getInstance").Call("raiseNotice", notice);
}

} // namespace Simulated
