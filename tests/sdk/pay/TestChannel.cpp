/*
 * Plays a store for the pay code: starting, listing and buying succeed with fixed answers, heard
 * on the SDK's main thread after a hop through a pool thread. A purchase is saved to the channel
 * cache, answered as paid and then sent for verification, whose result is kept for the test to
 * read. VerifySuccess removes the saved record; until then Init and a repeating timer send the
 * cache again.
 */
#include "TestChannel.h"

#include "base/async/Threads.h"
#include "base/codec/Encoding.h"
#include "platform/engine/Application.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/core/util/RegisterOnce.h"

namespace Testing {
namespace {

using NYX::SDKPayV3;
using Code = NYX::SDKPayV3ErrorCode;

/// Runs `answer` on the SDK's main thread after a hop through a pool thread.
void AnswerFromStore(std::function<void()> answer) {
    Base::ThreadPool::Post([answer = std::move(answer)] { NYX::NyxThreadMgr::RunInMainThread(answer); });
}

void Resend() {
    SDKPayV3::QueryCacheCompletePaymentAndVerifyOrder(TestChannel::CachePath(), TestChannel::Name);
}

} // namespace

TestChannel& TestChannel::Instance() {
    return NYX::RegisterOnce<NYX::SDKPayV3Proxy, TestChannel>();
}

std::string TestChannel::CachePath() {
    return NYX::GlobalUtil::sChannelCompletePaymentPath();
}

void TestChannel::Init(InitCallBack callBack, const Base::Value& /*extension*/) {
    AnswerFromStore([callBack] {
        callBack(Code::IAS_SUCCESS, "ready", {});
        // The caller hears "ready" before payments left by an earlier run are sent.
        Resend();
        NYX::TimerManager::Instance().RegisterTimer(HeartBeat, 15, Resend);
    });
}

void TestChannel::ProductList(const std::vector<std::string>& products, GetProductListCallBack callBack,
                              const Base::Value& /*extension*/) {
    Base::ValueList details;
    for (const std::string& id : products) {
        // Any id asked for gets the same price, and an empty request gives an empty list.
        details.push_back(Base::ValueMap{{"product_id", id}, {"formatted_price", "4,99 €"}, {"price_country", "EUR"}});
    }
    // Success without data: the caller must cope with a list that never came.
    if (NoPrices) {
        AnswerFromStore([callBack] { callBack(Code::IAS_SUCCESS, "priced", {}); });
        return;
    }
    AnswerFromStore([callBack, text = NYX::PlainJSON::Serialize(details)] {
        callBack(Code::IAS_SUCCESS, "priced", Base::Value(text));
    });
}

void TestChannel::Buy(NYX::BuyItemInfoPtr info, const std::string& orderID, BuyItemCallBack callBack,
                      const Base::Value& /*extension*/) {
    // The purchase is dropped whole, with no answer, record or verification.
    if (Silent) {
        return;
    }
    AnswerFromStore([this, info, orderID, callBack] {
        const NYX::PaymentRecord record{
            {"order_id", orderID}, {"product_id", info->ProductID}, {"purchase_token", "store-token-" + orderID}};
        // Saved before the answer and the verification, so VerifySuccess finds a record to delete
        // and a failed verification leaves one for Resend.
        SDKPayV3::SaveCompletePayment(CachePath(), record);
        const std::string data = NYX::PlainJSON::Serialize(*NYX::CommonUtil::DictStr2Obj(&record));
        callBack(Code::IAS_SUCCESS, "paid", Base::Value(data));
        SDKPayV3::HandleVerifyOrder(data, Name, [this](bool, int code, const std::string& message, const std::string&) {
            // Verified() may be called from another thread than the one this result arrives on.
            const std::lock_guard lock(m_Mutex);
            m_Verified.push_back(std::to_string(code) + " " + message);
        });
    });
}

void TestChannel::ConsumeProduct(const std::string&, const std::string&, const Base::Value&) {
    ++Consumed;
}

void TestChannel::VerifySuccess(const std::string&, const std::string& nyxOrderID, const Base::Value&) {
    SDKPayV3::DeleteCompletePayment(CachePath(), {{"order_id", nyxOrderID}});
}

std::string TestChannel::CreatePayload(const NYX::BuyItemInfo& /*info*/, const std::string& jsonParam) {
    const Base::Value order = NYX::PlainJSON::Deserialize(jsonParam);
    // Order 7 gives "order_id=7&purchase_token=store-token-7" before encoding.
    const std::string pairs = "order_id=" + NYX::PlainJSON::SafeGetString(order, "order_id") +
                              "&purchase_token=" + NYX::PlainJSON::SafeGetString(order, "purchase_token");
    return Base::ToBase64(Base::AsBytes(pairs));
}

std::vector<std::string> TestChannel::Verified() {
    const std::lock_guard lock(m_Mutex);
    return m_Verified;
}

} // namespace Testing
