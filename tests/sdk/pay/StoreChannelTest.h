#pragma once

#include "base/text/Format.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/Script.h"
#include "sdk/core/pay/SDKPayV3Proxy.h"
#include "sdk/pay/PayFiles.h"
#include "support/sdk/SdkTest.h"

#include <string>
#include <vector>

namespace Testing {

/// A channel driven directly, its store's stand-in answering on the device's threads. Each answer is heard as
/// "code message data".
class StoreChannelTest : public SdkTest {
protected:
    StoreChannelTest() {
        StartPump();
        Simulated::RecordCalls();
    }

    auto Note() {
        return [this](NYX::SDKPayV3ErrorCode code, const std::string& message, const Base::Value& data) {
            m_Heard.push_back(Base::Format("{0} {1} {2}", static_cast<int>(code), message, Base::ToText(data)));
        };
    }
    /// Until the stand-ins have answered and the main thread has run what they posted. A wallet tells of a payment
    /// once it is on disk, so the payment files are written first.
    static void Wait() {
        ASSERT_TRUE(StepUntil([] { return Simulated::DeviceThreads::WaitUntilIdle(); }, 5));
        Settle();
        NYX::PayFiles::Flush();
        Settle();
    }

    std::vector<std::string> m_Heard;
};

} // namespace Testing
