#pragma once

#include "sdk/core/pay/NyxProductList.h"

#include <optional>
#include <string_view>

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

} // namespace NYX
