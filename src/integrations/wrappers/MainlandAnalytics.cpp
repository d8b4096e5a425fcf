/*
 * Starts SolarEngine on mobile devices and forwards registrations and purchases to it, translating
 * the purchase's provider into a payment type. Beside it, BDA picks the UDID out of each suitable
 * context, and BaiduAppSettings makes its two strings known to the settings system.
 */
#include "integrations/wrappers/MainlandAnalytics.h"

#include "core/settings/RegisterSetting.h"
#include "integrations/hub/Providers.h"
#include "integrations/wrappers/ManifestText.h"
#include "platform/vendors/SolarEngine.h"
#include "platform/vendors/Vendor.h"

#include <array>

namespace KVN {
namespace {

using SolarEngine = Vendors::Vendor<Vendors::SolarEngine>;

// The match is exact: "weixin" gives "weixinpay", while "Weixin" or an unlisted provider gives an
// empty string.
std::string PayTypeOf(std::string_view provider) {
    using Entry = std::pair<std::string_view, const char*>;
    static constexpr std::array<Entry, 3> PayTypes{{{"weixin", "weixinpay"}, {"alipayv2", "alipay"}, {"ios", "ios"}}};
    const auto* entry = std::ranges::find(PayTypes, provider, &Entry::first);
    return entry != PayTypes.end() ? entry->second : "";
}

} // namespace

void SolarEngineAnalytics::Init(const std::shared_ptr<ISDKContext>& context) {
    // Leaving early on other platforms also matters for ReadAppKey, which throws anywhere but on
    // Android and iOS.
    if (Engine::Application::IsEditor() || !Engine::Application::IsMobilePlatform()) {
        return;
    }
    const std::string appKey = ReadAppKey();
    // A null context counts as not debug.
    const bool debug = context && context->Debug();
    SolarEngine::Get()->PreInit(appKey);
    SolarEngine::Get()->Init(appKey, {.DebugModel = debug, .LogEnabled = debug});
}

std::string SolarEngineAnalytics::ReadAppKey() {
    return ::SDK::ReadManifestText("solar_engine_app_key");
}

void SolarEngineAnalytics::LogRegister(const std::string& id) {
    SolarEngine::Get()->TrackRegister(id);
}

// Price and count are passed on separately and never multiplied: a price of 6 with a count of 2 is
// reported as amount 6, count 2.
void SolarEngineAnalytics::LogPurchase(const IPurchaseInfo& info) {
    SolarEngine::Get()->TrackPurchase({.ProductName = info.Name(),
                                       .ProductId = info.ProductId(),
                                       .ProductCount = info.ItemCount(),
                                       .CurrencyType = info.Currency(),
                                       .OrderId = info.OrderID(),
                                       .PayType = PayTypeOf(info.Provider()),
                                       .PayAmount = info.Price()});
}

} // namespace KVN

void BDA::OnContextChanged(const std::shared_ptr<KVN::ISDKContext>& context) {
    // The cast gives null for a null context and for one without player information, and both are
    // ignored.
    if (const auto provider = std::dynamic_pointer_cast<KVN::ISDKInfoProvider>(context)) {
        SetUserId(provider->UDID());
    }
}

void SDK::BaiduAppSettings::RegisterType() {
    KVN::Settings::RegisterSetting<BaiduAppSettings>()
        .Field("appKey", &BaiduAppSettings::appKey)
        .Field("appSecret", &BaiduAppSettings::appSecret);
}
