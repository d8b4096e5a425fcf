// The module's start, and its events for the outside SDKs.
#include "core/log/D.h"
#include "integrations/analytics/KinesisAnalytics.h"
#include "integrations/analytics/SDKStatistics.h"
#include "integrations/hub/Providers.h"
#include "platform/engine/Log.h"
#include "base/TypeName.h"

namespace KVN {

void SDKStatistics::Init(const std::shared_ptr<ISDKContext>& context) {
    if (!TakeProvider(context)) {
        const ISDKContext* given = context.get();
        Engine::Log::Error(Base::Format("Invalid sdk context: {0}", given ? Base::FullTypeName(typeid(*given)) : ""));
        return;
    }
    KinesisAnalytics::Init(false);
    StartLogSession();
}

void SDKStatistics::OnContextChanged(const std::shared_ptr<ISDKContext>& context) {
    TakeProvider(context);
}

void SDKStatistics::OnApplicationPause(bool) {}

} // namespace KVN
