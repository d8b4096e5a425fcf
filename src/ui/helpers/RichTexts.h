// Colouring, cutting and counting up the texts that windows show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {
class Text;
}

namespace KVN::UI::UIHelper {

/// Patterns for GetColorText.
struct EColorType {
    static constexpr std::string_view Red = "<color=#F10000FF>{0}</color>";
    static constexpr std::string_view White = "<color=#FFFFFFFF>{0}</color>";
    static constexpr std::string_view Green = "<color=#07FF37FF>{0}</color>";
    static constexpr std::string_view Yellow = "<color=#FFDC61FF>{0}</color>";
    static constexpr std::string_view Grey = "<color=#808080FF>{0}</color>";
    static constexpr std::string_view DarkGreen = "<color=#279600FF>{0}</color>";
    static constexpr std::string_view Pink = "<color=#FF6767FF>{0}</color>";
};

inline constexpr std::string_view NoBreakSpace = "\u00A0";

[[nodiscard]] std::string GetColorText(std::string_view colorType, std::string_view txt);
/// Makes every space one at which no line breaks.
[[nodiscard]] std::string ReplaceSpace(std::string_view raw);

/// Cuts a text to about the width of `displayLen` small letters, closes the tags that the cut leaves open, and says
/// whether it had to. Tags count nothing, and "[code]" counts as one wide character. Bad arguments are logged.
bool TruncateStringWithLength(std::optional<std::string_view> source, int displayLen, std::string& ret);
/// The start of the input that fits the width in the text's font, with a last character of which half fits.
[[nodiscard]] std::string StripText(const Engine::Text& text, std::string_view input, int maxWidth);

/// Shows the origin, and counts to the target in half a second.
void AddNum(Engine::Text* text, int64_t originNum, int64_t targetNum);

} // namespace KVN::UI::UIHelper
