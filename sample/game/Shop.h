#pragma once

#include "Lifetime.h"
#include "base/Value.h"
#include "sdk/core/pay/PayRecords.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Sample {

/// The player's purchases through the public pay API, with the device's store: the pay service's buy list priced by
/// the store, one purchase at a time, and the purchases that wait for the pay service. It holds no goods: the pay
/// service grants a verified order to the character, and the game server tells the game what it was given. Main
/// thread.
///
/// Its state is one of "opening", "ready", "unavailable", "buying", "cancelled", "failed", "paid" and "verified";
/// each change is logged as "[Sample] Shop: " and the state.
class Shop {
public:
    /// The store the sample sells through: the device's own.
    static constexpr const char* Provider = "gplay";

    /// One product of the buy list, as the store prices it.
    struct Product {
        std::string Id;
        std::string Price;
        friend bool operator==(const Product&, const Product&) = default;
    };

    /// Sets up the store's channel and asks for the buy list; later calls do nothing.
    void Open();
    /// Starts the purchase of one product of the list; false while another is under way or the shop is not ready.
    bool Buy(const std::string& productId);
    /// Follows the purchases that wait for the pay service. The window calls it each frame.
    void Update();

    [[nodiscard]] const std::vector<Product>& Products() const noexcept { return m_Products; }
    [[nodiscard]] const std::string& State() const noexcept { return m_State; }
    /// What the last answer said, for a failure; empty otherwise.
    [[nodiscard]] const std::string& Reason() const noexcept { return m_Reason; }
    /// The order of the last purchase, once the pay service has made it.
    [[nodiscard]] const std::string& Order() const noexcept { return m_Order; }
    /// The paid orders that the pay service has not confirmed yet, this run's and those a restart found.
    [[nodiscard]] const std::set<std::string>& Waiting() const noexcept { return m_Waiting; }
    /// The orders confirmed while the shop watched, oldest first.
    [[nodiscard]] const std::vector<std::string>& Verified() const noexcept { return m_Verified; }

    // What the pay API answers; public so that a test can play the answers.
    void OnInit(NYX::SDKPayV3ErrorCode code, const std::string& message);
    void OnListed(NYX::SDKPayV3ErrorCode code, const std::string& message, const std::optional<Base::ValueList>& list);
    void OnBought(NYX::SDKPayV3ErrorCode code, const std::string& message, const Base::Value& data);

private:
    void SetState(const std::string& state, const std::string& reason = {});

    bool m_Opened = false;
    std::string m_State = "opening";
    std::string m_Reason;
    std::vector<Product> m_Products;
    std::string m_Order;
    std::set<std::string> m_Waiting;
    /// The orders seen in the cache of paid purchases, so that one that leaves it counts as confirmed.
    std::set<std::string> m_Seen;
    std::vector<std::string> m_Verified;
    Lifetime m_Lifetime;
};

} // namespace Sample
