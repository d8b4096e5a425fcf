#pragma once

#include "base/text/Format.h"
#include "sdk/core/SDKAppInfo.h"
#include "sdk/core/pay/PayRecords.h"
#include "sdk/pay/SDKPayV3.h"
#include "support/engine/EngineTest.h"
#include "support/sdk/SdkTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace Testing {

/// Points the SDK, as the application `app`, at the local services at `url`, as discovery names them, and makes
/// `token` the character token of character 1001 on server 1; false when discovery failed. The pump runs from then on.
[[nodiscard]] bool ConnectToPayServices(NYX::SDKAppInfo app, const std::string& url, const std::string& token);

/// One answer of a payment callback, its data as text.
struct PayAnswer {
    NYX::SDKPayV3ErrorCode Result = NYX::SDKPayV3ErrorCode::IAS_ERROR_UNKNOWN_ERROR;
    std::string Message;
    std::string Data;
};

/// Runs `call` with a callback and steps until it has answered; a second answer fails the test.
template <class Call>
PayAnswer AskOnce(Call call) {
    auto heard = std::make_shared<std::optional<PayAnswer>>();
    auto count = std::make_shared<int>(0);
    call([heard, count](NYX::SDKPayV3ErrorCode code, const std::string& message, const Base::Value& data) {
        ++*count;
        *heard = PayAnswer{code, message, data.IsNull() ? std::string() : Base::ToText(data)};
    });
    EXPECT_TRUE(EngineTest::StepUntil([&] { return heard->has_value(); }, 120)) << "No answer.";
    SdkTest::Settle();
    EXPECT_EQ(*count, 1);
    return heard->value_or(PayAnswer());
}

/// A purchase of one "gems" by character 1001 of account 42 on server 1, through `provider`, priced 4.99 in
/// `currency`, as the application `clientId`.
inline NYX::BuyItemInfoPtr GemsItem(const std::string& clientId, const std::string& provider,
                                    const std::string& currency) {
    return std::make_shared<NYX::BuyItemInfo>(NYX::BuyItemInfo{.ClientID = clientId,
                                                               .AccountID = "42",
                                                               .ServerID = "1",
                                                               .Provider = provider,
                                                               .ProductID = "gems",
                                                               .Quantity = "1",
                                                               .CPProduct = "gems",
                                                               .CharacterID = "1001",
                                                               .ProductName = "Gems",
                                                               .Currency = currency,
                                                               .Price = "4.99"});
}

} // namespace Testing
