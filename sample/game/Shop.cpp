#include "Shop.h"

#include "base/codec/Json.h"
#include "core/log/D.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/manager/V3SDKManager.h"
#include "sdk/pay/SDKPayV3.h"

#include <algorithm>

namespace Sample {

using NYX::SDKPayV3;
using Code = NYX::SDKPayV3ErrorCode;

namespace {

/// The text of a member of a store record, empty when it has none.
std::string TextOf(const Base::Value& record, const std::string& key) {
    const Base::Value* value = record.IsMap() ? record.AsMap().Find(key) : nullptr;
    return value && value->IsText() ? value->AsText() : std::string();
}

/// The orders that the store has charged and the pay service has not confirmed yet. The channel keeps each paid
/// purchase in this cache from the store's report until the pay service accepts it, also across a restart, and sends
/// it again until then.
std::set<std::string> PaidAndUnconfirmed() {
    std::set<std::string> orders;
    for (const NYX::PaymentRecord& record :
         SDKPayV3::DeserializeObject(NYX::GlobalUtil::sGplayCompletePaymentPath()).value_or(NYX::PaymentRecords())) {
        if (const std::string* order = record.Find("order_id"); order && !order->empty()) {
            orders.insert(*order);
        }
    }
    return orders;
}

} // namespace

void Shop::Open() {
    if (std::exchange(m_Opened, true)) {
        return;
    }
    auto& hub = NYX::V3SDKManager::Instance();
    SDKPayV3::Init(
        hub.ClientID, Provider, hub.CharacterInfo().CharacterId,
        m_Lifetime.Guard([this](Code code, const std::string& message, const Base::Value&) { OnInit(code, message); }));
}

void Shop::OnInit(Code code, const std::string& message) {
    if (code != Code::IAS_SUCCESS) {
        SetState("unavailable", message);
        return;
    }
    // The pay service's list for the provider, each product priced by the store in the player's currency.
    SDKPayV3::GetProductList(
        std::string(Provider),
        m_Lifetime.Guard([this](Code answer, const std::string& text, const std::optional<Base::ValueList>& list) {
            OnListed(answer, text, list);
        }),
        "", {}, "");
}

void Shop::OnListed(Code code, const std::string& message, const std::optional<Base::ValueList>& list) {
    if (code != Code::IAS_SUCCESS || !list) {
        SetState("unavailable", message);
        return;
    }
    m_Products.clear();
    // The pay service's products, keyed by the game's product key, with the store's price written into each.
    for (const Base::Value& record : *list) {
        if (std::string id = TextOf(record, "cp_product"); !id.empty()) {
            m_Products.push_back({std::move(id), TextOf(record, "formatted_price")});
        }
    }
    SetState("ready");
}

bool Shop::Buy(const std::string& productId) {
    if (m_State == "opening" || m_State == "unavailable" || m_State == "buying") {
        return false;
    }
    auto& hub = NYX::V3SDKManager::Instance();
    const auto& character = hub.CharacterInfo();
    auto item = std::make_shared<NYX::BuyItemInfo>();
    item->ClientID = hub.ClientID;
    item->AccountID = hub.AccountId();
    item->ServerID = character.ServerId;
    item->CharacterID = character.CharacterId;
    item->Provider = Provider;
    item->ProductID = productId;
    item->CPProduct = productId;
    item->Quantity = "1";
    m_Order.clear();
    SetState("buying");
    // The pay service makes the order, the store's dialog takes the payment, and the answer comes once either way.
    SDKPayV3::BuyItem(item, m_Lifetime.Guard([this](Code code, const std::string& message, const Base::Value& data) {
        OnBought(code, message, data);
    }),
                      "", "");
    return true;
}

void Shop::OnBought(Code code, const std::string& message, const Base::Value& data) {
    switch (code) {
    case Code::IAS_SUCCESS: {
        // The store's purchases, as the channel recorded them; the first is this one.
        const std::optional<Base::Value> records =
            data.IsText() ? Base::Json::TryParse(data.AsText()) : std::optional<Base::Value>(data);
        if (records && records->IsList() && !records->AsList().empty()) {
            m_Order = TextOf(records->AsList().front(), "order_id");
        }
        if (!m_Order.empty()) {
            m_Waiting.insert(m_Order);
        }
        SetState("paid");
        break;
    }
    case Code::IAS_ERROR_PAYMENT_IS_CANCEL:
        SetState("cancelled");
        break;
    default:
        SetState("failed", message);
        break;
    }
}

void Shop::Update() {
    if (!m_Opened) {
        return;
    }
    const std::set<std::string> unconfirmed = PaidAndUnconfirmed();
    // Paid before a restart, or found among the store's owned purchases: the channel sends these by itself.
    m_Seen.insert(unconfirmed.begin(), unconfirmed.end());
    m_Waiting.insert(unconfirmed.begin(), unconfirmed.end());
    // An order leaves the cache once the pay service has accepted it, which grants it once; one that has not reached
    // the cache yet is still waiting.
    for (auto order = m_Waiting.begin(); order != m_Waiting.end();) {
        if (unconfirmed.contains(*order) || !m_Seen.contains(*order)) {
            ++order;
            continue;
        }
        KVN::D::Log("[Sample] Shop: order {0} verified", *order);
        m_Verified.push_back(*order);
        if (*order == m_Order) {
            SetState("verified");
        }
        order = m_Waiting.erase(order);
    }
}

void Shop::SetState(const std::string& state, const std::string& reason) {
    m_Reason = reason;
    if (state != m_State) {
        m_State = state;
        KVN::D::Log("[Sample] Shop: {0}", reason.empty() ? state : state + ": " + reason);
    }
}

} // namespace Sample
