/*
 * Settles which of four consents the player has given and passes them as flags to a callback.
 * RequestPermission takes the first case that applies: no country, an earlier stored answer, a
 * country outside the list, or a Java dialog. The dialog's reply arrives later through
 * OnDialogAnswer, which stores it and answers whichever receiver is registered by then. Consent is
 * kept in the preferences as joined names, and GetPermissionTypes turns both new and stored texts
 * into flags.
 */
#include "sdk/device/features/ADPermissionsUtil.h"

#include "base/Immortal.h"
#include "base/text/Strings.h"
#include "platform/engine/Guarded.h"
#include "platform/engine/Preferences.h"
#include "platform/java/Proxy.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"

#include <algorithm>
#include <array>
#include <optional>

namespace NYX::Utils {
namespace {

// Renaming this key would lose the stored answers, and players in the listed countries would be
// asked again.
constexpr std::string_view PermissionKey = "ad_permission_key";
/// Stands for a refusal of everything: an empty text would have the player asked again.
constexpr std::string_view NothingGranted = "none";
/// In the order of their flags.
constexpr std::array<std::string_view, 4> PermissionNames{"ad_storage", "analytics_storage", "ad_user_data",
                                                          "ad_personalization_signals"};
// Must stay in lower case, because IsEU lowers the code before it compares.
constexpr std::array<std::string_view, 27> EUCountries{"at", "be", "bg", "hr", "cy", "cz", "dk", "ee", "fi",
                                                       "fr", "de", "gr", "hu", "ie", "it", "lv", "lt", "lu",
                                                       "mt", "nl", "pl", "pt", "ro", "sk", "si", "es", "se"};

Engine::Guarded<ADPermissionsUtil::Callback>& Receiver() {
    static Base::Immortal<Engine::Guarded<ADPermissionsUtil::Callback>> s_Receiver;
    return *s_Receiver;
}

// If saving fails, the key is deleted again, so that a consent that never reached storage isn't
// reused by the next request. The rethrown error makes Answer report None.
ADPermissionType Store(std::string_view permissions) {
    Engine::Preferences::SetString(PermissionKey, permissions);
    try {
        Engine::Preferences::Save();
    } catch (const std::exception&) {
        Engine::Preferences::DeleteKey(PermissionKey);
        throw;
    }
    return ADPermissionsUtil::GetPermissionTypes(permissions);
}

/// Answers with what `decide` gives, if anything; with None when it fails.
template <class F>
void Answer(F decide) {
    // Starts as None for the case that `decide` throws. An empty result is different: the dialog
    // is open and its answer is still to come, so nobody is called.
    std::optional<ADPermissionType> granted = ADPermissionType::None;
    try {
        granted = decide();
    } catch (const std::exception& error) {
        NYX_ERROR("RequestADPermission failed, {0}", error.what());
    }
    // The receiver is copied out and called outside the guard, so it may make a new request
    // itself.
    if (const ADPermissionsUtil::Callback callback = Receiver().Read(); granted && callback) {
        try {
            callback(*granted);
        } catch (...) {
            Base::ReportUnhandled(std::current_exception());
        }
    }
}

void OnDialogAnswer(const Base::Value& answer) {
    Answer([&] {
        const auto permissions = Java::FromValue<std::string>(answer);
        NYX_LOG("permission callback value = " + permissions);
        // "none" matches no permission name and so yields None, yet it isn't empty, so the next
        // request finds it and shows no dialog.
        return Store(permissions.empty() ? NothingGranted : permissions);
    });
}

void ShowDialog() {
    const std::string policy = SDKAuthParameterTool::GetValue(AuthParameterKey::EUPrivacyPolicy).value_or("");
    if (policy.empty()) {
        NYX_ERROR("ADPermissionsUtil RequestADPermission failed, EUPrivacyPolicy is null or empty");
    }
    const Java::Object listener = Java::Listener("com.nyx.sdk.ad.permissions.NyxADPermissionsInterface",
                                                 "adPermissionsCallback", &OnDialogAnswer);
    // An exception here reaches Answer, which reports None; nothing has been stored, so a later
    // request tries the dialog again.
    Java::New("com.nyx.sdk.ad.permissions.NyxADPermissionsManager")
        .CallStatic("show", CommonUtil::GetAndroidCurrentActivity(), policy, listener);
}

} // namespace

void ADPermissionsUtil::RequestPermission(std::string_view countryCode, Callback callback) {
    NYX_LOG("Start RequestADPermission");
    // Registered first, because Answer reads the receiver from there and not from the parameter.
    Receiver().Set(std::move(callback));
    Answer([&]() -> std::optional<ADPermissionType> {
        if (countryCode.empty()) {
            NYX_LOG("RequestADPermission failed, countryCode is null or empty");
            return ADPermissionType::None;
        }
        // Tested before the country, so an answer once stored holds even if the player's country
        // changes.
        if (const std::string stored = Engine::Preferences::GetString(PermissionKey); !stored.empty()) {
            return GetPermissionTypes(stored);
        }
        if (!IsEU(countryCode)) {
            // All four names are stored, which gives 1 | 2 | 4 | 8 = 15.
            return Store(Base::Join(",", PermissionNames));
        }
        ShowDialog();
        return std::nullopt;
    });
}

ADPermissionType ADPermissionsUtil::GetPermissionTypes(std::string_view permissions) {
    ADPermissionType granted = ADPermissionType::None;
    for (const std::string& name : Base::Split(permissions, ',')) {
        if (const auto found = std::ranges::find(PermissionNames, name); found != PermissionNames.end()) {
            // The name's position is its bit: "ad_storage,ad_user_data" finds positions 0 and 2
            // and gives 1 | 4 = 5. The order of PermissionNames therefore has to follow the flags
            // of ADPermissionType.
            granted = granted | static_cast<ADPermissionType>(1 << (found - PermissionNames.begin()));
        }
    }
    return granted;
}

bool ADPermissionsUtil::IsEU(std::string_view countryCode) {
    return std::ranges::find(EUCountries, Base::ToLower(countryCode)) != EUCountries.end();
}

} // namespace NYX::Utils
