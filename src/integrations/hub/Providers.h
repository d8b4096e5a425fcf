// What the application and the game tell the outside-SDK modules and the platform SDK.
#pragma once

#include "core/sdk/SDKBase.h"
#include "sdk/core/SDKAppInfo.h"

#include <cstdint>
#include <memory>
#include <string>

namespace NYX {
class PayConfig;
}

namespace KVN {

class IAppInfoProvider : public virtual ISDKContext {
public:
    /// The distribution channel.
    [[nodiscard]] virtual std::string ChannelIdentifier() const = 0;
    [[nodiscard]] virtual std::string BundleID() const = 0;
    /// The first address of the name service.
    [[nodiscard]] virtual std::string NameAddress() const = 0;
    [[nodiscard]] virtual NYX::Env Env() const = 0;
    [[nodiscard]] virtual std::string ClientKey() const = 0;
    [[nodiscard]] virtual std::string GameID() const = 0;
    /// The device's identifier.
    [[nodiscard]] virtual std::string UDID() const = 0;
    [[nodiscard]] virtual std::string GameVersion() const = 0;
    /// Whether this is the mainland edition.
    [[nodiscard]] virtual bool DomesticEdition() const = 0;
    [[nodiscard]] virtual bool UserPrivacyAuthorized() const = 0;
    [[nodiscard]] virtual bool X86() const = 0;
    [[nodiscard]] virtual bool ChromeOS() const = 0;
};

/// Further addresses of the name service; either may be empty.
class IBackupNamesProvider {
public:
    virtual ~IBackupNamesProvider() = default;
    [[nodiscard]] virtual std::string NamesAddress2() const = 0;
    [[nodiscard]] virtual std::string NamesAddress3() const = 0;
};

/// Adds the current player.
class ISDKInfoProvider : public virtual IAppInfoProvider {
public:
    [[nodiscard]] virtual int64_t PlayerID() const = 0;
    [[nodiscard]] virtual float PayTotal() const = 0;
    [[nodiscard]] virtual int32_t ServerID() const = 0;
    [[nodiscard]] virtual std::string PlayerName() const = 0;
    /// Whether the player is one of the studio's test payers.
    [[nodiscard]] virtual bool IsInnerCharge() const = 0;
    [[nodiscard]] virtual std::shared_ptr<NYX::PayConfig> PayConfig() const = 0;
};

/// One purchase; the game implements it.
class IPurchaseInfo {
public:
    virtual ~IPurchaseInfo() = default;
    [[nodiscard]] virtual bool IsOldUser() const = 0;
    /// The product's name.
    [[nodiscard]] virtual std::string Name() const = 0;
    [[nodiscard]] virtual float Price() const = 0;
    [[nodiscard]] virtual std::string Currency() const = 0;
    [[nodiscard]] virtual std::string ProductType() const = 0;
    [[nodiscard]] virtual std::string ProductId() const = 0;
    [[nodiscard]] virtual int32_t ItemCount() const = 0;
    /// The payment provider.
    [[nodiscard]] virtual std::string Provider() const = 0;
    [[nodiscard]] virtual std::string OrderID() const = 0;
};

} // namespace KVN
