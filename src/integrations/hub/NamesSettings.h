#pragma once

#include "core/settings/ProjectSettings.h"

#include <string>
#include <vector>

namespace KVN {

/// Where the platform SDK begins: the name service's addresses, by environment and edition.
class NamesSettings final : public Settings::KVNProjectSetting<NamesSettings> {
public:
    std::string BaiduAppKey;
    std::string BaiduAppSecret;
    std::string DomesticGoldNamesAddress;
    std::string DomesticBetaNamesAddress;
    std::string GoldNamesAddress;
    std::string GoldNamesAddress2;
    std::string GoldNamesAddress3;
    std::string BetaNamesAddress;
    std::string BetaNamesAddress2;
    std::string BetaNamesAddress3;
    std::string DevNamesAddress;
    /// Base URLs of the chat service, among which the SDK picks the fastest: an overseas one, the mainland one, then
    /// two more overseas. The SDK refuses to start without any.
    std::vector<std::string> CDNUrls;

    static void RegisterType();
};

} // namespace KVN
