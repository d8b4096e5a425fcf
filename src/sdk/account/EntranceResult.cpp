/*
 * Reads the entrance reply into its record in one pass. From wraps the reply in Members, which
 * finds each name in any case, and Convert gives the member its type; the bundle list is read the
 * same way, element by element. A member that cannot be read throws out of From, so no half-filled
 * record reaches the caller.
 */
#include "sdk/account/EntranceResult.h"

#include "base/codec/Json.h"
#include "sdk/core/json/Convert.h"

namespace NYX {
namespace {

/// The members of one JSON object, by names in any case.
class Members {
public:
    // Checked at the start, so that a text or a list in the object's place fails with its kind
    // named. It runs for each bundle element too: one bare text in that list fails the whole
    // entrance reply.
    explicit Members(const Base::Value& object) : m_Object(object) {
        if (!object.IsMap()) {
            throw Base::InvalidCastException("Expected a JSON object, found " + std::string(object.KindName()) + ".");
        }
    }

    const Base::Value& operator[](std::string_view name) const { return Base::Json::MemberIgnoreCase(m_Object, name); }
    [[nodiscard]] std::string Text(std::string_view name) const { return Convert::ToText((*this)[name]).value_or(""); }

private:
    // Not a copy: the value must outlive this reader, as the caller's reply does while From runs.
    const Base::Value& m_Object;
};

std::optional<std::vector<BundleSourceItem>> ReadSources(const Base::Value& list) {
    // Null stays apart from an empty list: null gives nothing, [] gives an empty vector.
    if (list.IsNull()) {
        return std::nullopt;
    }
    std::vector<BundleSourceItem> sources;
    for (const Base::Value& element : list.AsList()) {
        const Members source(element);
        sources.push_back({source.Text("name"), Convert::ToInt32(source["update_type"]), source.Text("version")});
    }
    return sources;
}

} // namespace

EntranceResult EntranceResult::From(const Base::Value& reply) {
    const Members entry(reply);
    return {.BattleReportCdnUrl = entry.Text("battle_report_cdn_url"),
            .BundleId = entry.Text("bundle_id"),
            .BundleSource = ReadSources(entry["bundle_source"]),
            .CdnUrl = entry.Text("cdn_url"),
            .Channel = entry.Text("channel"),
            .ClientIp = Convert::ToText(entry["client_ip"]),
            .ClientVersion = entry.Text("client_version"),
            .DownloadUrl = entry.Text("download_url"),
            .FlagDebug = entry.Text("flag_debug"),
            .GateAddr = entry.Text("gate_addr"),
            .Hotfix = Convert::ToInt32(entry["hotfix"]),
            .IsoCode = Convert::ToText(entry["iso_code"]),
            .MinCompatibleVersion = entry.Text("min_compatible_version"),
            .MtEndAtTs = Convert::ToInt64(entry["mt_end_at_ts"]),
            .MtReason = entry.Text("mt_reason"),
            .MtStartAtTs = Convert::ToInt64(entry["mt_start_at_ts"]),
            .NowTs = Convert::ToInt64(entry["now_ts"]),
            .OpenTs = Convert::ToInt64(entry["open_ts"]),
            .RemoteDynResVersion = entry.Text("remote_dyn_res_version"),
            .ResVersion = entry.Text("res_version"),
            .SdkConfig = entry.Text("sdk_config"),
            .ServerNowTsMillisecond = Convert::ToInt64(entry["server_now_ts_millisecond"]),
            .Sign = entry.Text("sign")};
}

} // namespace NYX
