#pragma once

#include "base/codec/Encoding.h"
#include "base/text/Strings.h"
#include "support/engine/EngineTest.h"

#include <chrono>
#include <thread>

namespace Testing {

/// "0A FF" as bytes.
inline Base::Bytes Hex(std::string_view digits) {
    return Base::FromHex(Base::Replace(digits, " ", ""));
}

inline Base::Bytes Concat(Base::Bytes head, Base::ByteView tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

/// For what network threads do, which no frame drives.
inline bool Eventually(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// Also checks that a test leaves no network thread behind.
class NetTest : public EngineTest {
protected:
    ~NetTest() override {
        EXPECT_TRUE(Eventually([] { return CountNetworkThreads() == 0; }));
    }

    static int CountNetworkThreads();
};

} // namespace Testing
