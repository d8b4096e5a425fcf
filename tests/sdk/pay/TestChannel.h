#pragma once

#include "sdk/pay/SDKPayV3.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace Testing {

/// A store of the tests' own: it answers from a pool thread, as a store's listener does, and hands its answers to
/// the SDK's main thread. A paid purchase is kept in a real cache file until the pay service accepts it, sent at Init
/// and then by a 15 s heartbeat.
class TestChannel : public NYX::SDKPayV3Proxy {
public:
    static constexpr const char* Name = "teststore";
    static constexpr const char* HeartBeat = "TimerId_TestStore_HeartBeat";

    /// The one channel of the run, registered on first use.
    static TestChannel& Instance();
    [[nodiscard]] static std::string CachePath();

    TestChannel() : SDKPayV3Proxy(Name) {}

    void Init(InitCallBack callBack, const Base::Value& extension) override;
    void ProductList(const std::vector<std::string>& products, GetProductListCallBack callBack,
                     const Base::Value& extension) override;
    void Buy(NYX::BuyItemInfoPtr info, const std::string& orderID, BuyItemCallBack callBack,
             const Base::Value& extension) override;
    void ConsumeProduct(const std::string& productID, const std::string& nyxOrderID,
                        const Base::Value& extensions) override;
    void VerifySuccess(const std::string& productID, const std::string& nyxOrderID,
                       const Base::Value& extensions) override;
    std::string CreatePayload(const NYX::BuyItemInfo& info, const std::string& jsonParam) override;

    /// The verification answers of the purchases this channel made, in order: "code message".
    std::vector<std::string> Verified();
    std::atomic<int> Consumed = 0;
    /// Leaves every purchase open: the store's dialog never comes back.
    std::atomic<bool> Silent = false;
    /// Answers a product query with success and no list.
    std::atomic<bool> NoPrices = false;

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Verified;
};

} // namespace Testing
