#pragma once

#include "base/Value.h"
#include "sdk/core/pay/NyxProductList.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace NYX {

/// Reads a buy list whose products are flat objects into `list`, and answers false, leaving a part in `list`, for any
/// reply that must be read the general way.
[[nodiscard]] bool ReadProductListFast(std::string_view text, NyxProductList& list);

/// Writes a store's answer, a JSON array of product entries, into the products it names by "product_id": their
/// "formatted_price", "discount_price" and "price_country" become the entry's values as texts (the empty text where the
/// entry lacks one). Answers the priced products in the store's order, once per entry that named one; nothing, with no
/// product touched, when the text is no JSON array.
[[nodiscard]] std::optional<ProductRecords> MergeStorePrices(std::string_view text,
                                                             const NyxProductList::Products& products);

/// The products of a buy list that a store is asked to price, by the game's product key ("cp_product").
struct BuyListProducts {
    /// The keys in the list's order: a key listed twice is here twice, and `Products` keeps its later element.
    std::vector<std::string> Ids;
    std::shared_ptr<NyxProductList::Products> Products = std::make_shared<NyxProductList::Products>();
};

/// Adds each element of `list` that is a JSON object with a non-empty text "cp_product"; every other element is passed
/// over, so that one odd entry does not cost the player the shop.
void CollectBuyList(const Base::ValueList& list, BuyListProducts& products);

} // namespace NYX
