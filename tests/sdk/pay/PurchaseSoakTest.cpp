// Purchases killed at random moments and restarted: every purchase that the store charged is granted by the pay
// service exactly once, and none is lost. scripts/soak runs it with many kills (KVN_SOAK_PURCHASE_KILLS, seeded by
// KVN_SOAK_SEED); the test suite runs a few. The payment files are damaged too, one at a time after a kill, and the
// purchases they held still reach the pay service once, since the store reports again what it has not consumed (every
// harm with KVN_SOAK_HARMS=all).
#include "PayServices.h"
#include "base/async/Threads.h"
#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/text/Strings.h"
#include "devserver/services/pay/PayService.h"
#include "platform/engine/Application.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/names/Names.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/util/RegisterOnce.h"
#include "sdk/manager/V3SDKManager.h"
#include "sdk/pay/PayFiles.h"
#include "sdk/pay/SDKPayV3.h"
#include "support/main/Process.h"
#include "support/main/Soak.h"
#include "support/sdk/SdkServicesTest.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>

using namespace NYX;
using Code = SDKPayV3ErrorCode;

namespace {

/// A store that keeps what it charged on its own disk before it says so, and reports every purchase not yet consumed
/// again when the channel starts, as the stores do. Its answers come from a pool thread.
class KeepingStore final : public SDKPayV3Proxy {
public:
    static constexpr const char* Name = "keepingstore";

    KeepingStore() : SDKPayV3Proxy(Name) {}

    static KeepingStore& Instance() { return RegisterOnce<SDKPayV3Proxy, KeepingStore>(); }

    static std::string CachePath() { return GlobalUtil::sChannelCompletePaymentPath(); }
    static std::string LedgerPath() { return GlobalUtil::sChannelCompletePaymentPath() + ".store"; }

    /// The store's ledger: each charged order, and whether it was consumed.
    static Base::ValueMap Ledger() {
        if (!Base::File::Exists(LedgerPath())) {
            return {};
        }
        const Base::Value ledger = PlainJSON::Deserialize(Base::File::ReadText(LedgerPath()));
        return ledger.IsMap() ? ledger.AsMap() : Base::ValueMap();
    }

    void Init(InitCallBack callBack, const Base::Value& /*extension*/) override {
        Base::ThreadPool::Post([callBack] {
            Base::ValueList open;
            for (const auto& [order, consumed] : Ledger()) {
                if (consumed == Base::Value(false)) {
                    open.push_back(Base::Value(order));
                }
            }
            NyxThreadMgr::RunInMainThread([callBack, open] {
                callBack(Code::IAS_SUCCESS, "ready", {});
                SDKPayV3::QueryCacheCompletePaymentAndVerifyOrder(CachePath(), Name);
                for (const Base::Value& order : open) {
                    Paid(order.AsText());
                }
            });
        });
    }

    void Buy(BuyItemInfoPtr /*info*/, const std::string& orderID, BuyItemCallBack callBack,
             const Base::Value& /*extension*/) override {
        Base::ThreadPool::Post([orderID, callBack] {
            Write(orderID, false);
            NyxThreadMgr::RunInMainThread([orderID, callBack] {
                Paid(orderID);
                callBack(Code::IAS_SUCCESS, "paid", Base::Value(orderID));
            });
        });
    }

    void VerifySuccess(const std::string&, const std::string& nyxOrderID, const Base::Value&) override {
        SDKPayV3::DeleteCompletePayment(CachePath(), {{"order_id", nyxOrderID}});
    }

    void ConsumeProduct(const std::string&, const std::string& nyxOrderID, const Base::Value&) override {
        Base::ThreadPool::Post([nyxOrderID] { Write(nyxOrderID, true); });
    }

    std::string CreatePayload(const BuyItemInfo&, const std::string& jsonParam) override {
        return Base::ToBase64(
            Base::AsBytes("order_id=" + PlainJSON::SafeGetString(PlainJSON::Deserialize(jsonParam), "order_id")));
    }

private:
    /// The store's own write: whole, before it answers.
    static void Write(const std::string& order, bool consumed) {
        static std::mutex s_Mutex;
        const std::lock_guard lock(s_Mutex);
        Base::ValueMap ledger = Ledger();
        ledger.Set(order, consumed);
        Base::File::WriteAtomic(LedgerPath(), std::string_view(PlainJSON::Serialize(ledger)));
    }

    /// The channel's part of a charged purchase: kept until the pay service accepts it, and sent there.
    static void Paid(const std::string& order) {
        const PaymentRecord record{{"order_id", order}, {"product_id", "gems"}};
        SDKPayV3::SaveCompletePayment(CachePath(), record);
        SDKPayV3::HandleVerifyOrder(PlainJSON::Serialize(*CommonUtil::DictStr2Obj(&record)), Name, nullptr);
    }
};

class PurchaseSoak : public Testing::SdkServicesTest {
protected:
    void Connect(const std::string& url, const std::string& token) {
        ASSERT_TRUE(Testing::ConnectToPayServices(AppInfo(), url, token)) << "Discovery failed.";
        KeepingStore::Instance();
        auto ready = std::make_shared<bool>(false);
        SDKPayV3::Init("q9:1.2.3", KeepingStore::Name, "1001",
                       [ready](Code, const std::string&, const Base::Value&) { *ready = true; });
        ASSERT_TRUE(StepUntil([&] { return *ready; }, 120));
    }

    static BuyItemInfoPtr Item() {
        return std::make_shared<BuyItemInfo>(BuyItemInfo{.ClientID = "q9:1.2.3",
                                                         .AccountID = "42",
                                                         .ServerID = "1",
                                                         .Provider = KeepingStore::Name,
                                                         .ProductID = "gems",
                                                         .Quantity = "1",
                                                         .CPProduct = "gems",
                                                         .CharacterID = "1001"});
    }

    /// One purchase that no kill interrupts, so that the round always has a charge to account for.
    void BuyOnce() {
        auto answered = std::make_shared<bool>(false);
        AdvanceClock(1);
        SDKPayV3::BuyItem(
            Item(), [answered](Code, const std::string&, const Base::Value&) { *answered = true; }, "", "");
        ASSERT_TRUE(StepUntil([&] { return *answered; }, 120)) << "The purchase after the restart was not answered.";
    }

    /// Buys one purchase after another, and dies `killAfterMs` milliseconds after the first began: the requests, the
    /// store and the file writes run on threads of their own, so the moment is one of real time.
    [[noreturn]] void BuyUntilKilled(int killAfterMs) {
        auto open = std::make_shared<bool>(false);
        const auto killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(killAfterMs);
        for (;;) {
            if (std::chrono::steady_clock::now() >= killAt) {
                std::raise(SIGKILL);
            }
            if (!*open) {
                *open = true;
                AdvanceClock(1);
                SDKPayV3::BuyItem(
                    Item(), [open](Code, const std::string&, const Base::Value&) { *open = false; }, "", "");
            }
            Step();
        }
    }

    /// Steps until every charged purchase is consumed and no record waits in the cache.
    void Drain() {
        const auto settled = [] {
            PayFiles::Flush();
            const std::optional<PaymentRecords> cache = PayFiles::ReadRecords(KeepingStore::CachePath());
            for (const auto& [order, consumed] : KeepingStore::Ledger()) {
                if (consumed != Base::Value(true)) {
                    return false;
                }
            }
            return !cache || cache->empty();
        };
        ASSERT_TRUE(StepUntil(settled, 600)) << "Purchases still wait after the restart.";
    }

    DevServer::PayService& Pay() { return m_Pay; }

private:
    DevServer::PayService m_Pay{Server(), Gateway()};
};

TEST_F(PurchaseSoak, EveryChargedPurchaseIsGrantedOnceWhateverMomentKillsTheClient) {
    const std::string role = Testing::ProcessRole();
    if (!role.empty()) {
        const std::vector<std::string> parts = Base::Split(role, ' ');
        Connect(parts.at(1), parts.at(2));
        if (parts.at(0) == "buyer") {
            BuyUntilKilled(std::atoi(parts.at(3).c_str()));
        }
        Drain();
        if (parts.at(0) == "restarted") {
            BuyOnce();
            Drain();
        }
        return;
    }
    const int kills = Testing::SoakNumber("KVN_SOAK_PURCHASE_KILLS", 3);
    std::mt19937 random(static_cast<uint32_t>(Testing::SoakNumber("KVN_SOAK_SEED", 1)));
    // A purchase takes some tens of milliseconds here, so the kills fall on every step of one, and between two.
    std::uniform_int_distribution<int> moment(0, 300);
    const std::string services = Server().Url() + " " + Gateway().IssueCharacterToken("42");
    int killed = 0;
    for (int round = 0; round < kills; ++round) {
        const int status = Testing::RunInNewProcess("buyer " + services + " " + std::to_string(moment(random)));
        ASSERT_EQ(status, 128 + SIGKILL) << "The buyer ended by itself in round " << round;
        ++killed;
    }
    // The payment files that the kills left, each damaged after another kill; the store's ledger is the store's own.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(Engine::Application::PersistentDataPath())) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.find("NYX_") != std::string::npos && !name.ends_with(".store")) {
            files.push_back(entry.path().string());
        }
    }
    // A round whose kills left no payment file would damage nothing.
    ASSERT_FALSE(files.empty()) << "The kills left no payment file.";
    int damaged = 0;
    for (const std::string& file : files) {
        for (const Testing::Harm harm : Testing::HarmsToDo(random)) {
            const int status = Testing::RunInNewProcess("buyer " + services + " " + std::to_string(moment(random)));
            ASSERT_EQ(status, 128 + SIGKILL) << "The buyer ended by itself before " << file << " was damaged";
            if (std::filesystem::exists(file)) {
                Testing::Damage(file, harm, random);
                ++damaged;
            }
            ASSERT_EQ(Testing::RunInNewProcess("drained " + services), 0)
                << "after " << file << " was " << Testing::NameOf(harm);
        }
    }
    ASSERT_EQ(Testing::RunInNewProcess("restarted " + services), 0);

    const Base::ValueMap ledger = KeepingStore::Ledger();
    // A round in which nothing was charged would pass whatever became of the purchases.
    ASSERT_FALSE(ledger.empty()) << "The store charged no purchase.";
    int repeated = 0;
    for (const auto& [order, consumed] : ledger) {
        EXPECT_EQ(Pay().Honoured(order), 1)
            << "The charged order " << order << " was granted " << Pay().Honoured(order) << " times.";
        repeated += Pay().Repeated(order);
    }
    int granted = 0;
    for (const Base::Value& order : Pay().Orders()) {
        const int times = Pay().Honoured(order["order_id"].AsText());
        granted += times;
        EXPECT_TRUE(times == 0 || ledger.Contains(order["order_id"].AsText()))
            << "An order the store never charged was granted.";
    }
    EXPECT_EQ(granted, static_cast<int>(ledger.size()));
    std::printf(
        "Purchases: %d kills, %zu orders, %zu charged, each granted once; %d verifications repeated; %d damaged "
        "payment files\n",
        killed, Pay().Orders().size(), ledger.size(), repeated, damaged);
    std::fflush(stdout);
}

} // namespace
