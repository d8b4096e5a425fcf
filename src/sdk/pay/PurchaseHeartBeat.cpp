#include "sdk/pay/PurchaseHeartBeat.h"

#include "base/Exception.h"
#include "sdk/core/RateGuard.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/pay/PayFiles.h"

namespace NYX {
namespace {

constexpr int64_t TickMilliseconds = 300;
constexpr int64_t MainThreadMilliseconds = 1000;

} // namespace

void PurchaseHeartBeat::Start(std::function<void()> tick) const {
    NYX_LOG("Init {0} pay heart beat.", Store);
    try {
        TimerManager::Instance().RegisterTimer(TimerId, IntervalSeconds, std::move(tick), TimerManager::Endless, true);
    } catch (const std::exception& error) {
        NYX_LOG("Exception init {0} pay heart beat.e={1}", Store, Base::Describe(error));
    }
}

void PurchaseHeartBeat::Beat(const ToMain& toMain, std::function<void()> verify) const {
    PayFiles::RetryFailedWrites();
    try {
        if (CommonUtil::IsApiInvokedTooQuick(std::string(GuardPrefix) + "_HeartBeatCallback", TickMilliseconds)) {
            NYX_LOG("Heartbeat to verify order to quick.");
            return;
        }
        toMain([guard = std::string(GuardPrefix) + "_HeartBeatCallbackRunInMainThread", verify = std::move(verify)] {
            if (CommonUtil::IsApiInvokedTooQuick(guard, MainThreadMilliseconds)) {
                NYX_LOG("Heartbeat to verify order in main thread to quick.");
                return;
            }
            verify();
        });
    } catch (const std::exception& error) {
        NYX_LOG("NYX<={0} HeartBeatCallback ex:{1}", Tag, Base::Describe(error));
    }
}

} // namespace NYX
