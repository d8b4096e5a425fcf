// The payment readers of the pay service's lists, the store's product details and the kept purchase files. The first
// byte picks the reader; the rest is its input.
#include "../SdkFuzz.h"
#include "base/Exception.h"
#include "base/text/Strings.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/util/CommonUtil.h"
#include "sdk/pay/NyxProductList.h"
#include "sdk/pay/PayFiles.h"
#include "sdk/pay/ProductListReader.h"
#include "sdk/pay/android/AndroidPay.h"

#include <cstdlib>
#include <string>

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
        if (x->first != y->first || !x->second || !y->second || *x->second != *y->second) {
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
            Require(**quick->InAppProductList->Find(id) == **general->InAppProductList->Find(id));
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr Fuzz::Reader Readers[] = {ProductList, StorePrices, PaymentFile, Amounts};
    return Fuzz::RunPicked(data, size, Readers);
}
