#pragma once

#include "sdk/core/records/Platform.h"
#include "sdk/core/records/ResultCode.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace NYX::Login {

/// The base of every login channel, and their registry. An operation that a channel does not override never answers.
/// A channel reports the player's cancelling as Error with the message "user canceled". Main thread.
class Proxy {
public:
    using Registry = Base::OrderedMap<Platform, std::shared_ptr<Proxy>>;

    explicit Proxy(Platform mode) : mode(mode) {}
    virtual ~Proxy() = default;

    /// For the rest of the run (until ForgetRun). Throws ArgumentException when the platform has a proxy already.
    static void Register(std::shared_ptr<Proxy> p);
    /// Null when the platform has none.
    [[nodiscard]] static std::shared_ptr<Proxy> P(Platform mode);
    [[nodiscard]] static const Registry& Proxies();
    [[nodiscard]] static std::string SafeGetString(const Base::ValueMap* dict, std::string_view key);

    virtual void InitSDK(ExitCallBack /*cb*/) {}
    virtual void Init(LoginCallBack /*cb*/, const std::string& /*arg0*/, const std::string& /*arg1*/,
                      bool /*debugMode*/) {}
    /// GlobalUtil::isBind in `pers` asks for a binding to the current account.
    virtual void Login(LoginCallBack /*cb*/, bool /*force*/, const std::string& /*pers*/) {}
    virtual void Logout(LoginCallBack /*cb*/) {}
    virtual void RefreshAccessToken(LoginCallBack /*cb*/, bool /*force*/) {}
    virtual void GetUserInfoWithThirdChannel(LoginCallBack /*cb*/, const Base::Value& /*extension*/) {}
    virtual void UpdateLoginPassword(const std::string& /*password*/) {}
    /// Says that the next logout and login of the channel sign in an identity to bind to the current account: a
    /// channel that remembers its login for the next start keeps the player's own until BindLinked.
    virtual void BeginBind() {}
    /// The identity of the bind's login is linked to the current account: it may now be remembered.
    virtual void BindLinked() {}

    /// What the account service is given as password and user.
    [[nodiscard]] const std::string& Token() const noexcept { return mToken; }
    /// False while the channel holds no token at all, as against an empty one; only the anonymous login tells them
    /// apart, and the account engine then sends the default anonymous password.
    [[nodiscard]] virtual bool HasToken() const noexcept { return true; }
    [[nodiscard]] const std::string& UserId() const noexcept { return mUserId; }

    // The profile of the last social login, which all channels share. Logging out does not clear it.
    [[nodiscard]] static std::string IdToken() { return mIdToken; }
    [[nodiscard]] static std::string ServerAuthCode() { return mServerAuthCode; }
    [[nodiscard]] static std::string ExpiresTime() { return mExpiresTime; }
    [[nodiscard]] static std::string RefreshToken() { return mRefreshToken; }
    [[nodiscard]] static std::optional<std::string> AppLinkUrl() { return mAppLinkUrl; }
    [[nodiscard]] static std::string Email() { return mEmail; }
    [[nodiscard]] static std::string UserName() { return mUserName; }
    [[nodiscard]] static std::string AvatarURL() { return mAvatarURL; }
    [[nodiscard]] static std::string UserSex() { return mUserSex; }
    [[nodiscard]] static std::string UserProfile() { return mUserProfile; }

    Platform mode;
    /// Open to whoever restores a cached login.
    std::string mToken;
    std::string mUserId;

protected:
    static inline std::string mIdToken;
    static inline std::string mServerAuthCode;
    static inline std::string mExpiresTime;
    static inline std::string mRefreshToken;
    static inline std::optional<std::string> mAppLinkUrl;
    static inline std::string mEmail;
    static inline std::string mUserName;
    static inline std::string mAvatarURL;
    static inline std::string mUserSex;
    static inline std::string mUserProfile;
};

} // namespace NYX::Login
