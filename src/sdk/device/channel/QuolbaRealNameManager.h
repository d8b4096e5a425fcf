#pragma once

#include "base/Immortal.h"

#include <functional>
#include <memory>
#include <string>

namespace NYX {

/// In the edition sold with the Vietnamese partner, asks the partner's profile service whether the account's real-name
/// profile is complete, and otherwise opens the partner's update page in a web view and asks again when it closes.
/// Off unless "check_vietnam_real_name" is true. Main thread; refusals answer at once, the rest on the main thread.
class QuolbaRealNameManager {
public:
    static constexpr const char* ConfigDomain = "vietnam_real_name_domain";

    [[nodiscard]] static QuolbaRealNameManager& Instance();

    [[nodiscard]] bool IsEnabled() const;
    /// True at once when the feature is off; otherwise the check, and the page when it fails, decide.
    void CheckAndEnforce(std::function<void(bool verified)> onVerified);
    /// False at once when off, when a page is already open or without an account.
    void OpenRealNameVerify(std::function<void(bool verified)> onResult, bool cancelable);
    /// Any failure counts as not complete.
    void CheckUserInfo(std::function<void(bool verified, const std::string& message)> callback);
    /// Whether the profile service's reply body says the profile is complete: its "data" object's "is_complete" is
    /// 1, as a number or as a text.
    [[nodiscard]] static bool IsCompleteReply(const std::string& body);

private:
    friend class Base::Immortal<QuolbaRealNameManager>;
    QuolbaRealNameManager() = default;

    bool mFlowRunning = false;
};

/// The partner's update page in the studio's web view. Any thread.
class QuolbaRealNameWebView {
public:
    /// False while another page is open. `onClose` runs on the main thread when the page closes, or at once, queued,
    /// when it cannot be shown.
    static bool Open(const std::string& url, bool cancelable, std::function<void()> onClose);

private:
    static void OpenAndroid(const std::string& url, bool cancelable);
    static void NotifyClose();
};

/// The game code's way to the partner real-name check.
class SDKRealName {
public:
    static void CheckAndEnforce(std::function<void(bool verified)> onVerified) {
        QuolbaRealNameManager::Instance().CheckAndEnforce(std::move(onVerified));
    }
    static void OpenRealNameVerify(std::function<void(bool verified)> onResult) {
        QuolbaRealNameManager::Instance().OpenRealNameVerify(std::move(onResult), true);
    }
    static void CheckUserInfo(std::function<void(bool verified, const std::string& message)> callback) {
        QuolbaRealNameManager::Instance().CheckUserInfo(std::move(callback));
    }
    [[nodiscard]] static bool IsEnabled() { return QuolbaRealNameManager::Instance().IsEnabled(); }
};

} // namespace NYX
