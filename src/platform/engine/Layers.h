#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Engine {

/// The names of the 32 layers. "Default" and "UI" are built in; the game names the rest.
class Layers {
public:
    static constexpr int Count = 32;
    static constexpr int Default = 0;
    static constexpr int UI = 5;

    /// -1 when no layer has that name.
    [[nodiscard]] static int Find(std::string_view name);
    /// Empty for a layer without a name.
    [[nodiscard]] static std::string NameOf(int layer);
    static void SetName(int layer, std::string name);
    /// One bit for each of the names that is known.
    [[nodiscard]] static uint32_t Mask(std::initializer_list<std::string_view> names);
    /// Throws ArgumentOutOfRangeException unless there is such a layer.
    static void Check(int layer);
};

} // namespace Engine
