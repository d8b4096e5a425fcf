/*
 * Holds one guarded description of the device, which Get copies out and Set replaces as a whole,
 * never field by field.
 */
#include "platform/engine/SystemInfo.h"

#include "base/Immortal.h"
#include "platform/engine/Guarded.h"

namespace Engine {
namespace {

Guarded<SystemInfo>& Device() {
    static Base::Immortal<Guarded<SystemInfo>> s_Device;
    return *s_Device;
}

} // namespace

SystemInfo SystemInfo::Get() {
    return Device().Read();
}

void SystemInfo::Set(SystemInfo info) {
    Device().Edit([&](SystemInfo& device) { device = std::move(info); });
}

} // namespace Engine
