#pragma once

#include "integrations/hub/Providers.h"

namespace Testing {

/// An application's provider, which answers from its public fields.
class FakeProvider final : public KVN::ISDKInfoProvider, public KVN::IBackupNamesProvider {
public:
    bool IsDebug = false;
    bool IsDomestic = false;
    bool IsX86 = false;
    bool IsChromeOS = false;
    std::string Address;
    std::string BackupAddress;
    std::string Udid = "device-1";
    int64_t Player = 77;

    bool Debug() const override { return IsDebug; }
    std::string ChannelIdentifier() const override { return "store"; }
    std::string BundleID() const override { return "com.kvn.test"; }
    std::string NameAddress() const override { return Address; }
    NYX::Env Env() const override { return NYX::Env::beta; }
    std::string ClientKey() const override { return "test-client-key"; }
    std::string GameID() const override { return "q9"; }
    std::string UDID() const override { return Udid; }
    std::string GameVersion() const override { return "1.2.3"; }
    bool DomesticEdition() const override { return IsDomestic; }
    bool UserPrivacyAuthorized() const override { return true; }
    bool X86() const override { return IsX86; }
    bool ChromeOS() const override { return IsChromeOS; }
    std::string NamesAddress2() const override { return BackupAddress; }
    std::string NamesAddress3() const override { return {}; }
    int64_t PlayerID() const override { return Player; }
    float PayTotal() const override { return 0; }
    int32_t ServerID() const override { return 1; }
    std::string PlayerName() const override { return "Ada"; }
    bool IsInnerCharge() const override { return false; }
    std::shared_ptr<NYX::PayConfig> PayConfig() const override { return nullptr; }
};

} // namespace Testing
