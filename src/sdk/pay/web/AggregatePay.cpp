#include "sdk/pay/web/AggregatePay.h"

#include "base/Exception.h"
#include "base/codec/Url.h"
#include "base/text/Strings.h"
#include "platform/engine/Application.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/pay/PriceNumber.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/core/util/RegisterOnce.h"
#include "sdk/core/util/TextCodecs.h"

#include <mutex>

namespace NYX {
namespace {

using Code = SDKPayV3ErrorCode;

struct Table {
    std::mutex Mutex;
    Base::ValueList Products;
};

Table& Products() {
    static RunState<Table> s_Table;
    return *s_Table;
}

const char* NameOf(AggregatePayment payment) {
    switch (payment) {
    case AggregatePayment::Xsolla:
        return "xsolla";
    case AggregatePayment::Paypal:
        return "paypal";
    case AggregatePayment::Adyen:
        return "adyen";
    case AggregatePayment::Airwallex:
        return "airwallex";
    }
    return "";
}

/// The query keys whose values never reach a log line.
constexpr const char* SecretKeys[] = {"&jwt=", "&pay_token="};

} // namespace

void AggregatePay::BootstrapInit() {
    RegisterOnce<SDKPayV3Proxy, AggregatePay>(Provider::AGGREGATE);
}

void AggregatePay::Init(InitCallBack callBack, const Base::Value& /*extension*/) {
    NYX_LOG("Aggregate pay init succeed.");
    if (callBack) {
        callBack(Code::IAS_SUCCESS, "Succeed", Base::Value(""));
    }
}

void AggregatePay::BeforeCreateOrder(Base::ValueMap& paramsDict) {
    const std::shared_ptr<PayConfig> config = GlobalUtil::sPayConfig;
    if (!config) {
        return;
    }
    std::string filter;
    for (const AggregatePayment payment : config->AggregatePaymentFilter) {
        filter += (filter.empty() ? "" : ",") + std::string(NameOf(payment));
    }
    if (!filter.empty()) {
        paramsDict.Set("payment_filter", filter);
    }
}

void AggregatePay::GotoBrowser(BuyItemInfoPtr info, const std::string& orderId) {
    NyxThreadMgr::RunInMainThread(
        [info = std::move(info), orderId] {
            const std::shared_ptr<PayConfig> config = GlobalUtil::sPayConfig;
            NYX_LOG("Aggregate pay go to browser.{0}", config ? config->PayEnvironment : std::string());
            try {
                if (!info) {
                    throw Base::ArgumentNullException("No purchase to check out.");
                }
                const std::optional<std::string> url = CheckoutUrl(*info, orderId);
                if (!url) {
                    throw Base::InvalidOperationException("The web checkout has no address.");
                }
                NYX_LOG("Aggregate pay launch browser.{0}", LoggableUrl(*url));
                GlobalUtil::OpenURL(*url);
            } catch (const std::exception& error) {
                NYX_ERROR("Exception aggregate pay go to browser.{0}", Base::Describe(error));
            }
        },
        false);
}

std::optional<std::string> AggregatePay::CheckoutUrl(const BuyItemInfo& info, const std::string& orderId) {
    std::string base(Base::Trim(info.H5CustomUrl));
    if (Base::IsBlank(base)) {
        base = Base::Trim(PayConfig::PayH5ReturnUrl());
    }
    if (Base::IsBlank(base)) {
        return std::nullopt;
    }
    if (!base.ends_with('/')) {
        base += '/';
    }
    const std::string country = Base::IsBlank(info.CountryCode) ? GlobalUtil::ExtraCountryCode : info.CountryCode;
    const std::shared_ptr<SDKAppInfo> app = SDKContext::Instance().appInfo;
    return base + "?type=aggregate" + "&lang=" + EscapeQueryValue(GetCurrentLanguage()) +
           "&country_code=" + EscapeQueryValue(country) + "&pay_token=" + CommonUtil::UrlEncode(info.PayToken) +
           "&order_id=" + EscapeQueryValue(orderId) +
           "&fee=" + EscapeQueryValue(CommonUtil::ParsePriceNumber(GetTransformPrice(info))) +
           "&client_id=" + EscapeQueryValue(info.ClientID) +
           "&name_addr=" + CommonUtil::UrlEncode(app ? app->NameAddress : std::string()) +
           "&jwt=" + GlobalUtil::CharacterJwtToken() + "&url_scheme=" + CommonUtil::UrlEncode(info.UrlScheme) +
           "&ext_info=" + CommonUtil::UrlEncode(BuildExtraInfo(info.ExtraInfo));
}

std::string AggregatePay::LoggableUrl(const std::string& url) {
    std::string shown = url;
    for (const char* key : SecretKeys) {
        const size_t start = shown.find(key);
        if (start == std::string::npos) {
            continue;
        }
        const size_t value = start + std::char_traits<char>::length(key);
        const size_t end = shown.find('&', value);
        shown.erase(value, end == std::string::npos ? std::string::npos : end - value);
    }
    return shown;
}

std::string AggregatePay::EscapeQueryValue(std::string_view value) {
    // Every printable byte but those that end or change a value stays, here '=' and '?' as well; lower-case digits,
    // as CommonUtil::UrlEncode writes the other values of the same address.
    static const std::string kept = std::string(Base::Url::QueryValueKept) + "=?";
    return Base::Url::Escape(value, {.Kept = kept, .LowerCaseHex = true});
}

std::string AggregatePay::GetTransformPrice(const BuyItemInfo& info) {
    std::string price = info.Price;
    for (const Base::Value& entry : ProductList()) {
        if (!entry.IsMap()) {
            continue;
        }
        const Base::Value* product = entry.AsMap().Find("cp_product");
        const Base::Value* item = entry.AsMap().Find("currency_item");
        if (!product || !product->IsText() || product->AsText() != info.CPProduct || !item || !item->IsMap()) {
            continue;
        }
        const Base::Value* shown = item->AsMap().Find("price");
        if (shown && shown->IsText() && !Base::IsBlank(shown->AsText())) {
            price = shown->AsText();
        }
    }
    return price;
}

std::string AggregatePay::GetCurrentLanguage() {
    switch (Engine::Application::Language()) {
    case Engine::SystemLanguage::Chinese:
        return Foundation::LocaleScriptCode() == "Hant" ? "zhHant" : "zhHans";
    case Engine::SystemLanguage::ChineseSimplified:
        return "zhHans";
    case Engine::SystemLanguage::ChineseTraditional:
        return "zhHant";
    default:
        return Foundation::LocaleLanguageCode();
    }
}

std::string AggregatePay::BuildExtraInfo(const std::string& text) {
    Base::ValueMap info = CommonUtil::String2dict(text).value_or(Base::ValueMap());
    const SDKCharacterInfo& character = SDKContext::Instance().CharacterInfo();
    const auto add = [&](const char* key, const std::string& value) {
        if (!info.Contains(key)) {
            info.Set(key, value);
        }
    };
    add("game_name", Engine::Application::ProductName());
    add("character_id", character.CharacterId);
    add("character_name", character.NickName);
    add("server_id", character.ServerId);
    return PlainJSON::Serialize(info);
}

void AggregatePay::SetProductList(Base::ValueList products) {
    const std::lock_guard lock(Products().Mutex);
    Products().Products = std::move(products);
}

Base::ValueList AggregatePay::ProductList() {
    const std::lock_guard lock(Products().Mutex);
    return Products().Products;
}

} // namespace NYX
