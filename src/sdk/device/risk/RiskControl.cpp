#include "sdk/device/risk/RiskControl.h"

#include "base/Exception.h"
#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/crypto/Aes.h"
#include "base/crypto/Digest.h"
#include "base/crypto/Random.h"
#include "base/io/File.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Random.h"
#include "platform/engine/SystemInfo.h"
#include "platform/java/Object.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/TextMap.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/names/Names.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/core/runtime/TimerManager.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>

namespace NYX {
namespace {

constexpr const char* RiskInfoClass = "com.nyx.sdk.utils.DeviceRiskInfoProvider";
constexpr const char* AlreadyBanned = "Device is already banned";
constexpr size_t GcmNonceSize = 12;
constexpr int ShortestNonce = 6;
constexpr int LongestNonce = 32;

std::string MessageOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Base::Exception*>(&error)) {
        return own->Message();
    }
    return error.what();
}

// ---- Reading the configuration ----------------------------------------------------------------------------------

const Base::Value* FindKey(const Base::ValueMap& map, std::string_view key) {
    for (const auto& [name, value] : map) {
        if (Base::EqualsIgnoreCase(name, key)) {
            return &value;
        }
    }
    return nullptr;
}

bool ReadBool(const Base::ValueMap& map, std::string_view key) {
    const Base::Value* value = FindKey(map, key);
    if (!value || value->IsNull()) {
        return false;
    }
    if (value->IsBool()) {
        return value->AsBool();
    }
    if (value->IsText()) {
        if (Base::EqualsIgnoreCase(value->AsText(), "true")) {
            return true;
        }
        if (Base::EqualsIgnoreCase(value->AsText(), "false")) {
            return false;
        }
    }
    if (value->IsInt()) {
        return value->AsInt() != 0;
    }
    throw Base::FormatException(Base::Format("\"{0}\" holds {1}, not a boolean.", key, value->KindName()));
}

/// Null when the key is absent or null.
const Base::ValueMap* ReadObject(const Base::ValueMap& map, std::string_view key) {
    const Base::Value* value = FindKey(map, key);
    if (!value || value->IsNull()) {
        return nullptr;
    }
    if (!value->IsMap()) {
        throw Base::FormatException(Base::Format("\"{0}\" holds {1}, not an object.", key, value->KindName()));
    }
    return &value->AsMap();
}

RiskRuleConfig ReadListRule(const Base::ValueMap& map) {
    RiskRuleConfig rule{.Enabled = ReadBool(map, "enabled")};
    if (const Base::Value* list = FindKey(map, "blacklist"); list && !list->IsNull()) {
        if (!list->IsList()) {
            throw Base::FormatException("\"blacklist\" is not a list.");
        }
        rule.Blacklist.emplace();
        for (const Base::Value& entry : list->AsList()) {
            if (!entry.IsText() && !entry.IsNull()) {
                throw Base::FormatException("\"blacklist\" holds a value that is not text.");
            }
            rule.Blacklist->push_back(entry.IsText() ? entry.AsText() : "");
        }
    }
    return rule;
}

std::optional<RiskRuleConfig> ListRule(const Base::ValueMap& map, std::string_view key) {
    const Base::ValueMap* rule = ReadObject(map, key);
    return rule ? std::optional(ReadListRule(*rule)) : std::nullopt;
}

// ---- State --------------------------------------------------------------------------------------------------------

struct Gate {
    std::mutex Mutex;
    bool Initialised = false;
    std::shared_ptr<RiskControlConfig> DefaultConfig;
    std::set<std::string> Banned;
};

Gate& TheGate() {
    static RunState<Gate> s_Gate;
    return *s_Gate;
}

std::atomic<uint64_t> s_CheckCount{0};

// ---- Stored list --------------------------------------------------------------------------------------------------

Base::ByteView BytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

/// Empty on failure.
std::string Encrypt(const std::string& plain) {
    try {
        const SDKDeployment settings = SDKSettings::Current();
        return Base::ToBase64(Base::Aes::EncryptCbc(BytesOf(settings.RiskEncryptionKey),
                                                    BytesOf(settings.RiskEncryptionIV), BytesOf(plain)));
    } catch (const std::exception& error) {
        NYX_ERROR("[RiskControl] Encrypt failed: {0}", MessageOf(error));
        return {};
    }
}

std::string Decrypt(const std::string& stored) {
    try {
        const SDKDeployment settings = SDKSettings::Current();
        const Base::Bytes plain = Base::Aes::DecryptCbc(BytesOf(settings.RiskEncryptionKey),
                                                        BytesOf(settings.RiskEncryptionIV), Base::FromBase64(stored));
        return {plain.begin(), plain.end()};
    } catch (const std::exception& error) {
        NYX_ERROR("[RiskControl] Decrypt failed: {0}", MessageOf(error));
        return {};
    }
}

/// Empty when the stored text does not read.
std::set<std::string> DecodeBanned(const std::string& stored) {
    std::set<std::string> banned;
    if (stored.empty()) {
        return banned;
    }
    try {
        if (const std::string plain = Decrypt(stored); !plain.empty()) {
            const Base::Value list = Base::Json::Parse(plain);
            if (list.IsList()) {
                for (const Base::Value& id : list.AsList()) {
                    banned.insert(id.AsText());
                }
            }
        }
    } catch (const std::exception& error) {
        NYX_ERROR("[RiskControl] Failed to load banned loginIds: {0}", MessageOf(error));
        banned.clear();
    }
    return banned;
}

/// Empty when the list cannot be encrypted.
std::string SealBanned(const std::set<std::string>& banned) {
    return Encrypt(Base::Json::Write(Base::ValueList(banned.begin(), banned.end())));
}

std::set<std::string> LoadBanned() {
    std::set<std::string> banned;
    try {
        banned = DecodeBanned(Engine::Preferences::GetString(RiskControl::BANNED_USERS_KEY, ""));
        NYX_LOG("{0} Loaded {1} banned loginIds", RiskControl::TAG, banned.size());
    } catch (const std::exception& error) {
        NYX_ERROR("[RiskControl] Failed to load banned loginIds: {0}", MessageOf(error));
    }
    return banned;
}

void SaveBanned(const std::set<std::string>& banned) {
    try {
        const std::string sealed = SealBanned(banned);
        if (sealed.empty()) {
            // An empty preference would read back as an empty list and free every device blocked so far.
            NYX_ERROR("[RiskControl] Failed to save banned loginIds: the list could not be encrypted");
            return;
        }
        Engine::Preferences::SetString(RiskControl::BANNED_USERS_KEY, sealed);
        Engine::Preferences::Save();
        NYX_LOG("{0} Saved {1} banned loginIds", RiskControl::TAG, banned.size());
    } catch (const std::exception& error) {
        NYX_ERROR("[RiskControl] Failed to save banned loginIds: {0}", MessageOf(error));
    }
}

/// Lines are joined without a separator, as the packaged file is read on the phone.
std::optional<std::string> ReadPackagedConfig() {
    const std::filesystem::path path =
        std::filesystem::path(Engine::Application::PackagePath()) / RiskControl::CONFIG_FILE_NAME;
    std::error_code missing;
    if (!std::filesystem::is_regular_file(path, missing)) {
        return std::nullopt;
    }
    try {
        std::string joined;
        for (const std::string_view line : Base::Split(Base::File::ReadText(path.string()), '\n')) {
            joined += Base::TrimEnd(line, "\r");
        }
        return joined;
    } catch (const std::exception& error) {
        NYX_ERROR("[RiskControl] Failed to read StreamingAssets on Android: {0}", MessageOf(error));
        return std::nullopt;
    }
}

std::shared_ptr<RiskControlConfig> LoadDefaultConfig() {
    const std::optional<std::string> text = ReadPackagedConfig();
    if (!text || text->empty()) {
        NYX_LOG("[RiskControl] No config found in StreamingAssets, using built-in defaults");
        return RiskControlConfig::BuiltIn();
    }
    try {
        auto config = RiskControlConfig::FromJson(*text);
        NYX_LOG("[RiskControl] Default config loaded from StreamingAssets");
        return config;
    } catch (const std::exception& error) {
        NYX_ERROR("[RiskControl] Failed to load default config: {0}", MessageOf(error));
        return RiskControlConfig::BuiltIn();
    }
}

void EnsureInitialised() {
    Gate& gate = TheGate();
    {
        const std::lock_guard lock(gate.Mutex);
        if (std::exchange(gate.Initialised, true)) {
            return;
        }
    }
    std::set<std::string> banned = LoadBanned();
    std::shared_ptr<RiskControlConfig> config = LoadDefaultConfig();
    const std::lock_guard lock(gate.Mutex);
    // A device blocked while the list was being read stays blocked.
    gate.Banned.merge(banned);
    gate.DefaultConfig = std::move(config);
}

// ---- Device facts -------------------------------------------------------------------------------------------------

struct DeviceRiskInfo {
    std::string TimeZoneId;
    std::string NetworkOperator;
    std::string SimOperator;
    bool IsSimReady = false;
    std::string CountryCode;
    std::string PrimaryLanguageCode;
};

std::string ReadFact(const Java::Object& activity, std::string_view method) {
    return Java::Class(RiskInfoClass).CallStatic<std::string>(method, activity);
}

std::string DeviceIdentifier() {
    try {
        const Java::Object activity = CommonUtil::GetAndroidCurrentActivity();
        if (std::string gaid = ReadFact(activity, "getGaid"); !gaid.empty()) {
            return gaid;
        }
        if (std::string androidId = ReadFact(activity, "getAndroidId"); !androidId.empty()) {
            return androidId;
        }
    } catch (const std::exception& error) {
        NYX_ERROR("[RiskControl] Failed to get device identifier: {0}", MessageOf(error));
    }
    return Engine::SystemInfo::Get().DeviceUniqueIdentifier;
}

std::string MakeLoginId(const std::string& deviceId) {
    try {
        return Base::Md5Hex(deviceId + SDKSettings::Current().RiskLoginIdSalt);
    } catch (const std::exception&) {
        return {};
    }
}

DeviceRiskInfo CollectDeviceInfo() {
    DeviceRiskInfo info;
    try {
        const Java::Object activity = CommonUtil::GetAndroidCurrentActivity();
        info.TimeZoneId = ReadFact(activity, "getTimeZoneId");
        info.NetworkOperator = ReadFact(activity, "getNetworkOperator");
        info.SimOperator = ReadFact(activity, "getSimOperator");
        info.IsSimReady = Java::Class(RiskInfoClass).CallStatic<bool>("isSimReady", activity);
        info.CountryCode = ReadFact(activity, "getCountryCode");
        info.PrimaryLanguageCode = ReadFact(activity, "getPrimaryLanguageCode");
        NYX_LOG("[RiskControl] Device info collected: tz={0}, nop={1}, sop={2}, sim={3}, country={4}, lang={5}",
                info.TimeZoneId, info.NetworkOperator, info.SimOperator, info.IsSimReady, info.CountryCode,
                info.PrimaryLanguageCode);
    } catch (const std::exception& error) {
        NYX_ERROR("[RiskControl] Failed to collect device info: {0}", MessageOf(error));
    }
    return info;
}

// ---- Region rules -------------------------------------------------------------------------------------------------

const std::vector<std::string>* ListOf(const std::optional<RiskRuleConfig>& rule) {
    return rule && rule->Enabled && rule->Blacklist ? &*rule->Blacklist : nullptr;
}

bool Listed(const std::vector<std::string>& list, std::string_view fact) {
    return std::ranges::any_of(list, [&](const std::string& entry) { return Base::EqualsIgnoreCase(entry, fact); });
}

std::string NormaliseLanguage(std::string_view code) {
    return Base::ToLower(Base::Trim(code));
}

std::optional<RiskCheckResult> EvaluateRegion(const RiskControlConfig& config, const DeviceRiskInfo& info) {
    using enum RiskHitRuleType;
    if (const auto* list = ListOf(config.TimeZone);
        list && !info.TimeZoneId.empty() && Listed(*list, info.TimeZoneId)) {
        return RiskCheckResult::Banned(TimeZone, "TimeZone [" + info.TimeZoneId + "] is in blacklist");
    }
    if (const auto* list = ListOf(config.NetworkOperator)) {
        if (!info.NetworkOperator.empty() && Listed(*list, info.NetworkOperator)) {
            return RiskCheckResult::Banned(NetworkOperator,
                                           "NetworkOperator [" + info.NetworkOperator + "] is in blacklist");
        }
        if (!info.SimOperator.empty() && Listed(*list, info.SimOperator)) {
            return RiskCheckResult::Banned(NetworkOperator,
                                           "NetworkOperator [SimOperator: " + info.SimOperator + "] is in blacklist");
        }
    }
    if (config.SimCard && config.SimCard->Enabled && config.SimCard->RequireSim && !info.IsSimReady) {
        return RiskCheckResult::Banned(SimCard, "SIM card is required but not ready");
    }
    if (const auto* list = ListOf(config.Country);
        list && !info.CountryCode.empty() && Listed(*list, info.CountryCode)) {
        return RiskCheckResult::Banned(Country, "Country [" + info.CountryCode + "] is in blacklist");
    }
    if (const auto* list = ListOf(config.Language)) {
        if (const std::string language = NormaliseLanguage(info.PrimaryLanguageCode); !language.empty()) {
            if (std::ranges::any_of(*list,
                                    [&](const std::string& entry) { return NormaliseLanguage(entry) == language; })) {
                return RiskCheckResult::Banned(Language, "Language [" + language + "] is in blacklist");
            }
        }
    }
    return std::nullopt;
}

// ---- The two remote checks ----------------------------------------------------------------------------------------

enum class IpAllowOutcome { Allowed, Denied, Skipped };
enum class EmulatorCheckOutcome { Pass, Hit, Skipped };

/// Elects the one producer of an outcome among the reply, the time-out and a failure, and lets the timer go.
template <class Outcome>
class Race : public std::enable_shared_from_this<Race<Outcome>> {
public:
    Race(std::string timerId, std::function<void(Outcome)> next)
        : m_TimerId(std::move(timerId)), m_Next(std::move(next)) {}

    void StartTimer(int milliseconds, std::string timeoutLine, Outcome onTimeout) {
        TimerManager::Instance().RegisterTimer(
            m_TimerId, static_cast<float>(milliseconds) / 1000,
            [weak = this->weak_from_this(), timeoutLine = std::move(timeoutLine), onTimeout] {
                if (const auto race = weak.lock()) {
                    race->Finish(onTimeout, timeoutLine);
                }
            },
            1, false);
    }

    /// False when another producer came first; the outcome is then dropped.
    bool Finish(Outcome outcome, const std::string& line = {}) {
        if (int expected = 0; !m_Done.compare_exchange_strong(expected, 1)) {
            return false;
        }
        TimerManager::Instance().UnregisterTimer(m_TimerId);
        if (!line.empty()) {
            NYX_LOG("{0}", line);
        }
        m_Next(outcome);
        return true;
    }

private:
    const std::string m_TimerId;
    const std::function<void(Outcome)> m_Next;
    std::atomic<int> m_Done{0};
};

std::string MakeNonce() {
    const std::string digits = Base::Guid::New().ToString("N");
    const int length = Engine::Random::Range(ShortestNonce, LongestNonce + 1);
    return digits.substr(0, static_cast<size_t>(length));
}

/// Nothing when the answer does not decode.
std::optional<bool> DecodeIpAllow(std::string_view body, const std::string& nonce) {
    Base::Bytes sealed;
    try {
        sealed = Base::FromBase64(Base::Trim(body));
    } catch (const std::exception& error) {
        NYX_LOG("[RiskControl] ipAllow AES-GCM decrypt failed: {0}", MessageOf(error));
        return std::nullopt;
    }
    if (sealed.size() < Base::Aes::GcmTagSize) {
        return std::nullopt;
    }
    std::string plain;
    try {
        const Base::Bytes key = Base::Md5(BytesOf(nonce));
        std::array<uint8_t, GcmNonceSize> iv{};
        for (size_t i = 0; i < GcmNonceSize; ++i) {
            iv[i] = static_cast<uint8_t>(i < nonce.size() ? nonce[i] : nonce.front());
        }
        const Base::Bytes opened = Base::Aes::DecryptGcm(key, iv, sealed);
        plain.assign(opened.begin(), opened.end());
    } catch (const std::exception& error) {
        NYX_LOG("[RiskControl] ipAllow AES-GCM decrypt failed: {0}", MessageOf(error));
        return std::nullopt;
    }
    if (Base::IsBlank(plain)) {
        return std::nullopt;
    }
    try {
        const Base::Value answer = Base::Json::Parse(plain);
        if (answer.IsNull()) {
            return std::nullopt;
        }
        if (!answer.IsMap()) {
            throw Base::FormatException(Base::Format("The answer is {0}, not an object.", answer.KindName()));
        }
        return ReadBool(answer.AsMap(), "allow");
    } catch (const std::exception& error) {
        NYX_LOG("[RiskControl] ipAllow parse error: {0}", MessageOf(error));
        return std::nullopt;
    }
}

std::string ClientId() {
    const auto& app = SDKContext::Instance().appInfo;
    return app ? app->GameId + ":" + app->GameVersion : "";
}

void EvaluateIpAllowAsync(const RiskControlConfig& config, const std::function<void(IpAllowOutcome)>& next) {
    if (!config.IpAllow || !config.IpAllow->Enabled) {
        return next(IpAllowOutcome::Allowed);
    }
    const std::string clientId = ClientId();
    if (clientId.empty()) {
        NYX_LOG("[RiskControl] ipAllow skipped: client_id empty");
        return next(IpAllowOutcome::Skipped);
    }
    const std::string url =
        std::string(Base::TrimEnd(Names::SharedInstance().CurrentNameAddress, "/")) + "/ipallow?client_id=" + clientId;
    const std::string nonce = MakeNonce();
    const auto race = std::make_shared<Race<IpAllowOutcome>>(
        Base::Format("RiskControl_IpAllow_{0}", s_CheckCount.fetch_add(1)), next);
    race->StartTimer(RiskControl::IpAllowWaitTimeoutMs, "[RiskControl] ipAllow skipped: callback timeout",
                     IpAllowOutcome::Skipped);
    try {
        SDKCore::Post(
            url, Names::ServerName::Name, TextMap{{"client_id", clientId}, {"nonce", nonce}},
            [race, nonce](bool success, const std::string& /*message*/, const std::optional<std::string>& body) {
                if (!success || !body || Base::IsBlank(*body)) {
                    race->Finish(IpAllowOutcome::Skipped, "[RiskControl] ipAllow skipped: HTTP failed or empty body");
                    return;
                }
                const std::optional<bool> allow = DecodeIpAllow(*body, nonce);
                if (!allow) {
                    race->Finish(IpAllowOutcome::Skipped, "[RiskControl] ipAllow skipped: decrypt or parse failed");
                    return;
                }
                race->Finish(*allow ? IpAllowOutcome::Allowed : IpAllowOutcome::Denied);
            });
    } catch (const std::exception& error) {
        race->Finish(IpAllowOutcome::Skipped, "[RiskControl] ipAllow skipped: request error " + MessageOf(error));
    }
}

void EvaluateEmulatorAsync(const RiskControlConfig& config, const std::function<void(EmulatorCheckOutcome)>& next) {
    if (!config.Emulator || !config.Emulator->Enabled) {
        return next(EmulatorCheckOutcome::Pass);
    }
    const auto race = std::make_shared<Race<EmulatorCheckOutcome>>(
        Base::Format("RiskControl_Emulator_{0}", s_CheckCount.fetch_add(1)), next);
    race->StartTimer(RiskControl::EmulatorCheckWaitTimeoutMs, "[RiskControl] emulator check skipped: timeout",
                     EmulatorCheckOutcome::Skipped);
    try {
        Foundation::CheckEmulatorAsync([race](Foundation::CheckEmulatorResult result) {
            using Answer = Foundation::CheckEmulatorResult;
            if (result == Answer::True) {
                race->Finish(EmulatorCheckOutcome::Hit);
            } else if (result == Answer::False) {
                race->Finish(EmulatorCheckOutcome::Pass);
            } else {
                race->Finish(EmulatorCheckOutcome::Skipped,
                             Base::Format("{0} emulator check skipped: result={1}", RiskControl::TAG, result));
            }
        });
    } catch (const std::exception& error) {
        race->Finish(EmulatorCheckOutcome::Skipped, "[RiskControl] emulator check skipped: " + MessageOf(error));
    }
}

// ---- Delivery -----------------------------------------------------------------------------------------------------

void Ban(const std::string& loginId) {
    Gate& gate = TheGate();
    std::set<std::string> snapshot;
    {
        const std::lock_guard lock(gate.Mutex);
        if (!gate.Banned.insert(loginId).second) {
            return;
        }
        snapshot = gate.Banned;
    }
    SaveBanned(snapshot);
}

void Deliver(const std::string& loginId, const RiskCheckResult& result, const RiskControl::Callback& onComplete) {
    NyxThreadMgr::RunInMainThread(
        [loginId, result, onComplete] {
            RiskCheckResult verdict = result;
            try {
                if (!result.Passed() && !loginId.empty()) {
                    Ban(loginId);
                }
                if (result.Passed()) {
                    NYX_LOG("[RiskControl] Risk check passed");
                } else {
                    NYX_LOG("{0} Risk detected: {1}", RiskControl::TAG, result.ToString());
                }
            } catch (const std::exception& error) {
                NYX_ERROR("[RiskControl] DeliverRiskCheckResult error: {0}", MessageOf(error));
                verdict = RiskCheckResult::Pass();
            }
            if (!onComplete) {
                return;
            }
            // The caller hears once, with the verdict; its own failure is only logged.
            try {
                onComplete(verdict);
            } catch (const std::exception& error) {
                NYX_ERROR("[RiskControl] DeliverRiskCheckResult error: {0}", MessageOf(error));
            }
        },
        true);
}

void RunCheck(const std::shared_ptr<RiskControlConfig>& callerConfig, const RiskControl::Callback& onComplete) {
    try {
        EnsureInitialised();
        std::shared_ptr<RiskControlConfig> config = callerConfig;
        if (!config || !config->IsValid()) {
            const std::lock_guard lock(TheGate().Mutex);
            config = TheGate().DefaultConfig;
        }
        if (!config) {
            NYX_LOG("[RiskControl] No valid config available, pass by default");
            return Deliver({}, RiskCheckResult::Pass(), onComplete);
        }
        const std::string loginId = MakeLoginId(DeviceIdentifier());
        if (loginId.empty()) {
            NYX_LOG("[RiskControl] Failed to generate loginId, pass by default");
            return Deliver({}, RiskCheckResult::Pass(), onComplete);
        }
        bool banned = false;
        {
            const std::lock_guard lock(TheGate().Mutex);
            banned = TheGate().Banned.contains(loginId);
        }
        if (banned) {
            NYX_LOG("[RiskControl] LoginId is already banned");
            return Deliver(loginId, RiskCheckResult::Banned(RiskHitRuleType::None, AlreadyBanned), onComplete);
        }
        if (auto hit = EvaluateRegion(*config, CollectDeviceInfo())) {
            return Deliver(loginId, *hit, onComplete);
        }
        EvaluateIpAllowAsync(*config, [config, loginId, onComplete](IpAllowOutcome outcome) {
            if (outcome == IpAllowOutcome::Denied) {
                return Deliver(loginId,
                               RiskCheckResult::Banned(RiskHitRuleType::IpAllow, "IP not allowed by Name /ipallow"),
                               onComplete);
            }
            EvaluateEmulatorAsync(*config, [loginId, onComplete](EmulatorCheckOutcome emulator) {
                Deliver(loginId,
                        emulator == EmulatorCheckOutcome::Hit
                            ? RiskCheckResult::Banned(RiskHitRuleType::Emulator,
                                                      "Device reported as emulator by CheckEmulatorAsync")
                            : RiskCheckResult::Pass(),
                        onComplete);
            });
        });
    } catch (const std::exception& error) {
        NYX_ERROR("[RiskControl] Exception during risk check: {0}", MessageOf(error));
        Deliver({}, RiskCheckResult::Pass(), onComplete);
    }
}

const char* NameOf(RiskHitRuleType rule) {
    using enum RiskHitRuleType;
    switch (rule) {
    case None:
        return "None";
    case TimeZone:
        return "TimeZone";
    case NetworkOperator:
        return "NetworkOperator";
    case SimCard:
        return "SimCard";
    case Country:
        return "Country";
    case IpAllow:
        return "IpAllow";
    case Language:
        return "Language";
    case Emulator:
        return "Emulator";
    }
    return "Unknown";
}

} // namespace

RiskCheckResult RiskCheckResult::Pass() {
    return {true, RiskHitRuleType::None, {}};
}

RiskCheckResult RiskCheckResult::Banned(RiskHitRuleType rule, std::optional<std::string> reason) {
    return {false, rule, std::move(reason).value_or("")};
}

std::string RiskCheckResult::ToString() const {
    return Base::Format("RiskCheckResult(Passed={0}, HitRuleType={1}, Reason={2})", m_Passed ? "True" : "False",
                        NameOf(m_HitRuleType), m_Reason);
}

bool RiskControlConfig::IsValid() const {
    return TimeZone || NetworkOperator || SimCard || Country || IpAllow || Language || Emulator;
}

std::shared_ptr<RiskControlConfig> RiskControlConfig::FromJson(std::string_view text) {
    const Base::Value root = Base::Json::Parse(text);
    if (root.IsNull()) {
        return nullptr;
    }
    if (!root.IsMap()) {
        throw Base::FormatException(Base::Format("A risk configuration is an object, not {0}.", root.KindName()));
    }
    const Base::ValueMap& map = root.AsMap();
    auto config = std::make_shared<RiskControlConfig>();
    config->TimeZone = ListRule(map, "timeZone");
    config->NetworkOperator = ListRule(map, "networkOperator");
    if (const Base::ValueMap* sim = ReadObject(map, "simCard")) {
        config->SimCard =
            SimCardRuleConfig{.Enabled = ReadBool(*sim, "enabled"), .RequireSim = ReadBool(*sim, "requireSim")};
    }
    config->Country = ListRule(map, "country");
    if (const Base::ValueMap* ip = ReadObject(map, "ipAllow")) {
        config->IpAllow = IpAllowRuleConfig{.Enabled = ReadBool(*ip, "enabled")};
    }
    config->Language = ListRule(map, "language");
    if (const Base::ValueMap* emulator = ReadObject(map, "emulator")) {
        config->Emulator = EmulatorRuleConfig{.Enabled = ReadBool(*emulator, "enabled")};
    }
    return config;
}

std::shared_ptr<RiskControlConfig> RiskControlConfig::BuiltIn() {
    auto config = std::make_shared<RiskControlConfig>();
    config->TimeZone =
        RiskRuleConfig{true, {{"GMT+08:00", "Asia/Shanghai", "Asia/Chongqing", "Asia/Harbin", "Asia/Urumqi"}}};
    config->NetworkOperator = RiskRuleConfig{
        true, {{"46000", "46001", "46002", "46003", "46005", "46006", "46007", "46008", "46009", "46011"}}};
    config->SimCard = SimCardRuleConfig{.Enabled = false, .RequireSim = false};
    config->Country = RiskRuleConfig{true, {{"CN"}}};
    config->IpAllow = IpAllowRuleConfig{.Enabled = true};
    config->Language = RiskRuleConfig{true, {{"zh"}}};
    config->Emulator = EmulatorRuleConfig{.Enabled = true};
    return config;
}

void RiskControl::CheckRisk(Callback onComplete) {
    RunCheck(nullptr, onComplete);
}

void RiskControl::CheckRisk(const std::shared_ptr<RiskControlConfig>& config, Callback onComplete) {
    RunCheck(config, onComplete);
}

void RiskControl::CheckRisk(const std::optional<std::string>& configJson, Callback onComplete) {
    if (!configJson || Base::IsBlank(*configJson)) {
        return RunCheck(nullptr, onComplete);
    }
    std::shared_ptr<RiskControlConfig> config;
    try {
        config = RiskControlConfig::FromJson(*configJson);
    } catch (const std::exception& error) {
        NYX_LOG("[RiskControl] Failed to parse config json: {0}", MessageOf(error));
        return Deliver({}, RiskCheckResult::Pass(), onComplete);
    }
    RunCheck(config, onComplete);
}

void RiskControl::ClearBannedCache() {
    {
        const std::lock_guard lock(TheGate().Mutex);
        TheGate().Banned.clear();
    }
    Engine::Preferences::DeleteKey(BANNED_USERS_KEY);
    Engine::Preferences::Save();
    NYX_LOG("[RiskControl] Banned cache cleared");
}

std::optional<bool> RiskWire::DecodeIpAllow(std::string_view body, const std::string& nonce) {
    return nonce.empty() ? std::nullopt : NYX::DecodeIpAllow(body, nonce);
}

std::set<std::string> RiskWire::DecodeBanned(const std::string& stored) {
    return NYX::DecodeBanned(stored);
}

std::string RiskWire::SealBanned(const std::set<std::string>& banned) {
    return NYX::SealBanned(banned);
}

} // namespace NYX
