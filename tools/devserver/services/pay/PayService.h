#pragma once

#include "base/Value.h"
#include "devserver/Server.h"
#include "devserver/services/Gateway.h"

#include <memory>
#include <string>
#include <vector>

namespace DevServer {

/// The pay service, at "/pay2", and the country lookup "/auth2/ipinfo": the buy list, orders that are created,
/// cancelled and listed while unpaid, verification of paid purchases, exception payloads and payment reports. It
/// accepts only character tokens that the gateway issued. Any thread; the routes outlive this object.
///
/// Beside it, WeChat's order status at "/pay2/wxpay/order", and the web checkout page at "/pay2h5/": a page for an
/// open order opened with its character token, whose "pay" link pays the order and honours it at once, as the web
/// payment's own server does.
///
/// A verification is accepted when its order exists, even a cancelled one, since the store may have taken the money
/// before the cancel. The first acceptance grants the order and marks it "paid"; later ones answer the same, grant
/// nothing and are counted, so that a test can see that a paid purchase was granted exactly once.
class PayService {
public:
    PayService(Server& server, Gateway& gateway);

    /// Replaces the products of the buy list; each is a JSON object with its "cp_product".
    void SetProducts(Base::ValueList products);
    /// The next `count` verifications answer this "error_code" and accept nothing; of one order only, when named.
    void FailVerifications(const std::string& errorCode, int count, const std::string& orderId = {});
    /// While down, every request of the pay service is answered 503.
    void SetDown(bool down);
    /// While refusing, every verification is answered 503 and accepts nothing, as a pay service that cannot verify for
    /// a while; orders are made and listed as ever, so that what the players pay meanwhile waits on their devices.
    void RefuseVerifications(bool refuse);
    /// What "/ipinfo" answers, whatever it is asked.
    void SetIpInfo(Base::ValueMap reply);

    /// The next WeChat status answers, one each: a trade state, or "" for a reply without one. With none left the
    /// state is "SUCCESS".
    void ScriptTradeStates(std::vector<std::string> states);

    /// How often the order was granted (1 once paid); 0 for an unknown order.
    [[nodiscard]] int Honoured(const std::string& orderId) const;
    /// How many verifications of the order came after it was granted.
    [[nodiscard]] int Repeated(const std::string& orderId) const;
    /// The orders, oldest first: each a map of its form, its "order_id" and its "state" ("open", "cancelled",
    /// "paid").
    [[nodiscard]] Base::ValueList Orders() const;
    /// The exception payloads and payment reports, oldest first.
    [[nodiscard]] Base::ValueList Reports() const;

private:
    struct State;
    std::shared_ptr<State> m_State;
};

} // namespace DevServer
