#pragma once

#include "base/text/Format.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/java/StandIn.h"
#include "sdk/core/pay/SDKPayV3Proxy.h"
#include "sdk/pay/PayFiles.h"
#include "support/sdk/SdkTest.h"

#include <string>
#include <string_view>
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

    /// A store's object of that class whose getters read `fields`, as the store hands one to its listener.
    static Java::Object StoreObject(std::string_view className, Base::ValueMap fields) {
        const std::shared_ptr<Simulated::Instance> object = Simulated::Define(className).Make();
        object->With<Base::ValueMap>([&](Base::ValueMap& state) { state = std::move(fields); });
        return object;
    }

    std::vector<std::string> m_Heard;
};

} // namespace Testing
