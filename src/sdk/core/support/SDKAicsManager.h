#pragma once

#include "base/Immortal.h"
#include "base/Renewable.h"
#include "base/Value.h"
#include "platform/java/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace NYX {

/// What the customer-service library is told about the game and the player.
struct AicsParamConfig {
    /// Takes GameId, NameAddress and AccountToken from the SDK as it is now; they are empty before its start.
    AicsParamConfig();

    /// The configuration last given to UpdateConfig; before that, a default one.
    [[nodiscard]] static std::shared_ptr<AicsParamConfig> Current();
    /// The token is masked.
    [[nodiscard]] std::string ToString() const;

    std::string GameId;
    std::string Udid;
    std::string NameAddress;
    std::string AccountToken;
    std::string GameLanguage;
    std::string GameVersion;
    std::string PlayerId;
    std::string LogFilePath;
    std::vector<std::string> LogFilePaths;
    /// Lists and maps reach the library as JSON text; null and objects as the empty text.
    Base::ValueMap CustomParams;
};

struct AicsConstant {
    static constexpr const char* API_Report = "/report";
    static inline std::shared_ptr<NYX::AicsParamConfig> AicsParamConfig;
};

/// Opens the player-support pages of the device's customer-service library, and does nothing without it.
/// Main thread. A result goes to the callback that was given last, at the next drain of the SDK's queue.
class SDKAicsManager {
public:
    using UnreadMessageCallback = std::function<void(int32_t unreadCount)>;
    using SilentNetDiagnoseCallback = std::function<void(bool isSuccess, const std::string& message)>;
    using ReportCallback = std::function<void(bool isSuccess, const std::string& message)>;
    using ScreenShotCallback = std::function<void()>;

    [[nodiscard]] static SDKAicsManager& Instance();

    /// Null on failure; the next call tries again.
    [[nodiscard]] Java::Object GetAndroidAicsInstance();
    [[nodiscard]] bool IsAicsShowing();
    /// Makes it the current configuration, and initialises the library with it.
    bool UpdateConfig(std::shared_ptr<AicsParamConfig> config);
    void SetUnreadMessageListener(UnreadMessageCallback callback);

    void ShowFaqDetail(const std::string& detailId, const std::string& launchDiagnoseConfirm = {});
    /// Refused while a page is showing.
    void ShowFormPage(const std::string& formId, const std::string& launchDiagnoseConfirm = {});
    void ShowAllFaqSections(const std::string& launchDiagnoseConfirm = {});
    void SilentNetDiagnose(SilentNetDiagnoseCallback callback);
    void OpenRedemptionCode(const std::string& serverId, const std::string& playerId, const std::string& configId);
    void OpenQuestionnairePage(const std::string& questionnaireId, const std::string& distributeId);

    /// Skipped in debug mode. Android reports no screen shots, so the callback never runs.
    void ScreenProtectionSetUp(const ScreenShotCallback& callback);
    void ScreenProtectionClear();

    /// Reports another player. It needs a logged-in character.
    void Reports(const std::string& reportedId, const std::string& content, const std::string& reason,
                 const std::string& place, const std::string& serverId, const std::string& reportedName,
                 const std::string& reportedLan, const std::string& remark, int64_t reportedTalkAt,
                 ReportCallback callback);

private:
    friend class Base::Renewable<SDKAicsManager>;
    SDKAicsManager() = default;

    /// Calls the library, when there is one, with the activity as the first argument.
    template <class Result = void, class... Args>
    Result CallLibrary(std::string_view method, const Args&... arguments);

    Java::Object m_Library;
    UnreadMessageCallback m_UnreadMessageCallback;
    SilentNetDiagnoseCallback m_SilentNetDiagnoseCallback;
    ReportCallback m_ReportCallback;
};

} // namespace NYX
