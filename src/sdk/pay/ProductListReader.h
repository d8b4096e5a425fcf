#pragma once

#include "sdk/pay/NyxProductList.h"

#include <optional>
#include <string_view>

namespace NYX {

/// Reads a buy list whose products are flat objects into `list`, and answers false, leaving a part in `list`, for any
/// reply that must be read the general way.
[[nodiscard]] bool ReadProductListFast(std::string_view text, NyxProductList& list);
/// An array of flat objects, as a store's product details come; nothing for one that must be read the general way.
[[nodiscard]] std::optional<Base::ValueList> ReadFlatObjectsFast(std::string_view text);

} // namespace NYX
