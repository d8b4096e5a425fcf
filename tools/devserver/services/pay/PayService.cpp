#include "devserver/services/pay/PayService.h"

#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/codec/Url.h"
#include "base/text/Strings.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace DevServer {
namespace {

using Base::ValueList;
using Base::ValueMap;

constexpr const char* Prefix = "/pay2";
constexpr const char* CheckoutPrefix = "/pay2h5/";

/// The fields of the query and of the body, whether URL-encoded or multipart.
ValueMap FormOf(const Request& request) {
    ValueMap form;
    for (const auto& [name, value] : request.Parameters) {
        form.Set(name, value);
    }
    for (const auto& [name, part] : request.Parts) {
        form.Set(name, part.Content);
    }
    return form;
}

} // namespace

struct PayService::State {
    Gateway* Tokens = nullptr;
    mutable std::mutex Mutex;
    ValueList Products;
    std::vector<std::string> FailureScript;
    std::map<std::string, std::vector<std::string>> OrderFailureScripts;
    bool Down = false;
    bool RefusingVerifications = false;
    ValueMap IpInfo{{"country_code", "DE"}, {"ip", "127.0.0.1"}};
    Base::OrderedMap<std::string, ValueMap> OrderBook;
    Base::StringMap<int> HonourCounts;
    Base::StringMap<int> RepeatCounts;
    ValueList ReportLog;
    int64_t LastOrder = 50000;
    std::vector<std::string> TradeStates;

    using Answer = Response (State::*)(const Request&, const std::string& account);

    Response Serve(Answer answer, const Request& request) {
        const std::string account = Tokens->CharacterAccount(request);
        const std::lock_guard lock(Mutex);
        if (Down) {
            return Response::Error(503, "503", "The pay service is down.");
        }
        if (account.empty()) {
            return Response::Error(401, "401", "No character token.");
        }
        return (this->*answer)(request, account);
    }

    Response OnBuyList(const Request&, const std::string&) { return Response::Object({{"buy_list", Products}}); }

    Response OnCreate(const Request& request, const std::string& account) {
        const std::string id = "ord" + std::to_string(++LastOrder);
        ValueMap order = FormOf(request);
        order.Set("order_id", id);
        order.Set("account", account);
        order.Set("state", "open");
        OrderBook.Set(id, order);
        std::printf("pay: order %s for %s\n", id.c_str(), request.Field("cp_product").c_str());
        std::fflush(stdout);
        return Response::Object({{"order_id", id},
                                 {"payment_url", "https://checkout.invalid/" + id},
                                 {"prepay_info", PrepayOf(request.Field("provider"), id)},
                                 {"order_uuid", "uuid-" + id}});
    }

    /// What a wallet needs to pay the order: for Alipay its signed order data, for WeChat the prepared payment.
    static std::string PrepayOf(const std::string& provider, const std::string& id) {
        if (provider == "alipayv2") {
            return Base::Json::Write(
                ValueMap{{"order_id", "ali-" + id}, {"signed_data", "out_trade_no=" + id + "&sign=dev"}});
        }
        if (provider == "weixin") {
            return Base::Json::Write(ValueMap{{"partnerid", "mch-1"}, {"prepayid", "wx-" + id}});
        }
        return "{}";
    }

    Response OnCancel(const Request& request, const std::string&) {
        ValueMap* order = OrderBook.Find(request.Field("order_id"));
        if (!order) {
            return Response::Error(404, "5001", "No such order.");
        }
        if ((*order)["state"] == "open") {
            order->Set("state", "cancelled");
        }
        return Response::Object({{"success", true}});
    }

    Response OnUnpaid(const Request&, const std::string& account) {
        ValueList open;
        for (const auto& [id, order] : OrderBook) {
            if (order.At("account") == account && order.At("state") == "open") {
                open.push_back(ValueMap{{"order_id", id}});
            }
        }
        return Response::Object({{"order_list", open}});
    }

    /// The order of a verification: a field of its own, or the "order_id" pair of the payload, which channels send
    /// as the Base64 text of "key=value" pairs joined by "&", under "order_id" or "client_order_id".
    static std::string OrderOf(const Request& request) {
        if (std::string id = request.Field("order_id"); !id.empty()) {
            return id;
        }
        std::string pairs;
        try {
            pairs = std::string(Base::AsText(Base::FromBase64(request.Field("payload"))));
        } catch (const Base::Exception&) {
            return {};
        }
        for (const std::string& pair : Base::Split(pairs, '&')) {
            if (pair.starts_with("order_id=") || pair.starts_with("client_order_id=")) {
                return pair.substr(pair.find('=') + 1);
            }
        }
        return {};
    }

    Response OnVerify(const Request& request, const std::string&) {
        if (RefusingVerifications) {
            return Response::Error(503, "503", "The pay service cannot verify now.");
        }
        const std::string id = OrderOf(request);
        for (std::vector<std::string>* script : {&OrderFailureScripts[id], &FailureScript}) {
            if (!script->empty()) {
                const std::string code = script->front();
                script->erase(script->begin());
                return Response::Object({{"error_code", code}, {"error_msg", "Scripted failure."}});
            }
        }
        ValueMap* order = OrderBook.Find(id);
        if (!order) {
            return Response::Object({{"error_code", "5001"}, {"error_msg", "No such order."}});
        }
        // An order is granted once. A purchase the store never consumes is reported again at every return to the
        // foreground, and a client that died before it heard the answer sends it again: the repeat is answered as
        // accepted, so that the client drops its record, and grants nothing.
        if ((*order)["state"] == "paid") {
            ++RepeatCounts[id];
        } else {
            order->Set("state", "paid");
            ++HonourCounts[id];
            std::printf("pay: order %s honoured\n", id.c_str());
            std::fflush(stdout);
        }
        return Response::Object({{"error_code", "0"}, {"need_remove_order", "true"}});
    }

    Response OnReport(const Request& request, const std::string&) {
        ValueMap report = FormOf(request);
        report.Set("path", request.Path);
        ReportLog.push_back(std::move(report));
        return Response::Object({{"success", true}});
    }

    Response OnInfo(const Request&, const std::string&) { return Response::Object({{"name", "kvn-devserver pay"}}); }

    Response OnTradeState(const Request& request, const std::string&) {
        if (!OrderBook.Find(request.Field("out_trade_no"))) {
            return Response::Error(404, "5001", "No such order.");
        }
        std::string state = "SUCCESS";
        if (!TradeStates.empty()) {
            state = TradeStates.front();
            TradeStates.erase(TradeStates.begin());
        }
        return state.empty() ? Response::Object({{"out_trade_no", request.Field("out_trade_no")}})
                             : Response::Object({{"trade_state", state}});
    }

    /// The open order that a checkout request names, when its character token is the character's own.
    ValueMap* CheckoutOrder(const Request& request, std::string& refusal) {
        ValueMap* order = OrderBook.Find(request.Field("order_id"));
        if (!order || (*order)["provider"] != "aggregate") {
            refusal = "No such web checkout order.";
            return nullptr;
        }
        Request bearer;
        bearer.Headers.emplace_back("Authorization", "Bearer " + request.Field("jwt"));
        const std::string account = Tokens->CharacterAccount(bearer);
        if (account.empty() || (*order)["account"] != account) {
            refusal = "The character token is not the order's.";
            return nullptr;
        }
        return order;
    }

    Response OnCheckout(const Request& request) {
        const std::lock_guard lock(Mutex);
        if (Down) {
            return Response::Text("The web checkout is down.", 503);
        }
        std::string refusal;
        ValueMap* order = CheckoutOrder(request, refusal);
        if (!order) {
            return Response::Text(refusal, 403);
        }
        if (request.Path.ends_with("/pay")) {
            if ((*order)["state"] == "open") {
                order->Set("state", "paid");
                ++HonourCounts[request.Field("order_id")];
            }
            Response done = Response::Text("<html><body><p>Paid.</p></body></html>");
            done.Headers.emplace_back("Content-Type", "text/html; charset=utf-8");
            return done;
        }
        const auto html = [](const std::string& text) {
            std::string escaped;
            for (const char c : text) {
                escaped += c == '<'   ? "&lt;"
                           : c == '>' ? "&gt;"
                           : c == '&' ? "&amp;"
                           : c == '"' ? "&quot;"
                                      : std::string(1, c);
            }
            return escaped;
        };
        const std::string id = request.Field("order_id");
        Response page = Response::Text("<html><body><h1>Order " + html(id) + "</h1><p>" + html(request.Field("fee")) +
                                       " (" + html(request.Field("country_code")) + ", " + html(request.Field("lang")) +
                                       ")</p><a href=\"pay?order_id=" + Base::Url::Escape(id) +
                                       "&jwt=" + Base::Url::Escape(request.Field("jwt")) + "\">Pay</a></body></html>");
        page.Headers.emplace_back("Content-Type", "text/html; charset=utf-8");
        return page;
    }
};

PayService::PayService(Server& server, Gateway& gateway) : m_State(std::make_shared<State>()) {
    m_State->Tokens = &gateway;
    const std::pair<const char*, State::Answer> routes[] = {
        {"/buylist", &State::OnBuyList},
        {"/clientorder/create", &State::OnCreate},
        {"/cancel/clientorder", &State::OnCancel},
        {"/unpaid/clientorder", &State::OnUnpaid},
        {"/order/honour/ext", &State::OnVerify},
        {"/order/honour/ext/without/paytoken", &State::OnVerify},
        {"/order/exception/upload", &State::OnReport},
        {"/order/payment/state/upload", &State::OnReport},
        {"/info", &State::OnInfo},
        {"/wxpay/order", &State::OnTradeState},
        {"/status", &State::OnInfo},
    };
    for (const auto& [path, answer] : routes) {
        server.Route(std::string(Prefix) + path,
                     [state = m_State, answer](const Request& request) { return state->Serve(answer, request); });
    }
    server.Route(std::string(CheckoutPrefix) + "*",
                 [state = m_State](const Request& request) { return state->OnCheckout(request); });
    server.Route("/auth2/ipinfo", [state = m_State](const Request&) {
        const std::lock_guard lock(state->Mutex);
        return Response::Object(state->IpInfo);
    });
}

void PayService::SetProducts(ValueList products) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Products = std::move(products);
}

void PayService::FailVerifications(const std::string& errorCode, int count, const std::string& orderId) {
    const std::lock_guard lock(m_State->Mutex);
    std::vector<std::string>& script = orderId.empty() ? m_State->FailureScript : m_State->OrderFailureScripts[orderId];
    script.insert(script.end(), static_cast<size_t>(count), errorCode);
}

void PayService::ScriptTradeStates(std::vector<std::string> states) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->TradeStates = std::move(states);
}

void PayService::SetDown(bool down) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Down = down;
}

void PayService::RefuseVerifications(bool refuse) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->RefusingVerifications = refuse;
}

void PayService::SetIpInfo(ValueMap reply) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->IpInfo = std::move(reply);
}

int PayService::Honoured(const std::string& orderId) const {
    const std::lock_guard lock(m_State->Mutex);
    const auto found = m_State->HonourCounts.find(orderId);
    return found == m_State->HonourCounts.end() ? 0 : found->second;
}

int PayService::Repeated(const std::string& orderId) const {
    const std::lock_guard lock(m_State->Mutex);
    const auto found = m_State->RepeatCounts.find(orderId);
    return found == m_State->RepeatCounts.end() ? 0 : found->second;
}

ValueList PayService::Orders() const {
    const std::lock_guard lock(m_State->Mutex);
    ValueList orders;
    for (const auto& [id, order] : m_State->OrderBook) {
        orders.push_back(order);
    }
    return orders;
}

ValueList PayService::Reports() const {
    const std::lock_guard lock(m_State->Mutex);
    return m_State->ReportLog;
}

} // namespace DevServer
