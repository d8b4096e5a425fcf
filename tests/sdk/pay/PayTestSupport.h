// What the store channels' tests share.
#pragma once

#include "PayServices.h"
#include "host/simulated/DeviceThreads.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/names/Names.h"
#include "sdk/manager/V3SDKManager.h"
#include "sdk/pay/SDKPayV3.h"
#include "support/engine/EngineTest.h"
#include "support/sdk/SdkTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Testing {

/// One answer of a payment callback.
struct PayHeard {
    NYX::SDKPayV3ErrorCode Result = NYX::SDKPayV3ErrorCode::IAS_ERROR_UNKNOWN_ERROR;
    std::string Message;
    Base::Value Data;

    bool operator==(const PayHeard&) const = default;
};

/// Sends the SDK to the services at `url` as the character "1001" of account "42", with a character token that
/// their gateway issued, and starts the pump.
inline void ConnectToPay(const NYX::SDKAppInfo& app, const std::string& url, const std::string& token) {
    ASSERT_TRUE(ConnectToPayServices(app, url, token)) << "Discovery failed.";
}

/// Lets the stores' threads and the main thread finish what they are doing.
inline void QuietStores() {
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(EngineTest::StepUntil([] { return Simulated::DeviceThreads::WaitUntilIdle(); }, 5));
        SdkTest::Settle();
    }
}

/// Every answer that `call` gives its callback, once the first has come and the stores are quiet.
template <class Call>
std::vector<PayHeard> AskAll(Call call) {
    auto heard = std::make_shared<std::vector<PayHeard>>();
    call([heard](NYX::SDKPayV3ErrorCode code, const std::string& message, const Base::Value& data) {
        heard->push_back({code, message, data});
    });
    EXPECT_TRUE(EngineTest::StepUntil([&] { return !heard->empty(); }, 60)) << "No answer.";
    QuietStores();
    return *heard;
}

} // namespace Testing
