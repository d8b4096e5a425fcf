// The local order list and the caches of paid purchases.
#include "sdk/pay/SDKPayV3.h"

#include "base/text/Format.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/UnixTime.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/log/Secrets.h"
#include "sdk/pay/PayOrders.h"

#include <algorithm>

namespace NYX {
namespace {

constexpr int64_t SecondsPerDay = 86400;

// No stored text counts as "{}", and text that parses to something other than a map also gives an
// empty list. Callers therefore always get a map and need no test for a first start.
Base::ValueMap ParseOrders(const std::optional<std::string>& text) {
    Base::Value parsed = PlainJSON::Deserialize(text.value_or("{}"));
    return parsed.IsMap() ? std::move(parsed.AsMap()) : Base::ValueMap();
}

/// The list as a log line shows it: the purchase tokens masked.
std::string ForLog(const Base::ValueMap& orders) {
    Base::ValueMap shown = orders;
    for (auto& [id, order] : shown) {
        if (order.IsMap()) {
            // An empty token stays as it is, so the log still tells a missing token from a masked
            // one.
            if (Base::Value* token = order.AsMap().Find("PayToken"); token && !Base::ToText(*token).empty()) {
                *token = SecretMask;
            }
        }
    }
    return MaskSecrets(PlainJSON::Serialize(shown));
}

/// `edit` changes the parsed list and answers whether to save it.
void UpdateOrders(const std::function<bool(Base::ValueMap& orders)>& edit) {
    // Reading, editing and writing happen inside one UpdateText call, so the edit works on the
    // text as it is now and not on a list read earlier. An edit that changes nothing should answer
    // false, which also skips the log line.
    PayFiles::UpdateText(
        GlobalUtil::sPayOrderListPath(),
        [&](std::optional<std::string>& text) {
            Base::ValueMap orders = ParseOrders(text);
            if (!edit(orders)) {
                return false;
            }
            NYX_LOG("Save order list .{0} {1}", orders.size(), ForLog(orders));
            text = PlainJSON::Serialize(orders);
            return true;
        },
        "SaveOrderListJson = ");
}

} // namespace

// Works in whole numbers. 1500 ms gives second 1 with rest 500, and as 1 is odd the result is 2.
// 2500 ms stays at 2, while 2501 ms becomes 3.
int64_t PayOrders::NowSeconds() {
    const int64_t millis = CommonUtil::CurrentTimeMillis();
    int64_t seconds = millis / 1000;
    const int64_t rest = millis % 1000;
    // To the nearest second, halves to the even one.
    if (rest > 500 || (rest == 500 && seconds % 2 != 0)) {
        ++seconds;
    }
    return seconds;
}

Base::ValueMap PayOrders::GetOrderDict() {
    return ParseOrders(PayFiles::ReadText(GlobalUtil::sPayOrderListPath()));
}

// Writes the two fields the rest of this class relies on: the flag "0", by which LastOpenOrder
// finds the order, and the time, from which RemoveExpiredOrder counts its age. Storing the same id
// again replaces the whole record, flag and time included.
void PayOrders::StoreOrder(const std::string& orderID, const BuyItemInfo& info) {
    TextMap record = BuyItemInfo::DictFromBuyItemInfo(&info);
    record.Set(SDKPayV3::ORDER_CANCEL, "0");
    record.Set(SDKPayV3::ORDER_TIME, std::to_string(NowSeconds()));
    const Base::ValueMap stored = *CommonUtil::DictStr2Obj(&record);
    UpdateOrders([&](Base::ValueMap& orders) {
        orders.Set(orderID, stored);
        return true;
    });
}

// Goes through the whole list and keeps the last match in the map's own order; the stored time
// plays no part. With a="0", b="1", c="0" the answer is c, and with no "0" at all it is nullopt.
std::optional<std::string> PayOrders::LastOpenOrder() {
    std::optional<std::string> last;
    for (const auto& [id, order] : GetOrderDict()) {
        // Only what the purchase flow stores can be open: a record of another shape, or without the flag, is passed.
        if (order.IsMap() && PlainJSON::SafeGetString(order, SDKPayV3::ORDER_CANCEL) == "0") {
            last = id;
        }
    }
    return last;
}

namespace {

// Changes only the flag, so the stored time stays and the record still expires on its first
// schedule. An unknown id, or a record that is no map, gives false and saves nothing.
bool Mark(const std::string& orderID, const char* mark, const char* line) {
    bool marked = false;
    UpdateOrders([&](Base::ValueMap& orders) {
        Base::Value* order = orders.Find(orderID);
        if (!order || !order->IsMap()) {
            return false;
        }
        order->AsMap().Set(SDKPayV3::ORDER_CANCEL, mark);
        NYX_LOG(line + orderID);
        marked = true;
        return true;
    });
    return marked;
}

} // namespace

// The record is kept with the flag "1" and leaves the list only when RemoveExpiredOrder finds it
// too old.
bool PayOrders::MarkFinished(const std::string& orderID) {
    return Mark(orderID, "1", "Delete order.");
}

bool PayOrders::SetAside(const std::string& orderID) {
    // Neither open ("0") nor finished ("1"): what reads only "0" as open, an earlier version too, passes it.
    return Mark(orderID, "2", "Set order aside.");
}

// Age alone decides, whatever the flag says, so an order still open expires too. The limit itself
// is kept: with day = 1, an age of 86400 seconds stays and 86401 goes. Returns how many records
// went.
int PayOrders::RemoveExpiredOrder(int64_t day) {
    int removed = 0;
    UpdateOrders([&](Base::ValueMap& orders) {
        removed = static_cast<int>(orders.RemoveIf([&](const auto& entry) {
            const std::optional<int64_t> created =
                Base::TryParse<int64_t>(PlainJSON::SafeGetString(entry.second, SDKPayV3::ORDER_TIME));
            // A record without a readable time, as AddOrder writes, is kept.
            return created && NowSeconds() - *created > day * SecondsPerDay;
        }));
        if (removed > 0) {
            NYX_LOG("Delete all expired order.{0}", removed);
        }
        // With nothing removed the list is not written again.
        return removed > 0;
    });
    return removed;
}

// Unlike StoreOrder, this sets neither the flag nor the time, so the order does not become one
// that the check before a purchase would cancel. The three tests refuse input under which the
// record could not be used later, and each leaves the list untouched.
void SDKPayV3::AddOrder(const std::string& orderID, const BuyItemInfoPtr& Info) {
    if (!Info) {
        NYX_LOG("Fail add order while buy item info null.");
        return;
    }
    if (Base::IsBlank(orderID)) {
        NYX_LOG("Fail add order while order id is null.");
        return;
    }
    if (Base::IsBlank(Info->PayToken)) {
        NYX_LOG("Fail add order while pay token is null.");
        return;
    }
    const TextMap record = BuyItemInfo::DictFromBuyItemInfo(Info.get());
    const Base::ValueMap stored = *CommonUtil::DictStr2Obj(&record);
    UpdateOrders([&](Base::ValueMap& orders) {
        orders.Set(orderID, stored);
        return true;
    });
}

// Only marks the order; GetOrderInfoFromList still finds it until it expires.
void SDKPayV3::DeleteOrder(const std::string& OrderID) {
    PayOrders::MarkFinished(OrderID);
}

// Hands out a copy, so changes to it do not reach the stored list. An unknown id and a record of
// another shape both give nullopt.
std::optional<Base::ValueMap> SDKPayV3::GetOrderInfoFromList(const std::string& orderID) {
    const Base::ValueMap orders = PayOrders::GetOrderDict();
    const Base::Value* order = orders.Find(orderID);
    return order && order->IsMap() ? std::optional(order->AsMap()) : std::nullopt;
}

// Keeps one record for each order id. True is also the answer when the id was already there, in
// which case the older record stays and nothing is written; it does not mean that a record was
// added.
bool SDKPayV3::SaveCompletePayment(const std::string& localOrderFilePath, const PaymentRecord& dict) {
    NYX_LOG("=>SaveCompletePayment...path: " + localOrderFilePath);
    const std::string* orderId = dict.Find("order_id");
    if (!orderId) {
        // It could never be matched to its order again, nor removed.
        NYX_WARNING("Fail save complete payment without order_id.path: " + localOrderFilePath);
        return false;
    }
    PayFiles::UpdateRecords(localOrderFilePath, [&](std::optional<PaymentRecords>& records) {
        if (!records) {
            records.emplace();
        }
        // A cached record without an id matches nothing and does not stop the new one from being
        // added.
        const bool known = std::ranges::any_of(*records, [&](const PaymentRecord& record) {
            const std::string* id = record.Find("order_id");
            return id && *id == *orderId;
        });
        if (!known) {
            records->push_back(dict);
        }
        return !known;
    });
    return true;
}

// Removes the first record with the same order id. A missing or empty cache and an unknown id are
// only logged, and so is a Base::Exception, so the caller learns nothing of the outcome.
void SDKPayV3::DeleteCompletePayment(const std::string& localOrderFilePath, const Base::ValueMap& dict) {
    NYX_LOG("=>DeleteCompletePayment...path: " + localOrderFilePath);
    try {
        PayFiles::UpdateRecords(localOrderFilePath, [&](std::optional<PaymentRecords>& records) {
            if (!records || records->empty()) {
                NYX_LOG("DeleteCompletePayment  error! local list is empty! return");
                return false;
            }
            // The id is compared as text because the cached records hold text, while this map can
            // hold other kinds of value.
            const std::string orderId = Base::ToText(dict.At("order_id"));
            const auto found = std::ranges::find_if(*records, [&](const PaymentRecord& record) {
                const std::string* id = record.Find("order_id");
                return id && *id == orderId;
            });
            if (found == records->end()) {
                NYX_LOG("<=DeleteCompletePayment");
                return false;
            }
            records->erase(found);
            NYX_LOG("<=DeleteCompletePayment");
            return true;
        });
    } catch (const Base::Exception& error) {
        NYX_LOG("<=DeleteCompletePayment e:" + error.Message());
    }
}

// Replaces the whole cache without merging. No data leaves the file alone, whereas an empty list
// is data and does replace what was there.
void SDKPayV3::SerializeObject(const std::string& localOrderFilePath, const std::optional<PaymentRecords>& data) {
    if (!data) {
        return;
    }
    PayFiles::UpdateRecords(localOrderFilePath, [&](std::optional<PaymentRecords>& records) {
        records = data;
        return true;
    });
}

std::optional<PaymentRecords> SDKPayV3::DeserializeObject(const std::string& localOrderFilePath) {
    return PayFiles::ReadRecords(localOrderFilePath);
}

} // namespace NYX
