#pragma once

#include "platform/java/Object.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/records/Platform.h"
#include "sdk/core/records/ResultCode.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace NYX {

/// The bridge to the Java SDK of the store or publisher that the build was made for. On a device without it, questions
/// get their fallback, requests do nothing and no callback is ever called. Any thread.
class NyxSdk {
public:
    /// Each is named after the Java method that it calls.
    enum class Action {
        Init,
        LoginInit,
        Login,
        LoginRefreshToken,
        Logout,
        Pay,
        IsChannelHasExitDialog,
        Exit,
        InitLogin,
        PayInit,
        PayBuyItem,
        PayConsume,
        PayProductList,
        PayVerifySuccess,
        QueryPurchase,
        SetLoginExtraInfo,
        SetPayExtraInfo,
        setPayListener,
        setLoginListener,
    };

    static constexpr std::string_view CHANNEL_GLOBAL = "global";

    /// The channel's code name; empty on failure.
    [[nodiscard]] static std::string GetChannelClassName();
    [[nodiscard]] static bool IsDomesticChannel();
    [[nodiscard]] static std::optional<std::string> GetCustomParams(const std::string& key);
    /// These two let a Java failure through.
    [[nodiscard]] static Login::Platform GetPlatformFromCcn(Login::Platform def);
    [[nodiscard]] static std::optional<std::string> GetProviderFromCcn();

    /// Starts the channel; the outcome is only logged.
    static void Init();
    [[nodiscard]] static bool HasChannelExitDialog();
    /// The callback runs on a Java thread.
    static void ExitGame(SDKContext::ManagerCallback callback);
    static void SubmitRoleInfo(int type, const std::string& roleId, const std::string& roleName, int64_t roleLevel,
                               int64_t roleCreateTime, const std::string& zoneId, const std::string& zoneName);
    static void SetUserInfoUid(const std::string& uid);

    /// These three are called on a Java thread.
    static void SetAntiAddictionListener(Login::ExitCallBack exitCallBack);
    static void SetMustUpdateListener(Login::ExitCallBack exitCallBack);
    static void SetRejectPrivacyListener(Login::ExitCallBack exitCallBack);
    /// Called on the main thread.
    static void SetOnLogoutRequestedCallback(std::function<void()> onLogoutRequestedCallBack);

    /// These let a Java failure through. All but the second pass the activity first.
    static void Call(Action action, const Java::Object& proxy);
    static void CallWithOutActivity(Action action, const Java::Object& proxy);
    static void Call(Action action, const Java::Object& javaObject, const Java::Object& proxy);
    static void Call(Action action, const std::string& data);
};

} // namespace NYX
