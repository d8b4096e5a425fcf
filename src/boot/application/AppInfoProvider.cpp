#include "boot/application/AppInfoProvider.h"

#include "boot/application/AppInfos.h"
#include "boot/application/PlatformInfo.h"
#include "core/settings/RecordOrDefaults.h"
#include "integrations/hub/NamesSettings.h"

namespace KVN {
namespace {

using Address = std::string NamesSettings::*;

const NamesSettings& Names() {
    return Settings::RecordOrDefaults<NamesSettings>();
}

std::string InternationalAddress(NYX::Env env, Address gold, Address beta) {
    switch (env) {
    case NYX::Env::gold:
        return Names().*gold;
    case NYX::Env::beta:
        return Names().*beta;
    case NYX::Env::dev:
        return Names().DevNamesAddress;
    }
    D::Error("Failed to resolve names address, env: {0}, domestic: {1}", env, false);
    return {};
}

std::string BackupAddress(NYX::Env env, Address gold, Address beta) {
    return AppInfos::IsDomesticEdition ? std::string() : InternationalAddress(env, gold, beta);
}

} // namespace

std::string AppInfoProvider::ChannelIdentifier() const {
    return AppInfos::ChannelIdentifier();
}

std::string AppInfoProvider::BundleID() const {
    return AppInfos::BundleID();
}

NYX::Env AppInfoProvider::Env() const {
    return ParseEnv(AppInfos::Env());
}

std::string AppInfoProvider::ClientKey() const {
    return AppInfos::ClientKey();
}

std::string AppInfoProvider::GameID() const {
    return std::string(AppInfos::GameID);
}

std::string AppInfoProvider::UDID() const {
    // The SDKs ask before the boot has the identifier, and again once it has: not knowing it yet is no error.
    std::string udid;
    static_cast<void>(PlatformInfo::I().TryGetUDID(udid));
    return udid;
}

std::string AppInfoProvider::GameVersion() const {
    return AppInfos::ResVersion();
}

bool AppInfoProvider::DomesticEdition() const {
    return AppInfos::IsDomesticEdition;
}

bool AppInfoProvider::UserPrivacyAuthorized() const {
    return AppInfos::IsUserPrivacyAuthorized();
}

bool AppInfoProvider::X86() const {
    return AppInfos::IsPC();
}

bool AppInfoProvider::ChromeOS() const {
    return AppInfos::IsGooglePC();
}

bool AppInfoProvider::Debug() const {
    return AppInfos::IsDebug;
}

NYX::Env AppInfoProvider::ParseEnv(std::string_view text) {
    return text == "gold" ? NYX::Env::gold : text == "beta" ? NYX::Env::beta : NYX::Env::dev;
}

std::string AppInfoProvider::GetNamesAddress(NYX::Env env) {
    if (!AppInfos::IsDomesticEdition) {
        return InternationalAddress(env, &NamesSettings::GoldNamesAddress, &NamesSettings::BetaNamesAddress);
    }
    if (env == NYX::Env::gold || env == NYX::Env::beta) {
        return env == NYX::Env::gold ? Names().DomesticGoldNamesAddress : Names().DomesticBetaNamesAddress;
    }
    D::Error("Failed to resolve domestic names address, env: {0}", env);
    return {};
}

std::string AppInfoProvider::GetNamesAddress2(NYX::Env env) {
    return BackupAddress(env, &NamesSettings::GoldNamesAddress2, &NamesSettings::BetaNamesAddress2);
}

std::string AppInfoProvider::GetNamesAddress3(NYX::Env env) {
    return BackupAddress(env, &NamesSettings::GoldNamesAddress3, &NamesSettings::BetaNamesAddress3);
}

} // namespace KVN
