// The Play store channel's listeners: Java proxies of the billing library's listener interfaces. Each reads what the
// library hands over on the library's thread and queues the rest to the main thread.
#pragma once

#include "platform/java/Proxy.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/pay/google/SDKPayGplayProxy.h"

#include <optional>
#include <string>
#include <vector>

namespace NYX {

/// One product-details answer, as read on the library's thread.
struct SDKPayGplayProxy::ProductDetailsAnswer {
    struct Product {
        std::string ProductId;
        bool HasOffer = false;
        std::string FormattedPrice;
        std::string Currency;
    };

    int32_t Code = 0;
    std::string Debug;
    /// The query was the channel's own replay after a disconnection.
    bool IsReplay = false;
    std::vector<Product> Products;
    Java::Object List;
    /// What went wrong while reading the answer.
    std::optional<std::string> Error;
};

class SDKPayGplayProxy::Listeners {
public:
    Listeners();

    /// The channel, or null once it is gone.
    [[nodiscard]] static SDKPayGplayProxy* Channel();
    /// Runs `handle` on the main thread with the channel, while there is one.
    template <class F>
    static void OnMain(F handle) {
        NyxThreadMgr::RunInMainThread([handle = std::move(handle)]() mutable {
            if (SDKPayGplayProxy* channel = Channel()) {
                handle(*channel);
            }
        });
    }

    [[nodiscard]] const Java::Object& PurchasesUpdated() const { return m_PurchasesUpdated; }
    [[nodiscard]] const Java::Object& BillingClientState() const { return m_BillingClientState; }
    [[nodiscard]] const Java::Object& ConsumeResponse() const { return m_ConsumeResponse; }
    [[nodiscard]] const Java::Object& AcknowledgeResponse() const { return m_AcknowledgeResponse; }
    /// A listener for one product-details query.
    [[nodiscard]] static Java::Object ProductDetails(bool isReplay);
    /// A listener for one purchase query of that product type.
    [[nodiscard]] static Java::Object PurchasesResponse(std::string productType);

    /// The purchases of a Java list; nothing for no list. Throws what the Java objects throw.
    [[nodiscard]] static std::optional<StorePurchases> ReadPurchases(const Java::Object& list);

private:
    Java::Object m_PurchasesUpdated;
    Java::Object m_BillingClientState;
    Java::Object m_ConsumeResponse;
    Java::Object m_AcknowledgeResponse;
};

} // namespace NYX
