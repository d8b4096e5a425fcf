#pragma once

#include "sdk/core/TextMap.h"

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace NYX {

/// The paid payments of a wallet that the pay service has not confirmed yet. A wallet's server knows the order, but
/// only the client can ask the pay service to grant it, so each payment is kept as the stores keep theirs: in the
/// wallet's cache file, written atomically, until the service accepts it and the channel is told VerifySuccess. It is
/// sent to verification when it is paid, at the channel's start and by a heartbeat; one whose verification is still
/// running is not sent again meanwhile. A wallet that learns only later whether the player paid keeps the payment
/// unconfirmed from the moment it may have been paid: the start and the heartbeat hand such a one to the channel's
/// check instead, which verifies it once it is known paid and forgets it once it is known unpaid. Main thread.
class WalletPayments {
public:
    static constexpr float HeartBeatInterval = 15;

    /// `fileName` is the cache's name in the persistent data folder, `timerId` that of the heartbeat.
    WalletPayments(std::string provider, std::string fileName, std::string timerId);

    /// Asks whether the player paid the kept payment of `orderId`; `order` is its JSON object text.
    using Check = std::function<void(const std::string& orderId, const std::string& order)>;
    /// The mark of a payment kept unconfirmed. Older kept payments have none, and are paid ones.
    static constexpr const char* Unconfirmed = "kvn_unconfirmed";

    [[nodiscard]] std::string Path() const;
    /// Keeps the paid payment, a JSON object with its "order_id", sends it to verification and runs `paid`, which
    /// tells the game, on the main thread once the payment is on disk: the wallet has taken the money, and a kill
    /// after the game heard of it must not lose it. A write that fails delays nothing more. One without an order
    /// cannot be matched again: it is only sent, and `paid` runs at once.
    void Verify(const std::string& order, std::function<void()> paid);
    /// The channel's check of unconfirmed payments, set before Start.
    void SetCheck(Check check) { m_Check = std::move(check); }
    /// Keeps a payment, a JSON object with its "order_id", that the player may have paid, until Verify or Remove is
    /// called with its order; false for one without an order, which cannot be kept.
    bool KeepUnconfirmed(const std::string& order);
    /// Whether the order's payment is kept unconfirmed still: neither verified nor forgotten since it was kept so.
    [[nodiscard]] bool IsUnconfirmed(const std::string& orderId) const;
    /// Sends every kept payment to verification, and starts the heartbeat that sends them again.
    void Start();
    /// Forgets the order's payment: the service has accepted it.
    void Remove(const std::string& orderId);

private:
    /// The payment's record, when it names its order.
    [[nodiscard]] std::optional<TextMap> RecordOf(const std::string& order) const;
    /// Adds the record, or makes an unconfirmed one of its order a paid one. A failure to write is only logged.
    void Keep(const TextMap& record);
    void Send(const std::string& orderId, const std::string& order);
    void Resend();

    std::string m_Provider;
    std::string m_FileName;
    std::string m_TimerId;
    /// The orders whose verification is running.
    std::set<std::string> m_Running;
    Check m_Check;
};

} // namespace NYX
