#include "boot/RegisterTypes.h"

#include "boot/application/AppInfos.h"
#include "boot/application/AppSettings.h"
#include "boot/controller/GameBoot.h"
#include "boot/controller/GameBootConfig.h"
#include "boot/screens/RegisterScreens.h"
#include "core/settings/RegisterSetting.h"
#include "integrations/RegisterTypes.h"
#include "ui/RegisterTypes.h"
#include "world/RegisterTypes.h"
#include "world/cityscene/CityGroundCtrl.h"

#include <mutex>

namespace KVN::Boot {
namespace {

void RegisterSettings() {
    Reflect::Class<AddtionalBundleSource>()
        .Field("sourceName", &AddtionalBundleSource::sourceName)
        .Field("updateType", &AddtionalBundleSource::updateType);
    Settings::RegisterSetting<GameBootConfig>()
        .Field("additionalBundleSources", &GameBootConfig::additionalBundleSources)
        .Field("InstalledAssemblyGroups", &GameBootConfig::InstalledAssemblyGroups);
    Settings::RegisterSetting<AppSettings>()
        .Field("DevClientKey", &AppSettings::DevClientKey)
        .Field("BetaClientKey", &AppSettings::BetaClientKey)
        .Field("ReleaseClientKey", &AppSettings::ReleaseClientKey)
        .Field("AllowDebugLinks", &AppSettings::AllowDebugLinks)
        .Field("EvaluatorOnNetwork", &AppSettings::EvaluatorOnNetwork)
        .Field("InternalNetworkUrl", &AppSettings::InternalNetworkUrl)
        .Field("AppStoreId", &AppSettings::AppStoreId)
        .Field("DomesticAppStoreId", &AppSettings::DomesticAppStoreId)
        .Field("MainDownloadUrl", &AppSettings::MainDownloadUrl)
        .Field("TouTiaoUrl", &AppSettings::TouTiaoUrl)
        .Field("HuaweiUrl", &AppSettings::HuaweiUrl)
        .Field("TapTapUrl", &AppSettings::TapTapUrl)
        .Field("HaoYouUrl", &AppSettings::HaoYouUrl)
        .Field("OneStoreUrl", &AppSettings::OneStoreUrl)
        .Field("SearchUrl", &AppSettings::SearchUrl);
}

} // namespace

void RegisterTypes() {
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        Integrations::RegisterTypes();
        KVN::UI::RegisterTypes();
        KVN::World::RegisterTypes();
        KVN::World::Hooks::IsDebug = [] { return AppInfos::IsDebug; };
        const Reflect::ModuleScope module("KVN.Boot");
        RegisterSettings();
        GameBoot::RegisterType();
        RegisterScreens();
    });
}

} // namespace KVN::Boot
