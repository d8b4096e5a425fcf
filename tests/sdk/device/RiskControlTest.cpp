/*
 * Runs RiskControl::CheckRisk against scripted device facts, an IP service on the development
 * server and a stored list of banned devices. Region rules are judged from what RiskInfoClass
 * reports, ipAllow from the server's answer. A hit bans the device in a cache that is also written
 * encrypted to Preferences; from then on a check is refused without naming a rule, so a test that
 * wants another verdict calls ClearBannedCache first. An IP question that gets no readable answer
 * lets the device pass. The openssl command line reads and writes the stored list independently of
 * the SDK's own code.
 */
#include "sdk/device/risk/RiskControl.h"

#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/crypto/Digest.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "devserver/services/riskgate/IpAllow.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/Channel.h"
#include "host/simulated/studio/RiskInfo.h"
#include "platform/engine/Preferences.h"
#include "sdk/core/SDKSettings.h"
#include "support/assets/Assets.h"
#include "support/sdk/OnlineSdkTest.h"

#include <cstdio>

namespace {

using namespace NYX;
using namespace Simulated;
using DevServer::IpAllow;
using Rule = RiskHitRuleType;
using Engine::Preferences;
using testing::IsEmpty;
using testing::SizeIs;

constexpr const char* RegionOnly = R"({"timeZone":{"enabled":true,"blacklist":["Asia/Shanghai"]},
    "networkOperator":{"enabled":true,"blacklist":["46001"]},"simCard":{"enabled":true,"requireSim":true},
    "country":{"enabled":true,"blacklist":["CN"]},"language":{"enabled":true,"blacklist":["zh"]}})";
constexpr const char* IpOnly = R"({"ipAllow":{"enabled":true}})";

// The stored list holds these digests instead of device identifiers. The fixed suffix has to match
// the one RiskControl appends, or no entry would be recognised.
std::string LoginIdOf(const std::string& deviceId) {
    return Base::Md5Hex(deviceId + "Qe4&Tb8%Hs1@Yk6j");
}

/// What openssl prints for `command`, given the default key and IV of the stored list.
std::string OpenSsl(std::string_view input, std::string_view options) {
    // printf '%s' adds no line break, which would otherwise be encrypted with the text. -a -A
    // keeps the base64 on one line, and -K and -iv want hex. The input stands in single quotes, so
    // it must not contain one itself.
    const std::string command =
        Base::Format("printf '%s' '{0}' | openssl enc {1} -aes-128-cbc -a -A -K {2} -iv {3}", input, options,
                     Base::ToHex(Base::AsBytes("Gd5Vh3cZ8uF1bN6t")), Base::ToHex(Base::AsBytes("Wq2pL9xS4rT7mE0c")));
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    // Output longer than the buffer arrives in pieces and is joined. If the pipe could not be
    // opened the loop is skipped and the result is empty.
    for (char buffer[256]; pipe && fgets(buffer, sizeof buffer, pipe);) {
        output += buffer;
    }
    if (pipe) {
        pclose(pipe);
    }
    return std::string(Base::Trim(output));
}

std::string OpenSslDecrypt(std::string_view base64) {
    return OpenSsl(base64, "-d");
}

std::string OpenSslEncrypt(std::string_view plain) {
    return OpenSsl(plain, "");
}

class RiskGate : public Testing::OnlineSdkTest {
protected:
    RiskGate() {
        EnableLogs();
        Discover();
    }

    /// Runs one check and steps until it has answered; a second answer fails the test.
    template <class Config>
    std::optional<RiskCheckResult> Check(const Config& config, double limit = 30) {
        // Shared with the callback because Check may return at its limit while an answer is still
        // to come; a reference to a local vector would dangle by then.
        auto heard = std::make_shared<std::vector<RiskCheckResult>>();
        RiskControl::CheckRisk(config, [heard](const RiskCheckResult& result) {
            EXPECT_TRUE(Base::MainThread::IsCurrent());
            heard->push_back(result);
        });
        StepUntil([&] { return !heard->empty(); }, limit);
        StepFor(0.5);
        EXPECT_THAT(*heard, testing::SizeIs(testing::Le(1)));
        return heard->empty() ? std::nullopt : std::optional(heard->front());
    }

    IpAllow m_IpAllow{Server()};
};

TEST_F(RiskGate, JudgesTheRegionRulesInOrder) {
    struct Case {
        const char* Method;
        Base::Value Fact;
        Rule Hit;
        const char* Reason;
    };
    // Matching ignores case: asia/shanghai hits the listed Asia/Shanghai. The language is also
    // trimmed and lowered before it is quoted, so " ZH " is reported as zh. The SIM operator falls
    // under the network operator rule, with its own wording in the reason.
    const Case cases[] = {
        {"getTimeZoneId", "asia/shanghai", Rule::TimeZone, "TimeZone [asia/shanghai] is in blacklist"},
        {"getNetworkOperator", "46001", Rule::NetworkOperator, "NetworkOperator [46001] is in blacklist"},
        {"getSimOperator", "46001", Rule::NetworkOperator, "NetworkOperator [SimOperator: 46001] is in blacklist"},
        {"isSimReady", false, Rule::SimCard, "SIM card is required but not ready"},
        {"getCountryCode", "cn", Rule::Country, "Country [cn] is in blacklist"},
        {"getPrimaryLanguageCode", " ZH ", Rule::Language, "Language [zh] is in blacklist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Method);
        ScriptResult(RiskInfoClass, c.Method, c.Fact);
        const auto result = Check(RegionOnly);
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->Passed());
        EXPECT_EQ(result->HitRuleType(), c.Hit);
        EXPECT_EQ(result->Reason(), c.Reason);
        Unscript(RiskInfoClass, c.Method);
        // The hit has banned the device; without this the next case would hear that it is already
        // banned instead of its own rule.
        RiskControl::ClearBannedCache();
    }
    // An American phone passes, and the time zone that was listed first cannot hide a later rule.
    EXPECT_TRUE(Check(RegionOnly)->Passed());
    // An empty time zone matches no entry, so judging goes on to the country.
    ScriptResult(RiskInfoClass, "getTimeZoneId", "");
    ScriptResult(RiskInfoClass, "getCountryCode", "CN");
    EXPECT_EQ(Check(RegionOnly)->HitRuleType(), Rule::Country);
    EXPECT_TRUE(m_IpAllow.Nonces().empty());
}

TEST_F(RiskGate, AsksForTheIpAllowanceAndReadsTheSealedVerdict) {
    EXPECT_TRUE(Check(IpOnly)->Passed());
    const auto asked = Server().Requests(IpAllow::Route);
    ASSERT_THAT(asked, SizeIs(1));
    EXPECT_EQ(asked[0].Method, "POST");
    EXPECT_EQ(asked[0].Parameters.find("client_id")->second, "q9:1.2.3");
    const std::string nonce = asked[0].Field("nonce");
    EXPECT_THAT(nonce, testing::MatchesRegex("[0-9a-f]{6,32}"));

    // A reply that cannot be unsealed gives no verdict, and the rule is skipped with a log line.
    m_IpAllow.SetAnswer(IpAllow::Answer::BadTag);
    EXPECT_TRUE(Check(IpOnly)->Passed());
    EXPECT_TRUE(Logged("[RiskControl] ipAllow skipped: decrypt or parse failed"));

    // An answer without a verdict counts as a refusal.
    m_IpAllow.SetAnswer(IpAllow::Answer::NoVerdict);
    auto result = Check(IpOnly);
    EXPECT_EQ(result->HitRuleType(), Rule::IpAllow);
    EXPECT_EQ(result->Reason(), "IP not allowed by Name /ipallow");
    // Lifts the ban left by the missing verdict, so that the next check asks the server again.
    RiskControl::ClearBannedCache();

    m_IpAllow.SetAnswer(IpAllow::Answer::Deny);
    result = Check(IpOnly);
    EXPECT_EQ(result->ToString(), "RiskCheckResult(Passed=False, HitRuleType=IpAllow, "
                                  "Reason=IP not allowed by Name /ipallow)");
    // From now on the device is refused at once, whatever the server says.
    m_IpAllow.SetAnswer(IpAllow::Answer::Allow);
    result = Check(IpOnly);
    EXPECT_EQ(result->HitRuleType(), Rule::None);
    EXPECT_EQ(result->Reason(), "Device is already banned");
    // Four questions for five checks: allowed, bad tag, no verdict, denied. The fifth was answered
    // from the ban.
    EXPECT_THAT(Server().Requests(IpAllow::Route), SizeIs(4));
}

TEST_F(RiskGate, PassesAfterFiveSecondsOfSilence) {
    Server().Inject(IpAllow::Route, {.Stall = true});
    auto heard = std::make_shared<std::vector<RiskCheckResult>>();
    RiskControl::CheckRisk(IpOnly, [heard](const RiskCheckResult& result) { heard->push_back(result); });
    // 3.5 seconds are within the five second limit; the next 2 bring the total to 5.5, past it.
    StepFor(3.5, 0.25);
    EXPECT_THAT(*heard, IsEmpty());
    StepFor(2, 0.25);
    ASSERT_THAT(*heard, SizeIs(1));
    EXPECT_TRUE(heard->front().Passed());
    EXPECT_TRUE(Logged("[RiskControl] ipAllow skipped: callback timeout"));
    // The late answer is dropped.
    Server().Release();
    StepFor(2);
    EXPECT_THAT(*heard, SizeIs(1));
}

TEST_F(RiskGate, StoresTheBanSoThatOpenSslReadsIt) {
    ScriptResult(RiskInfoClass, "getCountryCode", "CN");
    EXPECT_EQ(Check(RegionOnly)->HitRuleType(), Rule::Country);
    const std::string stored = Preferences::GetString(RiskControl::BANNED_USERS_KEY);
    EXPECT_EQ(OpenSslDecrypt(stored), Base::Format(R"(["{0}"])", LoginIdOf(RiskGaid)));
    EXPECT_THAT(FilesContaining(LoginIdOf(RiskGaid)), IsEmpty());

    RiskControl::ClearBannedCache();
    // Clearing removes the key itself rather than storing an empty list.
    EXPECT_FALSE(Preferences::HasKey(RiskControl::BANNED_USERS_KEY));
}

TEST_F(RiskGate, RefusesADeviceThatAnEarlierRunBanned) {
    // Without an advertising identifier the Android id names the device.
    ScriptResult(RiskInfoClass, "getGaid", Base::Value());
    // Two entries, of which the second is this device: foreign ids are loaded too and do not
    // hinder the match. The ban is looked at before the ipAllow rule, so no request reaches the
    // server.
    Preferences::SetString(RiskControl::BANNED_USERS_KEY,
                           OpenSslEncrypt(Base::Format(R"(["other","{0}"])", LoginIdOf("7c3e91a4b05d62f8"))));
    const auto result = Check(IpOnly);
    EXPECT_EQ(result->HitRuleType(), Rule::None);
    EXPECT_EQ(result->Reason(), "Device is already banned");
    EXPECT_TRUE(Logged("[RiskControl] Loaded 2 banned loginIds"));
    EXPECT_THAT(Server().Requests(IpAllow::Route), IsEmpty());
}

TEST_F(RiskGate, FailsOpen) {
    // Text that is no configuration passes without a rule.
    EXPECT_TRUE(Check(R"({"country": 5})")->Passed());
    EXPECT_TRUE(Logged("[RiskControl] Failed to parse config json: "));
    // A configuration without rules falls back to the built-in one, which asks for the IP allowance.
    EXPECT_TRUE(Check("{}")->Passed());
    EXPECT_THAT(Server().Requests(IpAllow::Route), SizeIs(1));
    // A device whose facts cannot be read is judged by what was read.
    ScriptFailure(RiskInfoClass, "getSimOperator", "no telephony");
    // The SIM operator call fails, but the network operator is still known and is enough for the
    // hit.
    ScriptResult(RiskInfoClass, "getNetworkOperator", "46001");
    EXPECT_EQ(Check(RegionOnly)->HitRuleType(), Rule::NetworkOperator);
}

TEST_F(RiskGate, ReportsAnEmulatorWhenAsked) {
    ScriptResult(EmulatorCheckerClass, "checkEmulatorBasic", 1);
    const auto result = Check(R"({"emulator":{"enabled":true}})");
    EXPECT_EQ(result->HitRuleType(), Rule::Emulator);
    EXPECT_EQ(result->Reason(), "Device reported as emulator by CheckEmulatorAsync");
}

TEST_F(RiskGate, TellsTheCallerOnceEvenWhenItThrows) {
    ScriptResult(RiskInfoClass, "getCountryCode", "CN");
    std::vector<bool> heard;
    RiskControl::CheckRisk(RegionOnly, [&](const RiskCheckResult& result) {
        heard.push_back(result.Passed());
        // The exception is caught and logged, and the answer counts as delivered. The second of
        // stepping below gives a repeated call time to show.
        throw Base::InvalidOperationException("the game failed");
    });
    StepFor(1);
    EXPECT_EQ(heard, std::vector{false});
    EXPECT_TRUE(Logged("[RiskControl] DeliverRiskCheckResult error: the game failed"));
}

TEST_F(RiskGate, KeepsTheStoredListWhenItCannotBeEncrypted) {
    // A key of the wrong size reads nothing and can write nothing; what an earlier run stored stays.
    const std::string stored = OpenSslEncrypt(R"(["other"])");
    Preferences::SetString(RiskControl::BANNED_USERS_KEY, stored);
    Testing::WriteSettings<SDKSettings>(
        Base::Format(R"({{"LogSecretKey": "{0}", "RiskEncryptionKey": "short"}})", LogSecretKey));
    // Takes up the short key before the first check: AES-128 needs 16 bytes and this one has 5, so
    // decrypting and encrypting both fail.
    SDKSettings::Reload();
    ScriptResult(RiskInfoClass, "getCountryCode", "CN");
    EXPECT_FALSE(Check(RegionOnly)->Passed());
    EXPECT_TRUE(Logged("[RiskControl] Decrypt failed: "));
    EXPECT_TRUE(Logged("[RiskControl] Encrypt failed: "));
    // The region rule still refuses the device, but the failed write leaves the old entry in
    // place; overwriting it would lose earlier bans.
    EXPECT_EQ(Preferences::GetString(RiskControl::BANNED_USERS_KEY), stored);
}

} // namespace
