/*
 * Makes one identifier for the device and keeps it, with the parts it is built from, in the
 * preferences. Init starts the search for the advertising identifier: a stored one ends it at
 * once, otherwise the engine is asked first and the native loader when the engine refuses or has
 * none, while a timer limits the wait for the engine. All these paths share an Attempt, through
 * which Init's callback hears the outcome. GetUDID prefers the stored value and builds a new one
 * only when there is none, so the first one built stays even if an advertising identifier arrives
 * later.
 */
#include "sdk/core/foundation/ZROpenUDID.h"

#include "base/crypto/Random.h"
#include "base/text/Strings.h"
#include "platform/engine/Advertising.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/SystemInfo.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/TargetStrings.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/GoogleAdvertisingId.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/core/runtime/TimerManager.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace NYX {
namespace {

using Engine::Preferences;
using UdidStatus = ZROpenUDID::UdidStatus;

// Stored values are found again only under these exact names; a changed name would give an
// existing device new identifiers.
constexpr const char* KEY_ANDROID_ID = "player_android_id";
constexpr const char* KEY_GUID = "player_guid";
constexpr const char* KEY_DUID = "device_id";
constexpr const char* KEY_ADID = "player_adid";
constexpr const char* KEY_GAID = "google_aid";

// What a device without an identifier reports, in the hyphenated form and the bare one.
constexpr std::string_view NoDeviceIdentifiers[]{"00000000-0000-0000-0000-000000000000",
                                                 "00000000000000000000000000000000"};
constexpr const char* TimerId = "TimerId_AdvertisingIdentifier";
constexpr float AnswerTimeout = 3.0f;

/// One Init's wait for the advertising identifier. A late answer outlives the timer, so the two share it.
struct Attempt {
    std::function<void(bool)> Callback;
    /// The engine has answered or refused; from then on the native loader, not the timer, reports.
    bool Answered = false;
    bool Reported = false;

    // Marked before the callback runs, so one that throws still counts as reported to GiveUp.
    void Report(bool stored) {
        Reported = true;
        if (Callback) {
            Callback(stored);
        }
    }
};
using AttemptPtr = std::shared_ptr<Attempt>;

struct Store {
    const std::string UdidKey = CommonUtil::GenerateLowTargetString() + "_udid_new";
    bool UseAndroidID = true;
    std::atomic<bool> ExceptionEnabled = false;
    /// Each Init restarts the one timer, which then serves all of these.
    std::vector<AttemptPtr> Timed;
};

Store& TheStore() {
    static RunState<Store> s_Store;
    return *s_Store;
}

// Kept as text, which GetUDID compares with the text of Finish.
void SetStatus(UdidStatus status) {
    GlobalUtil::sUdidStatus = Base::ToText(status);
}

void SaveUDID(const std::string& udid) {
    NYX_LOG("SaveUDID externnal is" + udid);
    Preferences::SetString(TheStore().UdidKey, udid);
    // A full disk must not stop a login: a failed save keeps the value in memory for the next one.
    Preferences::Save();
}

std::string ReadUDID() {
    std::string udid = Preferences::GetString(TheStore().UdidKey);
    // Line breaks are stripped and the cleaned value is written back. An empty one is not saved
    // here, and tells GetUDID that nothing is stored.
    std::erase_if(udid, [](char c) { return c == '\n' || c == '\r'; });
    if (!udid.empty()) {
        SaveUDID(udid);
    }
    NYX_LOG("ReadUDID internnal is" + udid);
    return udid;
}

std::string MakeUDID(bool useAndroidID) {
    const std::string androidId = ZROpenUDID::GetAndroidID();
    const std::string advertisingId = ZROpenUDID::GetADID();
    // With Android id "a1", GUID "g2" and no advertising identifier the result is "a1$g2". With
    // advertising identifier "c3" it is "a1@c3", or just "c3" when the Android id is not wanted.
    if (advertisingId.empty()) {
        return androidId + "$" + ZROpenUDID::GetGUID();
    }
    return useAndroidID ? androidId + "@" + advertisingId : advertisingId;
}

/// The value under the key, which `make` supplies while it is blank.
std::string Verify(const char* key, std::string (*make)()) {
    if (Base::IsBlank(Preferences::GetString(key))) {
        Preferences::SetString(key, make());
    }
    return Preferences::GetString(key);
}

std::string VerifyAndroidID() {
    // An empty list makes at throw; Init turns that into a false report, while GetAndroidID and
    // GetUDID pass it on.
    return Verify(KEY_ANDROID_ID, [] { return Foundation::OpenUUIDs().at(0); });
}

std::string VerifyGUID() {
    return Verify(KEY_GUID, [] { return Base::Guid::New().ToString("N"); });
}

// Runs beside the attempt and has no part in its report. A blank answer leaves the key blank, so
// the next Init asks again.
void VerifyGoogleAidAsync() {
    if (Base::IsBlank(ZROpenUDID::GetGAID())) {
        Foundation::RequestGoogleAdvertisingIDAsync(
            [](const std::string& id) { Preferences::SetString(KEY_GAID, id); });
    }
}

// The engine's and the loader's answers both end here. A blank one leaves the stored identifier
// alone and reports false.
void Conclude(const AttemptPtr& attempt, const std::string& advertisingId) {
    const bool found = !Base::IsBlank(advertisingId);
    if (found) {
        Preferences::SetString(KEY_ADID, advertisingId);
    }
    attempt->Report(found);
}

void AskNativeLoader(const AttemptPtr& attempt) {
    GoogleAdvertisingId::LoadAdvertisingId(std::bind_front(Conclude, attempt));
}

void OnEngineAnswer(const AttemptPtr& attempt, const Engine::AdvertisingAnswer& answer) {
    // Set before the loader is asked, so a timeout during the loader's work does not report
    // failure ahead of it.
    attempt->Answered = true;
    SetStatus(UdidStatus::Finish);
    NYX_LOG("advertisingId = {0}, trackingEnabled = {1}, error = {2}", answer.Identifier, answer.TrackingEnabled,
            answer.Error);
    // An identifier that comes with an error is not used; the loader is asked instead.
    if (!Base::IsBlank(answer.Error) || Base::IsBlank(answer.Identifier)) {
        return AskNativeLoader(attempt);
    }
    Conclude(attempt, answer.Identifier);
}

void GiveUp(const AttemptPtr& attempt) {
    // Checked again because this runs through the main thread's queue, and an answer may have been
    // reported since the timeout.
    if (!attempt->Reported) {
        NYX_LOG("current device requestAdvertisingIdentifierAsync unknown error occur, directly callback false");
        attempt->Report(false);
    }
}

void OnTimeout() {
    TimerManager::Instance().UnregisterTimer(TimerId);
    // The list is emptied before the loop, so each attempt is handled by one timeout only.
    for (const AttemptPtr& attempt : std::exchange(TheStore().Timed, {})) {
        if (attempt->Answered) {
            NYX_LOG("Advertising identifier received response after 3s");
        } else {
            NyxThreadMgr::RunInMainThread(std::bind_front(GiveUp, attempt));
        }
    }
}

void StartTimer(const AttemptPtr& attempt) {
    try {
        TimerManager::Instance().RegisterTimer(TimerId, AnswerTimeout, OnTimeout);
        // Listed only once the timer is registered. If that fails, nothing would limit the wait,
        // so an unanswered attempt reports false at once.
        TheStore().Timed.push_back(attempt);
    } catch (const std::exception& error) {
        NYX_LOG("create timer cause exception e={0}", error.what());
        if (!attempt->Answered) {
            attempt->Report(false);
        }
    }
}

void VerifyAdvertisingID(const AttemptPtr& attempt) {
    // A stored identifier needs neither a request nor a timer.
    if (!Base::IsBlank(ZROpenUDID::GetADID())) {
        SetStatus(UdidStatus::Finish);
        return attempt->Report(true);
    }
    NYX_LOG("Verify advertising id.");
    if (!Engine::Advertising::RequestIdentifier(std::bind_front(OnEngineAnswer, attempt))) {
        // The timer is still started below, but with this flag set its timeout only writes a log
        // line for the attempt.
        attempt->Answered = true;
        SetStatus(UdidStatus::Finish);
        NYX_LOG("Device not support advertising identifier.");
        AskNativeLoader(attempt);
    }
    StartTimer(attempt);
}

} // namespace

void ZROpenUDID::Init(bool useAndroidID, std::function<void(bool)> callback) {
    SetStatus(UdidStatus::Doing);
    TheStore().UseAndroidID = useAndroidID;
    const auto attempt = std::make_shared<Attempt>(std::move(callback));
    try {
        VerifyGoogleAidAsync();
        // Called for its effect: it creates and stores the value if it is blank.
        VerifyAndroidID();
        VerifyAdvertisingID(attempt);
        VerifyGUID();
    } catch (const std::exception& error) {
        NYX_LOG("Exception init device identifier.e=" + Base::Describe(error));
        attempt->Report(false);
    }
}

std::string ZROpenUDID::GetUDID() {
    const Store& store = TheStore();
    std::string udid = ReadUDID();
    if (!store.UseAndroidID) {
        NYX_LOG("Read New UUID is " + udid);
        if (udid.empty()) {
            udid = MakeUDID(false);
        }
    } else if (udid.empty()) {
        // Thrown only when nothing is stored and the Android id is in use. Building now could save
        // the "$" form for good while the advertising identifier is still on its way.
        if (store.ExceptionEnabled && GlobalUtil::sUdidStatus != Base::ToText(UdidStatus::Finish)) {
            throw Base::InvalidOperationException("getUdid Exception: udid init not finish, please try again later");
        }
        udid = MakeUDID(true);
        NYX_LOG("Create new udid with Get Old UUID internal is " + udid);
    }
    NYX_LOG("save New UUID is " + udid);
    // From here on ReadUDID finds this value, and later calls return it whatever UseAndroidID
    // says.
    SaveUDID(udid);
    NYX_LOG("PlatformInfo.GetUDID UDID = " + udid);
    return udid;
}

void ZROpenUDID::SetUdidExceptionEnable(bool enable) {
    TheStore().ExceptionEnabled = enable;
}

std::string ZROpenUDID::GetAndroidID() {
    return VerifyAndroidID();
}

std::string ZROpenUDID::GetGUID() {
    return VerifyGUID();
}

std::string ZROpenUDID::GetADID() {
    return Preferences::GetString(KEY_ADID);
}

std::string ZROpenUDID::GetGAID() {
    return Preferences::GetString(KEY_GAID);
}

std::string ZROpenUDID::GetDeviceUniqueIdentifier() {
    std::string id = Preferences::GetString(KEY_DUID);
    if (id.empty()) {
        const std::string reported = Engine::SystemInfo::Get().DeviceUniqueIdentifier;
        // An all-zero identifier would be shared by many devices, so it becomes empty text. That
        // is stored too, but as it is empty the next call asks the system again.
        id = std::ranges::find(NoDeviceIdentifiers, reported) != std::end(NoDeviceIdentifiers) ? "" : reported;
    }
    Preferences::SetString(KEY_DUID, id);
    return id;
}

} // namespace NYX
