// Turns emoji into tags that name them by their code points, so that a sprite pack can draw them. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace KVN::UI::Foundation {

/// One code point of an emoji, and its one or two UTF-16 units with their places in the text.
struct EmojiCodePoint {
    int FirstPoint = -1;
    int FirstPointIndex = -1;
    int LastPoint = -1;
    int LastPointIndex = -1;
    int EmojiPoint = -1;
    int Length = -1;
};

[[nodiscard]] constexpr EmojiCodePoint EmptyCodePoint() noexcept {
    return {};
}
/// A single unit when `lastIndex` is negative or `lastChar` is below 1.
[[nodiscard]] EmojiCodePoint DealWithEmoCodePoint(int firstChar, int firstIndex, int lastChar, int lastIndex) noexcept;
[[nodiscard]] constexpr bool IsRegionalIndicator(int codePoint) noexcept {
    return codePoint >= 0x1F1E6 && codePoint <= 0x1F1FF;
}

/// What counts as emoji, in text order: whatever lies beyond the basic plane, a character with the emoji selector, and
/// the joiners between two of those. The list is shared: each function here refills it.
[[nodiscard]] const std::vector<EmojiCodePoint>& FindEmoji(std::u16string_view text);

/// A sequence, such as a flag or a family, gives one tag: "[0#1F468_200D_1F469]". The code is always written,
/// whatever `keepEmojiCode` says.
[[nodiscard]] std::string ReplaceEmojiInStringWithTag(std::string_view originString, std::string_view startTag,
                                                      std::string_view endTag, bool keepEmojiCode = true);
/// Also points `emojiCodePointList` at the shared list.
std::string ReplaceEmojiInStringWithTagEx(std::string_view originString,
                                          const std::vector<EmojiCodePoint>*& emojiCodePointList,
                                          std::string_view startTag, std::string_view endTag,
                                          bool keepEmojiCode = true);

} // namespace KVN::UI::Foundation
