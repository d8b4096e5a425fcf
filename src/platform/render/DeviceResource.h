#pragma once

#include <cstdint>

namespace Engine {

/// Names a texture, mesh or program on the graphics device; 0 names nothing.
using DeviceId = uint32_t;

/// Owns one thing on the graphics device. It turns empty by itself when the device is closed or replaced.
class DeviceResource {
public:
    DeviceResource() noexcept = default;
    DeviceResource(const DeviceResource&) = delete;
    DeviceResource& operator=(const DeviceResource&) = delete;
    ~DeviceResource() { Reset(); }

    [[nodiscard]] DeviceId Id() const noexcept;
    /// Frees what it holds and takes over `id`.
    void Reset(DeviceId id = 0) noexcept;

private:
    DeviceId m_Id = 0;
    uint32_t m_DeviceSerial = 0;
};

} // namespace Engine
