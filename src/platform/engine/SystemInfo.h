#pragma once

#include <string>

namespace Engine {

/// Facts about the device, as the host gave them. Any thread.
struct SystemInfo {
    std::string DeviceModel = "Generic Device";
    std::string DeviceName = "Device";
    std::string DeviceUniqueIdentifier = "00000000000000000000000000000000";
    std::string OperatingSystem = "Android OS 13 / API-33";
    std::string ProcessorType = "ARMv7";
    int ProcessorCount = 8;
    int ProcessorFrequencyMHz = 2400;
    int SystemMemoryMB = 4096;
    std::string GraphicsDeviceName = "Generic GPU";
    std::string GraphicsDeviceVendor = "Generic";
    std::string GraphicsApi = "OpenGLES3";
    std::string GraphicsDeviceVersion = "OpenGL ES 3.0";
    int GraphicsMemoryMB = 1024;

    [[nodiscard]] static SystemInfo Get();
    static void Set(SystemInfo info);
};

} // namespace Engine
