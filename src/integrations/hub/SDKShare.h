// Sharing a link. Main thread only. While a module's share is under way, it ignores further ones and never answers
// them.
#pragma once

#include "core/sdk/SDKBase.h"
#include "core/timers/TimerManager.h"

#include <functional>
#include <memory>
#include <string>

namespace KVN {

class SDKShare {
public:
    enum class Platform { Facebook = 1, GooglePlay = 2, WeiXin = 3, QQ = 4, WeiBo = 5, WhatsApp = 6 };
    enum class ResultCode { Success = 1, Error = 2, AppNotInstall = 3 };
    using Callback = std::function<void(ResultCode)>;

    /// Every platform but WhatsApp is served by Facebook. Does nothing when that module is not registered.
    static void ShareLinkUrl(Platform platform, const std::string& title, const std::string& desc,
                             const std::string& url, bool flag, Callback cb);
};

class ISDKShareByLink {
public:
    virtual ~ISDKShareByLink() = default;
    virtual void ShareLinkUrl(const std::string& title, const std::string& desc, const std::string& url, bool flag,
                              SDKShare::Callback cb) = 0;
};

class FacebookShare final : public SDKBase, public ISDKShareByLink, public virtual ISDKEvent {
public:
    void Init(const std::shared_ptr<ISDKContext>& context) override;
    /// A cancelled share is an Error. Throws FormatException unless `url` is absolute.
    void ShareLinkUrl(const std::string& title, const std::string& desc, const std::string& url, bool flag,
                      SDKShare::Callback cb) override;

private:
    static inline bool s_Initialized = false;
    static inline bool s_IsSharing = false;
};

/// WhatsApp tells no outcome, so the player's return to the game counts as a success.
class WhatsAppShare final : public SDKBase,
                            public IApplicationPause,
                            public ISDKShareByLink,
                            public std::enable_shared_from_this<WhatsAppShare> {
public:
    static constexpr const char* PackageName = "com.whatsapp";

    [[nodiscard]] static bool Available();

    void OnApplicationPause(bool isPause) override;
    void ShareLinkUrl(const std::string& title, const std::string& desc, const std::string& url, bool flag,
                      SDKShare::Callback cb) override;

private:
    void Finish(SDKShare::ResultCode result);

    bool m_IsSharing = false;
    SDKShare::Callback m_OnShared;
    TimerManager::Handle m_Timer;
};

} // namespace KVN
