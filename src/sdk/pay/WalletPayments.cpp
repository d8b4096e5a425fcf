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

namespace NYX {

WalletPayments::WalletPayments(std::string provider, std::string fileName, std::string timerId)
    : m_Provider(std::move(provider)), m_FileName(std::move(fileName)), m_TimerId(std::move(timerId)) {}

std::string WalletPayments::Path() const {
    return Engine::Application::PersistentDataPath() + "/" + m_FileName;
}

void WalletPayments::Verify(const std::string& order, std::function<void()> paid) {
    const std::optional<Base::ValueMap> object = CommonUtil::String2dict(order);
    bool idRead = true;
    try {
        (void)PlainJSON::GetId(object ? &*object : nullptr, "order_id");
    } catch (const Base::FormatException&) {
        // Kept under the made-up id "NaN", it would stand for every such payment and be resent as that order.
        idRead = false;
    }
    const std::optional<TextMap> record = object && idRead ? CommonUtil::DictObj2Str(&*object) : std::nullopt;
    const std::string* orderId = record ? record->Find("order_id") : nullptr;
    if (!orderId || orderId->empty()) {
        NYX_WARNING("A wallet payment without its order is verified once and not kept." + m_Provider);
        SDKPayV3::HandleVerifyOrder(order, m_Provider, nullptr);
        paid();
        return;
    }
    try {
        SDKPayV3::SaveCompletePayment(Path(), *record);
    } catch (const std::exception& error) {
        // It is verified all the same; only a later resend is lost.
        NYX_WARNING("Fail keep wallet payment.{0} {1}", m_Provider, Base::Describe(error));
    }
    Send(*orderId, order);
    PayFiles::WhenTried(Path(), [provider = m_Provider, paid = std::move(paid)](bool written) {
        if (!written) {
            NYX_WARNING("A wallet payment is told paid though it could not be kept." + provider);
        }
        NyxThreadMgr::RunInMainThread(paid);
    });
}

void WalletPayments::Start() {
    Resend();
    TimerManager::Instance().RegisterTimer(m_TimerId, HeartBeatInterval, [this] { Resend(); });
}

void WalletPayments::Remove(const std::string& orderId) {
    if (PayFiles::RemoveRecord(Path(), orderId) == PayFiles::Removal::NotFound) {
        NYX_LOG("No kept wallet payment of the order.{0} {1}", m_Provider, orderId);
    }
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
    for (const PaymentRecord& record : *records) {
        if (const std::string* orderId = record.Find("order_id")) {
            Send(*orderId, PlainJSON::Serialize(*CommonUtil::DictStr2Obj(&record)));
        }
    }
}

void WalletPayments::Send(const std::string& orderId, const std::string& order) {
    if (!m_Running.insert(orderId).second) {
        return;
    }
    SDKPayV3::HandleVerifyOrder(order, m_Provider, [this, orderId](bool, int, const std::string&, const std::string&) {
        m_Running.erase(orderId);
    });
}

} // namespace NYX
