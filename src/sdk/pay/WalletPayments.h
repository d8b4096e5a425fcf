#pragma once

#include "sdk/core/TextMap.h"

#include <functional>
#include <memory>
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
    WalletPayments(const WalletPayments&) = delete;
    WalletPayments& operator=(const WalletPayments&) = delete;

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

    /// What a listener given to the wallet's outside SDK holds of the store. That SDK may keep the listener past the
    /// run whose channel gave it and report, on its own thread, after the channel has gone, or while the next run's
    /// channel of the wallet is at work. Through the link a report reaches the store, and the channel that holds it,
    /// only on the main thread and only while that store lives; the two end together, so a job may use that channel.
    /// A payment reported after its run is kept in the wallet's file instead, as a kill would leave it, for the next
    /// start or heartbeat to verify once; nothing else of either run hears of it. Copies may be used on any thread.
    class Link {
    public:
        /// Runs `job` with the store on the main thread, unless its run has ended by then.
        void Run(std::function<void(WalletPayments&)> job) const;
        /// As Run, but at once when called on the main thread: for an answer heard there, which keeps its place among
        /// that thread's work.
        void RunNow(std::function<void(WalletPayments&)> job) const;
        /// A paid payment, `order` as Verify takes it: `deliver` (which verifies it) with the store and the order on
        /// the main thread while the run goes on; after it, the payment is kept.
        void Paid(std::string order, std::function<void(WalletPayments&, const std::string& order)> deliver) const;
        /// As Paid, for a payment that the player may have paid: after the run it is kept unconfirmed.
        void MayHavePaid(std::string order,
                         std::function<void(WalletPayments&, const std::string& order)> deliver) const;

    private:
        friend class WalletPayments;
        Link(std::weak_ptr<WalletPayments> store, std::string provider, std::string fileName);
        void OnMain(std::function<void(WalletPayments&)> job, bool now) const;
        void Deliver(std::string order, bool unconfirmed,
                     std::function<void(WalletPayments&, const std::string& order)> deliver) const;

        std::weak_ptr<WalletPayments> m_Store;
        std::string m_Provider;
        std::string m_FileName;
    };
    /// The link for a listener of this store. Main thread.
    [[nodiscard]] Link ForListener();

private:
    [[nodiscard]] static std::string PathOf(const std::string& fileName);
    /// The payment's record, when it names its order.
    [[nodiscard]] static std::optional<TextMap> RecordOf(const std::string& order);
    /// Adds the record to the wallet's file, or makes an unconfirmed one of its order a paid one. A failure to write
    /// is only logged. Any thread.
    static void Keep(const std::string& provider, const std::string& fileName, const TextMap& record);
    /// This store, shared with its life: what a callback that may come after it holds, weakly.
    [[nodiscard]] std::shared_ptr<WalletPayments> Own();
    void Send(const std::string& orderId, const std::string& order);
    void Resend();

    std::string m_Provider;
    std::string m_FileName;
    std::string m_TimerId;
    /// The orders whose verification is running.
    std::set<std::string> m_Running;
    Check m_Check;
    /// Lives as long as the store: what the links' weak pointers share.
    std::shared_ptr<char> m_Life = std::make_shared<char>();
};

} // namespace NYX
