#pragma once

#include "platform/engine/Math.h"

#include <array>
#include <cstdint>

namespace KVN {

/// Devices whose cut-outs the editing tools can preview.
enum class SimDevice : int32_t { None, iPhoneX, iPhoneXsMax, Pixel3XL_LSL, Pixel3XL_LSR, CurrentScreen_NotchSize };

/// Their safe areas as fractions of the screen: upright, then on the side.
struct SimDeviceInfo {
    using Areas = std::array<Engine::Rect, 2>;

    static constexpr Areas NSA_iPhoneX{{{0, 0.04187192f, 1, 0.9039409f}, {0.05418719f, 0.056f, 0.8916256f, 0.944f}}};
    static constexpr Areas NSA_iPhoneXsMax{
        {{0, 0.03794643f, 1, 0.9129464f}, {0.04910714f, 0.05072464f, 0.9017857f, 0.9492754f}}};
    static constexpr Areas NSA_Pixel3XL_LSL{{{0, 0, 1, 0.9422297f}, {0, 0, 0.9422297f, 1}}};
    static constexpr Areas NSA_Pixel3XL_LSR{{{0, 0, 1, 0.9422297f}, {0.05777027f, 0, 0.9422297f, 1}}};
};

} // namespace KVN
