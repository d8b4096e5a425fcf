// The records. SDKStatisticsBackEnds.cpp has the module's start and its events for the outside SDKs.
#include "integrations/analytics/SDKStatistics.h"

#include "base/Numeric.h"
#include "base/crypto/Random.h"
#include "base/text/Parse.h"
#include "base/time/DateTime.h"
#include "core/log/D.h"
#include "integrations/analytics/KinesisAnalytics.h"
#include "integrations/analytics/KinesisConfig.h"
#include "integrations/analytics/Records.h"
#include "integrations/hub/Entrance.h"
#include "integrations/hub/Providers.h"
#include "net/game/NetUtils.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/SystemInfo.h"
#include "platform/engine/Time.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/runtime/RunState.h"

namespace KVN {
namespace {

using Engine::Application;
using KVNConfig::KinesisConfig;
using EventInfo = KinesisConfig::EventInfo;

// The limit only decides when AddFewArgs logs an error: five arguments pass quietly, a sixth draws
// the line, and all six are still sent.
constexpr size_t MaxExpectedArgs = 5;

// Shared by the static and the member Trace methods alike, so it sits here and not in the
// SDKStatistics object. `Provider` and `Player` come from one context and are replaced together in
// TakeProvider.
struct State {
    std::string SessionID;
    // Null until TakeProvider accepts a context, so code that can run earlier has to test it
    // first.
    std::shared_ptr<IAppInfoProvider> Provider;
    /// The same object, if it knows the player.
    std::shared_ptr<ISDKInfoProvider> Player;
};

State& GetState() {
    static NYX::RunState<State> s_State;
    return *s_State;
}

// Returns the stored number and saves the next one. With nothing stored the first call returns 0
// and saves "1", and the second returns 1 and saves "2". Text that is no number counts as 0, so
// numbering starts again. The wrapping add avoids signed overflow, which is undefined in C++, at
// the largest int64.
int64_t IncrementSID(const std::string& key) {
    const int64_t sid = Base::TryParse<int64_t>(Engine::Preferences::GetString(key, "0")).value_or(0);
    Engine::Preferences::SetString(key, std::to_string(Base::WrappingAdd(sid, 1)));
    return sid;
}

// Fills only the fields that need neither the counter nor the provider. `Sid` and `TestFlag` keep
// the record type's own defaults unless NewRecord sets them afterwards.
template <class Kind>
std::shared_ptr<Kind> NewUncountedRecord() {
    auto record = std::make_shared<Kind>();
    record->GameCd = KinesisConfig::GameCD;
    // The time is taken when the record is built, not when it is delivered, so a wait in the
    // upload queue does not shift it.
    record->CreatedAt = Base::DateTime::UtcNow().ToUnixMilliseconds();
    record->SessionId = GetState().SessionID;
    return record;
}

/// A record with its whole header, which takes the kind's next number.
template <class Kind>
std::shared_ptr<Kind> NewRecord(const EventInfo& event) {
    // A static in a template exists once for each `Kind`, and the first event passed fixes its key
    // for good. Each `Kind` must therefore go with one event; a second event for the same `Kind`
    // would go on counting under the first one's key.
    static const std::string s_CounterKey = "Kinesis_" + event.EventName;
    const State& state = GetState();
    auto record = NewUncountedRecord<Kind>();
    // This saves the counter at once, before the record is handed over. Nothing gives the number
    // back if the record is lost later, so a gap in the numbers is possible.
    record->Sid = IncrementSID(s_CounterKey);
    // Without a provider the record counts as an ordinary one, with flag 0.
    record->TestFlag = state.Provider && state.Provider->Debug() ? 1 : 0;
    // Decided at compile time: record types without a `UserId` member skip the assignment, so one
    // template serves both sorts. The id is empty when the context does not know the player.
    if constexpr (requires { record->UserId; }) {
        record->UserId = state.Player ? std::to_string(state.Player->PlayerID()) : "";
    }
    return record;
}

// Pass the same event that NewRecord was given. The counter key and the name used for sending both
// come from its `EventName`, and a mismatch would number one event and send another.
void Send(const EventInfo& event, MessagePtr record) {
    KinesisAnalytics::TraceEvent(event.EventName, event.ParameterName, std::move(record));
}

// Names count from 1 while the index counts from 0: {"a", "b"} becomes attribute1 = "a" and
// attribute2 = "b". Attributes already in the map stay beside them, and an empty list adds
// nothing.
void AddArgs(AttributeMap& attributes, const SDKStatistics::Args& args) {
    attributes.Reserve(attributes.size() + args.size());
    for (size_t index = 0; index < args.size(); ++index) {
        attributes.Set("attribute" + std::to_string(index + 1), args[index]);
    }
}

// For events that are expected to have few arguments. It reports an excess but cuts nothing off;
// callers that use AddArgs directly get no such line.
void AddFewArgs(AttributeMap& attributes, const SDKStatistics::Args& args) {
    if (args.size() > MaxExpectedArgs) {
        D::Error("打点事件参数过多....");
    }
    AddArgs(attributes, args);
}

// Builds the part that both TraceApplicationLog overloads share and leaves the sending to them, so
// that they can add attributes first. Both draw their numbers from the same counter.
std::shared_ptr<ClientApplicationLog> NewApplicationLog(std::string_view eventName, AttributeMap firstAttributes) {
    // This copy of the pointer keeps the provider alive until the record is built.
    const auto provider = GetState().Provider;
    auto record = NewRecord<ClientApplicationLog>(KinesisConfig::Event_Application_Log);
    record->EventName = eventName;
    record->AppVersion = Application::Version();
    record->JsonAttrs = std::move(firstAttributes);
    // Set after `firstAttributes` has been moved in, because the move assignment replaces the
    // whole map. Both keys are present even without a provider, with empty text.
    record->JsonAttrs.Set("udid", provider ? provider->UDID() : "");
    record->JsonAttrs.Set("game_version", provider ? provider->GameVersion() : "");
    return record;
}

// The analysts' tables know platforms and networks by these names.
std::string PlatformName() {
    // Only macOS and the default case use the role. macOS gives "OSXEditor" in the editor and
    // "OSXPlayer" in a build, while Android and iOS give the same name in both.
    const std::string role = Application::IsEditor() ? "Editor" : "Player";
    switch (Application::Platform()) {
    case Engine::PlatformKind::Android:
        return "Android";
    case Engine::PlatformKind::IOS:
        return "IPhonePlayer";
    case Engine::PlatformKind::MacOS:
        return "OSX" + role;
    default:
        return Application::PlatformName() + role;
    }
}

// Whatever is neither carrier nor local network is reported as not reachable. The results are
// string literals, so the pointer stays valid.
const char* NetworkName() {
    switch (Application::NetworkReachability()) {
    case Engine::Reachability::Carrier:
        return "ReachableViaCarrierDataNetwork";
    case Engine::Reachability::LocalNetwork:
        return "ReachableViaLocalAreaNetwork";
    default:
        return "NotReachable";
    }
}

} // namespace

// The cast comes before any write, so a refused context leaves the former provider in use. A null
// context casts to null and is refused too.
bool SDKStatistics::TakeProvider(const std::shared_ptr<ISDKContext>& context) {
    auto provider = std::dynamic_pointer_cast<IAppInfoProvider>(context);
    if (!provider) {
        return false;
    }
    GetState().Provider = std::move(provider);
    // Assigned even when the cast gives null. Otherwise the player of the former context would go
    // on signing records made under the new one.
    GetState().Player = std::dynamic_pointer_cast<ISDKInfoProvider>(context);
    return true;
}

std::shared_ptr<IAppInfoProvider> SDKStatistics::Provider() {
    return GetState().Provider;
}

// The reference points into the shared state, and StartLogSession overwrites the text behind it.
// Copy the string to keep the id of a session that may end.
const std::string& SDKStatistics::SessionID() {
    return GetState().SessionID;
}

// The id must be set first, since building the network record copies it. In the other order the
// record would carry the previous session's id, or an empty one on the first start.
void SDKStatistics::StartLogSession() {
    GetState().SessionID = Base::Guid::New().ToString("N");
    TraceClientNetWorkInfo();
}

void SDKStatistics::TraceUserClick(std::string_view controlID, std::string_view fromPageID, std::string_view toPageID,
                                   std::string_view businessName, const Args& args) {
    const auto record = NewRecord<UserClick>(KinesisConfig::Event_UserClick);
    // The caller supplies no event id, so every click carries this fixed one.
    record->EventId = "-1";
    record->ControlId = controlID;
    record->FromPageId = fromPageID;
    record->ToPageId = toPageID;
    record->BusinessName = businessName;
    AddFewArgs(record->JsonAttrs, args);
    Send(KinesisConfig::Event_UserClick, record);
}

void SDKStatistics::TraceInGameMail(std::string_view mailID, std::string_view mailType, std::string_view mailActionType,
                                    std::string_view mailActionOwner, std::string_view mailSubObject,
                                    std::string_view sender, std::string_view senderType, std::string_view receiver,
                                    std::string_view receiverType, std::string_view activityId,
                                    std::string_view activityType, std::string_view content,
                                    std::string_view attachment, TextMap rewardList, const Args& args) {
    const auto record = NewRecord<InGameMail>(KinesisConfig::Event_InGameMail);
    record->MailId = mailID;
    record->MailType = mailType;
    record->MailActionType = mailActionType;
    record->MailActionOwner = mailActionOwner;
    record->MailSubject = mailSubObject;
    record->Sender = sender;
    record->SenderType = senderType;
    record->Receiver = receiver;
    record->ReceiverType = receiverType;
    record->ActivityId = activityId;
    record->ActivityType = activityType;
    record->Content = content;
    record->Attachment = attachment;
    record->RewardList = std::move(rewardList);
    // NewRecord has filled in the current session, so this must come after it. Mail records go out
    // with an empty session id but keep their number and test flag.
    record->SessionId.clear();
    AddArgs(record->JsonAttrs, args);
    Send(KinesisConfig::Event_InGameMail, record);
}

void SDKStatistics::TraceUserEvent(std::string_view evtName, std::string_view evtParam, const Args& args) {
    const auto record = NewRecord<UserEvent>(KinesisConfig::Event_UserEvent);
    record->EventName = evtName;
    record->JsonAttrs.Set("EventParamter", std::string(evtParam));
    AddFewArgs(record->JsonAttrs, args);
    Send(KinesisConfig::Event_UserEvent, record);
}

void SDKStatistics::TraceApplicationLog(std::string_view eventName, const TextMap& jsonAttrs) {
    // The caller's attributes are added after this call, because a later Set on the same key wins.
    const auto record = NewApplicationLog(eventName, {});
    for (const auto& [key, value] : jsonAttrs) {
        record->JsonAttrs.Set(key, value);
    }
    Send(KinesisConfig::Event_Application_Log, record);
}

void SDKStatistics::TraceApplicationLog(std::string_view evtName, std::string_view evtParam, const Args& args,
                                        bool withDeviceInfo) {
    // The parameter goes in first, then the provider's two values, `game_cd`, the device facts if
    // wanted, and last the numbered arguments.
    const auto record = NewApplicationLog(evtName, {{"EventParameter", std::string(evtParam)}});
    record->JsonAttrs.Set("game_cd", std::to_string(KinesisConfig::GameCD));
    // Without the flag the key is absent altogether, not present with empty text.
    if (withDeviceInfo) {
        record->JsonAttrs.Set("deviceInfo", NYX::Foundation::DeviceInfo());
    }
    AddFewArgs(record->JsonAttrs, args);
    Send(KinesisConfig::Event_Application_Log, record);
}

void SDKStatistics::TraceUserFte(std::string_view eventId, std::string_view taskId, std::string_view taskType,
                                 const Args& args) {
    const auto record = NewRecord<UserFte>(KinesisConfig::Event_UserFte);
    record->EventId = eventId;
    record->TaskId = taskId;
    record->TaskType = taskType;
    // NewRecord has put the player's id here, and this step takes it out again. The session id
    // stays, so the steps of one session can still be put together.
    record->UserId.clear();
    AddArgs(record->JsonAttrs, args);
    Send(KinesisConfig::Event_UserFte, record);
}

void SDKStatistics::TraceUserSetting(std::string_view beforeValue, std::string_view afterValue, const Args& args) {
    // This kind takes no number: no counter is read or saved for it, and neither test flag nor
    // user id is filled in here.
    const auto record = NewUncountedRecord<UserClientSetting>();
    record->BeforeValue = beforeValue;
    record->AfterValue = afterValue;
    AddArgs(record->JsonAttrs, args);
    Send(KinesisConfig::Event_UserSetting, record);
}

// StartLogSession calls this for each new session. The facts are read during the call, so a later
// change of network shows up only with the next call.
void SDKStatistics::TraceClientNetWorkInfo() {
    const auto record = NewRecord<ClientNetworkInfo>(KinesisConfig::Event_ClientNetworkInfo);
    record->Platform = PlatformName();
    record->OSVersion = Engine::SystemInfo::Get().OperatingSystem;
    record->BundleId = Application::Identifier();
    record->BundleVersion = Application::Version();
    record->LocaleCountry = NYX::Foundation::LocaleCountryCode();
    record->LocaleLanguage = NYX::Foundation::LocaleLanguageCode();
    record->PublicAddress = Entrance::ClientIP();
    record->LocalAddress = NetUtils::GetIPAddress();
    record->NetworkType = NetworkName();
    Send(KinesisConfig::Event_ClientNetworkInfo, record);
}

// The list is taken by value and moved into the record, so a caller that moves its own list in
// pays for no copy. `SinceStartup` is the time of this report, not of the first sample.
void SDKStatistics::TraceFps(std::string_view curQuality, std::string_view curStage, std::vector<int32_t> fpsList,
                             float fpsListDuration) {
    const auto record = NewRecord<ClientFps>(KinesisConfig::Event_ClientFps);
    record->GameQuality = curQuality;
    record->Stage = curStage;
    record->SinceStartup = Engine::Time::RealTime();
    record->FpsArr = std::move(fpsList);
    record->FpsArrDuration = fpsListDuration;
    Send(KinesisConfig::Event_ClientFps, record);
}

// `timeTotal` comes before the single phases in the parameter list, though it is stored last. All
// the times are plain ints, so the compiler will not notice two of them swapped in a call.
void SDKStatistics::TraceClientHttpRequest(std::string_view version, std::string_view scheme, std::string_view host,
                                           int port, std::string_view path, std::string_view method, int code,
                                           std::string_view errorMessage, std::string_view remoteAddress, int timeTotal,
                                           int timeNameLookUp, int timeConnect, int timeAppConnect,
                                           int timeStartTransfer) {
    const auto record = NewRecord<ClientHttpRequest>(KinesisConfig::Event_ClientHttpRequest);
    record->Version = version;
    record->Scheme = scheme;
    record->Host = host;
    record->Port = port;
    record->Path = path;
    record->Method = method;
    record->Code = code;
    record->ErrorMessage = errorMessage;
    record->RemoteAddress = remoteAddress;
    record->TimeNameLookup = timeNameLookUp;
    record->TimeConnect = timeConnect;
    record->TimeAppConnect = timeAppConnect;
    record->TimeStartTransfer = timeStartTransfer;
    record->TimeTotal = timeTotal;
    Send(KinesisConfig::Event_ClientHttpRequest, record);
}

// Unlike the HTTP record this one has no total, so the times start with the name lookup. Copying
// an argument list from TraceClientHttpRequest would shift them.
void SDKStatistics::TraceClientTcpConnect(std::string_view connectionId, std::string_view reason,
                                          std::string_view scheme, std::string_view host, int port,
                                          std::string_view errorMessage, std::string_view remoteAddress,
                                          int timeNameLookUp, int timeConnect, int timeAppConnect,
                                          int timeStartTransfer) {
    const auto record = NewRecord<ClientTCPConnect>(KinesisConfig::Event_ClientTCPConnect);
    record->ConnectionId = connectionId;
    record->Reason = reason;
    record->Scheme = scheme;
    record->Host = host;
    record->Port = port;
    record->ErrorMessage = errorMessage;
    record->RemoteAddress = remoteAddress;
    record->TimeNameLookup = timeNameLookUp;
    record->TimeConnect = timeConnect;
    record->TimeAppconnect = timeAppConnect;
    record->TimeStarttransfer = timeStartTransfer;
    Send(KinesisConfig::Event_ClientTCPConnect, record);
}

void SDKStatistics::TraceClientTcpDisconnect(std::string_view connectionId, std::string_view reason,
                                             std::string_view errorMessage, int64_t duration) {
    const auto record = NewRecord<ClientTCPDisconnect>(KinesisConfig::Event_ClientTCPDisconnect);
    record->ConnectionId = connectionId;
    record->Reason = reason;
    record->ErrorMessage = errorMessage;
    record->Duration = duration;
    Send(KinesisConfig::Event_ClientTCPDisconnect, record);
}

// The caller works out the statistics; nothing is computed or checked here. `timeMax` comes before
// the percentiles in the parameter list, and since all eight numbers are int64_t, a wrong order
// compiles without a word.
void SDKStatistics::TraceClientHeartbeatLatency(std::string_view connectionId, int64_t heartBeatTimes, int64_t timeSum,
                                                int64_t timeMin, int64_t timeMax, int64_t timeP25, int64_t timeP50,
                                                int64_t timeP75, int64_t timeP99) {
    const auto record = NewRecord<ClientHeartbeatLatency>(KinesisConfig::Event_ClientHeartbeatLatency);
    record->ConnectionId = connectionId;
    record->HeartBeatTimes = heartBeatTimes;
    record->TimeSum = timeSum;
    record->TimeMin = timeMin;
    record->TimeP25 = timeP25;
    record->TimeP50 = timeP50;
    record->TimeP75 = timeP75;
    record->TimeP99 = timeP99;
    record->TimeMax = timeMax;
    Send(KinesisConfig::Event_ClientHeartbeatLatency, record);
}

} // namespace KVN
