/*
 * Obtains the entrance record, from the gateway or from a local file, and answers questions about
 * it and its switches. Both ways end in OnEntranceAck, which stores the record, replaces the
 * switches when they parse to a map, and raises OnEntrance. EntranceReq repeats SDKEntranceReq
 * until Fetched is set, while TimeOut ends an attempt's wait without withdrawing its call, so
 * callbacks of several attempts can write to the one shared State. The switch getters read that
 * State at the time of the call and give their defaults until a record has brought switches.
 */
#include "integrations/hub/Entrance.h"

#include "base/codec/Json.h"
#include "base/io/File.h"
#include "core/json/PlainJSON.h"
#include "core/log/D.h"
#include "integrations/hub/EntranceSwitches.h"
#include "integrations/hub/SDKHandler.h"
#include "net/game/NetUtils.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Waits.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/manager/V3SDKManager.h"

namespace KVN {
namespace {

// When all four attempts time out, the request lasts 4 x 6 seconds of waiting plus a pause of 2
// seconds after the third and the fourth, 28 seconds in all.
constexpr int MaxAttempts = 4;
constexpr int FirstPausingAttempt = 3;
constexpr double AnswerSeconds = 6;
constexpr double PauseSeconds = 2;

struct State {
    Entrance::Record Record;
    // Outlives the record it came with: a later record whose switches are empty or no map leaves
    // these in force.
    Base::ValueMap SDKConfig;
    std::string ErrorMsg;
    /// Whether the current request has had any answer, and whether a record was among them.
    bool Fetched = false;
    bool HasFreshRecord = false;
    bool IsLocal = false;
};

State& GetState() {
    static NYX::RunState<State> s_State;
    return *s_State;
}

Base::Value ParseSwitches(const std::string& text) {
    try {
        // Empty text becomes a null value and no error, and the caller's IsMap test then passes
        // over it.
        return text.empty() ? Base::Value() : PlainJSON::Deserialize(text);
    } catch (...) {
        // Traced here because the text is at hand, then rethrown so that the caller's BadSwitches
        // decides what the failure means.
        SDKHandler::TraceApplicationLog("OnEntranceAck", "PlainJSON.Deserialize error json.SdkConfig:" + text);
        throw;
    }
}

/// What switches that are not JSON do to their record: fail whoever delivered it, or only keep the last switches.
enum class BadSwitches { Raise, Keep };

void OnEntranceAck(const Entrance::Record& record, BadSwitches onBadSwitches) {
    State& state = GetState();
    state.Record = record;
    Base::Value switches;
    try {
        switches = ParseSwitches(record->SdkConfig);
    } catch (...) {
        if (onBadSwitches == BadSwitches::Raise) {
            throw;
        }
        Engine::Log::Exception(std::current_exception());
    }
    // A new map replaces the old one whole. Switches are not merged, so a key missing from the new
    // map falls back to its default.
    if (switches.IsMap()) {
        state.SDKConfig = std::move(switches.AsMap());
    }
    state.ErrorMsg.clear();
    state.HasFreshRecord = true;
    Entrance::OnEntrance.Raise(record);
}

void OnErrorAnswer(bool status, const std::string& msg) {
    // A true status gets here only when the data was null, since the callback takes status with
    // data as a success.
    if (status) {
        SDKHandler::TraceApplicationLog("SDKEntranceReq", "status && data == null");
    }
    Engine::Log::Error(msg);
    if (msg.empty()) {
        SDKHandler::TraceApplicationLog("SDKEntranceReq", "ErrorMsg is null");
    }
    // Attempts overlap once one has timed out, and the error of one must not spoil the record of another.
    if (!GetState().HasFreshRecord) {
        GetState().ErrorMsg = msg.empty() ? "Get PackagedEntrance failed." : msg;
    }
}

// Takes its own copy of the completion source, because this coroutine runs on after SDKEntranceReq
// has returned. Cancelling ends only the wait in EntranceReq; the SDK's callback may still come
// and is still handled.
Base::Task<> TimeOut(Base::CompletionSource<> attempt) {
    co_await Engine::Delay(AnswerSeconds);
    // Nearly always the answer came first. Only a pending attempt is worth the cancellation error, whose making
    // allocates in a client that is otherwise at rest.
    if (!attempt.GetTask().IsCompleted()) {
        attempt.TrySetCanceled();
    }
}

Base::Task<> SDKEntranceReq() {
    GetState().ErrorMsg.clear();
    const Base::CompletionSource<> attempt;
    NYX::V3SDKManager::Instance().GetPackagedEntrance(
        [attempt](bool status, const std::string& msg, const Entrance::Record& data) {
            if (status && data) {
                KVN_LOG_IN("SDKEntranceReq", "OnEntranceAck:" + msg);
                // The gateway has answered, so broken switches must not leave the attempt to time out and the
                // request to end as a timeout: the record counts as one without switches does.
                OnEntranceAck(data, BadSwitches::Keep);
            } else {
                OnErrorAnswer(status, msg);
            }
            // Set for an error answer as well, which is why EntranceReq stops retrying after one.
            // Once the attempt has been cancelled, TrySetResult has no effect, but this flag still
            // ends the loop.
            GetState().Fetched = true;
            attempt.TrySetResult();
        },
        "");
    // Not awaited, so the timer runs beside the call and whichever finishes first settles the
    // attempt.
    TimeOut(attempt).Forget();
    return attempt.GetTask();
}

} // namespace

Base::Task<> Entrance::EntranceReq() {
    State& state = GetState();
    state.Fetched = false;
    state.HasFreshRecord = false;
    KVN_LOG("EntranceReq");
    // Fetched belongs to the whole request, not to one attempt: if attempt one is answered while
    // attempt two is waiting, no third is started.
    for (int attempt = 1; attempt <= MaxAttempts && !state.Fetched; ++attempt) {
        try {
            // A timed-out attempt throws here. The catch logs it, and the loop goes on with
            // Fetched still false.
            co_await SDKEntranceReq();
        } catch (const std::exception& error) {
            const std::string text = Base::Describe(error);
            SDKHandler::TraceApplicationLog("EntranceReq", "SDKEntranceReq failed." + text);
            Engine::Log::Error(text);
        }
        // The first two failures are retried at once and without an event. The pause after the
        // fourth gives a late answer two more seconds to count.
        if (attempt >= FirstPausingAttempt && !state.Fetched) {
            RequestEntranceFailedAfterRetries.Raise();
            co_await Engine::Delay(PauseSeconds);
        }
    }
    // Read after the last pause and kept in a local, so nothing a listener does to the state can
    // change whether this call throws.
    const bool fetched = state.Fetched;
    RequestEntranceFinished.Raise(fetched);
    if (!fetched) {
        throw SDK::EntranceTimeOutException("Network Timeout");
    }
}

bool Entrance::GetLocalEntranceInfo() {
    const std::string path = LocalEntranceFile();
    if (!Base::File::Exists(path)) {
        return false;
    }
    const std::string text = Base::File::ReadText(path);
    // Read before any state is touched, so a file that holds no record throws and leaves the
    // earlier record in place.
    const Record record = ReadLocalEntrance(text);
    KVN_LOG("Get local entrance info succeed: " + text);
    // Unlike a gateway answer, a local file with broken switches fails the call, before Fetched is
    // set or the finish is announced.
    OnEntranceAck(record, BadSwitches::Raise);
    GetState().Fetched = true;
    GetState().IsLocal = true;
    RequestEntranceFinished.Raise(true);
    return true;
}

Entrance::Record Entrance::ReadLocalEntrance(const std::string& text) {
    const std::string failure = "Get local entrance info failed, ";
    if (text.empty()) {
        throw Base::Exception(failure + "the file is empty.");
    }
    const Base::Value json = Base::Json::Parse(text);
    if (json.IsNull() || json.AsMap().empty()) {
        throw Base::Exception(failure + "parse json error.");
    }
    // The key's presence is enough; its value is not looked at, so a file with an error_code of 0
    // is refused too. The message is optional and is used only when it is text.
    if (json.Find("error_code")) {
        const Base::Value& message = json["error_msg"];
        throw Base::Exception(failure + "error: " + (message.IsText() ? message.AsText() : ""));
    }
    return std::make_shared<NYX::EntranceResult>(NYX::EntranceResult::From(json));
}

std::string Entrance::LocalEntranceFile() {
    return Engine::Application::PersistentDataPath() + "/Entrance.json";
}

Entrance::Record Entrance::EntranceResult() {
    return GetState().Record;
}

std::string Entrance::ErrorMsg() {
    return GetState().ErrorMsg;
}

bool Entrance::IsLocal() {
    return GetState().IsLocal;
}

std::string Entrance::ClientIP() {
    const Record& record = GetState().Record;
    // Falls back when there is no record or the record lacks the field.
    return record && record->ClientIp ? *record->ClientIp : NetUtils::GetIPAddress();
}

std::string Entrance::LocaleCountryCode() {
    const Record& record = GetState().Record;
    return record && record->IsoCode ? *record->IsoCode : NYX::Foundation::LocaleCountryCode();
}

std::optional<std::string> Entrance::GatewayAddress() {
    const Record& record = GetState().Record;
    // Empty only while there is no record; the address itself is passed on unchecked.
    return record ? std::optional(record->GateAddr) : std::nullopt;
}

std::string Entrance::BackupGatewayAddress() {
    return GetValueFromSDKConfig<std::string>("back_up_gate_addr", "");
}

bool Entrance::EnableDomesticAnonymousLogin() {
    return GetValueFromSDKConfig("enable_cn_anonymous_login", false);
}

// On unless switched off, whereas anonymous login above is off unless switched on.
bool Entrance::EnableDomesticCertification() {
    return GetValueFromSDKConfig("enable_cn_certification", true);
}

bool Entrance::EnableAccountSwitch() {
    return GetValueFromSDKConfig("enable_account_switch", true);
}

float Entrance::CDNDelayThreshold() {
    return GetValueFromSDKConfig("cdn_delay_threshold", 0.0f);
}

bool Entrance::EnableDownloadStatistics() {
    return GetValueFromSDKConfig("enable_download_statistics", false);
}

bool Entrance::EarlyIFixPatch() {
    return GetValueFromSDKConfig("early_patch", false);
}

bool Entrance::InitCacheDataSync() {
    return GetValueFromSDKConfig("cache_watcher_collect_sync", false);
}

bool Entrance::InitCacheData() {
    return GetValueFromSDKConfig("cache_watcher_collect", true);
}

bool Entrance::PlayLoadingVideo() {
    return GetValueFromSDKConfig("play_loading_video", true);
}

std::optional<Entrance::TextMap> Entrance::PreDownloadingConfig() {
    // The optional tells "not configured" from an empty map: an absent key and a null value both
    // give nullopt, while {} gives a map without entries.
    return GetValueFromSDKConfig("bundle_source", std::optional<TextMap>());
}

std::optional<std::vector<int32_t>> Entrance::GPMEnabledServers() {
    return GetValueFromSDKConfig("gpm_enabled_servers", std::optional<std::vector<int32_t>>());
}

// The switch lists the days, then the count: [3, 5] gives 3 days and 5 files. A list of one such
// as [3], a negative count, a count that does not fit uint32_t or a null switch logs an error and
// gives one day and one file. An absent switch takes the {1, 1} default and logs nothing.
Entrance::LogFileUploadConstraint Entrance::GetLogFileUploadConstraint() {
    const auto numbers = GetValueFromSDKConfig("logfile_upload_constraint", std::optional(std::vector<float>{1, 1}));
    if (numbers && numbers->size() >= 2 && (*numbers)[1] >= 0) {
        if (const auto count = Base::TryCast<uint32_t>((*numbers)[1])) {
            return {numbers->front(), *count};
        }
    }
    D::Error("Log file upload constraint is invalid, use default value instead.");
    return {};
}

// The pointer leads into the stored switches, so it is good only until OnEntranceAck replaces
// them. GetValueFromSDKConfig reads it at once and does not keep it.
const Base::Value* Entrance::FindSwitch(std::string_view key) {
    return GetState().SDKConfig.Find(key);
}

} // namespace KVN
