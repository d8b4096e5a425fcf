#pragma once

#include "base/OrderedMap.h"
#include "sdk/core/pay/PayRecords.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace NYX {

/// The pay service's list of products for sale on a provider, keyed by the game's product key ("cp_product"). A list
/// is absent when the reply lacks it or holds no array there. The product records are shared with whoever prices them.
class NyxProductList {
public:
    using Products = Base::OrderedMap<std::string, ProductRecord>;

    struct Result {
        SDKPayV3ErrorCode Code = SDKPayV3ErrorCode::IAS_ERROR_UNKNOWN_ERROR;
        std::string Message;
        /// As far as it was filled; null only for a blank reply.
        std::shared_ptr<NyxProductList> Data;
    };

    std::optional<Products> SubscriptionProductList;
    std::optional<Products> InAppProductList;

    /// Reads a "/buylist" reply body. It never throws: every problem is in the result.
    [[nodiscard]] static Result Parse(std::optional<std::string_view> nyxProductListObj,
                                      const std::string& provider = {}, const Base::Value& extension = {});

    [[nodiscard]] ProductRecord FindInAppProduct(const std::optional<std::string>& productId) const;
    [[nodiscard]] ProductRecord FindSubscriptionProduct(const std::optional<std::string>& productId) const;
    /// The in-app product, or else the subscription.
    [[nodiscard]] ProductRecord FindProduct(const std::optional<std::string>& productId) const;
    [[nodiscard]] ProductRecord FindProductDict(const std::optional<std::string>& productId) const {
        return FindProduct(productId);
    }
};

} // namespace NYX
