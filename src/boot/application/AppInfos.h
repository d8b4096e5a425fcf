#pragma once

#include "base/async/Task.h"
#include "sdk/core/records/AccountRecords.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KVN {

enum class EnvironmentType : int32_t { Beta = 1, Dev = 2, Gold = 3 };

/// The channels of the common store builds. There are others.
namespace ChannelIdentifiers {
inline constexpr std::string_view Main = "main";
inline constexpr std::string_view Huawei = "huawei";
inline constexpr std::string_view XiaoMi = "mi";
inline constexpr std::string_view Oppo = "oppo";
inline constexpr std::string_view NineGame = "ninegame";
inline constexpr std::string_view TapTap = "taptap";
inline constexpr std::string_view TouTiao = "toutiao";
inline constexpr std::string_view HaoYou = "hykb";
inline constexpr std::string_view GooglePlay = "gplay";
inline constexpr std::string_view Flexion = "flexion";
inline constexpr std::string_view Emulator = "emulator";
inline constexpr std::string_view Catappult = "catappult";
inline constexpr std::string_view AppStore = "appstore";
inline constexpr std::string_view AppStoreRussia = "appstore-russia";
} // namespace ChannelIdentifiers

/// Two to four numbers, compared one by one; a missing one is lower than any.
class DottedVersion {
public:
    /// Throws FormatException.
    explicit DottedVersion(std::string_view text);

    [[nodiscard]] const std::vector<int32_t>& Components() const noexcept { return m_Components; }
    [[nodiscard]] std::string ToString() const;
    auto operator<=>(const DottedVersion&) const = default;

private:
    std::vector<int32_t> m_Components;
};

/// The facts about this build and this run. Main thread only.
class AppInfos {
public:
    static constexpr std::string_view GameID = "q9";
    static constexpr std::string_view EnvironmentPrefKey = "EntranceType";
    static constexpr std::string_view AuthorizedPrefKey = "UserPrivacyAuthorized";
    /// The bundle source whose version is the content's.
    static constexpr std::string_view HotfixSourceName = "hotfix";

    static inline bool IsDebug = false;
    /// Whether this is the mainland edition.
    static inline bool IsDomesticEdition = false;
    /// The revision that was built, which stands for the content's version until one is downloaded.
    static inline std::string BuildVersion = "50781";

    /// Whether the device is on the studio's network, as the boot found; false until it has looked.
    [[nodiscard]] static bool IsIntranet();
    static void SetIsIntranet(bool value);
    /// Whether a UI automation agent is attached.
    [[nodiscard]] static bool AirTest();
    static void SetAirTest(bool value);

    /// A debug run follows a preference; any other is Gold.
    [[nodiscard]] static EnvironmentType EntranceType();
    /// "dev", "beta" or "gold".
    [[nodiscard]] static std::string Env();
    [[nodiscard]] static std::string ClientKey();

    [[nodiscard]] static std::string Version();
    /// Throws FormatException when Version is not two to four numbers.
    [[nodiscard]] static const DottedVersion& ClientVersion();
    /// ClientVersion, a dot and CachedHotfixVersion.
    [[nodiscard]] static std::string ResVersion();
    /// The version of the downloaded "hotfix" source, else BuildVersion.
    [[nodiscard]] static std::string CachedHotfixVersion();
    /// The text of the content's own version file; empty without one.
    [[nodiscard]] static std::string HotfixVersion();
    [[nodiscard]] static std::string BundleID();

    /// These two keep their first answer for the run; the Get forms ask each time.
    [[nodiscard]] static const std::string& ChannelIdentifier();
    [[nodiscard]] static const std::string& ProductGroup();
    [[nodiscard]] static std::string GetChannelIdentifier();
    [[nodiscard]] static std::string GetProductGroup();

    [[nodiscard]] static bool IsGooglePCSimulator();
    [[nodiscard]] static bool IsGooglePC();
    [[nodiscard]] static bool IsPC() { return IsGooglePC(); }

    static void CheckEmulator();
    /// False, with an error logged, until CheckEmulator has its answer.
    [[nodiscard]] static bool IsEmulator();
    /// Nothing when the account service gives no answer.
    static Base::Task<std::optional<NYX::EmulatorWhitelistCheckResult>> CheckEmulatorWhitelist();

    /// Only the mainland edition on Android has to ask.
    [[nodiscard]] static bool IsUserPrivacyAuthorized();
    [[nodiscard]] static bool IsDomesticUserPrivacyAuthorized();
    static void SetUserPrivacyAuthorized();
};

} // namespace KVN
