#include "boot/Report.h"

#include "base/text/Format.h"
#include "integrations/analytics/SDKStatistics.h"
#include "integrations/hub/SDKHandler.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace KVN::Boot {

void ReportStage(std::string_view stage) {
    Engine::Log::Info(Base::Format("[Boot] {0:F2}s {1}", Engine::Time::RealTime(), stage));
}

void ReportStop(const std::string& reason) {
    ReportStage("Stopped: " + reason);
    Engine::RaiseLogged(Stopped, reason);
}

void Record(std::string_view step, bool withDeviceInfo) {
    if (const auto statistics = SDKHandler::Statistics()) {
        statistics->TraceApplicationLog("Game Boot", step, {}, withDeviceInfo);
    }
}

} // namespace KVN::Boot
