#pragma once

#include "base/Delegate.h"
#include "base/async/Routine.h"
#include "base/async/Task.h"

#include <cstdint>
#include <functional>
#include <string>

namespace NYX {
enum class AuthV3CallbackCode : int32_t;
struct AntiAddictionInfo;
} // namespace NYX

namespace UI {

struct NotImplementedException : Base::Exception {
    using Exception::Exception;
};

/// How the framework tells the player about failures, updates and account events, whichever window shows them.
/// Each hook holds one operation and must never be left empty; it may be reassigned while it runs. The defaults log a
/// reminder and let the caller's flow go on, or throw NotImplementedException. The boot message box replaces most of
/// them, and the game code may replace any. Main thread only.
class CommonMsgUIProxy {
public:
    using Action = std::function<void()>;
    using Answer = std::function<void(bool)>;
    using PhoneLoginCallback = std::function<void(const std::string&, const std::string&, bool)>;
    using CertificateCallback = std::function<void(NYX::AuthV3CallbackCode, const NYX::AntiAddictionInfo&)>;
    template <class Signature>
    using Hook = Base::Delegate<Signature>;

    static Hook<void(Action onClick, std::string error)> ShowInternalErrorMessage;
    static Hook<void(Action onClick)> ShowNetworkError;
    static Hook<void(std::string info)> ShowFloatTips;
    static Hook<void()> ShowForceUpdateMessage;
    /// Sizes are in bytes.
    static Hook<Base::Task<>(int64_t assetSize)> ShowResUpdateMessage;
    static Hook<Base::Task<>()> ShowAnonymousWarning;
    static Hook<Base::Routine(int64_t size)> ShowUpdateMessage;
    static Hook<void(Action onClick, std::string message)> ShowCommonRetryMessage;
    static Hook<void(Answer onClick)> ShowAccountAlreadyBondMessage;
    /// `endTime` is in UTC milliseconds; 0 or less when it is not known.
    static Hook<Base::Task<>(int64_t endTime, bool allClosed)> ShowServerMaintenanceTip;
    static Hook<Base::Task<>(Action onClick, std::string desc)> ShowOtherDeviceLoginTip;
    static Hook<Base::Task<>(Action onClick)> OnNeedConfirmToRecconect;
    static Hook<void()> OnNetReconnected;
    static Hook<void()> ShowLoadingMask;
    static Hook<void()> HideLoadingMask;
    static Hook<void(PhoneLoginCallback callback)> ShowPhoneLogin;
    static Hook<void()> HidePhoneLogin;
    static Hook<void(CertificateCallback callback)> Certificate;
    static Hook<void(std::string message, Action callback)> ShowCertificationMessage;
    static Hook<void(Action callback)> ShowCertificatedRemindMessage;
    static Hook<void(Action callback)> ShowPhoneNotBindingRemindMessage;
    static Hook<void(Action callback)> ShowFixAssetConfirm;

    /// Puts every hook back to its default, as at launch: for a fresh start of the game in the same process.
    static void RestoreDefaults();

    static Base::Task<> DefaultResUpdateMessage(int64_t assetSize);
    static Base::Routine DefaultUpdateMessageFunc(int64_t size);
};

} // namespace UI
