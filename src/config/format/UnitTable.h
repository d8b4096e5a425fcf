#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace KVN {

/// The names that some languages give to big numbers: one for every `Step` further digits, up to 10^12.
struct UnitTable {
    struct Unit {
        uint64_t Size;
        std::string_view Name;
    };

    /// Two-letter codes with a space between them.
    std::string_view Languages;
    int Step;
    std::array<std::string_view, 4> Names;

    [[nodiscard]] static const UnitTable* Find(std::span<const UnitTable> tables, std::string_view language) noexcept {
        const auto found = std::ranges::find_if(tables, [&](const UnitTable& table) {
            return language.size() == 2 && table.Languages.find(language) != std::string_view::npos;
        });
        return found != tables.end() ? &*found : nullptr;
    }

    /// The largest unit that a number of this many digits reaches.
    [[nodiscard]] std::optional<Unit> UnitFor(int digits) const noexcept {
        constexpr int LargestPower = 12;
        const int steps = std::min(digits - 1, LargestPower) / Step;
        if (steps < 1) {
            return std::nullopt;
        }
        uint64_t size = 1;
        for (int power = 0; power < steps * Step; ++power) {
            size *= 10;
        }
        return Unit{size, Names[static_cast<size_t>(steps - 1)]};
    }
};

} // namespace KVN
