#include "sdk/pay/WalletPayments.h"

#include "base/Exception.h"
#include "platform/engine/Application.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/pay/PayFiles.h"
#include "sdk/pay/SDKPayV3.h"

#include <algorithm>

namespace NYX {

WalletPayments::WalletPayments(std::string provider, std::string fileName, std::string timerId)
    : m_Provider(std::move(provider)), m_FileName(std::move(fileName)), m_TimerId(std::move(timerId)) {}

std::string WalletPayments::PathOf(const std::string& fileName) {
    return Engine::Application::PersistentDataPath() + "/" + fileName;
}

std::string WalletPayments::Path() const {
    return PathOf(m_FileName);
}

std::optional<TextMap> WalletPayments::RecordOf(const std::string& order) {
    const std::optional<Base::ValueMap> object = CommonUtil::String2dict(order);
    bool idRead = true;
    try {
        (void)PlainJSON::GetId(object ? &*object : nullptr, "order_id");
    } catch (const Base::FormatException&) {
        // Kept under the made-up id "NaN", it would stand for every such payment and be resent as that order.
        idRead = false;
    }
    std::optional<TextMap> record = object && idRead ? CommonUtil::DictObj2Str(&*object) : std::nullopt;
    const std::string* orderId = record ? record->Find("order_id") : nullptr;
    if (!orderId || orderId->empty()) {
        return std::nullopt;
    }
    record->Remove(Unconfirmed);
    return record;
}

void WalletPayments::Keep(const std::string& provider, const std::string& fileName, const TextMap& record) {
    const std::string& orderId = record.At("order_id");
    try {
        PayFiles::UpdateRecords(PathOf(fileName), [&](std::optional<PaymentRecords>& records) {
            if (!records) {
                records.emplace();
            }
            const auto same = std::ranges::find_if(*records, [&](const PaymentRecord& kept) {
                const std::string* id = kept.Find("order_id");
                return id && *id == orderId;
            });
            if (same == records->end()) {
                records->push_back(record);
                return true;
            }
            // A payment known paid is never made unconfirmed again.
            if (same->Contains(Unconfirmed) && !record.Contains(Unconfirmed)) {
                *same = record;
                return true;
            }
            return false;
        });
    } catch (const std::exception& error) {
        NYX_WARNING("Fail keep wallet payment.{0} {1}", provider, Base::Describe(error));
    }
}

bool WalletPayments::KeepUnconfirmed(const std::string& order) {
    std::optional<TextMap> record = RecordOf(order);
    if (!record) {
        return false;
    }
    record->Set(Unconfirmed, "true");
    Keep(m_Provider, m_FileName, *record);
    return true;
}

bool WalletPayments::IsUnconfirmed(const std::string& orderId) const {
    std::optional<PaymentRecords> records;
    try {
        records = PayFiles::ReadRecords(Path());
    } catch (const std::exception& error) {
        NYX_WARNING("Fail read kept wallet payments.{0} {1}", m_Provider, Base::Describe(error));
        return false;
    }
    return records && std::ranges::any_of(*records, [&](const PaymentRecord& kept) {
               const std::string* id = kept.Find("order_id");
               return id && *id == orderId && kept.Contains(Unconfirmed);
           });
}

void WalletPayments::Verify(const std::string& order, std::function<void()> paid) {
    const std::optional<TextMap> record = RecordOf(order);
    if (!record) {
        NYX_WARNING("A wallet payment without its order is verified once and not kept." + m_Provider);
        SDKPayV3::HandleVerifyOrder(order, m_Provider, nullptr);
        paid();
        return;
    }
    // A write that fails leaves it verified all the same; only a later resend is lost.
    Keep(m_Provider, m_FileName, *record);
    Send(record->At("order_id"), order);
    PayFiles::WhenTried(Path(), [provider = m_Provider, paid = std::move(paid)](bool written) {
        if (!written) {
            NYX_WARNING("A wallet payment is told paid though it could not be kept." + provider);
        }
        NyxThreadMgr::RunInMainThread(paid);
    });
}

void WalletPayments::Start() {
    Resend();
    // The timer may outlive the store, as a channel made for a while does: it then sends nothing.
    TimerManager::Instance().RegisterTimer(m_TimerId, HeartBeatInterval,
                                           [store = std::weak_ptr<WalletPayments>(Own())] {
                                               if (const std::shared_ptr<WalletPayments> payments = store.lock()) {
                                                   payments->Resend();
                                               }
                                           });
}

void WalletPayments::Remove(const std::string& orderId) {
    if (PayFiles::RemoveRecord(Path(), orderId) == PayFiles::Removal::NotFound) {
        NYX_LOG("No kept wallet payment of the order.{0} {1}", m_Provider, orderId);
    }
}

std::shared_ptr<WalletPayments> WalletPayments::Own() {
    return {m_Life, this};
}

WalletPayments::Link WalletPayments::ForListener() {
    return Link(Own(), m_Provider, m_FileName);
}

WalletPayments::Link::Link(std::weak_ptr<WalletPayments> store, std::string provider, std::string fileName)
    : m_Store(std::move(store)), m_Provider(std::move(provider)), m_FileName(std::move(fileName)) {}

void WalletPayments::Link::Run(std::function<void(WalletPayments&)> job) const {
    OnMain(std::move(job), false);
}

void WalletPayments::Link::RunNow(std::function<void(WalletPayments&)> job) const {
    OnMain(std::move(job), true);
}

void WalletPayments::Link::OnMain(std::function<void(WalletPayments&)> job, bool now) const {
    // The store ends on the main thread, so there it cannot end while the job runs.
    NyxThreadMgr::RunInMainThread(
        [store = m_Store, job = std::move(job)] {
            if (const std::shared_ptr<WalletPayments> payments = store.lock()) {
                job(*payments);
            }
        },
        now);
}

void WalletPayments::Link::Paid(std::string order,
                                std::function<void(WalletPayments&, const std::string& order)> deliver) const {
    Deliver(std::move(order), false, std::move(deliver));
}

void WalletPayments::Link::MayHavePaid(std::string order,
                                       std::function<void(WalletPayments&, const std::string& order)> deliver) const {
    Deliver(std::move(order), true, std::move(deliver));
}

void WalletPayments::Link::Deliver(std::string order, bool unconfirmed,
                                   std::function<void(WalletPayments&, const std::string& order)> deliver) const {
    NyxThreadMgr::RunInMainThread([link = *this, order = std::move(order), unconfirmed, deliver = std::move(deliver)] {
        if (const std::shared_ptr<WalletPayments> payments = link.m_Store.lock()) {
            deliver(*payments, order);
            return;
        }
        // The channel that asked has gone with its run: the payment waits in the file, which the wallet's channel
        // of a later start sends to verification, or asks about, as it does every kept one.
        std::optional<TextMap> record = RecordOf(order);
        if (!record) {
            NYX_WARNING("A wallet payment reported after its run without its order cannot be kept." + link.m_Provider);
            return;
        }
        NYX_LOG("A wallet payment reported after its run is kept for a later start.{0} {1}", link.m_Provider,
                record->At("order_id"));
        if (unconfirmed) {
            record->Set(Unconfirmed, "true");
        }
        Keep(link.m_Provider, link.m_FileName, *record);
    });
}

void WalletPayments::Resend() {
    PayFiles::RetryFailedWrites();
    std::optional<PaymentRecords> records;
    try {
        records = SDKPayV3::DeserializeObject(Path());
    } catch (const std::exception& error) {
        NYX_WARNING("Fail read kept wallet payments.{0} {1}", m_Provider, Base::Describe(error));
        return;
    }
    if (!records || records->empty()) {
        return;
    }
    NYX_LOG("Verify kept wallet payments.{0} {1}", m_Provider, static_cast<int64_t>(records->size()));
    for (PaymentRecord record : *records) {
        const std::string* found = record.Find("order_id");
        if (!found) {
            continue;
        }
        const std::string orderId = *found;
        const bool unconfirmed = record.Remove(Unconfirmed);
        const std::string order = PlainJSON::Serialize(*CommonUtil::DictStr2Obj(&record));
        if (!unconfirmed) {
            Send(orderId, order);
        } else if (m_Check) {
            m_Check(orderId, order);
        } else {
            NYX_LOG("A kept wallet payment waits until its channel can ask whether it was paid.{0} {1}", m_Provider,
                    orderId);
        }
    }
}

void WalletPayments::Send(const std::string& orderId, const std::string& order) {
    if (!m_Running.insert(orderId).second) {
        return;
    }
    // The answer may come after the run that asked has ended, and its store with it: it then forgets nothing, the next
    // start's store having a list of its own.
    const std::weak_ptr<WalletPayments> store = Own();
    SDKPayV3::HandleVerifyOrder(order, m_Provider, [store, orderId](bool, int, const std::string&, const std::string&) {
        if (const std::shared_ptr<WalletPayments> payments = store.lock()) {
            payments->m_Running.erase(orderId);
        }
    });
}

} // namespace NYX
