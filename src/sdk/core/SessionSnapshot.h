#pragma once

#include <memory>
#include <optional>
#include <string>

namespace NYX {

/// What requests and reports need of the state that the main thread owns, in a form that any thread may hold.
struct SessionSnapshot {
    /// The main thread gets the live values; other threads get those last published.
    [[nodiscard]] static std::shared_ptr<const SessionSnapshot> Current();
    /// Main thread. The pump calls it; so does whoever changes a token, for other threads to see that at once.
    static void Publish();

    /// Nothing while the hub has no application parameters.
    std::optional<std::string> ClientId;
    std::string SdkVersion;
    std::string AccountId;
    std::string AccountToken;
    std::string CharacterId;
    std::string CharacterToken;
    std::string Udid;
    std::string DeviceId;
    std::string DeviceInfo;
    std::string BundleId;
    std::string OSVersion;
    std::string CountryCode;
    std::string LanguageCode;

    /// SdkVersion without its leading "v".
    [[nodiscard]] std::string SdkVersionNumber() const;
};

} // namespace NYX
