#include "config/text/InlineTag.h"

#include <algorithm>
#include <limits>

namespace KVN::UI {
namespace {

template <class Char>
std::optional<InlineTag> FindIn(std::basic_string_view<Char> text, size_t from) noexcept {
    constexpr int64_t TooLarge = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    const auto at = [&](size_t index) { return index < text.size() ? text[index] : Char(); };
    for (size_t start = text.find('[', from); start != text.npos; start = text.find('[', start + 1)) {
        const bool negative = at(start + 1) == '-';
        size_t next = start + (negative ? 2 : 1);
        int64_t number = 0;
        for (; at(next) >= '0' && at(next) <= '9'; ++next) {
            number = std::min(number * 10 + (at(next) - '0'), TooLarge);
        }
        if (at(next) != '#') {
            continue;
        }
        const size_t close = text.find(']', next + 2);
        if (close == text.npos) {
            break;
        }
        // Too large a number leaves the whole tag as text, so no tag inside its name comes to life either.
        if (number == TooLarge) {
            start = close;
            continue;
        }
        return InlineTag{start, next + 1, close + 1, static_cast<int32_t>(negative ? -number : number)};
    }
    return std::nullopt;
}

} // namespace

std::optional<InlineTag> InlineTag::Find(std::string_view text, size_t from) noexcept {
    return FindIn(text, from);
}

std::optional<InlineTag> InlineTag::Find(std::u16string_view text, size_t from) noexcept {
    return FindIn(text, from);
}

std::optional<InlineTag> InlineTag::Find(std::u32string_view text, size_t from) noexcept {
    return FindIn(text, from);
}

} // namespace KVN::UI
