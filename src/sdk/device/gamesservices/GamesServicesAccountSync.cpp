#include "sdk/device/gamesservices/GamesServicesAccountSync.h"

#include "base/Exception.h"
#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/crypto/Digest.h"
#include "base/text/Format.h"
#include "base/text/Parse.h"
#include "base/time/DateTime.h"
#include "platform/engine/Preferences.h"
#include "sdk/core/Codes.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/device/gamesservices/NyxGamesServices.h"

#include <memory>
#include <mutex>

namespace NYX {
namespace {

using State = GamesServicesAccountSync::PgsFlowState;
using Engine::Preferences;

constexpr const char* ConfigErrorText = "Cannot use snapshots";

struct Flow {
    std::mutex Mutex;
    State Current = State::Idle;
    std::optional<std::string> PgsUdid;
    std::shared_ptr<AndroidGooglePlayCloudSave> Cloud;
};

Flow& TheFlow() {
    static RunState<Flow> s_Flow;
    return *s_Flow;
}

void SetState(State state) {
    const std::lock_guard lock(TheFlow().Mutex);
    TheFlow().Current = state;
}

/// Throws when the Java object cannot be made.
std::shared_ptr<AndroidGooglePlayCloudSave> Cloud() {
    const std::lock_guard lock(TheFlow().Mutex);
    if (!TheFlow().Cloud) {
        TheFlow().Cloud = std::make_shared<AndroidGooglePlayCloudSave>();
    }
    return TheFlow().Cloud;
}

std::string Signature(const std::string& udid) {
    return Base::Md5Hex(SDKSettings::Current().PgsSignatureSalt + udid);
}

int64_t NowTicks() {
    return Base::DateTime::UtcNow().Ticks();
}

bool MarkedUnavailable() {
    try {
        const std::string key = GamesServicesAccountSync::PREFS_SNAPSHOT_UNAVAILABLE_UNTIL;
        if (!Preferences::HasKey(key)) {
            return false;
        }
        const std::optional<int64_t> until = Base::TryParse<int64_t>(Preferences::GetString(key));
        if (!until) {
            return false;
        }
        if (NowTicks() < *until) {
            return true;
        }
        Preferences::DeleteKey(key);
        Preferences::Save();
        NYX_LOG("[AccountSync] Snapshot unavailable mark expired, retry this launch.");
        return false;
    } catch (const std::exception& error) {
        NYX_LOG("[AccountSync] Read snapshot unavailable mark failed: {0}", Base::Describe(error));
        return false;
    }
}

/// Only a saved game that the game has not set up marks the cloud unavailable; other failures retry next time.
void MarkUnavailableOnConfigError(const std::string& message) {
    NyxThreadMgr::RunInMainThread([message] {
        if (message.find(ConfigErrorText) == std::string::npos) {
            return;
        }
        try {
            const int64_t days = static_cast<int64_t>(GamesServicesAccountSync::SNAPSHOT_RETRY_INTERVAL_DAYS);
            Preferences::SetString(GamesServicesAccountSync::PREFS_SNAPSHOT_UNAVAILABLE_UNTIL,
                                   Base::ToText(NowTicks() + days * Base::TimeSpan::TicksPerDay));
            Preferences::Save();
            NYX_LOG("[AccountSync] Snapshots marked unavailable for {0} days (saved-game config error).", days);
        } catch (const std::exception& error) {
            NYX_LOG("[AccountSync] Mark snapshot unavailable failed: {0}", Base::Describe(error));
        }
    });
}

void ClearUnavailableMark() {
    NyxThreadMgr::RunInMainThread([] {
        try {
            if (Preferences::HasKey(GamesServicesAccountSync::PREFS_SNAPSHOT_UNAVAILABLE_UNTIL)) {
                Preferences::DeleteKey(GamesServicesAccountSync::PREFS_SNAPSHOT_UNAVAILABLE_UNTIL);
                Preferences::Save();
                NYX_LOG("[AccountSync] Snapshot unavailable mark cleared.");
            }
        } catch (const std::exception& error) {
            NYX_LOG("[AccountSync] Clear snapshot unavailable mark failed: {0}", Base::Describe(error));
        }
    });
}

void OnLoaded(bool success, int code, const std::string& msg, const std::string& data) {
    if (code != Codes::CODE_SUCCEED) {
        NYX_LOG("[AccountSync] StartPgsFlow: load failed success={0} code={1} msg={2}", success, code, msg);
        MarkUnavailableOnConfigError(msg);
        return SetState(State::Failed);
    }
    std::optional<std::string> udid = data.empty() ? std::nullopt : GamesServicesAccountSync::Unpack(data);
    NYX_LOG("[AccountSync] PGS flow ready, pgsUdid={0}", udid.value_or("<null>"));
    ClearUnavailableMark();
    const std::lock_guard lock(TheFlow().Mutex);
    TheFlow().PgsUdid = std::move(udid);
    TheFlow().Current = State::Ready;
}

void Load() {
    try {
        SetState(State::Loading);
        Cloud()->Load(GamesServicesAccountSync::ACCOUNT_SLOT, OnLoaded);
    } catch (const std::exception& error) {
        // Without this a flow would wait in Loading for good, where a reload cannot reach it.
        NYX_ERROR("[AccountSync] StartPgsFlow: load could not start: {0}", Base::Describe(error));
        SetState(State::Failed);
    }
}

} // namespace

void GamesServicesAccountSync::StartPgsFlow() {
    {
        const std::lock_guard lock(TheFlow().Mutex);
        if (TheFlow().Current != State::Idle) {
            return;
        }
        TheFlow().Current = State::SigningIn;
    }
    if (!GamesServicesStub::IsAvailable()) {
        NYX_LOG("[AccountSync] StartPgsFlow: IsAvailable=false, fail.");
        return SetState(State::Failed);
    }
    if (MarkedUnavailable()) {
        NYX_LOG("[AccountSync] StartPgsFlow: snapshots marked unavailable, skip cloud load.");
        return SetState(State::Failed);
    }
    GamesServicesAuthGate::EnsureSignedIn([](bool signedIn) {
        if (!signedIn) {
            NYX_LOG("[AccountSync] StartPgsFlow: PGS sign-in failed.");
            return SetState(State::Failed);
        }
        Load();
    });
}

void GamesServicesAccountSync::ReloadPgsFlow() {
    {
        const std::lock_guard lock(TheFlow().Mutex);
        if (TheFlow().Current == State::SigningIn || TheFlow().Current == State::Loading) {
            return;
        }
        TheFlow().Current = State::Idle;
        TheFlow().PgsUdid.reset();
    }
    NYX_LOG("[AccountSync] ReloadPgsFlow: re-fetching PGS snapshot.");
    StartPgsFlow();
}

GamesServicesAccountSync::PgsFlowState GamesServicesAccountSync::GetPgsFlowState() {
    const std::lock_guard lock(TheFlow().Mutex);
    return TheFlow().Current;
}

std::optional<std::string> GamesServicesAccountSync::GetPgsUdid() {
    const std::lock_guard lock(TheFlow().Mutex);
    return TheFlow().Current == State::Ready ? TheFlow().PgsUdid : std::nullopt;
}

void GamesServicesAccountSync::WriteUdidToPgs(const std::string& udid) {
    if (udid.empty()) {
        return;
    }
    if (MarkedUnavailable()) {
        NYX_LOG("[AccountSync] Write PGS skipped: snapshots marked unavailable.");
        return;
    }
    const std::string content = Pack(udid);
    try {
        Cloud()->Save(ACCOUNT_SLOT, Base::Bytes(content.begin(), content.end()),
                      [udid](bool success, int code, const std::string& msg, const std::string&) {
                          if (!success || code != Codes::CODE_SUCCEED) {
                              NYX_LOG("[AccountSync] Write PGS failed: code={0} msg={1}", code, msg);
                              return MarkUnavailableOnConfigError(msg);
                          }
                          {
                              const std::lock_guard lock(TheFlow().Mutex);
                              TheFlow().PgsUdid = udid;
                          }
                          ClearUnavailableMark();
                          NYX_LOG("[AccountSync] Write PGS success, udid={0}", udid);
                      });
    } catch (const std::exception& error) {
        // The write follows an authorisation that has yet to answer its caller: a failure here is only logged.
        NYX_LOG("[AccountSync] Write PGS failed: {0}", Base::Describe(error));
    }
}

void GamesServicesAccountSync::PromptConflict(const std::string& localId, const std::string& pgsId,
                                              std::function<void(bool useRemote)> onResolved) {
    const auto proxy = std::make_shared<ConflictDialogProxy>(std::move(onResolved));
    Java::Class("com.nyx.sdk.gplay.gamesservices.AccountConflictDialog")
        .CallStatic("show", CommonUtil::GetAndroidCurrentActivity(), localId, pgsId, int64_t{0}, Java::Object(proxy));
}

std::string GamesServicesAccountSync::Pack(const std::string& udid) {
    return Base::Json::Write(Base::ValueMap{{"account", udid}, {"sig", Signature(udid)}});
}

std::optional<std::string> GamesServicesAccountSync::Unpack(const std::string& base64) {
    std::string text;
    try {
        const Base::Bytes bytes = Base::FromBase64(base64);
        text.assign(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (text.empty()) {
        return std::nullopt;
    }
    try {
        const Base::Value content = Base::Json::Parse(text);
        if (!content.IsMap()) {
            return std::nullopt;
        }
        const Base::Value* account = content.Find("account");
        if (!account || account->IsNull() || account->AsText().empty()) {
            return std::nullopt;
        }
        const Base::Value* sig = content.Find("sig");
        if (!sig || sig->IsNull() || sig->AsText() != Signature(account->AsText())) {
            NYX_LOG("[AccountSync] PGS data signature mismatch, ignoring.");
            return std::nullopt;
        }
        return account->AsText();
    } catch (const std::exception& error) {
        NYX_LOG("[AccountSync] PGS data parse failed: {0}", Base::Describe(error));
        return std::nullopt;
    }
}

} // namespace NYX
