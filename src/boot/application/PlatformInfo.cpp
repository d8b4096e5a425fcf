#include "boot/application/PlatformInfo.h"

#include "core/log/D.h"
#include "platform/engine/Preferences.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/foundation/ZROpenUDID.h"

namespace KVN {

using Engine::Preferences;

std::string PlatformInfo::GetUDID() {
    if (!m_UDIDAvailable) {
        D::Error("UDID service not available for now");
        return {};
    }
    if (!m_Udid.empty()) {
        return m_Udid;
    }
    if (Preferences::GetString(AdvertisingIdKey).empty()) {
        D::Error("Google 广告ID还未正确初始化");
    }
    const std::string universal = GetUniversalUDID();
    m_Udid = universal.empty() ? NYX::Foundation::GetUDID() + GetUdidSuffix().append(UdidTail) : universal;
    return m_Udid;
}

bool PlatformInfo::TryGetUDID(std::string& udid) {
    udid = m_UDIDAvailable ? GetUDID() : std::string();
    return m_UDIDAvailable;
}

std::string PlatformInfo::GetUniversalUDID() {
    return Preferences::GetString(UniversalUdidKey);
}

void PlatformInfo::SetUniversalUdid(std::string_view udid) {
    Preferences::SetString(UniversalUdidKey, udid);
    Preferences::Save();
    ClearUDID();
}

std::string PlatformInfo::GetUdidSuffix() {
    return Preferences::GetString(UdidSuffixKey);
}

void PlatformInfo::SaveUDIDSuffix(std::string_view suffix) {
    Preferences::SetString(UdidSuffixKey, suffix);
    Preferences::Save();
}

void PlatformInfo::CreateNewUDIDSuffix(std::string_view suffix) {
    SaveUDIDSuffix(suffix);
    ClearUDID();
}

std::string PlatformInfo::GetAndroidID() {
    return NYX::ZROpenUDID::GetAndroidID();
}

std::string PlatformInfo::GetGUID() {
    return NYX::ZROpenUDID::GetGUID();
}

std::string PlatformInfo::GetADID() {
    return NYX::ZROpenUDID::GetADID();
}

std::string PlatformInfo::GetGoogleAID() {
    return NYX::ZROpenUDID::GetGAID();
}

} // namespace KVN
