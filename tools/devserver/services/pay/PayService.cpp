#include "devserver/services/pay/PayService.h"

#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/text/Strings.h"

#include <cstdio>
#include <mutex>

namespace DevServer {
namespace {

using Base::ValueList;
using Base::ValueMap;

constexpr const char* Prefix = "/pay2";

Response Reply(const ValueMap& body, int status = 200) {
    return Response::Json(Base::Json::Write(body), status);
}

Response Failure(int status, const std::string& code, const std::string& message) {
    return Reply({{"error_code", code}, {"error_msg", message}}, status);
}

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
    bool Down = false;
    ValueMap IpInfo{{"country_code", "DE"}, {"ip", "127.0.0.1"}};
    Base::OrderedMap<std::string, ValueMap> OrderBook;
    Base::StringMap<int> HonourCounts;
    ValueList ReportLog;
    int64_t LastOrder = 50000;

    using Answer = Response (State::*)(const Request&, const std::string& account);

    Response Serve(Answer answer, const Request& request) {
        const std::string account = Tokens->CharacterAccount(request);
        const std::lock_guard lock(Mutex);
        if (Down) {
            return Failure(503, "503", "The pay service is down.");
        }
        if (account.empty()) {
            return Failure(401, "401", "No character token.");
        }
        return (this->*answer)(request, account);
    }

    Response OnBuyList(const Request&, const std::string&) { return Reply({{"buy_list", Products}}); }

    Response OnCreate(const Request& request, const std::string& account) {
        const std::string id = "ord" + std::to_string(++LastOrder);
        ValueMap order = FormOf(request);
        order.Set("order_id", id);
        order.Set("account", account);
        order.Set("state", "open");
        OrderBook.Set(id, order);
        std::printf("pay: order %s for %s\n", id.c_str(), request.Field("cp_product").c_str());
        std::fflush(stdout);
        return Reply({{"order_id", id},
                      {"payment_url", "https://checkout.invalid/" + id},
                      {"prepay_info", "{}"},
                      {"order_uuid", "uuid-" + id}});
    }

    Response OnCancel(const Request& request, const std::string&) {
        ValueMap* order = OrderBook.Find(request.Field("order_id"));
        if (!order) {
            return Failure(404, "5001", "No such order.");
        }
        if ((*order)["state"] == "open") {
            order->Set("state", "cancelled");
        }
        return Reply({{"success", true}});
    }

    Response OnUnpaid(const Request&, const std::string& account) {
        ValueList open;
        for (const auto& [id, order] : OrderBook) {
            if (order.At("account") == account && order.At("state") == "open") {
                open.push_back(ValueMap{{"order_id", id}});
            }
        }
        return Reply({{"order_list", open}});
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
        if (!FailureScript.empty()) {
            const std::string code = FailureScript.front();
            FailureScript.erase(FailureScript.begin());
            return Reply({{"error_code", code}, {"error_msg", "Scripted failure."}});
        }
        const std::string id = OrderOf(request);
        ValueMap* order = OrderBook.Find(id);
        if (!order) {
            return Reply({{"error_code", "5001"}, {"error_msg", "No such order."}});
        }
        // An order is granted once. A purchase the store never consumes is reported again at every return to the
        // foreground; the repeat is answered as accepted, so that the client drops its record, and grants nothing.
        if ((*order)["state"] != "paid") {
            order->Set("state", "paid");
            ++HonourCounts[id];
            std::printf("pay: order %s honoured\n", id.c_str());
            std::fflush(stdout);
        }
        return Reply({{"error_code", "0"}, {"need_remove_order", "true"}});
    }

    Response OnReport(const Request& request, const std::string&) {
        ValueMap report = FormOf(request);
        report.Set("path", request.Path);
        ReportLog.push_back(std::move(report));
        return Reply({{"success", true}});
    }

    Response OnInfo(const Request&, const std::string&) { return Reply({{"name", "kvn-devserver pay"}}); }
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
        {"/status", &State::OnInfo},
    };
    for (const auto& [path, answer] : routes) {
        server.Route(std::string(Prefix) + path,
                     [state = m_State, answer](const Request& request) { return state->Serve(answer, request); });
    }
    server.Route("/auth2/ipinfo", [state = m_State](const Request&) {
        const std::lock_guard lock(state->Mutex);
        return Reply(state->IpInfo);
    });
}

void PayService::SetProducts(ValueList products) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Products = std::move(products);
}

void PayService::FailVerifications(const std::string& errorCode, int count) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->FailureScript.insert(m_State->FailureScript.end(), static_cast<size_t>(count), errorCode);
}

void PayService::SetDown(bool down) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Down = down;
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
