/*
 * Registers the name service settings, tying each key to a member of NamesSettings so that the
 * settings system can fill it. SDKHandler later takes CDNUrls from the registered type when it
 * starts the platform SDK.
 */
#include "integrations/hub/NamesSettings.h"

#include "core/settings/RegisterSetting.h"

namespace KVN {

void NamesSettings::RegisterType() {
    // The list is kept by hand: a member added to the class also needs a line here to be known to
    // the settings system.
    Settings::RegisterSetting<NamesSettings>()
        .Field("BaiduAppKey", &NamesSettings::BaiduAppKey)
        .Field("BaiduAppSecret", &NamesSettings::BaiduAppSecret)
        .Field("DomesticGoldNamesAddress", &NamesSettings::DomesticGoldNamesAddress)
        .Field("DomesticBetaNamesAddress", &NamesSettings::DomesticBetaNamesAddress)
        .Field("GoldNamesAddress", &NamesSettings::GoldNamesAddress)
        .Field("GoldNamesAddress2", &NamesSettings::GoldNamesAddress2)
        .Field("GoldNamesAddress3", &NamesSettings::GoldNamesAddress3)
        .Field("BetaNamesAddress", &NamesSettings::BetaNamesAddress)
        .Field("BetaNamesAddress2", &NamesSettings::BetaNamesAddress2)
        .Field("BetaNamesAddress3", &NamesSettings::BetaNamesAddress3)
        .Field("DevNamesAddress", &NamesSettings::DevNamesAddress)
        .Field("CDNUrls", &NamesSettings::CDNUrls);
}

} // namespace KVN
