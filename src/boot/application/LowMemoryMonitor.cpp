#include "boot/application/LowMemoryMonitor.h"

#include "base/text/Format.h"
#include "integrations/hub/SDKHandler.h"
#include "platform/engine/Application.h"
#include "platform/engine/MemoryUsage.h"
#include "platform/engine/SystemInfo.h"

namespace KVN {

void LowMemoryMonitor::Init() {
    Engine::Application::LowMemory.AddOnce(&OnLowMemory);
}

void LowMemoryMonitor::DeInit() {
    Engine::Application::LowMemory.Remove(&OnLowMemory);
}

void LowMemoryMonitor::OnLowMemory() {
    constexpr uint64_t Megabyte = 1 << 20;
    const auto device = Engine::SystemInfo::Get();
    const auto memory = Engine::MemoryUsage::Get();
    SDKHandler::SetFirebaseCrashlyticsCustomKey("Low Memory", "true");
    SDKHandler::TraceApplicationLog(
        "Low Memory", Base::Format("device: {0}, memoryTotal: {1}MB, alloc: {2}MB, reserve: {3}MB, monoUsed: {4}MB",
                                   device.DeviceModel, device.SystemMemoryMB, memory.Allocated / Megabyte,
                                   memory.Reserved / Megabyte, memory.SmallObjects / Megabyte));
    DeInit();
}

} // namespace KVN
