#pragma once

#include "base/Value.h"
#include "sdk/core/pay/PayRecords.h"

#include <cstdint>
#include <optional>
#include <string>

namespace NYX {

/// The local order list: a JSON object of the orders that purchases created, by server order id, kept through
/// PayFiles. Each change re-reads the file under its lock, so that nothing stored meanwhile is lost. Any thread.
class PayOrders {
public:
    /// Seconds since 1970 on the engine's clock, to the nearest second with halves to even: "ORDER_TIME".
    [[nodiscard]] static int64_t NowSeconds();
    /// The stored list; empty for a missing, empty or damaged file.
    [[nodiscard]] static Base::ValueMap GetOrderDict();
    /// Stores the purchase's record as open, stamped with the time.
    static void StoreOrder(const std::string& orderID, const BuyItemInfo& info);
    /// The id of the last order, in stored order, that is still open.
    [[nodiscard]] static std::optional<std::string> LastOpenOrder();
    /// Marks the order cancelled or finished, and says whether the list held it.
    static bool MarkFinished(const std::string& orderID);
    /// Marks an order whose cancel the service refused: no longer open, so that it holds up no purchase, and kept
    /// until it expires, so that a verification of its payment still finds it. Says whether the list held it.
    static bool SetAside(const std::string& orderID);
    /// Removes the orders created more than `day` days ago, and answers how many.
    static int RemoveExpiredOrder(int64_t day);
};

} // namespace NYX
