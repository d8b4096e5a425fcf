#pragma once

#include "base/OrderedMap.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace NYX {

class PayConfig;

enum class VPNConnectState { Unknown, Disconnected, Connected };

/// The values that the SDK's parts share. The main thread writes them; only the atomic ones may be read elsewhere.
class GlobalUtil {
public:
    // Files in the persistent data folder. Any thread.
    [[nodiscard]] static std::string sGplayCompletePaymentPath();
    [[nodiscard]] static std::string sHmsCompletePaymentPath();
    [[nodiscard]] static std::string sCatappultCompletePaymentPath();
    [[nodiscard]] static std::string sChannelCompletePaymentPath();
    [[nodiscard]] static std::string sFlexionCompletePaymentPath();
    [[nodiscard]] static std::string sPayOrderListPath();
    [[nodiscard]] static std::string sLogInfoPath();
    [[nodiscard]] static std::string sHttpStatsPath();

    /// From SDKSettings. Any thread. Never log it.
    [[nodiscard]] static std::string sLogSecretKey();

    /// The character's token from the gateway's last login; empty before one and after a logout. Any thread: uploads
    /// and other requests may start away from the main thread while a login sets it.
    [[nodiscard]] static std::string CharacterJwtToken();
    /// Whether the character's token is `token`, compared in place: no copy is made.
    [[nodiscard]] static bool IsCharacterJwtToken(std::string_view token);
    static void SetCharacterJwtToken(std::string token);

    // Filled when the SDK starts.
    static inline std::string sDeviceInfo;
    static inline std::string sDeviceId;
    static inline std::string sBundleId;
    static inline std::string sLocaleCountryCode;
    static inline std::string sLocaleLanguageCode;
    static inline std::string sOSVersion;
    static inline std::atomic<VPNConnectState> sVPNConnectState = VPNConnectState::Unknown;
    /// What the chat layer builds its users' domain from.
    static inline std::string sTargetInfo;

    /// The device identifier's store: "Undo", "Doing" or "Finish".
    static inline std::string sUdidStatus = "Undo";
    /// When each rate-guarded call was last accepted, in Unix milliseconds.
    static inline Base::StringMap<int64_t> sApiInvokedTimeCache;
    static inline std::atomic<bool> sIsWebsocketChat = true;
    static inline std::atomic<bool> sIsDebugMode = false;

    // Payments and Google's services.
    static inline std::shared_ptr<PayConfig> sPayConfig;
    static inline std::atomic<bool> sGooglePlayServiceCheck = false;
    static inline int32_t sInitGoogleServiceConnectRetryCount = 0;
    static constexpr int32_t GOOGLE_SERVICE_CONNECT_RETRY_MAX = 3;
    static inline bool sIsGetProductListDisconnectRetry = false;
    static inline bool sIsBuyItemDisconnectRetry = false;
    static inline Base::StringMap<std::string> sGooglePayConsumeCache;
    static inline std::string ExtraCountryCode;

    static constexpr const char* sGoogleServiceNotAvailable = "Google Service Not Available";
    static constexpr const char* sGoogleServiceDisconnected = "Service connection is disconnected";
    static constexpr const char* sApiRequestInProgress = "current api request is in progress";
    static constexpr const char* sAnonymousNotMatched = "Not matched";
    /// As the extra argument of a login call, asks for a bind instead.
    static constexpr std::string_view isBind = "isBind";

    static constexpr std::string_view GAME_ID_R5M8 = "r5m8";
    static constexpr std::string_view GAME_ID_Q9 = "q9";
    static constexpr std::string_view GAME_ID_Q9CN = "q9cn";
    static constexpr std::string_view GAME_ID_R5M83 = "r5m83";

    [[nodiscard]] static int64_t StrToInt64(std::string_view str, int64_t defaultValue);
    static void OpenURL(const std::string& url);
};

} // namespace NYX
