#pragma once

#include <functional>
#include <set>
#include <string>

namespace NYX {

/// The paid payments of a wallet that the pay service has not confirmed yet. A wallet's server knows the order, but
/// only the client can ask the pay service to grant it, so each payment is kept as the stores keep theirs: in the
/// wallet's cache file, written atomically, until the service accepts it and the channel is told VerifySuccess. It is
/// sent to verification when it is paid, at the channel's start and by a heartbeat; one whose verification is still
/// running is not sent again meanwhile. Main thread.
class WalletPayments {
public:
    static constexpr float HeartBeatInterval = 15;

    /// `fileName` is the cache's name in the persistent data folder, `timerId` that of the heartbeat.
    WalletPayments(std::string provider, std::string fileName, std::string timerId);

    [[nodiscard]] std::string Path() const;
    /// Keeps the paid payment, a JSON object with its "order_id", sends it to verification and runs `paid`, which
    /// tells the game, on the main thread once the payment is on disk: the wallet has taken the money, and a kill
    /// after the game heard of it must not lose it. A write that fails delays nothing more. One without an order
    /// cannot be matched again: it is only sent, and `paid` runs at once.
    void Verify(const std::string& order, std::function<void()> paid);
    /// Sends every kept payment to verification, and starts the heartbeat that sends them again.
    void Start();
    /// Forgets the order's payment: the service has accepted it.
    void Remove(const std::string& orderId);

private:
    void Send(const std::string& orderId, const std::string& order);
    void Resend();

    std::string m_Provider;
    std::string m_FileName;
    std::string m_TimerId;
    /// The orders whose verification is running.
    std::set<std::string> m_Running;
};

} // namespace NYX
