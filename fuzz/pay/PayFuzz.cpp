// The payment readers of the pay service's lists and answers, the store's product details and the kept purchase files.
// The first byte picks the reader; the rest is its input.
#include "../SdkFuzz.h"
#include "base/Exception.h"
#include "base/codec/Json.h"
#include "base/text/Strings.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/pay/NyxProductList.h"
#include "sdk/core/pay/PriceNumber.h"
#include "sdk/core/pay/ProductListReader.h"
#include "sdk/pay/PayFiles.h"
#include "sdk/pay/SDKPayV3.h"
#include "sdk/pay/android/AndroidPay.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace NYX;
using Code = SDKPayV3ErrorCode;

using Fuzz::Require;

/// The value tree's reading of one list: an element that is no object or has no "cp_product" breaks the parse, one
/// whose key is no text, or empty, is skipped.
bool GeneralList(Base::ValueMap& reply, std::string_view key, std::optional<NyxProductList::Products>& products) {
    Base::Value* list = reply.Find(key);
    if (!list || !list->IsList()) {
        return true;
    }
    products.emplace();
    for (Base::Value& element : list->AsList()) {
        if (!element.IsMap()) {
            return false;
        }
        const Base::Value* product = element.AsMap().Find("cp_product");
        if (!product) {
            return false;
        }
        if (product->IsText() && !product->AsText().empty()) {
            std::string id = product->AsText();
            products->Set(std::move(id), std::make_shared<Base::ValueMap>(std::move(element.AsMap())));
        }
    }
    return true;
}

bool Same(const std::optional<NyxProductList::Products>& a, const std::optional<NyxProductList::Products>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    if (!a) {
        return true;
    }
    if (a->size() != b->size()) {
        return false;
    }
    for (auto x = a->begin(), y = b->begin(); x != a->end(); ++x, ++y) {
        if (x->first != y->first || !x->second || !y->second || !Fuzz::SameValue(*x->second, *y->second)) {
            return false;
        }
    }
    return true;
}

/// Whatever road the list takes, it must come out as the value tree reads it: the same code, the same products.
void ProductList(const std::string& text) {
    const NyxProductList::Result parsed = NyxProductList::Parse(text);
    if (Base::IsBlank(text)) {
        Require(parsed.Code == Code::IAS_ERROR_UNKNOWN_ERROR && !parsed.Data);
        return;
    }
    Require(parsed.Data != nullptr);
    NyxProductList general;
    bool readable = true;
    Base::Value reply = PlainJSON::Deserialize(text);
    if (reply.IsMap()) {
        readable = GeneralList(reply.AsMap(), "subscription_buy_list", general.SubscriptionProductList) &&
                   GeneralList(reply.AsMap(), "buy_list", general.InAppProductList);
    }
    Code expected = Code::IAS_SUCCESS;
    if (!readable || (!general.SubscriptionProductList && !general.InAppProductList) ||
        (general.SubscriptionProductList && general.InAppProductList && general.SubscriptionProductList->empty() &&
         general.InAppProductList->empty())) {
        expected = Code::IAS_ERROR_JSON_ERROR;
    }
    Require(parsed.Code == expected);
    if (readable) {
        Require(Same(parsed.Data->SubscriptionProductList, general.SubscriptionProductList));
        Require(Same(parsed.Data->InAppProductList, general.InAppProductList));
    }
}

/// A store's prices merged into a buy list: the one-pass reader must price what the general one prices. An escaped
/// member in front of the first element sends the same answer down the general path.
void StorePrices(const std::string& text) {
    static const std::string BuyList = R"({"buy_list":[{"cp_product":"a","price":"1"},{"cp_product":"b"}]})";
    const auto quick = NyxProductList::Parse(BuyList).Data;
    const auto general = NyxProductList::Parse(BuyList).Data;
    std::string slow = text;
    if (const size_t at = slow.find('['); at != std::string::npos) {
        const size_t next = slow.find_first_not_of(" \t\r\n", at + 1);
        slow.insert(at + 1, next != std::string::npos && slow[next] == ']' ? R"({"\u0078":0})" : R"({"\u0078":0},)");
    }
    const std::optional<ProductRecords> quickPriced = MergeStorePrices(text, *quick->InAppProductList);
    const std::optional<ProductRecords> generalPriced = MergeStorePrices(slow, *general->InAppProductList);
    if (text.find('[') != std::string::npos) {
        Require(quickPriced.has_value() == generalPriced.has_value());
        for (const char* id : {"a", "b"}) {
            Require(Fuzz::SameValue(**quick->InAppProductList->Find(id), **general->InAppProductList->Find(id)));
        }
    }
}

/// A kept purchase file that reads must be written back to the same records, and to the same bytes again.
void PaymentFile(const std::string& text) {
    std::optional<PaymentRecords> records;
    try {
        records = PayFiles::DecodeRecords(Base::AsBytes(text));
    } catch (const Base::Exception&) {
        return;
    }
    if (!records) {
        return;
    }
    const Base::Bytes written = PayFiles::EncodeRecords(*records);
    const std::optional<PaymentRecords> again = PayFiles::DecodeRecords(written);
    Require(again && *again == *records && PayFiles::EncodeRecords(*again) == written);
}

void Amounts(const std::string& text) {
    (void)AndroidPay::ParseAmount(text);
    try {
        (void)AndroidPay::ParseCount(text);
    } catch (const Base::OverflowException&) {
    }
    (void)CommonUtil::ParsePriceNumber(text);
}

/// The text form in which the pay service's answers are compared: texts as they stand, whole numbers in decimals,
/// booleans as "True" or "False", absent and null as empty; nothing for a kind whose form is not compared.
std::optional<std::string> Form(const Base::Value& reply, std::string_view name) {
    const Base::Value* member = reply.Find(name);
    if (!member || member->IsNull()) {
        return std::string();
    }
    if (member->IsText()) {
        return member->AsText();
    }
    if (member->IsInt()) {
        return std::to_string(member->AsInt());
    }
    if (member->IsBool()) {
        return std::string(member->AsBool() ? "True" : "False");
    }
    return std::nullopt;
}

/// The form in which an id or a code is read: as Form, but a boolean names none.
std::optional<std::string> IdForm(const Base::Value& reply, std::string_view name) {
    const Base::Value* member = reply.Find(name);
    return member && member->IsBool() ? std::nullopt : Form(reply, name);
}

/// The answers that decide whether an order exists, whether a purchase is consumed and whether it is asked for again:
/// for every object that the strict reader takes, each must decide as the members it finds there say.
void ServiceAnswers(const std::string& text) {
    const SDKPayV3::CreatedOrder created = SDKPayV3::ReadCreatedOrder(text);
    const std::vector<std::string> unpaid = SDKPayV3::ReadUnpaidOrders(text);
    const SDKPayV3::VerifyOutcome outcome = SDKPayV3::ReadVerifyReply(text);
    const bool removes = SDKPayV3::HonourRemovesOrder(text);
    const std::optional<std::string> country = SDKPayV3::DealWithResult(text);
    Require(created.Created() || (created.PaymentURL.empty() && created.OrderUUID.empty()));
    Require(!created.HasUnpaid || !created.Created());

    const std::optional<Base::Value> reply = Base::Json::TryParse(text);
    if (!reply || !reply->IsMap()) {
        return;
    }
    const auto id = IdForm(*reply, "order_id");
    if (!id) {
        // An id of another kind names no order.
        Require(!created.Created());
    } else {
        Require(created.OrderId == *id && created.Created() == (id->size() >= 2));
        if (created.Created()) {
            for (const auto& [name, read] :
                 {std::pair{"payment_url", &created.PaymentURL}, std::pair{"prepay_info", &created.PrepayInfo},
                  std::pair{"order_uuid", &created.OrderUUID}}) {
                if (const auto strict = Form(*reply, name)) {
                    Require(*read == *strict);
                }
            }
        } else if (const auto error = Form(*reply, "error_msg")) {
            Require(created.Error == *error && created.HasUnpaid == Base::Contains(*error, "already has unpaid"));
        }
    }
    if (const Base::Value* orders = reply->Find("order_list"); orders && orders->IsList()) {
        std::vector<std::string> ids;
        bool compared = true;
        for (const Base::Value& order : orders->AsList()) {
            if (order.IsMap() && order.Find("order_id")) {
                const auto listed = IdForm(order, "order_id");
                compared = compared && listed.has_value();
                ids.push_back(listed.value_or(""));
            }
        }
        Require(!compared || ids == unpaid);
    } else {
        Require(unpaid.empty());
    }
    const auto remove = Form(*reply, "need_remove_order");
    if (remove) {
        Require(removes == (*remove == "True" || *remove == "true" || *remove == "1"));
    }
    const auto code = IdForm(*reply, "error_code");
    if (!code) {
        // A code that cannot be read is a reply not understood.
        Require(outcome == SDKPayV3::VerifyOutcome::Refused);
    } else if (remove) {
        const SDKPayV3::VerifyOutcome expected = *code == "5004"           ? SDKPayV3::VerifyOutcome::Retry
                                                 : *code == "0" || removes ? SDKPayV3::VerifyOutcome::Consume
                                                 : *code == "5017"         ? SDKPayV3::VerifyOutcome::Delivered
                                                                           : SDKPayV3::VerifyOutcome::Refused;
        Require(outcome == expected);
    }
    const Base::Value* countryCode = reply->Find("country_code");
    if (reply->AsMap().empty() || reply->Find("error_code") || !countryCode) {
        Require(country == std::string());
    } else {
        Require(country == (countryCode->IsText() ? std::optional(countryCode->AsText()) : std::nullopt));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr Fuzz::Reader Readers[] = {ProductList, StorePrices, PaymentFile, Amounts, ServiceAnswers};
    return Fuzz::RunPicked(data, size, Readers);
}
