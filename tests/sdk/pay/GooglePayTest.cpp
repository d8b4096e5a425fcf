/*
 * Tests the Google Play billing client against a simulated store, from pricing product lists to
 * launching, finding and consuming a purchase. A whole-list query asks for subscriptions first and
 * one-time products second, and writes the prices into the records the caller passed in. It also
 * gathers the store's native product objects in a collector, and the purchase test launches one of
 * those. The query throttle lives in a global cache, so the fixture clears it before each priced
 * list.
 */
#include "sdk/pay/google/GooglePay.h"
#include "base/codec/Json.h"
#include "base/text/Format.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/PlayBilling.h"
#include "sdk/core/GlobalUtil.h"
#include "support/sdk/SdkTest.h"

#include <gmock/gmock.h>

using namespace NYX;
using namespace Simulated;
using Code = SDKPayV3ErrorCode;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Each product takes a different path through the pricing. "vip.intro" has two phases with
// different currencies, so a test can tell which phase gave the price and which gave the currency;
// "vip.three" has one phase too many and lacks fields; "vip.broken" has no offer to read;
// "gem.bare" has no offer details.
constexpr const char* Store = R"([
  {"productId":"vip.intro","type":"subs","subscriptionOfferDetails":[{"pricingPhases":[
     {"formattedPrice":"$4.99","priceAmountMicros":4990000,"priceCurrencyCode":"EUR","billingPeriod":"P1M",
      "recurrenceMode":1,"billingCycleCount":0},
     {"formattedPrice":"$0.99","priceAmountMicros":990000,"priceCurrencyCode":"USD","billingPeriod":"P1M",
      "recurrenceMode":2,"billingCycleCount":1}]}]},
  {"productId":"vip.three","type":"subs","subscriptionOfferDetails":[{"pricingPhases":[
     {"formattedPrice":"a","priceAmountMicros":1},{"formattedPrice":"b","priceAmountMicros":2},
     {"formattedPrice":"c","priceAmountMicros":3}]}]},
  {"productId":"vip.broken","type":"subs","subscriptionOfferDetails":[]},
  {"productId":"gem.1","type":"inapp",
   "oneTimePurchaseOfferDetails":{"formattedPrice":"$1.99","priceAmountMicros":1990000,"priceCurrencyCode":"USD"}},
  {"productId":"gem.bare","type":"inapp"}])";

/// A record of the product list, as the pay service sent it.
ProductRecord ServerRecord(const std::string& id) {
    auto record = std::make_shared<Base::ValueMap>();
    // This key comes from the server's side alone, so finding "cp.vip.intro" after pricing shows
    // that the record was extended and not replaced.
    record->Set("cp_product", "cp." + id);
    return record;
}

// The result is a present list even when it holds no ids, which the query treats apart from an
// absent optional.
std::optional<NyxProductList::Products> Products(std::initializer_list<const char*> ids) {
    NyxProductList::Products products;
    for (const char* id : ids) {
        products.Set(id, ServerRecord(id));
    }
    return products;
}

// Records without a value means that no list was given at all; an empty list is a different
// answer, and the failure table tells them apart as -1 and 0.
struct Answer {
    Code Result;
    std::string Message;
    std::optional<ProductRecords> Records;
};

class GooglePlayPricing : public Testing::SdkTest {
protected:
    GooglePlayPricing() {
        StartPump();
        RecordCalls();
        // The store must know its products before the first query, since the answers are built
        // from them.
        SetPlayBillingProducts(Store);
    }

    /// Runs the whole-list query and waits for its one answer.
    std::vector<Answer> Price(const std::shared_ptr<NyxProductList>& list, std::shared_ptr<GooglePay> client,
                              bool expectStarted = true) {
        // Without this, a second query of the same type in one test could be refused as "Query too
        // quick".
        GlobalUtil::sApiInvokedTimeCache.clear();
        std::vector<Answer> answers;
        // The return value is checked apart from the callback, because a refused query answers
        // too. True does not prove that the store was asked: a list with nothing to price returns
        // true and succeeds without a query.
        EXPECT_EQ(GoogleBillingClient::QuerySkuDetailsAsync(
                      list,
                      [&](Code code, const std::string& message, const std::optional<ProductRecords>& records) {
                          answers.push_back({code, message, records});
                      },
                      client, m_Collector),
                  expectStarted);
        EXPECT_TRUE(StepUntil(
            [&] {
                (void)DeviceThreads::WaitUntilIdle();
                // One idle moment is not the end: the answer for subscriptions has to reach the
                // main thread before the one-time query goes out. So the loop waits for the final
                // answer itself.
                return !answers.empty();
            },
            5));
        // Gives a surplus answer time to arrive, which is what lets callers check for exactly one.
        Settle();
        return answers;
    }

    // Lists the product type of each store query in the order made, so a test sees both which
    // kinds were asked for and where a failed chain stopped.
    [[nodiscard]] static std::vector<std::string> QueriedTypes() {
        std::vector<std::string> types;
        for (const JavaCall& call : Calls(PlayBillingClass, "queryProductDetailsAsync")) {
            types.push_back(call.Argument<std::string>(1));
        }
        return types;
    }

    std::shared_ptr<GooglePay> m_Client = std::make_shared<GooglePay>();
    // A negative capacity still yields an empty list, as the size check in the first test
    // confirms.
    std::shared_ptr<AndroidArrayList> m_Collector = std::make_shared<AndroidArrayList>(-5);
};

// Keeps three cases apart that would otherwise look alike: a key that is missing, a key set to
// null, and a key with empty text.
std::string Text(const ProductRecord& record, const char* key) {
    const Base::Value* value = record->Find(key);
    return value == nullptr ? "<absent>" : value->IsNull() ? "<null>" : Base::ToText(*value);
}

TEST_F(GooglePlayPricing, PricesSubscriptionsThenOneTimeProductsIntoTheListsOwnRecords) {
    auto list = std::make_shared<NyxProductList>();
    list->SubscriptionProductList = Products({"vip.intro", "vip.three"});
    list->InAppProductList = Products({"gem.1", "gem.bare"});
    EXPECT_EQ(m_Collector->Size(), 0);

    const std::vector<Answer> answers = Price(list, m_Client);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].Result, Code::IAS_SUCCESS);
    EXPECT_EQ(answers[0].Message, "Succeed get Google product list.");
    EXPECT_THAT(QueriedTypes(), ElementsAre("subs", "inapp"));
    ASSERT_TRUE(answers[0].Records.has_value());
    // Subscriptions fill indexes 0 and 1 and one-time products 2 and 3, following the order of the
    // two queries.
    const ProductRecords& records = *answers[0].Records;
    ASSERT_EQ(records.size(), 4u);

    // The records are the product list's own, so the list now carries the prices beside the server's keys.
    EXPECT_EQ(records[0], list->SubscriptionProductList->At("vip.intro"));
    EXPECT_EQ(Text(records[0], "cp_product"), "cp.vip.intro");
    // The dearer phase is the regular price, whichever order the phases come in; the currency is the second's.
    EXPECT_EQ(Text(records[0], "formatted_price"), "$4.99");
    EXPECT_EQ(Text(records[0], "discount_price"), "$0.99");
    EXPECT_EQ(Text(records[0], "price_country"), "USD");
    // The phases are kept in the store's order and not sorted by price. Each is text written anew
    // with its own key order: priceAmountMicros comes first here, although the store put
    // formattedPrice first.
    const Base::ValueList& phases = (*records[0])["original_data"].AsList();
    ASSERT_EQ(phases.size(), 2u);
    EXPECT_EQ(phases[0].AsText(), R"({"priceAmountMicros":4990000,"priceCurrencyCode":"EUR","formattedPrice":"$4.99",)"
                                  R"("billingPeriod":"P1M","recurrenceMode":1,"billingCycleCount":0})");
    EXPECT_THAT(phases[1].AsText(), HasSubstr(R"("billingCycleCount":1)"));

    // Three phases price nothing but keep every phase.
    EXPECT_EQ(Text(records[1], "formatted_price"), "");
    EXPECT_EQ(Text(records[1], "discount_price"), "");
    EXPECT_EQ(Text(records[1], "price_country"), "");
    EXPECT_EQ((*records[1])["original_data"].AsList().size(), 3u);
    // A field that the store left out is written as null, so every phase keeps the same set of
    // keys.
    EXPECT_THAT((*records[1])["original_data"].AsList()[2].AsText(), HasSubstr(R"("billingPeriod":null)"));

    EXPECT_EQ(Text(records[2], "formatted_price"), "$1.99");
    // A one-time product has a single price, so it serves as regular and discount price alike, and
    // there are no phases to keep.
    EXPECT_EQ(Text(records[2], "discount_price"), "$1.99");
    EXPECT_EQ(Text(records[2], "price_country"), "USD");
    EXPECT_TRUE((*records[2])["original_data"].AsList().empty());
    // A one-time product without an offer has no prices and no currency.
    EXPECT_EQ(Text(records[3], "formatted_price"), "<null>");
    EXPECT_EQ(Text(records[3], "price_country"), "<null>");

    // The store's own objects wait in the collector for the purchase.
    EXPECT_EQ(m_Collector->Size(), 4);

    // A second query of the same type within the throttle is refused at once.
    std::vector<std::string> heard;
    const auto query = [&] {
        return GoogleBillingClient::QuerySkuDetailsAsync(
            list->SubscriptionProductList,
            [&](Code code, const std::string& message, const auto&) {
                heard.push_back(Base::Format("{0} {1}", static_cast<int>(code), message));
            },
            GooglePay::ProductTypeInSubs, m_Client, nullptr);
    };
    // Price has just queried subscriptions, so the throttle must be cleared for the first of these
    // two queries to start.
    GlobalUtil::sApiInvokedTimeCache.clear();
    EXPECT_TRUE(query());
    EXPECT_FALSE(query());
    ASSERT_TRUE(DeviceThreads::WaitUntilIdle());
    Settle();
    // The refusal is heard first although its query was made second: it is answered on the spot,
    // while the accepted query waits for the store.
    EXPECT_THAT(heard, ElementsAre("-1 Query too quick.subs", "0 Succeed get Google product list."));
}

TEST_F(GooglePlayPricing, EveryFailureAnswersOnce) {
    // Message is matched as a part of the answer, Queries is the exact list of types asked for,
    // and Records is a count, with -1 for no list. List is a function because each case builds its
    // list twice, once to see whether it is null and once for the query.
    struct Case {
        const char* Name;
        std::function<std::shared_ptr<NyxProductList>()> List;
        int StoreCode;
        bool Client;
        int Code;
        const char* Message;
        std::vector<std::string> Queries;
        int Records;
    };
    // With both kinds present, a failure on "subs" must also keep the "inapp" query from being
    // sent.
    const auto subsAndGems = [] {
        auto list = std::make_shared<NyxProductList>();
        list->SubscriptionProductList = Products({"vip.intro"});
        list->InAppProductList = Products({"gem.1"});
        return list;
    };
    const std::vector<Case> cases = {
        {"no list", [] { return nullptr; }, 0, true, 3, "Nyx product list null.", {}, -1},
        {"nothing to price", [] { return std::make_shared<NyxProductList>(); }, 0, true, 0, "Succeed.", {}, 0},
        {"no client", subsAndGems, 0, false, 3, "Client null.", {}, -1},
        {"cancelled",
         subsAndGems,
         1,
         true,
         2,
         "Get Google product list cancel.sku=subs, Google responseCode:1, debugMessage:why",
         {"subs"},
         -1},
        {"store error",
         subsAndGems,
         6,
         true,
         4,
         "Get Google product list error.sku=subs, Google responseCode:6, debugMessage:why",
         {"subs"},
         -1},
        {"subscriptions only",
         [] {
             // The one-time list stays absent, so the chain ends after the subscriptions with the
             // plain "Succeed." and not the store query's longer message.
             auto list = std::make_shared<NyxProductList>();
             list->SubscriptionProductList = Products({"vip.intro"});
             return list;
         },
         0,
         true,
         0,
         "Succeed.",
         {"subs"},
         1},
        {"one-time only",
         [] {
             auto list = std::make_shared<NyxProductList>();
             // This list is present but empty, and the store is not asked about subscriptions at
             // all.
             list->SubscriptionProductList = NyxProductList::Products();
             list->InAppProductList = Products({"gem.1", "gem.bare"});
             return list;
         },
         0,
         true,
         0,
         "Succeed get Google product list.",
         {"inapp"},
         2},
        {"empty offer list",
         [] {
             auto list = std::make_shared<NyxProductList>();
             // "vip.intro" is priced before "vip.broken" throws, so the failure arrives with the
             // one record finished so far and the one-time query is not made.
             list->SubscriptionProductList = Products({"vip.intro", "vip.broken"});
             list->InAppProductList = Products({"gem.1"});
             return list;
         },
         0,
         true,
         -1,
         "Exception google play sku details response. sku=subs",
         {"subs"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Recording starts afresh for each case; otherwise the queries of earlier cases would be
        // counted in this one.
        RecordCalls();
        SetPlayBillingQueryResult(c.StoreCode, "why");
        const bool starts = c.Client && c.List() != nullptr;
        const std::vector<Answer> answers = Price(c.List(), c.Client ? m_Client : nullptr, starts);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(static_cast<int>(answers[0].Result), c.Code);
        EXPECT_THAT(answers[0].Message, HasSubstr(c.Message));
        EXPECT_EQ(QueriedTypes(), c.Queries);
        EXPECT_EQ(answers[0].Records ? static_cast<int>(answers[0].Records->size()) : -1, c.Records);
    }
}

/// Hears the store's purchase listeners.
class PurchaseListener final : public Java::Proxy {
public:
    // One object serves three kinds of callback, told apart by method name, so all the store's
    // answers land in a single ordered list.
    PurchaseListener() : Proxy("com.android.billingclient.api.PurchasesUpdatedListener") {
        On("onPurchasesUpdated",
           [this](const Java::Object& result, const Java::Object& purchases) { Hear("updated", result, purchases); });
        On("onQueryPurchasesResponse",
           [this](const Java::Object& result, const Java::Object& purchases) { Hear("owned", result, purchases); });
        On("onConsumeResponse", [this](const Java::Object& result, const std::string& token) {
            const std::lock_guard lock(m_Mutex);
            m_Heard.push_back(Base::Format("consumed {0} {1}", result.Call<int>("getResponseCode"), token));
        });
    }

    std::vector<std::string> Heard() {
        // The callbacks run on the device's threads while the test reads, so the reader takes a
        // copy under the same lock.
        const std::lock_guard lock(m_Mutex);
        return m_Heard;
    }

private:
    void Hear(const char* what, const Java::Object& result, const Java::Object& purchases) {
        std::string line = Base::Format("{0} {1}", what, result.Call<int>("getResponseCode"));
        for (int i = 0; i < purchases.Call<int>("size"); ++i) {
            line += " " + purchases.Call<Java::Object>("get", i).Call<std::string>("getPurchaseToken");
        }
        // The line is complete before the lock is taken, so no Java call from this method runs
        // while it is held. A typical line is "updated 0 play-token--1": the kind, the response
        // code, then a token for each purchase.
        const std::lock_guard lock(m_Mutex);
        m_Heard.push_back(line);
    }

    std::mutex m_Mutex;
    std::vector<std::string> m_Heard;
};

TEST_F(GooglePlayPricing, TheStoreKeepsAPurchaseUntilItIsConsumed) {
    auto list = std::make_shared<NyxProductList>();
    list->InAppProductList = Products({"gem.1"});
    ASSERT_EQ(Price(list, m_Client).at(0).Result, Code::IAS_SUCCESS);
    // The billing flow needs the store's own product object, and pricing is what put it in the
    // collector. Index 0 is "gem.1", the one product in the list.
    const Java::Object details = m_Collector->GetNativeAndroidJavaObject().Call<Java::Object>("get", 0);

    const auto listener = std::make_shared<PurchaseListener>();
    // The listener given here is the one that hears the launch below; queries and consumption take
    // theirs as an argument.
    ASSERT_TRUE(m_Client->Initial(Java::Object(listener)));
    ASSERT_TRUE(m_Client->LaunchBillingFlow(details, "1|2|3", std::nullopt));
    ASSERT_TRUE(DeviceThreads::WaitUntilIdle());
    EXPECT_THAT(listener->Heard(), ElementsAre("updated 0 play-token--1"));
    EXPECT_THAT(PlayBillingPurchases(), HasSubstr(R"("obfuscatedAccountId":"1|2|3")"));

    // Another client, as after a restart, still finds it, and consuming it takes it from the store.
    auto restarted = std::make_shared<GooglePay>();
    ASSERT_TRUE(restarted->QueryPurchasesAsync(std::nullopt, Java::Object(listener)));
    ASSERT_TRUE(DeviceThreads::WaitUntilIdle());
    ASSERT_TRUE(restarted->ConsumeAsync("play-token--1", Java::Object(listener)));
    ASSERT_TRUE(DeviceThreads::WaitUntilIdle());
    // A missing token is still passed to the store, which answers with code 8 and an empty token.
    ASSERT_TRUE(restarted->ConsumeAsync(std::nullopt, Java::Object(listener)));
    ASSERT_TRUE(DeviceThreads::WaitUntilIdle());
    EXPECT_THAT(listener->Heard(), ElementsAre("updated 0 play-token--1", "owned 0 play-token--1",
                                               "consumed 0 play-token--1", "consumed 8 "));
    EXPECT_EQ(PlayBillingPurchases(), "[]");

    // No ids: nothing is asked of the store. A Java failure of a logged call reads as false.
    EXPECT_FALSE(m_Client->QueryProductDetailsAsync(std::vector<std::string>(), "inapp", nullptr));
    ScriptFailure(PlayBillingClass, "launchBillingFlow", "refused");
    EXPECT_FALSE(m_Client->LaunchBillingFlow(details, std::nullopt, std::nullopt));
}

} // namespace
