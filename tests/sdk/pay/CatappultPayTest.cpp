/*
 * Runs the Catappult provider against a simulated store, from the choice of public key to the
 * heartbeat that verifies paid orders. A successful start sets the heartbeat timer, a paid
 * purchase is written to the payment file, and consuming its order removes it. Requests answer
 * into m_Heard as code, message and data, mostly after Wait(). Two tests end the process and start
 * another run, to show what carries over: the payment file does, while the ended run's callbacks
 * and timer must not.
 */
#include "sdk/pay/catappult/CatappultPay.h"

#include "StoreChannelTest.h"

#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "host/simulated/studio/PayWrappers.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"
#include "sdk/pay/PayFiles.h"

#include <gmock/gmock.h>

using namespace NYX;
using namespace Simulated;
using testing::ElementsAre;
using testing::HasSubstr;
using Code = SDKPayV3ErrorCode;

namespace {

class Catappult : public Testing::StoreChannelTest {
protected:
    // Registers twice on purpose: the tests count answers and records, so a doubled registration
    // would show.
    Catappult() {
        CatappultPay::BootstrapInit();
        CatappultPay::BootstrapInit();
    }

    // Casts to the concrete class because the tests also call members such as SaveCompletePayment
    // and HeartBeatCallback. The cast throws if another type is registered, and the proxy must
    // exist, so BootstrapInit comes first in each run.
    static CatappultPay& Channel() {
        return dynamic_cast<CatappultPay&>(*SDKPayV3Proxy::P(SDKPayV3Proxy::Provider::CATAPPULT));
    }

    // The key has to be set before Init, which refuses at once without one. The start's own answer
    // is cleared, so a test's counts begin with its first request.
    void Started() {
        SDKAuthParameterTool::SetValue(AuthParameterKey::CatappultPublicKey, "pk");
        Channel().Init(Note(), {});
        Wait();
        m_Heard.clear();
    }
    // Price and quantity are left out, and purchases in these tests succeed without them.
    static std::shared_ptr<BuyItemInfo> Item() {
        return std::make_shared<BuyItemInfo>(BuyItemInfo{.AccountID = "42", .ServerID = "1", .ProductID = "gem"});
    }
    // Flushes pending writes before reading. No value means that nothing was cached, and an empty
    // list that each record has been removed.
    static std::optional<PaymentRecords> Cache() {
        PayFiles::Flush();
        return PayFiles::ReadRecords(CatappultPay::CompletePaymentPath());
    }
};

TEST_F(Catappult, StartsWithAPublicKeyAndBeatsOnlyAfterTheStoreIsReady) {
    // Neither the configuration nor the payment settings name a key: nothing starts.
    Channel().Init(Note(), {});
    // The second attempt has a settings object whose key is blank, and is refused in the same way.
    GlobalUtil::sPayConfig = std::make_shared<PayConfig>();
    Channel().Init(Note(), {});
    // Both refusals come from within Init, so no Wait() is needed.
    EXPECT_THAT(m_Heard, ElementsAre("-1 CatappultPay pay init failed,publicKey is empty. ",
                                     "-1 CatappultPay pay init failed,publicKey is empty. "));
    EXPECT_TRUE(Calls(CatappultWrapperClass, "init").empty());

    GlobalUtil::sPayConfig->CatapplutPublicKey = "settings-key";
    // Any failure code, here 7, is answered as -1 with the store's message, and must leave the
    // heartbeat timer unset.
    SetPayStoreAnswer(PayStore::Catappult, "init", 7, "No store.");
    Channel().Init(Note(), {});
    Wait();
    EXPECT_FALSE(TimerManager::Instance().HasTimer(CatappultPay::TimerId));

    // The configuration's key comes first.
    SDKAuthParameterTool::SetValue(AuthParameterKey::CatappultPublicKey, "config-key");
    SetPayStoreAnswer(PayStore::Catappult, "init", 0, "Ready.");
    Channel().Init(Note(), {});
    Wait();
    EXPECT_TRUE(TimerManager::Instance().HasTimer(CatappultPay::TimerId));
    const std::vector<JavaCall> inits = Calls(CatappultWrapperClass, "init");
    // The two refused starts never reached the wrapper, so index 0 is the start with the settings
    // key and index 1 the one with the configuration's key.
    ASSERT_EQ(inits.size(), 2u);
    EXPECT_EQ(inits[0].Argument<std::string>(0), "settings-key");
    EXPECT_EQ(inits[1].Argument<std::string>(0), "config-key");
    EXPECT_EQ(m_Heard.at(2), "-1 No store. ");
    EXPECT_EQ(m_Heard.at(3), "0 Ready. ");

    // A wrapper that throws must still give one answer, the fifth, rather than let the exception
    // out of Init.
    ScriptFailure(CatappultWrapperClass, "init", "No wrapper.");
    Channel().Init(Note(), {});
    Wait();
    ASSERT_EQ(m_Heard.size(), 5u);
    EXPECT_THAT(m_Heard[4], HasSubstr("-1 CatappultPay pay init exception."));
}

TEST_F(Catappult, PricesAndAnswersEveryPurchaseOutcomeOnce) {
    Started();
    // The price text and the currency are passed on separately: "$1.99" stays as it is while
    // price_country takes "EUR". "gold" has no price and was not asked for, so it is left out.
    SetPayStoreProducts(PayStore::Catappult, R"([{"id":"gem","price":"$1.99","currency":"EUR"},{"id":"gold"}])");
    Channel().ProductList({"gem"}, Note(), {});
    Wait();
    SetPayStoreAnswer(PayStore::Catappult, "products", 5, "Offline.");
    Channel().ProductList({"gem"}, Note(), {});
    Wait();
    // A failed request still carries an empty JSON list as its data, so the receiver gets a list
    // either way.
    EXPECT_THAT(m_Heard, ElementsAre(R"(0  [{"product_id":"gem","formatted_price":"$1.99","price_country":"EUR"}])",
                                     "-1 Offline. []"));

    m_Heard.clear();
    const auto info = Item();
    // Code 2 is passed on as a cancellation, while code 3 below becomes -1; both keep the store's
    // message.
    SetPayStoreAnswer(PayStore::Catappult, "buy", 2, "Cancelled.");
    Channel().Buy(info, "o-1", Note(), {});
    Wait();
    SetPayStoreAnswer(PayStore::Catappult, "buy", 3, "Declined.");
    Channel().Buy(info, "o-2", Note(), {});
    Wait();
    // Refused before the store is involved, so it needs no Wait() of its own.
    Channel().Buy(nullptr, "o-3", Note(), {});
    // Scripted last, because the purchases before it need a working wrapper.
    ScriptFailure(CatappultWrapperClass, "buyItem", "No wrapper.");
    Channel().Buy(info, "o-4", Note(), {});
    Wait();
    ASSERT_EQ(m_Heard.size(), 4u);
    EXPECT_EQ(m_Heard[0], "2 Cancelled. ");
    EXPECT_EQ(m_Heard[1], "-1 Declined. ");
    EXPECT_EQ(m_Heard[2], "3 Buy item info null. ");
    EXPECT_THAT(m_Heard[3], HasSubstr("-1 CatappultPay buy exception."));
    // None of the four purchases was paid, so no cache was ever written.
    EXPECT_EQ(Cache(), std::nullopt);
}

TEST_F(Catappult, KeepsEachPaidPurchaseOnceUntilItsOrderIsConsumed) {
    // Turned on before the start, so that the check for the token below covers the start's log
    // lines as well.
    EnableLogs();
    Started();
    Channel().Buy(Item(), "o-1", Note(), {});
    Wait();
    ASSERT_EQ(m_Heard.size(), 1u);
    EXPECT_THAT(m_Heard[0], HasSubstr(R"(0  {"product_id":"gem","order_id":"o-1","purchase_token":"catappult-store)"));
    const std::optional<PaymentRecords> cached = Cache();
    ASSERT_TRUE(cached);
    ASSERT_EQ(cached->size(), 1u);
    // A copy, which is saved again below to stand for a repeated report of the same purchase.
    const PaymentRecord record = cached->at(0);
    // The simulated store signs an order as "signed:" plus its ID, and the record holds that in
    // Base64.
    EXPECT_EQ(record.At("signature"), Base::ToBase64(Base::ToBytes("signed:o-1")));
    // The purchase is still open in the store here, since nothing has consumed it.
    EXPECT_THAT(PayStorePurchases(PayStore::Catappult), HasSubstr(R"("order_id":"o-1")"));
    // The store's token reaches the cache and the game, never a log line.
    EXPECT_THAT(record.At("purchase_token"), HasSubstr("catappult-store-token"));
    EXPECT_FALSE(Logged("catappult-store-token"));

    // A purchase reported twice is cached once.
    EXPECT_TRUE(Channel().SaveCompletePayment(record));
    // The save above returned true although the record was already there: a duplicate counts as
    // success and adds nothing.
    ASSERT_TRUE(Cache());
    EXPECT_EQ(Cache()->size(), 1u);

    // An order ID that is not cached leaves the list alone, even though the product matches.
    Channel().ConsumeProduct("gem", "o-9", {});
    EXPECT_EQ(Cache()->size(), 1u);
    Channel().ConsumeProduct("gem", "o-1", {});
    EXPECT_EQ(Cache(), PaymentRecords{});
    // With the list already empty, consuming again only logs a warning.
    Channel().ConsumeProduct("gem", "o-1", {});
    EXPECT_TRUE(Logged(Engine::LogType::Warning, "ConsumeProduct local list is empty!"));

    // The receipt is a JSON string, so its escapes are resolved on the way: {\"a\":1} in the
    // record becomes {"a":1} in the payload. The signature is copied as it stands.
    const std::string payload = Channel().CreatePayload(
        *Item(), R"({"order_id":"o-1","product_id":"gem","signature":"c2ln","receipt":"{\"a\":1}"})");
    EXPECT_EQ(Base::AsText(Base::FromBase64(payload)),
              R"(client_order_id=o-1&for_user=42&server_id=1&product_id=gem&signature=c2ln&receipt={"a":1})");
    // An empty record object still gives each key with a blank value, whereas the empty text below
    // gives no payload at all.
    EXPECT_EQ(Base::AsText(Base::FromBase64(Channel().CreatePayload({}, "{}"))),
              "client_order_id=&for_user=&server_id=&product_id=&signature=&receipt=");
    EXPECT_EQ(Channel().CreatePayload({}, ""), "");
}

// The store keeps the listener of a start for the rest of the process, past the run whose channel gave it. The next
// run's channel has given none before its own start: what it asks then is refused, and reaches no ended channel.
TEST_F(Catappult, WhatTheNextRunAsksBeforeItsOwnStartIsRefused) {
    Started();
    QuitAndEndTheProcess();
    StartPump();
    // The new run has to register the provider again before Channel() can be used.
    CatappultPay::BootstrapInit();
    Channel().ProductList({"gem"}, Note(), {});
    Channel().Buy(Item(), "o-1", Note(), {});
    Wait();
    const std::string refused = "-1 CatappultPay has not been started: ask for products or a purchase once the store "
                                "has answered Init.";
    // The refusals differ only in their data: an empty list for products, nothing for the
    // purchase.
    EXPECT_THAT(m_Heard, ElementsAre(refused + " []", refused + " "));
    EXPECT_EQ(Cache(), std::nullopt);

    m_Heard.clear();
    // The same product request is answered once this run has started the store itself.
    Started();
    SetPayStoreProducts(PayStore::Catappult, R"([{"id":"gem","price":"$1.99","currency":"EUR"}])");
    Channel().ProductList({"gem"}, Note(), {});
    Wait();
    EXPECT_THAT(m_Heard, ElementsAre(R"(0  [{"product_id":"gem","formatted_price":"$1.99","price_country":"EUR"}])"));
}

// The store keeps its listener past the run that gave it, and may answer as that run quits, while its channel is
// still there: the answers reach the main thread of the run that comes next. None of them calls the ended run's
// callbacks or starts a heartbeat for its channel, and the purchase paid then is kept for the next run to verify.
TEST_F(Catappult, AnswersGivenAsTheRunQuitsReachNothingOfItAndKeepWhatWasPaid) {
    Started();
    // Both requests are made to fail, so the ended run caches nothing itself and the one record
    // found later must be the late purchase o-2.
    SetPayStoreAnswer(PayStore::Catappult, "products", 5, "Offline.");
    SetPayStoreAnswer(PayStore::Catappult, "buy", 3, "Declined.");
    Channel().ProductList({"gem"}, Note(), {});
    Channel().Buy(Item(), "o-1", Note(), {});
    Wait();
    ASSERT_EQ(m_Heard.size(), 2u);
    m_Heard.clear();
    // Argument 2 of the wrapper's init is the listener. It is fetched while the run lives and
    // called below as the store would call it.
    const Java::Object listener = Calls(CatappultWrapperClass, "init").at(0).Argument<Java::Object>(2);
    const Java::Object purchase =
        StoreObject("com.nyx.sdk.pay.catappult.Purchase",
                    Base::ValueMap{{"sku", "gem"},
                                   {"order_id", "o-2"},
                                   {"token", "t-2"},
                                   {"json", "{}"},
                                   {"signature", Base::ToBase64(Base::ToBytes("signed:o-2"))}});
    // Each late answer reports success, so acting on it would leave a trace: a timer from the
    // start, or an entry in m_Heard from the product list or the purchase.
    QuitAndEndTheProcess([&] {
        listener.Call("onInitCallback", 0, std::string("Late."), std::string());
        listener.Call("onGetProductListCallback", 0, std::string("Late."), Java::Object());
        listener.Call("onBuyItemCallback", 0, std::string("Late."), purchase);
    });
    EnableLogs();
    StartPump();
    CatappultPay::BootstrapInit();
    // Lets the answers queued during the quit run on the new run's main thread; the checks below
    // would prove nothing without it.
    Settle();
    EXPECT_THAT(m_Heard, testing::IsEmpty());
    // Kept only: the ended run's session is gone, and the next start's heartbeat sends it.
    EXPECT_TRUE(Logged("A Catappult purchase paid after its run is kept for a later start.o-2"));
    EXPECT_FALSE(TimerManager::Instance().HasTimer(CatappultPay::TimerId));
    const std::optional<PaymentRecords> kept = Cache();
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ(kept->at(0).At("order_id"), "o-2");

    // The next run's own start beats, and its requests hear their own answers only.
    Started();
    EXPECT_TRUE(TimerManager::Instance().HasTimer(CatappultPay::TimerId));
    // The failure scripted for the ended run is replaced here, so that the product request can
    // succeed.
    SetPayStoreAnswer(PayStore::Catappult, "products", 0);
    SetPayStoreProducts(PayStore::Catappult, R"([{"id":"gem","price":"$1.99","currency":"EUR"}])");
    Channel().ProductList({"gem"}, Note(), {});
    Wait();
    EXPECT_THAT(m_Heard, ElementsAre(R"(0  [{"product_id":"gem","formatted_price":"$1.99","price_country":"EUR"}])"));
}

TEST_F(Catappult, TheHeartbeatIsThrottledAndVerifiesNothingWithoutACache) {
    EnableLogs();
    // Saving no value must read back as no value, not as an empty list; the heartbeat then finds
    // no cache to verify.
    Channel().SerializeObject(std::nullopt);
    EXPECT_EQ(Channel().DeserializeObject(), std::nullopt);
    // The first call goes on to the main thread and logs -1, as there is no cache. The second
    // follows at once and is dropped.
    Channel().HeartBeatCallback();
    Channel().HeartBeatCallback();
    Settle();
    EXPECT_TRUE(Logged("Heartbeat to verify order to quick."));
    EXPECT_TRUE(Logged("Heartbeat to verify order.-1"));
    // A second step queued within the second is dropped too.
    AdvanceClock(0.5);
    Channel().HeartBeatCallback();
    Settle();
    EXPECT_TRUE(Logged("Heartbeat to verify order in main thread to quick."));
}

} // namespace
