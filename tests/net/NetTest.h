#pragma once

#include "base/codec/Encoding.h"
#include "base/text/Strings.h"
#include "support/engine/EngineTest.h"
#include "support/main/Eventually.h"

#include <chrono>
#include <string_view>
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

/// Starts each test on the message layer as a process starts it, and checks that a test leaves no network thread
/// behind.
class NetTest : public EngineTest {
protected:
    NetTest() { ForgetEarlierMessages(); }
    ~NetTest() override {
        EXPECT_TRUE(Eventually([] { return CountNetworkThreads() == 0; }));
    }

    /// The network's threads, or those of one name.
    static int CountNetworkThreads(std::string_view named = {});

private:
    static void ForgetEarlierMessages();
};

} // namespace Testing
