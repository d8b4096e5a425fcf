#include "sdk/core/pay/NyxProductList.h"

#include "base/Exception.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/pay/ProductListReader.h"

namespace NYX {
namespace {

using Code = SDKPayV3ErrorCode;

/// Fills `products` from the array under `key`, when there is one. An element that is no object, or has no
/// "cp_product", breaks the parse; one whose key is no text, or empty, is skipped.
void ReadList(Base::ValueMap& reply, std::string_view key, std::optional<NyxProductList::Products>& products) {
    Base::Value* list = reply.Find(key);
    if (!list || !list->IsList()) {
        return;
    }
    products.emplace();
    products->Reserve(list->AsList().size());
    for (Base::Value& element : list->AsList()) {
        if (!element.IsMap()) {
            throw Base::InvalidCastException("A product of \"" + std::string(key) + "\" is no JSON object.");
        }
        const Base::Value* product = element.AsMap().Find("cp_product");
        if (!product) {
            throw Base::KeyNotFoundException("A product of \"" + std::string(key) + "\" has no \"cp_product\".");
        }
        if (product->IsText() && !product->AsText().empty()) {
            std::string id = product->AsText();
            products->Set(std::move(id), std::make_shared<Base::ValueMap>(std::move(element.AsMap())));
        }
    }
}

ProductRecord Lookup(const std::optional<NyxProductList::Products>& products, const std::optional<std::string>& id) {
    if (!products || !id) {
        return nullptr;
    }
    const ProductRecord* found = products->Find(*id);
    return found ? *found : nullptr;
}

} // namespace

NyxProductList::Result NyxProductList::Parse(std::optional<std::string_view> nyxProductListObj,
                                             const std::string& /*provider*/, const Base::Value& /*extension*/) {
    if (!nyxProductListObj || Base::IsBlank(*nyxProductListObj)) {
        return {Code::IAS_ERROR_UNKNOWN_ERROR, "Parse NYX product list failed! Nyx product list is null.", nullptr};
    }
    auto list = std::make_shared<NyxProductList>();
    try {
        if (!ReadProductListFast(*nyxProductListObj, *list)) {
            list = std::make_shared<NyxProductList>();
            Base::Value reply = PlainJSON::Deserialize(*nyxProductListObj);
            if (reply.IsMap()) {
                ReadList(reply.AsMap(), "subscription_buy_list", list->SubscriptionProductList);
                ReadList(reply.AsMap(), "buy_list", list->InAppProductList);
            }
        }
    } catch (const Base::Exception& error) {
        return {Code::IAS_ERROR_JSON_ERROR,
                Base::Format("Exception parse NYX product list is json error! e:{0}, data:{1}", error.Message(),
                             *nyxProductListObj),
                list};
    }
    if (!list->SubscriptionProductList && !list->InAppProductList) {
        return {Code::IAS_ERROR_JSON_ERROR, "Get NYX product list is json error!", list};
    }
    if (list->SubscriptionProductList && list->InAppProductList && list->SubscriptionProductList->empty() &&
        list->InAppProductList->empty()) {
        return {Code::IAS_ERROR_JSON_ERROR, "Get NYX product list is empty!", list};
    }
    return {Code::IAS_SUCCESS, "success", list};
}

ProductRecord NyxProductList::FindInAppProduct(const std::optional<std::string>& productId) const {
    return Lookup(InAppProductList, productId);
}

ProductRecord NyxProductList::FindSubscriptionProduct(const std::optional<std::string>& productId) const {
    return Lookup(SubscriptionProductList, productId);
}

ProductRecord NyxProductList::FindProduct(const std::optional<std::string>& productId) const {
    ProductRecord product = FindInAppProduct(productId);
    return product ? product : FindSubscriptionProduct(productId);
}

} // namespace NYX
