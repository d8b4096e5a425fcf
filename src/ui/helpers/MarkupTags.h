#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace KVN::UI {

/// A text and the places of its tags, for cutting it without breaking them. A tag runs from a "<" to the next ">",
/// whatever lies between. Places count UTF-16 units.
class MarkupTags {
public:
    struct Span {
        size_t Begin = 0;
        size_t End = 0;
    };

    explicit MarkupTags(std::string_view text = {});

    [[nodiscard]] std::u16string_view Text() const noexcept { return m_Text; }
    [[nodiscard]] std::span<const Span> Tags() const noexcept { return m_Tags; }
    /// The tag that holds this unit, if any.
    [[nodiscard]] const Span* TagAt(size_t index) const;
    /// The text before `index`, then the closing tag of each pair that is open there, innermost first.
    [[nodiscard]] std::string CutAt(size_t index) const;

private:
    struct Pair {
        Span Opening;
        Span Closing;
    };

    [[nodiscard]] std::u16string_view TextOf(Span tag) const { return Text().substr(tag.Begin, tag.End - tag.Begin); }
    void PairByName();

    std::u16string m_Text;
    std::vector<Span> m_Tags;
    /// In the order of their closing tags.
    std::vector<Pair> m_Pairs;
};

} // namespace KVN::UI
