#pragma once

#include "base/Event.h"
#include "base/Exception.h"
#include "base/OrderedMap.h"
#include "base/Value.h"
#include "base/async/Task.h"
#include "sdk/account/EntranceResult.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The failures that the boot counts as the network's.
namespace SDK {

struct EntranceTimeOutException : Base::Exception {
    using Exception::Exception;
};

struct SDKInitializeException : Base::Exception {};

} // namespace SDK

namespace KVN {

/// The record that the gateway hands every client at its start, and the remote switches in it. Main thread.
class Entrance {
public:
    using Record = std::shared_ptr<NYX::EntranceResult>;
    using TextMap = Base::OrderedMap<std::string, std::string>;

    /// Which log files go to customer service: those of the last `Days`, and at most `Count`.
    struct LogFileUploadConstraint {
        float Days = 1;
        uint32_t Count = 1;
        bool operator==(const LogFileUploadConstraint&) const = default;
    };

    /// Each time a record is accepted.
    static inline Base::Event<const Record&> OnEntrance;
    /// After the third and after the fourth attempt that got no answer.
    static inline Base::Event<> RequestEntranceFailedAfterRetries;
    /// Whether there was an answer; an error counts as one.
    static inline Base::Event<bool> RequestEntranceFinished;

    /// Asks the gateway, in up to four attempts of six seconds, and fails with SDK::EntranceTimeOutException when none
    /// is answered. An error answer ends it normally, with ErrorMsg set. A late answer still counts.
    static Base::Task<> EntranceReq();
    /// Takes the record from LocalEntranceFile. False when there is no such file; throws for one that holds no record.
    static bool GetLocalEntranceInfo();
    [[nodiscard]] static std::string LocalEntranceFile();
    /// The record a local entrance file's text holds. Throws for a text that holds none.
    [[nodiscard]] static Record ReadLocalEntrance(const std::string& text);

    /// Null until a record is accepted.
    [[nodiscard]] static Record EntranceResult();
    /// Empty unless the gateway answered with an error.
    [[nodiscard]] static std::string ErrorMsg();
    [[nodiscard]] static bool IsLocal();
    /// These two fall back on what the device knows.
    [[nodiscard]] static std::string ClientIP();
    [[nodiscard]] static std::string LocaleCountryCode();
    [[nodiscard]] static std::optional<std::string> GatewayAddress();

    // The switches. Each throws for a value that cannot be read as its type.
    [[nodiscard]] static std::string BackupGatewayAddress();
    [[nodiscard]] static bool EnableDomesticAnonymousLogin();
    [[nodiscard]] static bool EnableDomesticCertification();
    [[nodiscard]] static bool EnableAccountSwitch();
    [[nodiscard]] static float CDNDelayThreshold();
    [[nodiscard]] static bool EnableDownloadStatistics();
    [[nodiscard]] static bool EarlyIFixPatch();
    [[nodiscard]] static bool InitCacheDataSync();
    [[nodiscard]] static bool InitCacheData();
    [[nodiscard]] static bool PlayLoadingVideo();
    [[nodiscard]] static std::optional<TextMap> PreDownloadingConfig();
    [[nodiscard]] static std::optional<std::vector<int32_t>> GPMEnabledServers();
    [[nodiscard]] static LogFileUploadConstraint GetLogFileUploadConstraint();

    /// Any switch, by its key. Include integrations/hub/EntranceSwitches.h to call it.
    template <class T>
    [[nodiscard]] static T GetValueFromSDKConfig(std::string_view key, T defaultValue);

private:
    static const Base::Value* FindSwitch(std::string_view key);
};

} // namespace KVN
