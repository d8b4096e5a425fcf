#pragma once

#include "core/singletons/Singleton.h"

#include <string>
#include <string_view>

namespace KVN {

/// The identifier by which the SDKs, analytics and crash reports know this installation. Main thread only.
class PlatformInfo final : public Utility::Singleton<PlatformInfo> {
public:
    // Keys of the preferences.
    static constexpr std::string_view UdidSuffixKey = "udid_suffix_key";
    static constexpr std::string_view UniversalUdidKey = "universal_udid_key";
    static constexpr std::string_view ServerIdKey = "preferred_server_id";
    /// The device bridge stores the advertising identifier here when it arrives.
    static constexpr std::string_view AdvertisingIdKey = "player_adid";

    static constexpr std::string_view UdidTail = "@0077";

    [[nodiscard]] bool UDIDAvailable() const noexcept { return m_UDIDAvailable; }
    /// The boot calls it once the advertising identifier has had its chance to arrive.
    void MarkUDIDAvailable(bool available) noexcept { m_UDIDAvailable = available; }

    /// The universal identifier, or else the device's with the suffix and the tail. It stays the same until it is
    /// cleared. Empty, with an error logged, while it is not available.
    [[nodiscard]] std::string GetUDID();
    bool TryGetUDID(std::string& udid);
    void ClearUDID() noexcept { m_Udid.clear(); }

    [[nodiscard]] static std::string GetUniversalUDID();
    /// An empty text goes back to the device's identifier.
    void SetUniversalUdid(std::string_view udid);
    [[nodiscard]] static std::string GetUdidSuffix();
    /// Only the second also changes the identifier of this run.
    static void SaveUDIDSuffix(std::string_view suffix);
    void CreateNewUDIDSuffix(std::string_view suffix);

    [[nodiscard]] static std::string GetAndroidID();
    [[nodiscard]] static std::string GetGUID();
    [[nodiscard]] static std::string GetADID();
    [[nodiscard]] static std::string GetGoogleAID();

private:
    bool m_UDIDAvailable = false;
    std::string m_Udid;
};

} // namespace KVN
