#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace KVN::UI {

/// A bracket tag of the rich text: "[1#smile]" is a sprite of pack 1, "[#smile]" one of pack 0, and "[-2#terms]" a link
/// with the id 2. Positions count the units of the text that was searched.
struct InlineTag {
    /// The "[", the name's first character, and one past the "]".
    size_t Start = 0;
    size_t NameStart = 0;
    size_t End = 0;
    int32_t Number = 0;

    [[nodiscard]] bool IsLink() const noexcept { return Number < 0; }
    [[nodiscard]] size_t Length() const noexcept { return End - Start; }
    /// At least one character, which may be a line break.
    [[nodiscard]] size_t NameLength() const noexcept { return End - 1 - NameStart; }

    /// The first tag at or after `from`. One whose number or id would not fit 32 bits is plain text, name and all.
    [[nodiscard]] static std::optional<InlineTag> Find(std::string_view text, size_t from = 0) noexcept;
    [[nodiscard]] static std::optional<InlineTag> Find(std::u16string_view text, size_t from = 0) noexcept;
    [[nodiscard]] static std::optional<InlineTag> Find(std::u32string_view text, size_t from = 0) noexcept;
};

} // namespace KVN::UI
