/*
 * Answers questions about the build, the device and the run by asking the engine, the preferences,
 * the SDK and the content manifest. Answers worth keeping, and the flags that the boot sets, share
 * one Cache held in a Renewable tied to Boot::ProcessStates(); other answers are worked out again
 * on each call. EntranceType picks the environment, and ByEntrance turns that choice into the name
 * for Env and the key for ClientKey. CheckEmulator has to run, and its answer has to arrive,
 * before IsEmulator can tell anything.
 */
#include "boot/application/AppInfos.h"

#include "app/config/GameConfig.h"
#include "app/device/PlatformUtil.h"
#include "base/io/Path.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "boot/ProcessState.h"
#include "boot/application/AppSettings.h"
#include "content/manifest/BundleSourceMgr.h"
#include "core/device/AndroidUtility.h"
#include "core/log/D.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "resources/facade/ResourceMgr.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/foundation/Foundation.h"

#include <fmt/ranges.h>

namespace KVN {
namespace {

using Engine::Application;
using Engine::PlatformKind;
using Engine::Preferences;

// An empty optional means "not asked yet", which differs from an answer that is empty or false, so
// an empty channel is kept and not asked for again. The two plain flags change only through their
// setters.
struct Cache {
    std::optional<DottedVersion> ClientVersion;
    std::optional<std::string> ChannelIdentifier;
    std::optional<std::string> ProductGroup;
    std::optional<bool> IsEmulator;
    bool IsIntranet = false;
    bool AirTest = false;
};

Cache& Cached() {
    static Base::Renewable<Cache> s_Cache(Boot::ProcessStates());
    return *s_Cache;
}

// Runs `compute` only while the slot is empty and returns a reference into the slot, valid no
// longer than the Cache that holds it. If `compute` throws, the slot stays empty and the next call
// tries again.
template <class T, class Compute>
const T& Once(std::optional<T>& slot, Compute compute) {
    if (!slot) {
        slot = compute();
    }
    return *slot;
}

// The three values have one type, so the compiler will not notice a swapped order. Whatever is
// neither Dev nor Beta gets `gold`: a debug run whose stored preference is 7 counts as gold.
template <class T>
T ByEntrance(T dev, T beta, T gold) {
    const EnvironmentType type = AppInfos::EntranceType();
    return type == EnvironmentType::Dev ? dev : type == EnvironmentType::Beta ? beta : gold;
}

std::string ChannelParameter(const std::string& key) {
    return NYX::SDKAuth::GetChannelCustomParams(key).value_or("");
}

} // namespace

DottedVersion::DottedVersion(std::string_view text) {
    for (const auto& part : Base::Split(text, '.')) {
        // A part that is not an int32 becomes -1, so one test for negatives rejects it too: "1.x"
        // gives {1, -1} and throws, while "1.4.2" gives {1, 4, 2}.
        m_Components.push_back(Base::TryParse<int32_t>(part).value_or(-1));
    }
    // The count is tested first because std::ranges::min needs at least one element.
    if (m_Components.size() < 2 || m_Components.size() > 4 || std::ranges::min(m_Components) < 0) {
        throw Base::FormatException(fmt::format("'{}' is not a version of two to four numbers.", text));
    }
}

std::string DottedVersion::ToString() const {
    return fmt::format("{}", fmt::join(m_Components, "."));
}

// IsDebug is read on each call, so when a deep link turns it on during the run, Env and ClientKey
// move from gold to the preference's choice, which is Beta if nothing was stored.
EnvironmentType AppInfos::EntranceType() {
    constexpr auto Default = static_cast<int32_t>(EnvironmentType::Beta);
    return IsDebug ? static_cast<EnvironmentType>(Preferences::GetInt(EnvironmentPrefKey, Default))
                   : EnvironmentType::Gold;
}

std::string AppInfos::Env() {
    return ByEntrance<const char*>("dev", "beta", "gold");
}

std::string AppInfos::ClientKey() {
    const AppSettings& settings = AppSettings::Current();
    return ByEntrance(settings.DevClientKey, settings.BetaClientKey, settings.ReleaseClientKey);
}

std::string AppInfos::Version() {
    return Application::Version();
}

bool AppInfos::IsIntranet() {
    return Cached().IsIntranet;
}

void AppInfos::SetIsIntranet(bool value) {
    Cached().IsIntranet = value;
}

bool AppInfos::AirTest() {
    return Cached().AirTest;
}

void AppInfos::SetAirTest(bool value) {
    Cached().AirTest = value;
}

const DottedVersion& AppInfos::ClientVersion() {
    return Once(Cached().ClientVersion, [] { return DottedVersion(Version()); });
}

// With Version "1.4.2" and nothing downloaded this gives "1.4.2.50781". It throws as ClientVersion
// does on a malformed version.
std::string AppInfos::ResVersion() {
    return ClientVersion().ToString() + "." + CachedHotfixVersion();
}

// Falls back to BuildVersion in three cases: no cached sources, no source of that name, or a
// source whose latest version is empty.
std::string AppInfos::CachedHotfixVersion() {
    const auto sources = ResourceManagement::BundleSourceMgr::Cached();
    const auto hotfix = sources ? sources->Get(HotfixSourceName) : nullptr;
    const std::string version = hotfix ? hotfix->LatestVersion() : std::string();
    return version.empty() ? BuildVersion : version;
}

std::string AppInfos::HotfixVersion() {
    const std::string path =
        Base::Replace(Base::Path::Combine(KVNConfig::GameConfig::ResRoot(), "hotfixVersion.txt"), "\\", "/");
    if (ResourceMgr::Exists(path, true)) {
        return ResourceMgr::LoadText(path);
    }
    return PlatformUtil::GetPlatformName() == "ENGINE" ? Version() + ".0" : std::string();
}

std::string AppInfos::BundleID() {
    // The PC edition has the same identifier, but a device that cannot say what it is still fails the call.
    (void)IsPC();
    return Application::Identifier();
}

const std::string& AppInfos::ChannelIdentifier() {
    return Once(Cached().ChannelIdentifier, GetChannelIdentifier);
}

const std::string& AppInfos::ProductGroup() {
    return Once(Cached().ProductGroup, GetProductGroup);
}

// Empty both on a platform without channels and where the SDK has no such parameter, so callers
// cannot tell the two apart.
std::string AppInfos::GetChannelIdentifier() {
    const PlatformKind platform = Application::Platform();
    const bool hasChannel = platform == PlatformKind::Android || platform == PlatformKind::Windows;
    return hasChannel ? ChannelParameter("channel_identifier") : std::string();
}

std::string AppInfos::GetProductGroup() {
    switch (Application::Platform()) {
    case PlatformKind::Windows:
        return ChannelParameter("product_group");
    case PlatformKind::IOS:
        return "ios";
    case PlatformKind::Android:
        return Android::AndroidUtility::GetStringFromMetaData("productGroup").value_or("");
    default:
        return {};
    }
}

bool AppInfos::IsGooglePCSimulator() {
    return PlatformUtil::IsGooglePCSimulator();
}

bool AppInfos::IsGooglePC() {
    return PlatformUtil::IsGooglePC();
}

void AppInfos::CheckEmulator() {
    if (Application::Platform() != PlatformKind::Android || Application::IsEditor()) {
        Cached().IsEmulator = false;
        return;
    }
    using Answer = NYX::Foundation::CheckEmulatorResult;
    // The callback looks the Cache up again when it runs instead of holding a reference from now.
    // Any answer but True counts as no emulator.
    NYX::Foundation::CheckEmulatorAsync([](Answer answer) { Cached().IsEmulator = answer == Answer::True; });
}

bool AppInfos::IsEmulator() {
    if (!Cached().IsEmulator) {
        D::Error("Emulator is not set.");
    }
    return Cached().IsEmulator.value_or(false);
}

Base::Task<std::optional<NYX::EmulatorWhitelistCheckResult>> AppInfos::CheckEmulatorWhitelist() {
    using Result = std::optional<NYX::EmulatorWhitelistCheckResult>;
    const Base::CompletionSource<Result> answer;
    // A check that failed has no answer.
    NYX::SDKAuthImplement::Instance().CheckEmulatorWhitelist(
        [answer](NYX::AuthV3CallbackCode code, const std::string&, const NYX::EmulatorWhitelistCheckResult& data) {
            // The callback owns its own copy of the source, since this function has returned by
            // the time a late answer comes. Failure completes the task with nullopt, so the
            // awaiting side must test for a value.
            answer.TrySetResult(code == NYX::AuthV3CallbackCode::AUTH_SUCCESS ? Result(data) : std::nullopt);
        });
    return answer.GetTask();
}

// The stored consent is read only in the mainland edition on Android; elsewhere an earlier
// condition already gives true.
bool AppInfos::IsUserPrivacyAuthorized() {
    return Application::Platform() != PlatformKind::Android || !IsDomesticEdition || IsDomesticUserPrivacyAuthorized();
}

bool AppInfos::IsDomesticUserPrivacyAuthorized() {
    return Preferences::GetInt(AuthorizedPrefKey) == 1;
}

void AppInfos::SetUserPrivacyAuthorized() {
    Preferences::SetInt(AuthorizedPrefKey, 1);
}

} // namespace KVN
