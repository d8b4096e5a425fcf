/*
 * Checks how payment data is kept and read: orders and settings turned into text, product lists
 * parsed from replies, store prices merged into those lists, and caches of payments held on disk.
 * A cache change shows at once to later reads in the same run but reaches the disk afterwards, so
 * a test calls PayFiles::Flush before it looks at the bytes. ForgetRun comes before a read that
 * must be answered from the disk, as after a restart. The parsing tests give one content to the
 * quick and to the general reader and compare the results.
 */
#include "base/Exception.h"
#include "base/Value.h"
#include "base/codec/Encoding.h"
#include "base/io/BinaryWriter.h"
#include "base/io/File.h"
#include "platform/engine/Application.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/pay/NyxProductList.h"
#include "sdk/core/pay/ProductListReader.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/pay/PayFiles.h"
#include "sdk/pay/SDKPayV3.h"
#include "support/main/NoSpace.h"
#include "support/main/Soak.h"
#include "support/sdk/SdkTest.h"

#include <gmock/gmock.h>

#include <atomic>
#include <future>
#include <memory>
#include <random>

using namespace NYX;
using Code = SDKPayV3ErrorCode;

namespace {

class PayRecords : public Testing::SdkTest {};

// The first cache test expects to find nothing here when it starts, so no record may be left at
// this path by an earlier test.
std::string CachePath() {
    return Engine::Application::PersistentDataPath() + "/NYX_TEST_CACHE";
}

// The token follows from the order id: Record("o1") carries "tok-o1". Two records are therefore
// equal exactly when their order ids are, and a test can search a file for the start of a token.
PaymentRecord Record(const std::string& orderId) {
    return {{"order_id", orderId}, {"product_id", "gems"}, {"purchase_token", "tok-" + orderId}};
}

/// Both lists, whether present, and every product with its members in order.
std::string Describe(const NyxProductList* list) {
    // A missing list gives "none", which differs from a list that has neither part: that one gives
    // "absent;absent;".
    if (!list) {
        return "none";
    }
    std::string text;
    // The first star follows the pointer and the second opens the optional. In-app product "a"
    // without a subscription list gives a={"cp_product":"a"};|absent; so an empty part, which
    // leaves a lone bar, never looks like an absent one.
    for (const auto* products : {&list->InAppProductList, &list->SubscriptionProductList}) {
        if (!*products) {
            text += "absent;";
            continue;
        }
        for (const auto& [id, product] : **products) {
            text += id + "=" + PlainJSON::Serialize(*product) + ";";
        }
        text += "|";
    }
    return text;
}

/// The same reply with an escaped member in front, which only the general reader reads.
std::string ReadTheGeneralWay(std::string text, char open, std::string_view member) {
    const size_t at = text.find(open);
    return at == std::string::npos ? text : text.insert(at + 1, member);
}

} // namespace

TEST_F(PayRecords, StoredOrdersKeepTheirSpellingAndTheTokenStaysOutOfTheText) {
    BuyItemInfo info{.ClientID = "q9:1", .Provider = "gplay", .PayToken = "secret-token", .Price = "1.99"};
    const TextMap stored = BuyItemInfo::DictFromBuyItemInfo(&info);
    // The map has all its keys however few fields are set: four are given here and fourteen come
    // out.
    ASSERT_EQ(stored.size(), 14u);
    EXPECT_EQ(stored.At("price"), "1.99");
    // A null item also gives a full map with empty texts, so At finds the key and does not throw.
    EXPECT_EQ(BuyItemInfo::DictFromBuyItemInfo(nullptr).At("ClientID"), "");

    const Base::ValueMap asValues = *CommonUtil::DictStr2Obj(&stored);
    const BuyItemInfoPtr back = BuyItemInfo::DictToBuyItemInfo(&asValues);
    EXPECT_EQ(back->PayToken, "secret-token");
    // The overload for a map of values leaves the price empty, while the overload for a map of
    // texts throws on the same content. Callers can't swap one for the other.
    EXPECT_EQ(back->Price, "");
    EXPECT_THROW((void)BuyItemInfo::DictToBuyItemInfo(stored), Base::KeyNotFoundException);

    EXPECT_THAT(info.ToString(), ::testing::Not(::testing::HasSubstr("secret-token")));
    const PayConfig config{.AliPayPrivateKey = "private", .PaypalClientId = "client"};
    // The match heeds case, so a field name spelled with "Private" would not trip it; only the
    // value "private" would.
    EXPECT_THAT(config.ToString(), ::testing::Not(::testing::HasSubstr("private")));
    // The lookup goes from the number to one name, and the no-error code answers to IAS_SUCCESS.
    EXPECT_EQ(CodeName(Code::IAS_ERROR_NO_ERROR), "IAS_SUCCESS");
    EXPECT_EQ(CodeName(Code::PAY_CP_CHANNEL_NOT_EXIST), "PAY_CP_CHANNEL_NOT_EXIST");
}

TEST_F(PayRecords, ARegisteredProviderCannotBeTakenTwice) {
    // Registration outlives the object's creator, so the test takes a provider name of its own; a
    // real channel's name could already be taken and throw here.
    SDKPayV3Proxy::Register(std::make_shared<SDKPayV3Proxy>("records-test"));
    EXPECT_THROW(SDKPayV3Proxy::Register(std::make_shared<SDKPayV3Proxy>("records-test")), Base::ArgumentException);
    // The refused second registration must leave the provider reachable.
    EXPECT_NE(SDKPayV3Proxy::P("records-test"), nullptr);
    EXPECT_EQ(SDKPayV3Proxy::P(""), nullptr);
}

TEST_F(PayRecords, ProductListsReadEveryShapeOfReplyWithoutThrowing) {
    // Message needs only to occur within the result's message. InApp tells whether the in-app list
    // exists at all, which Count alone can't, as it is 0 for an absent and for an empty list.
    struct Case {
        std::optional<std::string> Reply;
        Code Expected;
        std::string Message;
        bool InApp;
        size_t Count;
    };
    // One empty list alone is a success, but two empty ones are an error. A repeated, empty or
    // numeric key is passed over, so four entries leave a count of 1. An entry that is no object,
    // or has no key, stops the reading with an error and keeps what came before: of "a", 7, "b"
    // only "a" remains.
    const std::vector<Case> cases{
        {std::nullopt, Code::IAS_ERROR_UNKNOWN_ERROR, "Nyx product list is null", false, 0},
        {"{}", Code::IAS_ERROR_JSON_ERROR, "json error!", false, 0},
        {"[1]", Code::IAS_ERROR_JSON_ERROR, "json error!", false, 0},
        {R"({"buy_list": []})", Code::IAS_SUCCESS, "success", true, 0},
        {R"({"buy_list": [], "subscription_buy_list": []})", Code::IAS_ERROR_JSON_ERROR, "is empty!", true, 0},
        {R"({"buy_list": null})", Code::IAS_ERROR_JSON_ERROR, "json error!", false, 0},
        {R"({"buy_list": [{"cp_product": "a", "price": "1"}, {"cp_product": "a", "price": "2"}, {"cp_product": ""},
            {"cp_product": 5}]})",
         Code::IAS_SUCCESS, "success", true, 1},
        {R"({"buy_list": [{"cp_product": "a"}, 7, {"cp_product": "b"}]})", Code::IAS_ERROR_JSON_ERROR, "Exception",
         true, 1},
        {R"({"buy_list": [{"cp_product": "a"}, {"name": "x"}]})", Code::IAS_ERROR_JSON_ERROR, "Exception", true, 1},
    };
    for (const Case& c : cases) {
        const NyxProductList::Result result = NyxProductList::Parse(c.Reply);
        EXPECT_EQ(result.Code, c.Expected) << c.Reply.value_or("null");
        EXPECT_THAT(result.Message, ::testing::HasSubstr(c.Message)) << c.Reply.value_or("null");
        // Only a missing reply leaves Data null. Any text, even one of the wrong shape, comes with
        // a list, so callers must go by the code and not by the pointer.
        ASSERT_EQ(result.Data != nullptr, c.Reply.has_value());
        if (result.Data) {
            EXPECT_EQ(result.Data->InAppProductList.has_value(), c.InApp) << *c.Reply;
            EXPECT_EQ(result.Data->InAppProductList ? result.Data->InAppProductList->size() : 0, c.Count) << *c.Reply;
        }
    }
    // A plain reply is read straight into its records; one escape sends the whole reply the general way. Both agree.
    const std::string plain =
        R"({"buy_list": [{"cp_product": "a", "name": "Gems", "n": -12, "on": true, "off": null, "p": "4,99 €"}],)"
        R"( "subscription_buy_list": [], "ttl": 5})";
    std::string escaped = plain;
    // The raw string keeps the backslash, so the reply itself holds the escape. It decodes to "e",
    // the name is "Gems" again, and the two products can be compared for equality.
    escaped.replace(escaped.find("Gems"), 4, R"(G\u0065ms)");
    const NyxProductList::Result fast = NyxProductList::Parse(plain);
    const NyxProductList::Result general = NyxProductList::Parse(escaped);
    ASSERT_EQ(fast.Code, Code::IAS_SUCCESS);
    ASSERT_EQ(general.Code, Code::IAS_SUCCESS);
    EXPECT_EQ(*fast.Data->FindProduct("a"), *general.Data->FindProduct("a"));
    EXPECT_EQ(fast.Data->SubscriptionProductList->size(), 0u);
    EXPECT_EQ((*fast.Data->FindProduct("a"))["n"], -12);

    const auto both = NyxProductList::Parse(
        R"({"buy_list": [{"cp_product": "a", "price": "2"}], "subscription_buy_list": [{"cp_product": "a"}]})");
    // The id stands in both lists, and only the in-app product has a price, so this shows that the
    // in-app list is searched first.
    EXPECT_EQ((*both.Data->FindProduct("a"))["price"], "2");
    EXPECT_EQ(both.Data->FindProduct("b"), nullptr);
}

TEST_F(PayRecords, ABuyListOffersTheStoreEveryProductWithATextKeyAndAKeyGivenTwiceKeepsItsLaterProduct) {
    const Base::Value list = PlainJSON::Deserialize(
        R"([{"cp_product": "gems", "price": "1"}, 5, {"cp_product": 7}, {"cp_product": ""}, {"price": "2"},)"
        R"( {"cp_product": "gold"}, {"cp_product": "gems", "price": "3"}])");
    BuyListProducts products;
    // Unlike NyxProductList::Parse, this skips the 5 and the entry without a key and goes on. Ids
    // keeps every usable key in order, repeats included, giving three; Products holds one entry
    // per key, giving two, and "gems" ends with price 3.
    CollectBuyList(list.AsList(), products);
    EXPECT_EQ(products.Ids, (std::vector<std::string>{"gems", "gold", "gems"}));
    ASSERT_EQ(products.Products->size(), 2u);
    EXPECT_EQ((*products.Products->Find("gems"))->At("price"), "3");
}

TEST_F(PayRecords, ACacheKeepsOneRecordPerOrderAndReachesTheDiskWhole) {
    // A file that does not exist reads as an empty optional, not as an empty list.
    EXPECT_FALSE(SDKPayV3::DeserializeObject(CachePath()));
    EXPECT_TRUE(SDKPayV3::SaveCompletePayment(CachePath(), Record("o1")));
    EXPECT_TRUE(SDKPayV3::SaveCompletePayment(CachePath(), Record("o2")));
    EXPECT_TRUE(SDKPayV3::SaveCompletePayment(CachePath(), Record("o1")));
    // An order id that was never stored must change nothing, and the repeated "o1" above must not
    // add a record, which leaves two.
    SDKPayV3::DeleteCompletePayment(CachePath(), {{"order_id", "o9"}});
    // Nothing has been flushed yet, so this read has to include changes that may still be waiting
    // for the disk.
    EXPECT_EQ(SDKPayV3::DeserializeObject(CachePath())->size(), 2u);

    SDKPayV3::DeleteCompletePayment(CachePath(), {{"order_id", "o1"}});
    // Only the order id selects a record. Without one nothing is deleted, although the product
    // matches the remaining record.
    SDKPayV3::DeleteCompletePayment(CachePath(), {{"product_id", "gems"}});
    PayFiles::Flush();
    const auto onDisk = PayFiles::DecodeRecords(Base::File::ReadBytes(CachePath()));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(*onDisk, PaymentRecords{Record("o2")});

    SDKPayV3::DeleteCompletePayment(CachePath(), {{"order_id", "o2"}});
    PayFiles::Flush();
    // Deleting the last record leaves a file that decodes to an empty list. That is a different
    // answer from nullopt, which stands for bytes that can't be read.
    EXPECT_EQ(PayFiles::DecodeRecords(Base::File::ReadBytes(CachePath())), PaymentRecords{});
}

TEST_F(PayRecords, OnlyAWaitThatAsksForItHearsOfAFailedWrite) {
    // The disk is full: no write can succeed until there is space.
    std::optional<Testing::NoSpace> full(std::in_place);
    const std::string path = Engine::Application::PersistentDataPath() + "/NYX_TEST_CACHE";
    // The callbacks share ownership of the counter and the promise, so they may run late or on
    // another thread without touching a local that is gone.
    auto written = std::make_shared<std::atomic<int>>(0);
    auto tried = std::make_shared<std::promise<bool>>();
    // The save succeeds although the disk is full: true means the record was accepted, not that it
    // was written.
    EXPECT_TRUE(SDKPayV3::SaveCompletePayment(path, Record("o1")));
    // This callback stays pending through a failed write and runs once the content is on disk,
    // while WhenTried below answers after the attempt and passes its outcome.
    PayFiles::WhenWritten(path, [written] { ++*written; });
    PayFiles::WhenTried(path, [tried](bool onDisk) { tried->set_value(onDisk); });
    std::future<bool> outcome = tried->get_future();
    // The bounded wait turns an answer that never comes into a failure; get() alone would block
    // for good.
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(outcome.get());
    // Flush has to return although the write can't succeed, and it must not count the failure as
    // written.
    PayFiles::Flush();
    EXPECT_EQ(*written, 0);

    full.reset();
    EXPECT_TRUE(SDKPayV3::SaveCompletePayment(path, Record("o2")));
    PayFiles::Flush();
    // The callback registered for the first save runs now, and once only, because the write that
    // succeeds holds that save too.
    EXPECT_EQ(*written, 1);
    // Nothing waits to be written: both answer at once.
    std::optional<bool> now;
    PayFiles::WhenTried(path, [&](bool onDisk) { now = onDisk; });
    EXPECT_EQ(now, true);
    // Both orders are there: the record whose write failed stayed in memory and went out with the
    // next one.
    EXPECT_EQ(PayFiles::DecodeRecords(Base::File::ReadBytes(path))->size(), 2u);
}

TEST_F(PayRecords, ADamagedCacheReadsAsNoneAndTheNextWriteReplacesIt) {
    EnableLogs();
    // The length is spelled out because the literal contains a zero byte, at which a view made
    // from the bare pointer would end.
    Base::File::WriteAtomic(CachePath(), std::string_view("NYX1\x00\x06garbage", 13));
    // Unreadable bytes give the same empty result as a missing file instead of an exception; the
    // log is the only place that tells them apart, so it is switched on first.
    EXPECT_FALSE(SDKPayV3::DeserializeObject(CachePath()));
    EXPECT_TRUE(Logged(":DeserializeObject error"));
    EXPECT_TRUE(SDKPayV3::SaveCompletePayment(CachePath(), Record("o3")));
    PayFiles::Flush();
    EXPECT_EQ(PayFiles::DecodeRecords(Base::File::ReadBytes(CachePath())), PaymentRecords{Record("o3")});
    EXPECT_EQ(PayFiles::DecodeRecords(Base::AsBytes(std::string_view("NYX1\x05other\x06\0\0\0\0", 14))), std::nullopt);
}

TEST_F(PayRecords, AKeptPaymentOutlastsEveryDamageOfItsCacheAndACrashBetweenItsTwoWrites) {
    // A fixed seed makes the random damage the same in every run, so a failure can be repeated.
    std::mt19937 random(62);
    for (const Testing::Harm harm : {Testing::Harm::Removed, Testing::Harm::Truncated, Testing::Harm::Zeroed,
                                     Testing::Harm::Flipped, Testing::Harm::Folder}) {
        SCOPED_TRACE(Testing::NameOf(harm));
        // Each kind of harm gets its own file, so that no round can be rescued by records that
        // another round left.
        const std::string path = CachePath() + "_" + Testing::NameOf(harm);
        EXPECT_TRUE(SDKPayV3::SaveCompletePayment(path, Record("o1")));
        EXPECT_TRUE(SDKPayV3::SaveCompletePayment(path, Record("o2")));
        // Both records must be on disk before the damage, or a later write could repair the file
        // and hide the loss.
        PayFiles::Flush();
        Testing::Damage(path, harm, random);
        // The next start reads the disk afresh.
        ForgetRun();
        const std::optional<PaymentRecords> records = PayFiles::ReadRecords(path);
        ASSERT_TRUE(records);
        // Losing a payment is the failure here. Extra records are tolerated, so the check is for a
        // superset and not for equality.
        EXPECT_THAT(*records, testing::IsSupersetOf({Record("o1"), Record("o2")}));
    }

    // A crash after the copy of a new payment landed and before the cache did: the cache decodes, and is older.
    EXPECT_TRUE(SDKPayV3::SaveCompletePayment(CachePath(), Record("o1")));
    PayFiles::Flush();
    const Base::Bytes before = Base::File::ReadBytes(CachePath());
    EXPECT_TRUE(SDKPayV3::SaveCompletePayment(CachePath(), Record("o2")));
    PayFiles::Flush();
    // Puts back the bytes that hold only "o1". They decode without error, so "o2" can be found
    // only if the read also consults the copy and doesn't stop at a readable cache.
    Base::File::WriteAtomic(CachePath(), before);
    ForgetRun();
    EXPECT_EQ(PayFiles::ReadRecords(CachePath()), (PaymentRecords{Record("o1"), Record("o2")}));
    // Once the service took a payment, it is gone from both.
    SDKPayV3::DeleteCompletePayment(CachePath(), {{"order_id", "o1"}});
    PayFiles::Flush();
    // Without this, memory could answer, and a copy that still held "o1" would go unnoticed until
    // the next start.
    ForgetRun();
    EXPECT_EQ(PayFiles::ReadRecords(CachePath()), PaymentRecords{Record("o2")});
}

TEST_F(PayRecords, AFlipWithinATextOfACacheOrItsCopyBringsBackNoRecordThatOutlastsTheGrant) {
    const std::string orderId = "wallet-order-0001";
    // File is added to the path of the cache: ".last" picks the copy and the empty suffix the
    // cache itself. Each Text has at least eight bytes ("order_id" has exactly eight), so the
    // damage never runs past its end into the fields around it.
    const struct {
        const char* File;
        const char* Text;
    } places[] = {
        {".last", "wallet-order-0001"}, {".last", "order_id"}, {".last", "tok-wallet"},
        {"", "wallet-order-0001"},      {"", "order_id"},      {"", "tok-wallet"},
    };
    for (const char* cache : {"NYX_ALIPAY_PATH", "NYX_PAYPAL_PATH", "NYX_WECHAT_PATH", "NYX_WECHATH5_PATH"}) {
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(cache) + place.File + " at " + place.Text);
            const std::string path = Engine::Application::PersistentDataPath() + "/" + cache;
            EXPECT_TRUE(SDKPayV3::SaveCompletePayment(path, Record(orderId)));
            PayFiles::Flush();
            // Every bit of eight bytes of the text turned over: the file still decodes, with another text.
            const std::string damaged = path + place.File;
            // The text is copied within this statement because the bytes it views belong to a
            // temporary that ends with it.
            std::string bytes(Base::AsText(Base::File::ReadBytes(damaged)));
            const size_t at = bytes.find(place.Text);
            ASSERT_NE(at, std::string::npos);
            for (size_t index = at; index < at + 8; ++index) {
                // The complement is computed as an int, hence the cast back. Every byte is sure to
                // change, as none equals its own complement.
                bytes[index] = static_cast<char>(~bytes[index]);
            }
            Base::File::WriteAtomic(damaged, Base::AsBytes(bytes));
            ForgetRun();
            // Exactly one record may come back. Showing the altered one beside the good one would
            // keep an order under an id that was never issued.
            EXPECT_EQ(PayFiles::ReadRecords(path), PaymentRecords{Record(orderId)});
            // The pay service grants it, and nothing is kept after.
            EXPECT_EQ(PayFiles::RemoveRecord(path, orderId), PayFiles::Removal::Removed);
            PayFiles::Flush();
            ForgetRun();
            EXPECT_EQ(PayFiles::ReadRecords(path), PaymentRecords{});
        }
    }
}

TEST_F(PayRecords, ACacheIsStoredInTheGraphFormWhateverTheLengthsOfItsTexts) {
    // The form built field by field: the mark, an empty class name, and the list of maps of texts.
    const auto graph = [](const PaymentRecords& records) {
        Base::BinaryWriter out;
        out.WriteBytes(Base::AsBytes(std::string_view("NYX1")));
        out.WriteString("");
        out.Write<uint8_t>(static_cast<uint8_t>(Base::Value::Kind::List));
        out.Write<int32_t>(static_cast<int32_t>(records.size()));
        for (const PaymentRecord& record : records) {
            out.Write<uint8_t>(static_cast<uint8_t>(Base::Value::Kind::Map));
            out.Write<int32_t>(static_cast<int32_t>(record.size()));
            for (const auto& [key, value] : record) {
                out.WriteString(key);
                out.Write<uint8_t>(static_cast<uint8_t>(Base::Value::Kind::Text));
                out.WriteString(value);
            }
        }
        return out.Take();
    };
    PaymentRecord lengths;
    // 127 and 128, and 16383 and 16384, lie on either side of 2^7 and 2^14, where a length stored
    // seven bits to a byte needs one byte more. The length 0 covers an empty value.
    for (const size_t length : {0, 1, 127, 128, 300, 16383, 16384}) {
        lengths.Set("k" + std::to_string(length), std::string(length, 'x'));
    }
    // The empty record stands between full ones, so a reader that mishandled it would lose its
    // place in what follows.
    const PaymentRecords large{Record("o1"), PaymentRecord(), lengths, Record("o2")};
    for (const PaymentRecords& records : {PaymentRecords(), large, PaymentRecords{Record("o3")}}) {
        EXPECT_EQ(PayFiles::EncodeRecords(records), graph(records));
        EXPECT_EQ(PayFiles::DecodeRecords(graph(records)), records);
    }

    // Written through the cache, a shorter content after a longer one leaves nothing of the longer behind.
    for (const PaymentRecords& records : {large, PaymentRecords{Record("o3")}}) {
        // The callback may replace the whole content, whatever was stored; returning true makes
        // the change count.
        PayFiles::UpdateRecords(CachePath(), [&](std::optional<PaymentRecords>& stored) {
            stored = records;
            return true;
        });
        PayFiles::Flush();
        EXPECT_EQ(Base::File::ReadBytes(CachePath()), graph(records));
    }
}

TEST_F(PayRecords, AChangeThatDeclinesOrThrowsLeavesTheCacheAsItWas) {
    const PaymentRecords kept{Record("o1"), Record("o2")};
    PayFiles::UpdateRecords(CachePath(), [&](std::optional<PaymentRecords>& records) {
        records = kept;
        return true;
    });
    // Both an edit in place and an added record are dropped on false, so the callback must be
    // working on something other than the kept records.
    PayFiles::UpdateRecords(CachePath(), [](std::optional<PaymentRecords>& records) {
        records->front().Set("order_id", "changed");
        records->push_back(Record("o9"));
        return false;
    });
    // The lambda names its return type because its body only throws, and would otherwise be
    // deduced as returning void. The exception has to reach the caller, with the emptied list
    // discarded.
    EXPECT_THROW(PayFiles::UpdateRecords(CachePath(),
                                         [](std::optional<PaymentRecords>& records) -> bool {
                                             records->clear();
                                             throw Base::InvalidOperationException("half done");
                                         }),
                 Base::InvalidOperationException);
    // Looks at the state in memory first; the check after the flush then shows that neither
    // abandoned change was written.
    EXPECT_EQ(PayFiles::ReadRecords(CachePath()), kept);
    PayFiles::Flush();
    EXPECT_EQ(PayFiles::DecodeRecords(Base::File::ReadBytes(CachePath())), kept);

    // The next change starts from the kept records, and a reader's copy is its own.
    PayFiles::UpdateRecords(CachePath(), [](std::optional<PaymentRecords>& records) {
        EXPECT_EQ(records->size(), 2u);
        records->push_back(Record("o3"));
        return true;
    });
    std::optional<PaymentRecords> copy = PayFiles::ReadRecords(CachePath());
    ASSERT_TRUE(copy);
    // Emptying the returned copy must not reach the cache, which still gives three records below.
    copy->clear();
    PayFiles::Flush();
    const PaymentRecords three{Record("o1"), Record("o2"), Record("o3")};
    EXPECT_EQ(PayFiles::ReadRecords(CachePath()), three);
    EXPECT_EQ(PayFiles::DecodeRecords(Base::File::ReadBytes(CachePath())), three);
}

TEST_F(PayRecords, ProductListsAndStorePricesReadTheSameWhicheverReaderTakesThem) {
    struct Case {
        std::string Text;
        bool Quick; // whether the quick reader takes it, rather than leaving it to the general one
    };
    // The quick reader takes flat replies, ignores text after the closing brace and passes over
    // unusable keys. Escapes, fractions, exponents, nested values, repeated names, a number beyond
    // 64 bits and broken text are left to the general one.
    const std::vector<Case> replies{
        {R"({"buy_list":[{"cp_product":"a","name":"Gems","n":-12,"on":true,"off":null,"p":"4,99 \u20ac"},)"
         R"({"cp_product":"b","q":7,"z":007,"m":-0}],"subscription_buy_list":[{"cp_product":"s"}],"ttl":5})",
         false},
        {"{\"buy_list\":[{\"cp_product\":\"a\",\"p\":\"4,99 \xE2\x82\xAC\"},{\"cp_product\":\"b\",\"q\":7,\"z\":007}],"
         "\"subscription_buy_list\":[{\"cp_product\":\"s\"}],\"ttl\":5,\"on\":false}",
         false},
        {R"( { "buy_list" : [ { "cp_product" : "a" , "price" : "1" } ] } trailing)", true},
        {R"({"buy_list":[{"cp_product":"a","price":"1"},{"cp_product":"a","price":"2"},{"cp_product":""},)"
         R"({"cp_product":5},{"cp_product":null}]})",
         true},
        {R"({"buy_list":null})", true},
        {R"({})", true},
        {R"({"buy_list":[{"cp_product":"a","name":"G\"ms\""}]})", false},
        {R"({"buy_list":[{"cp_product":"a","price":4.99},{"cp_product":"b","price":1e3}]})", false},
        {R"({"buy_list":[{"cp_product":"a","big":99999999999999999999}]})", false},
        {R"({"buy_list":[{"cp_product":"a","tags":["x"],"o":{"k":1}}]})", false},
        {R"({"buy_list":[{"cp_product":"a","price":"1","price":"2"}]})", false},
        {R"({"buy_list":[{"cp_product":"a"}],"buy_list":[{"cp_product":"b"}]})", false},
        {R"({"buy_list":[{"cp_product":"a"}],"buy_list":5})", false},
        {R"({"buy_list":5,"subscription_buy_list":[{"cp_product":"s"}],"buy_list":[{"cp_product":"a"}]})", false},
        {R"({"buy_list":[{"cp_product":"a","price":"1"})", false},
        {R"({"buy_list":[{"cp_product":"a)", false},
        {"{\"buy_list\":[{\"cp_product\":\"a\",\"name\":\"\xFF\xFE\"}]}", false},
        {"{\"buy_list\":[{\"cp_product\":\"a\",\"\xC3\":1}]}", false},
        {R"({"buy_list":[{"cp_product":"a"},7,{"cp_product":"b"}]})", false},
        {R"({"buy_list":[{"cp_product":"a"},{"name":"x"}]})", false},
        {R"({"buy_list":[{"cp_product":"a" "p":"1"}]})", false},
        {R"({"buy_list":[{"cp_product":"a","on":truex}]})", false},
        {R"({"buy_list":[{"cp_product":"a"}],"other":{"x":1}})", false},
    };
    for (const Case& c : replies) {
        NyxProductList quick;
        // A refusal may come after part of the list has been filled, so `quick` is compared
        // further down only when the reader took the text.
        EXPECT_EQ(ReadProductListFast(c.Text, quick), c.Quick) << c.Text;
        const NyxProductList::Result plain = NyxProductList::Parse(c.Text);
        const NyxProductList::Result general = NyxProductList::Parse(ReadTheGeneralWay(c.Text, '{', R"("\u0078":0,)"));
        EXPECT_EQ(plain.Code, general.Code) << c.Text;
        // The part after ", data:" is cut off because the two texts differ by the inserted member.
        // A message without that mark is compared whole, as substr takes npos as the full length.
        EXPECT_EQ(plain.Message.substr(0, plain.Message.find(", data:")),
                  general.Message.substr(0, general.Message.find(", data:")))
            << c.Text;
        EXPECT_EQ(Describe(plain.Data.get()), Describe(general.Data.get())) << c.Text;
        if (c.Quick) {
            EXPECT_EQ(Describe(&quick), Describe(plain.Data.get())) << c.Text;
        }
    }

    const std::string buyList = R"({"buy_list":[{"cp_product":"a","price":"1"},{"cp_product":"b"}]})";
    // Store answers: flat entries (read straight into the products), then ones only the general reader takes.
    const std::vector<std::string> answers{
        R"([{"product_id":"a","formatted_price":"1,99","discount_price":"","price_country":"EUR"},)"
        R"({"product_id":"zz","formatted_price":"1"},{"product_id":"b","formatted_price":"2"},{}])",
        R"([{"product_id":"a","formatted_price":199,"discount_price":true,"price_country":null,"n":-5}])",
        R"([{"product_id":"a","formatted_price":"1"},{"product_id":"a","formatted_price":"2","formatted_price":"3"}])",
        R"([ ])",
        R"([{"product_id":"a","formatted_price":"\u20ac1"}])",
        R"([{"product_id":"a","formatted_price":1.5}])",
        R"([{"product_id":"a","formatted_price":007,"discount_price":-0}])",
        R"([{"product_id":"a","original_data":{"x":[1]}}])",
        R"([1,"a",null,{"product_id":"b"}])",
        R"([{"product_id":"a","formatted_price":"1"},)",
        "[{\"product_id\":\"a\",\"formatted_price\":\"\xFF\"}]",
        R"({"product_id":"a"})",
    };
    for (const std::string& answer : answers) {
        // Merging writes into the products it is given, so each reader needs a freshly parsed
        // list; sharing one would let the first result hide the second.
        const auto quick = NyxProductList::Parse(buyList).Data;
        const auto general = NyxProductList::Parse(buyList).Data;
        const std::optional<ProductRecords> quickPriced = MergeStorePrices(answer, *quick->InAppProductList);
        // The entry put in front has no product id, so it forces the general reader without
        // pricing anything.
        const std::optional<ProductRecords> generalPriced =
            MergeStorePrices(ReadTheGeneralWay(answer, '[', R"({"\u0078":0},)"), *general->InAppProductList);
        ASSERT_EQ(quickPriced.has_value(), generalPriced.has_value()) << answer;
        // The lists are compared even when both merges refused the answer, which shows that they
        // left the products in the same state.
        EXPECT_EQ(Describe(quick.get()), Describe(general.get())) << answer;
        if (quickPriced) {
            ASSERT_EQ(quickPriced->size(), generalPriced->size()) << answer;
            for (size_t i = 0; i < quickPriced->size(); ++i) {
                EXPECT_EQ(*(*quickPriced)[i], *(*generalPriced)[i]) << answer;
                // The very records of the list are priced, not copies.
                const std::string id = PlainJSON::SafeGetString(*(*quickPriced)[i], "cp_product");
                EXPECT_EQ((*quickPriced)[i], quick->FindProduct(id)) << answer;
            }
        }
    }
    const auto list = NyxProductList::Parse(buyList).Data;
    // Traces one answer: the number 199 becomes "199", true becomes "True" and null becomes an
    // empty text, while "n" is not taken over. The product's own price stays "1", and "b", which
    // the answer doesn't name, is not among the priced records.
    const std::optional<ProductRecords> priced = MergeStorePrices(answers[1], *list->InAppProductList);
    ASSERT_TRUE(priced);
    ASSERT_EQ(priced->size(), 1u);
    EXPECT_EQ(PlainJSON::Serialize(*priced->front()),
              R"({"cp_product":"a","price":"1","formatted_price":"199","discount_price":"True","price_country":""})");
    // A text cut off after a usable entry is refused without writing that entry.
    EXPECT_FALSE(MergeStorePrices(R"([{"product_id":"a","formatted_price":"9"},)", *list->InAppProductList));
    EXPECT_EQ(PlainJSON::Serialize(*list->FindProduct("a")), PlainJSON::Serialize(*priced->front()));
}
