#include "sdk/pay/flexion/FlexionPay.h"

#include "StoreChannelTest.h"

#include "base/codec/Encoding.h"
#include "host/simulated/studio/GlobalChannel.h"
#include "host/simulated/studio/PayWrappers.h"
#include "sdk/core/GlobalUtil.h"

#include <gmock/gmock.h>

using namespace NYX;
using namespace Simulated;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

namespace {

class Flexion : public Testing::StoreChannelTest {
protected:
    static SDKPayV3Proxy& Channel() {
        FlexionPay::BootstrapInit();
        return *SDKPayV3Proxy::P(SDKPayV3Proxy::Provider::FLEXION);
    }
    static std::string Payload(const std::string& record) {
        return std::string(Base::AsText(Base::FromBase64(Channel().CreatePayload({}, record))));
    }
};

TEST_F(Flexion, TheStoreIsSetUpAtStartOnlyForAGlobalChannelThatPaysThroughIt) {
    Channel();
    EXPECT_TRUE(Calls(FlexionWrapperClass, "initAndSetUp").empty());
}

TEST_F(Flexion, AGlobalChannelThatPaysThroughTheStoreSetsItUpOnce) {
    SetGlobalCustomParam("PayProvider", "flexion");
    Channel();
    Channel();
    EXPECT_EQ(Calls(FlexionWrapperClass, "initAndSetUp").size(), 1u);
}

TEST_F(Flexion, AnswersTheLatestRequestOfEachKindOnceFromTheMainThread) {
    Channel().Init(Note(), {});
    Wait();
    SetPayStoreAnswer(PayStore::Flexion, "init", 3, "No store.");
    Channel().Init(Note(), {});
    Wait();
    EXPECT_THAT(m_Heard, ElementsAre("0  ", "-1 No store. "));

    m_Heard.clear();
    SetPayStoreProducts(PayStore::Flexion, R"([{"id":"gem","price":"$1","currency":"USD"}])");
    Channel().ProductList({"gem"}, Note(), {});
    Wait();
    SetPayStoreAnswer(PayStore::Flexion, "products", 5, "Offline.");
    Channel().ProductList({"gem"}, Note(), {});
    Wait();
    EXPECT_THAT(m_Heard, ElementsAre(R"(0  [{"product_id":"gem","formatted_price":"$1","price_country":"USD"}])",
                                     "-1 Offline. []"));

    m_Heard.clear();
    const auto info = std::make_shared<BuyItemInfo>(BuyItemInfo{.ProductID = "gem"});
    for (const auto& [code, message] : {std::pair{2, "Cancelled."}, std::pair{1, "Declined."}}) {
        SetPayStoreAnswer(PayStore::Flexion, "buy", code, message);
        Channel().Buy(info, "o-1", Note(), {});
        Wait();
    }
    Channel().Buy(nullptr, "o-2", Note(), {});
    SetPayStoreAnswer(PayStore::Flexion, "buy", 0);
    Channel().Buy(info, "o-3", Note(), {});
    Wait();
    ScriptFailure(FlexionWrapperClass, "buyItem", "Gone.");
    Channel().Buy(info, "o-4", Note(), {});
    Wait();
    ASSERT_EQ(m_Heard.size(), 5u);
    EXPECT_EQ(m_Heard[0], "2 Cancelled. ");
    EXPECT_EQ(m_Heard[1], "-1 Declined. ");
    EXPECT_EQ(m_Heard[2], "3 Buy item info null. ");
    EXPECT_THAT(m_Heard[3], HasSubstr(R"(0  {"product_id":"gem","order_id":"o-3","purchase_token":"flexion-store)"));
    EXPECT_THAT(m_Heard[4], HasSubstr("-1 Exception flexion buy item."));
    EXPECT_EQ(Calls(FlexionWrapperClass, "buyItem").at(0).Argument<std::string>(1), "o-1");
}

// The store keeps the listener of a start for the rest of the process, past the run whose channel gave it. The next
// run's channel has given none before its own start: what it asks then is refused, and reaches no ended channel.
TEST_F(Flexion, WhatTheNextRunAsksBeforeItsOwnStartIsRefused) {
    Channel().Init(Note(), {});
    Wait();
    QuitAndEndTheProcess();
    StartPump();
    m_Heard.clear();
    Channel().ProductList({"gem"}, Note(), {});
    Channel().Buy(std::make_shared<BuyItemInfo>(BuyItemInfo{.ProductID = "gem"}), "o-1", Note(), {});
    Wait();
    const std::string refused =
        "-1 Flexion has not been started: ask for products or a purchase once the store has answered Init.";
    EXPECT_THAT(m_Heard, ElementsAre(refused + " []", refused + " "));

    m_Heard.clear();
    Channel().Init(Note(), {});
    Wait();
    SetPayStoreProducts(PayStore::Flexion, R"([{"id":"gem","price":"$1","currency":"USD"}])");
    Channel().ProductList({"gem"}, Note(), {});
    Wait();
    EXPECT_THAT(m_Heard,
                ElementsAre("0  ", R"(0  [{"product_id":"gem","formatted_price":"$1","price_country":"USD"}])"));
}

// The store keeps its listener past the run that gave it, and may answer as that run quits, while its channel is
// still there: the answers reach the main thread of the run that comes next, and none of them calls the ended run's
// callbacks or starts the next run's channel. The purchase paid then is kept for the next start to verify.
TEST_F(Flexion, AnswersGivenAsTheRunQuitsReachNothingOfItAndKeepWhatWasPaid) {
    Channel().Init(Note(), {});
    SetPayStoreAnswer(PayStore::Flexion, "products", 5, "Offline.");
    SetPayStoreAnswer(PayStore::Flexion, "buy", 1, "Declined.");
    Wait();
    Channel().ProductList({"gem"}, Note(), {});
    Channel().Buy(std::make_shared<BuyItemInfo>(BuyItemInfo{.ProductID = "gem"}), "o-1", Note(), {});
    Wait();
    ASSERT_EQ(m_Heard.size(), 3u);
    m_Heard.clear();
    const Java::Object listener = Calls(FlexionWrapperClass, "initialize").at(0).Argument<Java::Object>(1);
    const Java::Object purchase =
        StoreObject("com.nyx.sdk.pay.flexion.Purchase", Base::ValueMap{{"order_id", "o-2"},
                                                                       {"token", "t-2"},
                                                                       {"signature", "s-2"},
                                                                       {"json", "{}"},
                                                                       {"item", Base::ValueMap{{"id", "gem"}}}});
    for (const char* method : {"initialize", "getProductList", "buyItem"}) {
        ScriptFailure(FlexionWrapperClass, method, "Gone.");
    }
    QuitAndEndTheProcess([&] {
        listener.Call("onInitCallBack", 0, std::string("Late."), std::string());
        listener.Call("onGetProductListCallBack", 0, std::string("Late."), Java::Object());
        listener.Call("onBuyItemCallBack", 0, std::string("Late."), purchase);
        // Asked as the run ends, of a store that throws: those failures are the ended run's too.
        Channel().ProductList({"gem"}, Note(), {});
        Channel().Buy(std::make_shared<BuyItemInfo>(BuyItemInfo{.ProductID = "gem"}), "o-3", Note(), {});
        Channel().Init(Note(), {});
    });
    StartPump();
    Channel();
    Settle();
    EXPECT_THAT(m_Heard, testing::IsEmpty());
    // The purchase paid then is kept for the next start to verify.
    PayFiles::Flush();
    const std::optional<PaymentRecords> kept = PayFiles::ReadRecords(FlexionPay::CompletePaymentPath());
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ(kept->at(0).At("order_id"), "o-2");
    EXPECT_EQ(kept->at(0).At("purchase_token"), "t-2");
    for (const char* method : {"initialize", "getProductList", "buyItem"}) {
        Unscript(FlexionWrapperClass, method);
    }

    // The next run's channel is not started by the ended run's answer, and its start hears its own.
    Channel().ProductList({"gem"}, Note(), {});
    Wait();
    EXPECT_THAT(m_Heard, ElementsAre("-1 Flexion has not been started: ask for products or a purchase once the store "
                                     "has answered Init. []"));
    m_Heard.clear();
    Channel().Init(Note(), {});
    Wait();
    EXPECT_THAT(m_Heard, ElementsAre("0  "));
}

TEST_F(Flexion, ThePayloadCarriesTheEnvironmentAndTheStoresChannelOfTheMoment) {
    Channel().Init(Note(), {});
    EXPECT_EQ(Payload(R"({"order_id":"o-1","product_id":"gem","signature":"s","receipt":"{}"})"),
              "client_order_id=o-1&for_user=&server_id=&product_id=gem&signature=s&receipt={}&env=live"
              "&payment_channel=flexion-card");
    GlobalUtil::sPayConfig = std::make_shared<PayConfig>();
    GlobalUtil::sPayConfig->PayEnvironment = "test";
    Channel().Init(Note(), {});
    ScriptResult(FlexionWrapperClass, "getPaymentChannel", Base::Value());
    EXPECT_THAT(Payload("{}"), EndsWith("&env=test&payment_channel="));
    EXPECT_EQ(Channel().CreatePayload({}, ""), "");

    Channel().ConsumeProduct("a", "o-1", {});
    Channel().ConsumeProduct("gem", "o-1", {});
    const std::vector<JavaCall> consumed = Calls(FlexionWrapperClass, "consumePurchase");
    ASSERT_EQ(consumed.size(), 1u);
    EXPECT_EQ(consumed[0].Argument<std::string>(0), "gem");
}

} // namespace
