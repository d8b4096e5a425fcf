/*
 * Starts the push channels and sends the device tokens they deliver to the message service.
 * PushAutoInit picks the modes by platform; Init completes the registration arguments, has
 * AutoUploadToken hang an uploader on the channel and only then starts the channel, so that an
 * early token finds its handler. A token event passes the recent-upload check and a random delay,
 * then goes through StartUpload to the service, and a success is recorded in the preferences.
 * PushState is shared between callers and channel threads under two mutexes. The block-list calls
 * stand apart and share the reply reader OnTagsReply.
 */
#include "sdk/services/push/SDKPush.h"

#include "base/Exception.h"
#include "base/Immortal.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "base/time/DateTime.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "platform/java/Object.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/foundation/BundleId.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/names/NyxSwitch.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/device/channel/GlobalSDK.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <random>

namespace NYX {
namespace {

using Push::DeviceRegisterSNSArgs;
using Push::DeviceRegisterSNSArgsPtr;
using Push::Mode;
using Push::ResultCode;
using Server = Names::ServerName;

constexpr const char* RegisterPath = "/device/register/aws";
constexpr const char* BlockListPath = "/user/blocklist/messagetags";

/// What the SDK's own calls and the channels' threads share. Handlers and callbacks run outside it.
struct PushState {
    // Guards the packets and the pointer to arguments inside each packet, the stored arguments
    // pointer, the token listener and the random engine. It is not recursive, so Packet,
    // CopyOfPushArgs and the packet accessors must not be called while it is held. The code here
    // never takes it together with ArgsMutex, so the two need no lock order.
    std::mutex Mutex;
    std::map<Mode, std::shared_ptr<SDKPush::AutoTokenPacket>> Packets;
    DeviceRegisterSNSArgsPtr RegisterSnsArgs;
    /// The one-shot listener of the next token, which a new one takes over.
    PendingAnswer<SDKPush::TokenCallback> ReceivedTokenCallback;
    /// Guards the fields of every registration's arguments, which token events write on the channel's thread.
    std::mutex ArgsMutex;
    // Seeded per process from the random device, because a fixed seed would give every device the
    // same delays. The engine changes with each draw and has no lock of its own, so draws are made
    // under Mutex.
    std::minstd_rand Random{std::random_device()()};
    // Numbers the upload timers. It is atomic, so taking the next number needs no lock.
    std::atomic<int64_t> NextUpload = 0;
};

PushState& State() {
    static RunState<PushState> s_State;
    return *s_State;
}

void Report(const std::string& code, const std::string& message, const std::string& platform = {}) {
    UploadLogUtil::Instance().UploadCallback(ReportActions::CN_PUSH_REGISTER, code, message, platform);
}

// Only an editor on Windows or macOS counts. There the start answers OK without touching a
// channel, and the uploader is never set up.
bool InEditor() {
    return Engine::Application::IsEditor() && (Engine::Application::Platform() == Engine::PlatformKind::Windows ||
                                               Engine::Application::Platform() == Engine::PlatformKind::MacOS);
}

std::string PlatformName() {
    return Foundation::PlatformName();
}

/// The text of a JSON member as the service's own code would print it: booleans as "True" and "False".
std::string TextOf(const Base::Value& value) {
    if (value.IsNull()) {
        return {};
    }
    // The reply check in RegisterPushTokenToSNS compares with "True", so this spelling must not
    // change to the JSON one.
    if (value.IsBool()) {
        return value.AsBool() ? "True" : "False";
    }
    // Text is returned as it is; the serializer below would be the wrong path for it, since JSON
    // puts quotes around a string.
    if (value.IsText()) {
        return value.AsText();
    }
    return PlainJSON::Serialize(value);
}

std::string TextOf(const std::optional<std::string>& text) {
    return text.value_or(std::string());
}

// Gives the value sent as device_type when the caller supplied none. The channel is dereferenced
// for Android only, and there it must not be null. The empty text at the end is reached only by a
// number outside the enumeration.
std::string DeviceTypeOf(Mode mode, const std::shared_ptr<Push::Proxy>& channel) {
    switch (mode) {
    case Mode::FCM:
        return "fcm";
    case Mode::APNS:
        return "apns";
    case Mode::JPush:
        return "jpush";
    case Mode::Android:
        return channel->GetDeviceType();
    case Mode::HuaweiHms:
        return "huaweihms";
    }
    return {};
}

int64_t TokenDuration() {
    const int64_t period = SDKContext::Instance().GateWayResultInfo().device_token_duration;
    NYX_LOG("Device push token duration." + std::to_string(period));
    // The period is in minutes, as MinuteCount counts. A negative setting falls back to 1440, one
    // day, while 0 is passed on and makes the uploader skip the recent-upload check.
    return period < 0 ? 1440 : period;
}

/// Whether this character sent this token less than the period ago, and at least a minute ago.
bool UploadedRecently(const std::string& characterId, const std::string& token, int64_t period, int64_t now) {
    return SDKPush::UploadedRecently(Engine::Preferences::GetString(SDKPush::UploadedTokenKey), characterId, token,
                                     period, now);
}

// There is a single record under one key, so a new token or another character replaces the
// previous one. Switching from character A to B and back to A therefore uploads again even within
// the period.
void SaveUploaded(const std::string& characterId, const std::string& token, int64_t minutes) {
    Engine::Preferences::SetString(SDKPush::UploadedTokenKey, SDKPush::UploadRecord(characterId, token, minutes));
    Engine::Preferences::Save();
}

void StartUpload(const DeviceRegisterSNSArgsPtr& args, const std::string& characterId, const std::string& token,
                 int64_t minutes) {
    NYX_LOG("To register push token.Start");
    // An upload answered after its session has gone records nothing, whichever code sent it: the record would spare
    // the next login of that character an upload that no session in force asked for.
    Push::InitCallBack saver = WhileSessionLasts(
        "the upload of the push token",
        [characterId, token, minutes](ResultCode code, const std::string&, const Base::Value&) {
            if (code == ResultCode::OK) {
                SaveUploaded(characterId, token, minutes);
            }
        },
        [] {});
    // The local shared pointer keeps the hot-update object alive through the call, even if the
    // member is replaced meanwhile.
    const std::shared_ptr<ISDKPushHotUpdate> hotUpdate = SDKPush::Instance().HotUpdate;
    // Both conditions are needed: the switch, which defaults to off, and an installed object.
    // Either route receives the same saver, so a success is recorded in the same way.
    if (NyxSwitch::GetSwitch("enable_hotupdate", false) && hotUpdate) {
        NYX_LOG("To register push token form HotUpdate");
        hotUpdate->RegisterPushTokenToSNS(args, std::move(saver));
    } else {
        NYX_LOG("To register push token form AOT");
        SDKPush::RegisterPushTokenToSNS(args, std::move(saver));
    }
}

/// The handler of one automatic upload: it keeps the token in its arguments and, unless this character sent it
/// lately, uploads them after a short random delay, so that a crowd of devices does not arrive at once.
Push::OnTokenReceived MakeUploader(DeviceRegisterSNSArgsPtr args, std::string characterId) {
    // The handler shares the arguments object with the packet that AutoUploadToken makes, but
    // holds its own copy of the character id. A later change to the UserID field thus does not
    // alter whose record is checked and written.
    return Push::MakeTokenHandler([args = std::move(args), characterId = std::move(characterId)](
                                      Push::Proxy*, const Push::PushTokenReceivedEventArgs& event) {
        const std::string token = TextOf(event.Token);
        NYX_LOG("Token received callback." + token);
        if (Base::IsBlank(token)) {
            // A tokenless event, such as a message, leaves the token that an upload may still be waiting to send.
            NYX_LOG("Can't auto upload push token while token null or empty.");
            Report("Error", "Can't auto upload push token while token null or empty.");
            return;
        }
        {
            const std::lock_guard lock(State().ArgsMutex);
            args->DeviceToken = token;
        }
        const int64_t period = TokenDuration();
        const int64_t now = SDKPush::MinuteCount();
        NYX_LOG("Device push token current time." + std::to_string(now));
        // A period of 0 uploads on each token event. A period of 1 passes this test but never
        // suppresses anything, because the elapsed minutes would have to be at least 1 and below
        // 1.
        if (period >= 1) {
            NYX_LOG("Check push token duration." + std::to_string(period));
            if (UploadedRecently(characterId, token, period, now)) {
                return;
            }
        }
        int delay = 0;
        {
            const std::lock_guard lock(State().Mutex);
            // Draws 0 to 39 and scales it to steps of 100 milliseconds, so the delay runs from 0
            // to 3900. The lock is released before the upload is scheduled.
            delay = std::uniform_int_distribution<int>(0, 39)(State().Random) * 100;
        }
        NYX_LOG("To register push token.delayTime: {0}", delay);
        // The minute captured here is that of the token event, not of the later answer, so the
        // period is counted from the event.
        auto upload = [args, characterId, token, now] {
            DeviceRegisterSNSArgsPtr sent;
            {
                const std::lock_guard lock(State().ArgsMutex);
                // The upload works on a snapshot taken under the lock, because a later token event
                // may write the shared arguments while the request is being built.
                sent = std::make_shared<DeviceRegisterSNSArgs>(*args);
            }
            StartUpload(sent, characterId, token, now);
        };
        // A draw of 0 needs no timer and goes straight to the main thread.
        if (delay == 0) {
            NyxThreadMgr::RunInMainThread(std::move(upload));
            return;
        }
        // Each pending upload gets its own timer name, so that two tokens arriving close together
        // do not share one.
        const std::string timer = "TimerId_Push_Upload_" + std::to_string(++State().NextUpload);
        // The timer takes seconds: a delay of 1700 milliseconds becomes 1.7.
        TimerManager::Instance().RegisterTimer(timer, static_cast<float>(delay) / 1000.0F, std::move(upload), 1, true);
    });
}

std::optional<Mode> ModeOf(const Base::Value& value) {
    if (!value.IsInt()) {
        return std::nullopt;
    }
    const int64_t number = value.AsInt();
    // The range test relies on the modes being numbered without gaps from FCM, 0, to HuaweiHms, 4.
    // So 2 gives JPush, while -1 and 5 give nothing. A mode added past HuaweiHms needs this bound
    // moved, or lists and values naming it are refused.
    if (number < static_cast<int64_t>(Mode::FCM) || number > static_cast<int64_t>(Mode::HuaweiHms)) {
        return std::nullopt;
    }
    return static_cast<Mode>(number);
}

Push::InitCallBack Reporter(std::string label, bool global, Mode mode) {
    return [label = std::move(label), global, mode](ResultCode code, const std::string& msg, const Base::Value& data) {
        const std::string dataText = TextOf(data);
        if (global) {
            NYX_LOG("SDKPush {0} auto Init complete, code:{1}, msg:{2}, data:{3}", Push::NameOf(mode),
                    Push::NameOf(code), msg, dataText);
        } else {
            // The label is joined into the format text rather than passed as an argument, so the
            // placeholders start at 0 for the code, one lower than in the branch above.
            NYX_LOG("SDKPush " + label + " auto Init complete, code:{0}, msg:{1}, data:{2}", Push::NameOf(code), msg,
                    dataText);
        }
        // Successes are only logged; failures are also uploaded as a report, with the data text in
        // the platform argument.
        if (code != ResultCode::OK) {
            Report(Push::NameOf(code), "SDKPush " + label + " auto Init complete.msg=" + msg, dataText);
        }
    };
}

/// Each start works on its own copy, so that modes and later characters never share one registration.
DeviceRegisterSNSArgsPtr CopyOfPushArgs() {
    const std::lock_guard lock(State().Mutex);
    // Null when no arguments were set; Init then starts from blank ones and fills them from the
    // session.
    return State().RegisterSnsArgs ? std::make_shared<DeviceRegisterSNSArgs>(*State().RegisterSnsArgs) : nullptr;
}

} // namespace

// The lock covers the pointer only. The object behind it is shared with the uploader, whose writes
// to its fields are made under ArgsMutex.
DeviceRegisterSNSArgsPtr SDKPush::AutoTokenPacket::RegisterSnsArgs() const {
    const std::lock_guard lock(State().Mutex);
    return _args;
}

void SDKPush::AutoTokenPacket::RegisterSnsArgs(DeviceRegisterSNSArgsPtr args) {
    const std::lock_guard lock(State().Mutex);
    _args = std::move(args);
}

// Judges a record passed in as text and reads no preferences itself. Whatever goes wrong, such as
// a record that cannot be parsed, is logged and answered with false, so a damaged record costs one
// extra upload and never blocks one.
bool SDKPush::UploadedRecently(const std::string& record, const std::string& characterId, const std::string& token,
                               int64_t period, int64_t now) {
    try {
        if (record.empty()) {
            return false;
        }
        const auto map = CommonUtil::String2dict(record);
        if (!map) {
            throw Base::Exception("the record is no JSON object: " + record);
        }
        const Base::Value* role = map->Find(RoleKey);
        const Base::Value* uploaded = map->Find(token);
        // The record counts only for the same character and the same token: the token itself is
        // the member's key, so a changed token is simply not found.
        if (role == nullptr || !role->IsText() || role->AsText() != characterId || uploaded == nullptr) {
            return false;
        }
        const auto then = Base::TryParse<int64_t>(TextOf(*uploaded));
        if (!then) {
            throw Base::Exception("the minute count is no number: " + TextOf(*uploaded));
        }
        // A damaged record may hold any minute: one too far from now to subtract is no recent upload.
        int64_t elapsed = 0;
        // With a period of 1440 and a record of minute 1000, minute 1001 gives 1 and minute 2439
        // gives 1439, both recent; minute 2440 gives 1440 and is due again. Minute 1000 itself
        // gives 0 and uploads, and so does a clock set back, whose difference is negative.
        if (!__builtin_sub_overflow(now, *then, &elapsed) && elapsed >= 1 && elapsed < period) {
            NYX_LOG("Not need update same token which has been uploaded within duration time." +
                    std::to_string(elapsed));
            return true;
        }
    } catch (const std::exception& error) {
        NYX_LOG("Exception parse cached push token.e=" + Base::Describe(error));
    }
    return false;
}

// Writes what UploadedRecently reads. For character "c1", token "t1" and minute 1000 the object
// holds "c1" under RoleKey and "1000" under "t1". The minutes are stored as text, and the reader
// goes through TextOf, which takes text or a number.
std::string SDKPush::UploadRecord(const std::string& characterId, const std::string& token, int64_t minutes) {
    Base::ValueMap record;
    record.Set(RoleKey, characterId);
    record.Set(token, std::to_string(minutes));
    return PlainJSON::Serialize(record);
}

SDKPush& SDKPush::Instance() {
    static Base::Immortal<SDKPush> s_Instance;
    return *s_Instance;
}

// Starts the channels with the arguments kept by SetPushArgs, so those must be set before this
// runs to have an effect. Platforms other than Android and iOS start nothing.
void SDKPush::PushAutoInit() {
    NYX_LOG("PushAutoInit");
    const Engine::PlatformKind platform = Engine::Application::Platform();
    if (platform == Engine::PlatformKind::Android) {
        const std::shared_ptr<SDKAppInfo> app = SDKContext::Instance().appInfo;
        // An application published on the mainland runs two channels side by side, JPush and the
        // vendor plug-in, each with its own arguments copy, since Init and the uploader write into
        // them.
        if (app && app->IsPublishedOnMainland) {
            Init(Mode::JPush, CopyOfPushArgs(), Reporter("JPush", false, Mode::JPush), std::nullopt, std::nullopt,
                 false);
            Init(Mode::Android, CopyOfPushArgs(), Reporter("Android", false, Mode::Android), std::nullopt, std::nullopt,
                 false);
            return;
        }
        // Elsewhere exactly one channel is started: Huawei when the package lists its login,
        // otherwise Firebase.
        const Mode mode = IsContainHmsLogin() ? Mode::HuaweiHms : Mode::FCM;
        std::optional<std::string> appId;
        try {
            // The id travels as the first argument, which the Huawei channel requires. A failed
            // read is only logged: the start goes on without an id, and that channel then answers
            // Error through the reporter.
            appId = GlobalSDK::Instance().GetCustomParams("hms_app_id");
        } catch (const std::exception& error) {
            NYX_LOG("SDKPush read hms_app_id exception:" + Base::Describe(error));
        }
        Init(mode, CopyOfPushArgs(), Reporter(Push::NameOf(mode), true, mode), appId, std::nullopt, false);
    } else if (platform == Engine::PlatformKind::IOS) {
        Init(Mode::APNS, CopyOfPushArgs(), Reporter("APNS", false, Mode::APNS), std::nullopt, std::nullopt, false);
    }
}

bool SDKPush::IsContainHmsLogin() {
    std::optional<std::string> platforms;
    try {
        platforms = GlobalSDK::Instance().GetCustomParams("support_platform");
    } catch (const std::exception& error) {
        NYX_LOG("SDKPush read support_platform exception:" + Base::Describe(error));
    }
    if (!platforms || Base::IsBlank(*platforms)) {
        return false;
    }
    // Compares whole items of the lowered list, so "Google,HuaweiHms" matches through its second
    // item, while an item that merely contains the name does not.
    for (const std::string& item : Base::Split(Base::ToLower(*platforms), ',')) {
        if (item == "huaweihms") {
            return true;
        }
    }
    return false;
}

void SDKPush::SetPushArgs(DeviceRegisterSNSArgsPtr registerSnsArgs) {
    const std::lock_guard lock(State().Mutex);
    State().RegisterSnsArgs = std::move(registerSnsArgs);
}

// Completes the arguments, installs the uploader and starts the channel, in that order. Outside
// the editor it needs a character and an account, from the arguments or from the session. The
// arguments object is filled in place, so a caller that passes its own sees the completed fields.
void SDKPush::Init(Mode mode, DeviceRegisterSNSArgsPtr deviceRegisterSnsArgs, InitCallBack cb,
                   const std::optional<std::string>& arg0, const std::optional<std::string>& arg1, bool debugMode) {
    NYX_LOG("SDKPush Init with mode: " + std::string(Push::NameOf(mode)) +
            " debugMode: " + (debugMode ? "True" : "False"));
    if (InEditor()) {
        return AnswerIfAny(cb, ResultCode::OK, "Editor not need init push." + PlatformName(), Base::Value());
    }
    try {
        DeviceRegisterSNSArgsPtr args =
            deviceRegisterSnsArgs ? std::move(deviceRegisterSnsArgs) : std::make_shared<DeviceRegisterSNSArgs>();
        SDKContext& hub = SDKContext::Instance();
        // Each field is completed in turn and the first that stays blank ends the start, leaving the later ones as
        // the caller gave them. The answer comes outside the lock, so that it may start push again.
        std::string failure;
        {
            const std::lock_guard lock(State().ArgsMutex);
            if (Base::IsBlank(args->BundleID)) {
                args->BundleID = CommonUtil::GetBundleId();
            }
            if (Base::IsBlank(args->BundleID)) {
                failure = "bundleId is null or empty error";
            }
            // From here on each step first tests that nothing has failed. With a blank UserID and
            // no character in the session, the failure names userID, and UserName and UserAccount
            // stay untouched.
            if (failure.empty() && Base::IsBlank(args->UserID)) {
                args->UserID = hub.CharacterInfo().CharacterId;
            }
            if (failure.empty() && Base::IsBlank(args->UserID)) {
                failure = "userID is null or empty error";
            }
            if (failure.empty() && Base::IsBlank(args->UserName)) {
                const std::string& nickName = hub.CharacterInfo().NickName;
                // The character id stands in for a missing nickname, so a character without one
                // can still register.
                args->UserName = Base::IsBlank(nickName) ? hub.CharacterInfo().CharacterId : nickName;
            }
            if (failure.empty() && Base::IsBlank(args->UserName)) {
                failure = "username is null or empty error";
            }
            if (failure.empty() && Base::IsBlank(args->UserAccount)) {
                args->UserAccount = hub.AccountId();
            }
            if (failure.empty() && Base::IsBlank(args->UserAccount)) {
                failure = "userAccount is null or empty error";
            }
        }
        // Leaving here keeps an uploader installed by an earlier start as it was, because
        // AutoUploadToken has not run yet.
        if (!failure.empty()) {
            return AnswerIfAny(cb, ResultCode::Error, failure, Base::Value());
        }
        (void)AutoUploadToken(mode, args);
        // The uploader is already on the channel at this point. Starting the channel first could
        // let a token arrive while nobody listens.
        const std::shared_ptr<Push::Proxy> channel = Push::Proxy::P(mode);
        if (!channel) {
            return;
        }
        // The callback is captured as a copy, not moved, because the catch block below still needs
        // it if the channel's start throws.
        channel->Init(
            [mode, cb](ResultCode code, const std::string& msg, const Base::Value& data) {
                if (code == ResultCode::OK) {
                    NYX_LOG("SDKPush {0} Init Success!", Push::NameOf(mode));
                } else {
                    NYX_LOG("SDKPush Init Failed! code:{0}, msg:{1}, data:{2}", Push::NameOf(code), msg, TextOf(data));
                }
                AnswerIfAny(cb, code, msg, data);
            },
            arg0, arg1, debugMode);
    } catch (const std::exception& error) {
        AnswerIfAny(cb, ResultCode::Error, "SDKPush Init Exception:" + Base::Describe(error), std::string());
    }
}

// This overload only starts the channel. It completes no arguments and installs no uploader, so
// tokens reach just the handlers that are already on the channel.
void SDKPush::Init(Mode mode, InitCallBack cb, const std::optional<std::string>& arg0,
                   const std::optional<std::string>& arg1, bool debugMode) {
    NYX_LOG("SDKPush Init with mode: " + std::string(Push::NameOf(mode)) +
            " debugMode: " + (debugMode ? "True" : "False"));
    if (InEditor()) {
        return AnswerIfAny(cb, ResultCode::OK, "Editor not need init push." + PlatformName(), Base::Value());
    }
    try {
        if (const std::shared_ptr<Push::Proxy> channel = Push::Proxy::P(mode)) {
            channel->Init(std::move(cb), arg0, arg1, debugMode);
        }
    } catch (const std::exception& error) {
        NYX_LOG("SDKPush Init Exception:" + Base::Describe(error));
    }
}

// Accepts a mode number or a list of them, nested lists included, and hands each number to the
// overload for a single mode.
bool SDKPush::AutoUploadToken(const Base::Value& modeObject, DeviceRegisterSNSArgsPtr args) {
    if (modeObject.IsNull()) {
        NYX_LOG("AutoUploadToken");
        NYX_LOG("Can't set auto upload token while mode null.");
        return false;
    }
    if (modeObject.IsList()) {
        NYX_LOG("AutoUploadToken");
        bool result = false;
        for (const Base::Value& element : modeObject.AsList()) {
            // Each element overwrites the result, so the list's answer is that of its last
            // element, and an empty list gives false. The arguments pointer is copied, so all
            // modes in the list work on the same object.
            result = AutoUploadToken(element, args);
        }
        return result;
    }
    const std::optional<Mode> mode = ModeOf(modeObject);
    if (!mode) {
        NYX_LOG("AutoUploadToken");
        NYX_LOG("Can't set auto upload token while mode not support." + TextOf(modeObject));
        return false;
    }
    return AutoUploadToken(*mode, std::move(args));
}

// Replaces the uploader of one mode. Null arguments switch it off, and the answer then tells
// whether there was one; with arguments, true means that a new uploader is listening.
bool SDKPush::AutoUploadToken(Mode mode, DeviceRegisterSNSArgsPtr args) {
    NYX_LOG("AutoUploadToken");
    try {
        if (InEditor()) {
            NYX_LOG("Fail auto upload token while platform invalid." + PlatformName());
            return false;
        }
        const std::shared_ptr<Push::Proxy> channel = Push::Proxy::P(mode);
        if (!channel) {
            NYX_LOG("Can't set auto upload token while mode not config." + std::string(Push::NameOf(mode)));
            Report("Error", "Can't set auto upload token while mode not config");
            return false;
        }
        // The old packet is taken out under the lock but used after it, so that the channel's own
        // code never runs while the lock is held.
        std::shared_ptr<AutoTokenPacket> removed;
        {
            const std::lock_guard lock(State().Mutex);
            if (const auto found = State().Packets.find(mode); found != State().Packets.end()) {
                removed = found->second;
                State().Packets.erase(found);
            }
        }
        if (removed) {
            NYX_LOG("Removed auto upload token." + std::string(Push::NameOf(mode)));
            // Handlers are removed by pointer identity, which is why the packet keeps the handler.
            // Without this step each restart would add another uploader, and one token would be
            // uploaded several times.
            channel->RemoveTokenReceived(removed->tokenReceivedCallback());
        }
        if (!args) {
            return removed != nullptr;
        }
        std::string characterId;
        {
            const std::lock_guard lock(State().ArgsMutex);
            characterId = args->UserID;
        }
        // The check comes after the removal, so a call with a blank character id still ends the
        // previous character's uploads.
        if (Base::IsBlank(characterId)) {
            NYX_LOG("Can't set auto upload token while character id null.");
            Report("Error", "Can't set auto upload token while character id null.");
            return false;
        }
        // The Android channel names its type by listing the device, which must not happen under the lock.
        std::string deviceType;
        {
            const std::lock_guard lock(State().ArgsMutex);
            deviceType = args->DeviceType;
        }
        // A type supplied by the caller is kept, and the channel is asked only when there is none.
        if (Base::IsBlank(deviceType)) {
            deviceType = DeviceTypeOf(mode, channel);
            NYX_LOG("Fill device type into auto upload token args." + deviceType);
        }
        std::string language;
        {
            const std::lock_guard lock(State().ArgsMutex);
            args->DeviceType = deviceType;
            if (Base::IsBlank(args->Language)) {
                args->Language = Foundation::LocaleLanguageCode();
            }
            language = args->Language;
        }
        NYX_LOG("AutoUploadToken args.DeviceType:" + deviceType);
        NYX_LOG("AutoUploadToken args.Language:" + language);
        NYX_LOG("Create auto upload push token packet.");
        Push::OnTokenReceived handler = MakeUploader(args, characterId);
        {
            const std::lock_guard lock(State().Mutex);
            // The packet and the channel must hold the same handler pointer, or a later
            // replacement could not find it. The packet therefore takes a copy before the handler
            // is moved into the channel.
            State().Packets[mode] = std::make_shared<AutoTokenPacket>(args, handler);
        }
        channel->AddTokenReceived(std::move(handler));
        NYX_LOG("Auto upload token, type:" + std::string(Push::NameOf(mode)));
        return true;
    } catch (const std::exception& error) {
        Report("Error", "Exception enable auto upload push token.msg=" + Base::Describe(error));
        return false;
    }
}

// Null when the mode has no uploader. The shared pointer keeps the packet valid for the caller
// even after a restart has replaced it.
std::shared_ptr<SDKPush::AutoTokenPacket> SDKPush::Packet(Mode mode) {
    const std::lock_guard lock(State().Mutex);
    const auto found = State().Packets.find(mode);
    return found == State().Packets.end() ? nullptr : found->second;
}

// A mode without a channel is passed over silently, as it is in the three methods that follow.
void SDKPush::AddTokenReceived(Mode mode, Push::OnTokenReceived handler) {
    NYX_LOG("SDKPush AddTokenReceived with mode: " + std::string(Push::NameOf(mode)));
    if (!InEditor()) {
        if (const auto channel = Push::Proxy::P(mode)) {
            channel->AddTokenReceived(std::move(handler));
        }
    }
}

void SDKPush::RemoveTokenReceived(Mode mode, const Push::OnTokenReceived& handler) {
    NYX_LOG("SDKPush RemoveTokenReceived with mode: " + std::string(Push::NameOf(mode)));
    if (!InEditor()) {
        if (const auto channel = Push::Proxy::P(mode)) {
            channel->RemoveTokenReceived(handler);
        }
    }
}

void SDKPush::AddMessageReceived(Mode mode, Push::OnMessageReceived handler) {
    NYX_LOG("SDKPush AddMessageReceived with mode: " + std::string(Push::NameOf(mode)));
    if (InEditor()) {
        return;
    }
    try {
        if (const auto channel = Push::Proxy::P(mode)) {
            // The vendor plug-in and JPush do not override this operation, and the base one does
            // nothing, so a handler given to them is never called. Firebase and Huawei keep it.
            channel->AddMessageReceived(std::move(handler));
        }
    } catch (const std::exception&) {
    }
}

void SDKPush::RemoveMessageReceived(Mode mode, const Push::OnMessageReceived& handler) {
    NYX_LOG("SDKPush RemoveMessageReceived with mode: " + std::string(Push::NameOf(mode)));
    if (InEditor()) {
        return;
    }
    try {
        if (const auto channel = Push::Proxy::P(mode)) {
            channel->RemoveMessageReceived(handler);
        }
    } catch (const std::exception&) {
    }
}

void SDKPush::OnReceivedDeviceToken(TokenCallback tokenCallback) {
    if (InEditor()) {
        // In the editor no channel is started, so the listener is answered at once with no token
        // instead of being left to wait.
        if (tokenCallback) {
            tokenCallback(std::nullopt);
        }
        return;
    }
    const std::lock_guard lock(State().Mutex);
    State().ReceivedTokenCallback.Keep(std::move(tokenCallback));
}

// Hands the listener out instead of calling it, so that it runs after the lock is released. Called
// under the lock, a listener that asks for the next token would block on the same mutex.
SDKPush::TokenCallback SDKPush::TakeReceivedTokenCallback() {
    const std::lock_guard lock(State().Mutex);
    return State().ReceivedTokenCallback.Take();
}

// Posts one registration and answers OK only when the request succeeded and the reply's status is
// true. Null arguments answer Error without a request.
void SDKPush::RegisterPushTokenToSNS(const DeviceRegisterSNSArgsPtr& args, InitCallBack callBack) {
    if (!args) {
        NYX_LOG("Fail RegisterPushTokenToSNS while DeviceRegisterSNSArgs is null.");
        return AnswerIfAny(callBack, ResultCode::Error, "DeviceRegisterSNSArgs is null.", Base::Value());
    }
    // The request, the log lines and the report text are all built from this one copy.
    const DeviceRegisterSNSArgs sent = *args;
    NYX_LOG("RegisterPushTokenToSNS, deviceType:" + sent.DeviceType + ", deviceToken:" + sent.DeviceToken);
    Base::ValueMap param;
    param.Set("device_type", sent.DeviceType);
    param.Set("device_token", sent.DeviceToken);
    param.Set("user_id", sent.UserID);
    param.Set("for_user", sent.UserAccount);
    param.Set("user_name", sent.UserName);
    param.Set("language", sent.Language);
    const std::pair<const char*, const std::string*> optional[] = {
        {"location", &sent.Location}, {"appID", &sent.BundleID}, {"device_id", &sent.DeviceID}};
    // Blank optional members are left out of the request, whereas the six above are always sent,
    // even when blank.
    for (const auto& [key, value] : optional) {
        if (!Base::IsBlank(*value)) {
            param.Set(key, *value);
        }
    }
    NYX_LOG("Register push token character id:" + sent.UserID);
    const std::string tail =
        "character=" + sent.UserID + " language=" + sent.Language + " DeviceToken==" + sent.DeviceToken;
    Report("RegisterPushTokenToSNS", "SDKPush start RegisterPushTokenToSNS. " + tail, sent.DeviceType);
    // The token was sent for the character of the session in force: once that session has gone, its caller hears a
    // failure, and the game no success for a character no longer in play.
    const auto gone = [callBack] {
        AnswerIfAny(callBack, ResultCode::Error, SessionTicket::GoneMessage, Base::Value());
    };
    SDKCore::NYXCharacterRequest(
        Server::Message, RegisterPath, SDKCore::Method::Post, std::move(param),
        WhileSessionLasts(
            "the upload of the push token",
            [callBack, tail, type = sent.DeviceType](bool success, const std::string& message,
                                                     const std::optional<std::string>& content) {
                NYX_LOG("success = {0} message = {1} data = {2}", success, message, TextOf(content));
                if (!content) {
                    NYX_LOG("Error register PushTokenToSNS while content response null. {0} {1}", success, message);
                    AnswerIfAny(callBack, ResultCode::Error, "Content response null.", Base::Value());
                    Report("RegisterPushTokenToSNS",
                           "Fail RegisterPushTokenToSNS while response content null. success=" +
                               std::string(success ? "True" : "False") + " message=" + message + " " + tail,
                           type);
                    return;
                }
                NYX_LOG("RegisterPushTokenToSNS content " + *content);
                // Content that is no JSON object gives no reply, hence an empty status, and falls
                // through to the failure below.
                const auto reply = CommonUtil::String2dict(*content);
                const Base::Value* status = reply ? reply->Find("status") : nullptr;
                const std::string statusText = status ? TextOf(*status) : std::string();
                NYX_LOG("RegisterPushTokenToSNS status = : " + statusText);
                // A JSON true becomes "True" in TextOf and passes, as does the text "True". The
                // text "true" or the number 1 does not.
                if (success && statusText == "True") {
                    return AnswerIfAny(callBack, ResultCode::OK, "success", Base::Value());
                }
                NYX_LOG("RegisterPushTokenToSNS : " + message);
                const Base::Value* errorMsg = reply ? reply->Find("error_msg") : nullptr;
                AnswerIfAny(callBack, ResultCode::Error,
                            message == "success" ? (errorMsg ? TextOf(*errorMsg) : std::string()) : message,
                            Base::Value());
                Report("RegisterPushTokenToSNS",
                       "Fail RegisterPushTokenToSNS. success=" + std::string(success ? "True" : "False") +
                           " message=" + message + " content=" + *content + " " + tail,
                       type);
            },
            gone));
}

namespace {

/// The reply's error when it names one, and else nothing; a reply that is no JSON object is an error too.
std::optional<std::string> TagsError(const std::optional<Base::ValueMap>& reply) {
    if (!reply) {
        return "errorCode: null";
    }
    // The mere presence of error_code makes the reply an error, whatever its value; a missing
    // error_msg leaves that part of the text empty.
    if (const Base::Value* code = reply->Find("error_code")) {
        const Base::Value* message = reply->Find("error_msg");
        return "errorCode: " + TextOf(*code) + ", errorMsg: " + (message ? TextOf(*message) : std::string());
    }
    return std::nullopt;
}

/// Reads the reply of a block-list request: a failed request, an error reply and anything thrown answer a failure at
/// once; any other reply is the judge's to answer, with the reply's object and text.
Http2::RequestCallBack OnTagsReply(
    std::string operation, SDKPush::BlockListMessageTagsCallBack callback,
    std::function<void(const Base::ValueMap& reply, const std::string& message, const std::string& content)> judge) {
    return [operation = std::move(operation), callback = std::move(callback), judge = std::move(judge)](
               bool success, const std::string& message, const std::optional<std::string>& content) {
        NYX_LOG("{0} success = {1} message = {2} data = {3}", operation, success, message, TextOf(content));
        try {
            if (!success) {
                return AnswerIfAny(callback, false, message, std::string());
            }
            // Absent content and content that is no object both end as an empty reply, which
            // TagsError turns into an error. Both values can therefore be dereferenced in the call
            // to the judge.
            const auto reply = content ? CommonUtil::String2dict(*content) : std::nullopt;
            if (const auto error = TagsError(reply)) {
                return AnswerIfAny(callback, false, *error, std::string());
            }
            judge(*reply, message, *content);
        } catch (const std::exception& error) {
            AnswerIfAny(callback, false, operation + " exception: " + Base::Describe(error), std::string());
        }
    };
}

} // namespace

// The callback is copied into both the reply reader and the judge, since either may be the one to
// answer.
void SDKPush::GetBlockListMessageTags(BlockListMessageTagsCallBack callback) {
    SDKCore::NYXCharacterRequest(
        Server::Message, BlockListPath, SDKCore::Method::Get, {},
        OnTagsReply("GetBlockListMessageTags", callback,
                    [callback](const Base::ValueMap& reply, const std::string& message, const std::string& content) {
                        // Only the member's presence is tested, so an empty tag list is a success
                        // too. The caller gets the raw reply text and parses the tags itself.
                        if (reply.Find("message_tags") != nullptr) {
                            return AnswerIfAny(callback, true, message, content);
                        }
                        AnswerIfAny(callback, false, "content has no message_tags", content);
                    }));
}

void SDKPush::SetBlockListMessageTags(const std::optional<std::string>& messageTags,
                                      BlockListMessageTagsCallBack callback) {
    Base::ValueMap param;
    // The member is always sent: absent and blank tags both become an empty text.
    param.Set("message_tags", messageTags && !Base::IsBlank(*messageTags) ? *messageTags : std::string());
    SDKCore::NYXCharacterRequest(
        Server::Message, BlockListPath, SDKCore::Method::Put, std::move(param),
        OnTagsReply("SetBlockListMessageTags", callback,
                    [callback](const Base::ValueMap& reply, const std::string& message, const std::string& content) {
                        const Base::Value* done = reply.Find("success");
                        // Ignoring case lets the JSON value true, which TextOf writes as "True",
                        // and the text "true" both count. A missing member is a failure.
                        const bool ok = done != nullptr && Base::EqualsIgnoreCase(TextOf(*done), "true");
                        // On a failure the reply text also takes the message's place, so the
                        // caller sees what the service said.
                        AnswerIfAny(callback, ok, ok ? message : content, content);
                    }));
}

void SDKPush::ClearBadgeNumber() {
    NYX_LOG("SDKPush ClearBadgeNumber");
    try {
        const Java::Class badge("com.nyx.sdk.utils.BadgeUtil");
        (void)Java::New("com.nyx.sdk.utils.BadgeUtil");
        badge.CallStatic("resetBadgeCount");
    } catch (const std::exception& error) {
        // The failure ends here in the log, and the caller is not told of it.
        NYX_LOG("SDKPush ClearBadgeNumber Exception:" + Base::Describe(error));
    }
}

int64_t SDKPush::MinuteCount() {
    const Base::DateTime now = Base::DateTime::Now();
    // Integer division drops the started minute: 119 seconds after the epoch give 1. Two events
    // within the same minute therefore have equal counts, which UploadedRecently does not treat as
    // recent.
    return (now.Ticks() - Base::DateTime::UnixEpoch().Ticks()) / Base::TimeSpan::TicksPerMinute;
}

} // namespace NYX
