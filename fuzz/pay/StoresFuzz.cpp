// What the stores hand back of a purchase: the order text that each store's channel, and the Android channel for each
// mainland store it sells through, turns into the pairs the pay service verifies, Alipay's purchase request and its
// paid answer, and the kept record of Play's purchase under way. The first byte picks the reader; the rest is its
// input.
#include "../SdkFuzz.h"
#include "base/Exception.h"
#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "base/text/Utf.h"
#include "host/simulated/Install.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/Channel.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/pay/alipay/AliPay.h"
#include "sdk/pay/android/AndroidPay.h"
#include "sdk/pay/catappult/CatappultPay.h"
#include "sdk/pay/flexion/FlexionPay.h"
#include "sdk/pay/google/GoogleChannelPay.h"
#include "sdk/pay/google/SDKPayGplayProxy.h"
#include "sdk/pay/hms/HmsPay.h"
#include "sdk/pay/paypal/PaypalPay.h"
#include "sdk/pay/wechat/WechatPay.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace NYX;
using Provider = SDKPayV3Proxy::Provider;

using Fuzz::Require;

const BuyItemInfo& Item() {
    static const BuyItemInfo s_Item{.AccountID = "42", .ServerID = "7", .ProductID = "gem", .Quantity = "1"};
    return s_Item;
}

/// Form encoding as the pay service reads it back: letters, digits and the `kept` marks as they are, a space as "+".
std::string FormEncoded(std::string_view text, std::string_view kept) {
    std::string encoded;
    for (const char c : text) {
        if (Base::IsAsciiLetter(c) || Base::IsAsciiDigit(c) || kept.find(c) != std::string::npos) {
            encoded += c;
        } else if (c == ' ') {
            encoded += '+';
        } else {
            static constexpr char Digits[] = "0123456789abcdef";
            const auto byte = static_cast<unsigned char>(c);
            encoded += {'%', Digits[byte >> 4], Digits[byte & 0xF]};
        }
    }
    return encoded;
}

/// A store's pairs, "key=source" joined by "&"; none for a store that verifies nothing. A source "@x" is the order's
/// member x, "@x>y" the member y of the JSON text in x, "%x" and "!x" the member form-encoded in the Huawei and the
/// Android channel's way, "#x" the member only when it is a text, and anything else the value itself.
struct Store {
    std::shared_ptr<SDKPayV3Proxy> Channel;
    /// Blank order texts, not only empty ones, make no payload.
    bool BlankIsNone;
    std::string Pairs;
    /// For the Android channel: the mainland store it is on, and the pay type of its internal channel.
    std::string Ccn = {};
    std::string PayType = {};
};

/// The strict reader's value, or else the lenient one's.
Base::Value Read(const std::string& text) {
    const std::optional<Base::Value> strict = Base::Json::TryParse(text);
    return strict ? *strict : PlainJSON::Deserialize(text);
}

std::string MemberText(const Base::Value& order, const std::string& name, bool textOnly) {
    if (const size_t inner = name.find('>'); inner != std::string::npos) {
        return MemberText(Read(MemberText(order, name.substr(0, inner), false)), name.substr(inner + 1), false);
    }
    const Base::Value* member = order.IsMap() ? order.AsMap().Find(name) : nullptr;
    if (!member || member->IsNull() || (textOnly && !member->IsText())) {
        return {};
    }
    return Base::ToText(*member);
}

std::string Expected(const Store& store, const Base::Value& order) {
    std::string pairs;
    for (const std::string& pair : Base::Split(store.Pairs, "&", Base::SplitOptions::RemoveEmpty)) {
        const size_t equals = pair.find('=');
        std::string value = pair.substr(equals + 1);
        if (!value.empty() && std::string_view("@%!#").find(value[0]) != std::string_view::npos) {
            const char kind = value[0];
            value = MemberText(order, value.substr(1), kind == '#');
            if (kind == '%' || kind == '!') {
                value = FormEncoded(value, kind == '%' ? "-_.*" : "-_.!*()");
            }
        }
        pairs += (pairs.empty() ? "" : "&") + pair.substr(0, equals + 1) + value;
    }
    return pairs;
}

/// Whether the member that the store's pairs send as the order id is a number that did not read.
bool IdDidNotRead(const Store& store, const Base::Value& order) {
    for (const std::string& pair : Base::Split(store.Pairs, "&", Base::SplitOptions::RemoveEmpty)) {
        const size_t equals = pair.find('=');
        const std::string key = pair.substr(0, equals);
        if ((key != "order_id" && key != "client_order_id") || pair.compare(equals + 1, 1, "@") != 0) {
            continue;
        }
        std::string name = pair.substr(equals + 2);
        Base::Value holder = order;
        if (const size_t inner = name.find('>'); inner != std::string::npos) {
            holder = Read(MemberText(order, name.substr(0, inner), false));
            name = name.substr(inner + 1);
        }
        const Base::Value* id = holder.IsMap() ? holder.AsMap().Find(name) : nullptr;
        return id && id->IsDouble() && !std::isfinite(id->AsDouble());
    }
    return false;
}

const std::vector<Store>& Stores() {
    static const std::vector<Store> s_Stores = [] {
        static constexpr const char* Merchant = "mch_id=@mch_id&order_id=@order_id";
        static constexpr const char* Play = "client_order_id=@order_id&for_user=@account_id&server_id=@server_id"
                                            "&product_id=@product_id&env=&iap_data=@iap_data&signature=@signature";
        static constexpr const char* Alipay = "order_id=@order_id&for_user=42&server_id=&transaction_id=@transaction_id"
                                              "&product_id=@product_id&receipt=@receipt&env=";
        Simulated::Install();
        const auto flexion = std::make_shared<FlexionPay>(Provider::FLEXION);
        const auto android = std::make_shared<AndroidPay>(Provider::ANDROID);
        return std::vector<Store>{
            {android, true,
             "client_order_id=@order_id&for_user=42&server_id=&product_id=@product_id&iap_data=@iap_data"
             "&signature=!signature",
             "huawei"},
            {android, true,
             "client_order_id=@order_id&for_user=42&server_id=7&product_id=@product_id&signature=@signature"
             "&receipt=@receipt&env=@pay_env&payment_channel=@paymentChannel",
             "flexion"},
            {android, true, "mch_id=@iap_data>mch_id&order_id=@iap_data>order_id", "internal",
             R"({"pay_type":"weixin"})"},
            {android, true, std::string(Alipay) + "@pay_env", "internal", R"({"pay_type":"alipayv2"})"},
            {android, true, "", "mi"},
            {std::make_shared<AliPay>(Provider::ALIPAY), true, std::string(Alipay) + "online"},
            {std::make_shared<PaypalPay>(Provider::PAYPAL), false,
             "client_order_id=#order_id&for_user=42&server_id=&transaction_id=#transaction_id"
             "&product_id=#product_id&receipt=#receipt&env="},
            {std::make_shared<WechatPay>(Provider::WECHAT), false, Merchant},
            {std::make_shared<WechatPayH5>(Provider::WECHAT_H5), false, Merchant},
            {std::make_shared<HmsPay>(), true,
             "client_order_id=@order_id&for_user=42&server_id=&product_id=@product_id&iap_data=@iap_data"
             "&signature=%signature"},
            {std::make_shared<CatappultPay>(Provider::CATAPPULT), false,
             "client_order_id=@order_id&for_user=42&server_id=7&product_id=@product_id&signature=@signature"
             "&receipt=@receipt"},
            {flexion, false,
             "client_order_id=@order_id&for_user=42&server_id=7&product_id=@product_id&signature=@signature"
             "&receipt=@receipt&env=live&payment_channel=" +
                 flexion->GetExtraParams()},
            {std::make_shared<SDKPayGplayProxy>(), true, Play},
            {std::make_shared<GoogleChannelPay>(Provider::GOOGLE_CHANNEL_PAY), true, Play},
        };
    }();
    return s_Stores;
}

/// Each store's payload must hold the members that the strict reader finds in the order text, in the store's pairs;
/// a text that only the lenient reader takes must give what its value tree holds.
void Payloads(const std::string& text) {
    for (const Store& store : Stores()) {
        if (!store.Ccn.empty()) {
            Simulated::ScriptResult(Simulated::ChannelSdkClass, "getCcn", store.Ccn);
            Simulated::ScriptResult(Simulated::ChannelSdkClass, "getPayExtraInfo", store.PayType);
        }
        std::string payload;
        try {
            payload = store.Channel->CreatePayload(Item(), text);
        } catch (const Base::FormatException&) {
            // Only an order id that did not read is refused: it names no order.
            Require(IdDidNotRead(store, Read(text)));
            continue;
        }
        if (text.empty() || (store.BlankIsNone && Base::IsBlank(text))) {
            Require(payload.empty());
            continue;
        }
        Require(std::string(Base::AsText(Base::FromBase64(payload))) == Expected(store, Read(text)));
    }
}

/// The paid request read back must name the order and the product it was sent with.
void AlipayAnswer(const std::string& text) {
    const std::optional<Base::Value> written = Base::Json::TryParse(AliPay::VerifyRecord(text));
    Require(written && written->IsMap() && written->AsMap().size() == 2);
    const Base::Value request = PlainJSON::Deserialize(text);
    Require((*written)["order_id"] == Base::Value(PlainJSON::SafeGetString(request, "sdkOrderId")));
    Require((*written)["product_id"] == Base::Value(PlainJSON::SafeGetString(request, "productId")));
}

/// The purchase request made from a prepay record must read back to the record's order and signed data.
void AlipayRequest(const std::string& text) {
    const std::optional<Base::ValueMap> prepay = CommonUtil::String2dict(text);
    if (!prepay) {
        return;
    }
    const std::optional<Base::Value> request = Base::Json::TryParse(AliPay::PurchaseRequest(*prepay, "o-1", Item()));
    Require(request && request->IsMap());
    Require((*request)["sdkOrderId"] == Base::Value("o-1") && (*request)["productId"] == Base::Value("gem"));
    const Base::Value* signedData = prepay->Find("signed_data");
    const Base::Value& sent = (*request)["signed_data"];
    Require(signedData ? sent.IsText() && sent.AsText() == MemberText(Base::Value(*prepay), "signed_data", false)
                       : sent.IsNull());
    const Base::Value* order = prepay->Find("order_id");
    Require((*request)["orderId"] == (order && !order->IsNull() ? Base::Value(Base::ToText(*order)) : Base::Value()));
}

/// A record written for a product and an order (the pay service's texts, valid UTF-8) must give that order back; any
/// kept text gives the last member's.
void PendingOrder(const std::string& text) {
    const size_t cut = text.find('\n');
    const std::string product = text.substr(0, cut);
    const std::string order = cut == std::string::npos ? std::string() : text.substr(cut + 1);
    if (Base::IsValidUtf8(text)) {
        Require(SDKPayGplayProxy::PendingOrderId(SDKPayGplayProxy::PendingOrderRecord(product, order)) == order);
    }
    const std::string kept = SDKPayGplayProxy::PendingOrderId(text);
    if (const std::optional<Base::Value> strict = Base::Json::TryParse(text); strict && strict->IsMap()) {
        std::string last;
        for (const auto& [key, member] : strict->AsMap()) {
            last = member.IsNull() ? std::string() : Base::ToText(member);
        }
        Require(kept == last);
    } else if (!PlainJSON::Deserialize(text).IsMap()) {
        Require(kept.empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr Fuzz::Reader Readers[] = {Payloads, AlipayAnswer, AlipayRequest, PendingOrder};
    return Fuzz::RunPicked(data, size, Readers);
}
