#pragma once

#include "base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace NYX {

struct BundleSourceItem {
    std::string Name;
    /// A ResourceManagement::UpdateType.
    int32_t UpdateType = 0;
    std::string Version;
};

/// The first thing that the application fetches: where its servers and content are, and which versions apply.
/// Times are Unix seconds unless the name says otherwise.
struct EntranceResult {
    std::string BattleReportCdnUrl;
    std::string BundleId;
    std::optional<std::vector<BundleSourceItem>> BundleSource;
    /// One address, or several joined by commas.
    std::string CdnUrl;
    std::string Channel;
    std::optional<std::string> ClientIp;
    std::string ClientVersion;
    std::string DownloadUrl;
    std::string FlagDebug;
    std::string GateAddr;
    int32_t Hotfix = 0;
    std::optional<std::string> IsoCode;
    std::string MinCompatibleVersion;
    /// The maintenance window.
    int64_t MtEndAtTs = 0;
    std::string MtReason;
    int64_t MtStartAtTs = 0;
    int64_t NowTs = 0;
    int64_t OpenTs = 0;
    std::string RemoteDynResVersion;
    std::string ResVersion;
    /// The client's switches, as the text of a JSON object.
    std::string SdkConfig;
    int64_t ServerNowTsMillisecond = 0;
    /// Carried for the game; nothing checks it.
    std::string Sign;

    /// From the parsed JSON object; unknown members are ignored. Throws for a member of the wrong kind.
    [[nodiscard]] static EntranceResult From(const Base::Value& reply);
};

} // namespace NYX

/// The names under which game code knows the two records.
namespace sdknyx::Runtime::Manager {
using NYX::BundleSourceItem;
using NYX::EntranceResult;
} // namespace sdknyx::Runtime::Manager
