#pragma once

#include "integrations/hub/Providers.h"

#include <string>
#include <string_view>

namespace KVN {

/// Hands AppInfos to the SDKs. It keeps nothing, so every answer is current.
class AppInfoProvider : public virtual IAppInfoProvider, public IBackupNamesProvider {
public:
    [[nodiscard]] std::string ChannelIdentifier() const override;
    [[nodiscard]] std::string BundleID() const override;
    [[nodiscard]] std::string NameAddress() const override { return GetNamesAddress(Env()); }
    [[nodiscard]] NYX::Env Env() const override;
    [[nodiscard]] std::string ClientKey() const override;
    [[nodiscard]] std::string GameID() const override;
    [[nodiscard]] std::string UDID() const override;
    [[nodiscard]] std::string GameVersion() const override;
    [[nodiscard]] bool DomesticEdition() const override;
    [[nodiscard]] bool UserPrivacyAuthorized() const override;
    [[nodiscard]] bool X86() const override;
    [[nodiscard]] bool ChromeOS() const override;
    [[nodiscard]] bool Debug() const override;
    [[nodiscard]] std::string NamesAddress2() const override { return GetNamesAddress2(Env()); }
    [[nodiscard]] std::string NamesAddress3() const override { return GetNamesAddress3(Env()); }

    /// Anything but "gold" and "beta" is dev.
    [[nodiscard]] static NYX::Env ParseEnv(std::string_view text);
    /// Empty, with an error logged, for an environment that the edition lacks. The mainland has no backups.
    [[nodiscard]] static std::string GetNamesAddress(NYX::Env env);
    [[nodiscard]] static std::string GetNamesAddress2(NYX::Env env);
    [[nodiscard]] static std::string GetNamesAddress3(NYX::Env env);
};

} // namespace KVN
