// A store product as the global channel delivers it: the parsed JSON of the store's product details.
#pragma once

#include "sdk/core/json/DictObject.h"

#include <cstdint>
#include <optional>
#include <string>

namespace NYX {

/// The one-time offer of a product: its price for display, in micros and its currency.
class OneTimePurchaseOfferDetail : public DictObject<std::string, Base::Value> {
public:
    static constexpr const char* FORMATTED_PRICE = "formattedPrice";
    static constexpr const char* PRICE_AMOUNT_MICROS = "priceAmountMicros";
    static constexpr const char* PRICE_CURRENCY_CODE = "priceCurrencyCode";
    static constexpr const char* OFFER_ID_TOKEN = "offerIdToken";
    static constexpr const char* OFFER_ID = "offerId";

    OneTimePurchaseOfferDetail() = default;
    explicit OneTimePurchaseOfferDetail(Base::ValueMap dict) : DictObject(std::move(dict)) {}

    [[nodiscard]] std::optional<std::string> GetFormattedPrice() const { return Text(FORMATTED_PRICE); }
    void SetFormattedPrice(std::string value) { Set(FORMATTED_PRICE, Base::Value(std::move(value))); }
    /// -1 when the offer names no amount.
    [[nodiscard]] int64_t GetPriceAmountMicros() const { return GetLong(PRICE_AMOUNT_MICROS, -1); }
    void SetPriceAmountMicros(int64_t value) { Set(PRICE_AMOUNT_MICROS, Base::Value(value)); }
    [[nodiscard]] std::optional<std::string> GetPriceCurrencyCode() const { return Text(PRICE_CURRENCY_CODE); }
    void SetPriceCurrencyCode(std::string value) { Set(PRICE_CURRENCY_CODE, Base::Value(std::move(value))); }
    [[nodiscard]] std::optional<std::string> GetOfferIdToken() const { return Text(OFFER_ID_TOKEN); }
    void SetOfferIdToken(std::string value) { Set(OFFER_ID_TOKEN, Base::Value(std::move(value))); }
    [[nodiscard]] std::optional<std::string> GetOfferId() const { return Text(OFFER_ID); }
    void SetOfferId(std::string value) { Set(OFFER_ID, Base::Value(std::move(value))); }

private:
    [[nodiscard]] std::optional<std::string> Text(const char* key) const {
        const Base::Value value = GetObject(key);
        return value.IsNull() ? std::nullopt : std::optional(Base::ToText(value));
    }
};

/// A store product: its id, type, texts and, for a one-time product, its offer.
class ProductDetail : public DictObject<std::string, Base::Value> {
public:
    static constexpr const char* PRODUCT_ID = "productId";
    static constexpr const char* PRODUCT_TYPE = "type";
    static constexpr const char* DESCRIPTION = "description";
    static constexpr const char* TITLE = "title";
    static constexpr const char* NAME = "name";
    static constexpr const char* ONE_TIME_PURCHASE_OFFER_DETAIL = "oneTimePurchaseOfferDetails";

    ProductDetail() = default;
    explicit ProductDetail(Base::ValueMap dict) : DictObject(std::move(dict)) {}

    [[nodiscard]] std::string GetProductId(std::string def = {}) const { return GetString(PRODUCT_ID, std::move(def)); }
    void SetProductId(std::string value) { Set(PRODUCT_ID, Base::Value(std::move(value))); }
    [[nodiscard]] std::string GetProductType(std::string def = {}) const {
        return GetString(PRODUCT_TYPE, std::move(def));
    }
    void SetProductType(std::string value) { Set(PRODUCT_TYPE, Base::Value(std::move(value))); }
    [[nodiscard]] std::string GetDescription(std::string def = {}) const {
        return GetString(DESCRIPTION, std::move(def));
    }
    void SetDescription(std::string value) { Set(DESCRIPTION, Base::Value(std::move(value))); }
    [[nodiscard]] std::string GetTitle(std::string def = {}) const { return GetString(TITLE, std::move(def)); }
    void SetTitle(std::string value) { Set(TITLE, Base::Value(std::move(value))); }
    [[nodiscard]] std::string GetName(std::string def = {}) const { return GetString(NAME, std::move(def)); }
    void SetName(std::string value) { Set(NAME, Base::Value(std::move(value))); }

    /// The nested offer object, read as an offer record; nothing when the product has none or it is no object.
    [[nodiscard]] std::optional<OneTimePurchaseOfferDetail> GetOneTimePurchaseOfferDetail() const {
        const Base::Value value = GetObject(ONE_TIME_PURCHASE_OFFER_DETAIL);
        return value.IsMap() ? std::optional(OneTimePurchaseOfferDetail(value.AsMap())) : std::nullopt;
    }
    void SetOneTimePurchaseOfferDetail(const OneTimePurchaseOfferDetail& offer) {
        Set(ONE_TIME_PURCHASE_OFFER_DETAIL, Base::Value(Base::ValueMap(offer)));
    }
};

} // namespace NYX
