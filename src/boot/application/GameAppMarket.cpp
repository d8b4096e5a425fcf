#include "boot/application/GameApp.h"

#include "boot/application/AppInfos.h"
#include "boot/application/AppSettings.h"
#include "core/device/AndroidUtility.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"

namespace KVN {
namespace {

using Engine::Application;

constexpr std::string_view FlexionIdentifier = "com.lumorax.zeb.flexion";

std::string DefaultStoreLink() {
    return "market://details?id=" + Application::Identifier();
}

std::string DomesticLink(const AppSettings& settings) {
    static constexpr std::pair<std::string_view, std::string AppSettings::*> Pages[] = {
        {ChannelIdentifiers::Main, &AppSettings::MainDownloadUrl},
        {ChannelIdentifiers::TouTiao, &AppSettings::TouTiaoUrl},
        {ChannelIdentifiers::Huawei, &AppSettings::HuaweiUrl},
        {ChannelIdentifiers::TapTap, &AppSettings::TapTapUrl},
        {ChannelIdentifiers::HaoYou, &AppSettings::HaoYouUrl},
    };
    for (const auto& [channel, page] : Pages) {
        if (channel == AppInfos::ChannelIdentifier()) {
            return settings.*page;
        }
    }
    D::Error("Unknown bundle channel: " + AppInfos::ChannelIdentifier());
    return settings.MainDownloadUrl;
}

/// One build that its distributor repackages for several stores, naming the store in the manifest.
std::string FlexionLink(const AppSettings& settings) {
    using Android::AndroidUtility;
    if (std::string link = AndroidUtility::GetStringFromMetaData("STOREINTENT").value_or(""); !link.empty()) {
        Engine::Log::Info("Read store link from manifest: " + link);
        return link;
    }
    const std::string channel = AndroidUtility::GetStringFromMetaData("CHANNEL").value_or("");
    Engine::Log::Info("OpenMarketInFlexion: " + channel);
    const std::string identifier = Application::Identifier();
    const std::pair<std::string_view, std::string> links[] = {
        {"amazon", "amzn://apps/android?p=" + identifier},
        {"samsungapps", "samsungapps://ProductDetail/" + identifier},
        {"onestore", settings.OneStoreUrl},
        {"xiaomi", "mimarket://details?id=" + identifier},
    };
    for (const auto& [store, link] : links) {
        if (store == channel) {
            return link;
        }
    }
    return DefaultStoreLink();
}

std::string MarketLink(const AppSettings& settings) {
    switch (Application::Platform()) {
    case Engine::PlatformKind::IOS:
        return "itms-apps://itunes.apple.com/app/id" +
               (AppInfos::IsDomesticEdition ? settings.DomesticAppStoreId : settings.AppStoreId);
    case Engine::PlatformKind::Android:
        if (AppInfos::IsDomesticEdition) {
            return DomesticLink(settings);
        }
        return Application::Identifier() == FlexionIdentifier ? FlexionLink(settings) : DefaultStoreLink();
    default:
        return settings.SearchUrl + Application::Identifier();
    }
}

} // namespace

void GameApp::OpenMarket() {
    Application::OpenUrl(MarketLink(AppSettings::Current()));
}

} // namespace KVN
