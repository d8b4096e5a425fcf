#include "platform/render/GraphicsDevice.h"

#include "base/Immortal.h"
#include "platform/render/Rendering.h"

namespace Engine {
namespace {

struct Installed {
    std::unique_ptr<GraphicsDevice> Device;
    /// Tells a resource of an earlier device from one of this.
    uint32_t Serial = 0;
};

Installed& State() {
    static Base::Immortal<Installed> s_State;
    return *s_State;
}

} // namespace

GraphicsDevice* GraphicsDevice::Current() noexcept {
    return State().Device.get();
}

void GraphicsDevice::Install(std::unique_ptr<GraphicsDevice> device) {
    ++State().Serial;
    State().Device = std::move(device);
    Rendering::Start();
}

DeviceId DeviceResource::Id() const noexcept {
    return m_DeviceSerial == State().Serial ? m_Id : 0;
}

void DeviceResource::Reset(DeviceId id) noexcept {
    if (Id() != 0) {
        State().Device->Release(m_Id);
    }
    m_Id = id;
    m_DeviceSerial = State().Serial;
}

} // namespace Engine
