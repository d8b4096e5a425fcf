#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace NYX {

enum class RiskHitRuleType { None, TimeZone, NetworkOperator, SimCard, Country, IpAllow, Language, Emulator };

/// The verdict of one risk check.
class RiskCheckResult {
public:
    [[nodiscard]] static RiskCheckResult Pass();
    /// A null reason reads as empty text.
    [[nodiscard]] static RiskCheckResult Banned(RiskHitRuleType rule, std::optional<std::string> reason);

    [[nodiscard]] bool Passed() const noexcept { return m_Passed; }
    [[nodiscard]] RiskHitRuleType HitRuleType() const noexcept { return m_HitRuleType; }
    [[nodiscard]] const std::string& Reason() const noexcept { return m_Reason; }
    [[nodiscard]] std::string ToString() const;

private:
    RiskCheckResult(bool passed, RiskHitRuleType rule, std::string reason)
        : m_Passed(passed), m_HitRuleType(rule), m_Reason(std::move(reason)) {}

    bool m_Passed;
    RiskHitRuleType m_HitRuleType;
    std::string m_Reason;
};

/// A list rule: the device fact must not be on `Blacklist`. Without a list the rule takes no part.
struct RiskRuleConfig {
    bool Enabled = false;
    std::optional<std::vector<std::string>> Blacklist;
};

struct SimCardRuleConfig {
    bool Enabled = false;
    bool RequireSim = false;
};

struct IpAllowRuleConfig {
    bool Enabled = false;
};

struct EmulatorRuleConfig {
    bool Enabled = false;
};

/// The rules of the gate. An absent rule is off.
struct RiskControlConfig {
    std::optional<RiskRuleConfig> TimeZone;
    std::optional<RiskRuleConfig> NetworkOperator;
    std::optional<SimCardRuleConfig> SimCard;
    std::optional<RiskRuleConfig> Country;
    std::optional<IpAllowRuleConfig> IpAllow;
    std::optional<RiskRuleConfig> Language;
    std::optional<EmulatorRuleConfig> Emulator;

    /// True when at least one rule is present.
    [[nodiscard]] bool IsValid() const;

    /// Keys match without regard to case and unknown ones are ignored. Null for the JSON text "null"; throws
    /// FormatException for text that is no JSON or holds a value of the wrong kind.
    [[nodiscard]] static std::shared_ptr<RiskControlConfig> FromJson(std::string_view text);
    /// What the gate uses when the application packages no configuration.
    [[nodiscard]] static std::shared_ptr<RiskControlConfig> BuiltIn();
};

/// Asks, before a login, whether this device may play. It fails open: a missing configuration, an internal error and
/// every failure or silence of the two remote checks let the device pass. A device that is blocked once is remembered
/// under a salted digest of its identifier, in the preferences and encrypted, and is refused at once from then on.
///
/// Start checks from the main thread. `onComplete` runs there, once per check, and may be empty.
class RiskControl {
public:
    using Callback = std::function<void(const RiskCheckResult& result)>;

    static constexpr const char* TAG = "[RiskControl]";
    static constexpr const char* BANNED_USERS_KEY = "RiskControl_BannedUsers";
    static constexpr const char* CONFIG_FILE_NAME = "risk_control_config.json";
    static constexpr int IpAllowWaitTimeoutMs = 5000;
    static constexpr int EmulatorCheckWaitTimeoutMs = 5000;

    RiskControl() = delete;

    static void CheckRisk(Callback onComplete);
    /// Uses `config` when it is valid, else the default configuration.
    static void CheckRisk(const std::shared_ptr<RiskControlConfig>& config, Callback onComplete);
    /// A blank text means the default configuration; text that does not parse passes the device.
    static void CheckRisk(const std::optional<std::string>& configJson, Callback onComplete);
    static void CheckRisk(const char* configJson, Callback onComplete) {
        CheckRisk(configJson ? std::optional<std::string>(configJson) : std::nullopt, std::move(onComplete));
    }

    /// Forgets every blocked device, in memory and in the preferences.
    static void ClearBannedCache();
};

/// The gate's readers of what reaches it from outside, open so that they can be fed directly.
namespace RiskWire {
/// The server's sealed ipallow answer under the request's nonce; nothing when it does not decode or the nonce is empty.
[[nodiscard]] std::optional<bool> DecodeIpAllow(std::string_view body, const std::string& nonce);
/// The stored list of blocked devices; empty when it does not read.
[[nodiscard]] std::set<std::string> DecodeBanned(const std::string& stored);
/// The stored form of `banned`; empty when it cannot be encrypted.
[[nodiscard]] std::string SealBanned(const std::set<std::string>& banned);
} // namespace RiskWire

} // namespace NYX
