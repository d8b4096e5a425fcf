/*
 * Finds the tags in a text, pairs opening with closing ones, and uses the pairs to cut the text
 * without leaving a tag open. The constructor does all the parsing; the queries only read its
 * results. Positions count UTF-16 units, not bytes of the UTF-8 input.
 */
#include "ui/helpers/MarkupTags.h"

#include "base/text/Utf.h"

#include <algorithm>
#include <unordered_map>

namespace KVN::UI {
namespace {

// Stops at a space, "=" or ">", so "Color=red>" gives "color". Only A to Z are lowered.
std::u16string LowerCaseName(std::u16string_view afterBracket) {
    std::u16string name(afterBracket.substr(0, afterBracket.find_first_of(u" =>")));
    for (char16_t& unit : name) {
        unit = static_cast<char16_t>(unit >= u'A' && unit <= u'Z' ? unit - u'A' + u'a' : unit);
    }
    return name;
}

} // namespace

// A "<" without a later ">" ends the scan and stays plain text.
MarkupTags::MarkupTags(std::string_view text) : m_Text(Base::ToUtf16(text)) {
    for (size_t begin = m_Text.find(u'<'); begin != m_Text.npos;) {
        const size_t last = m_Text.find(u'>', begin);
        if (last == m_Text.npos) {
            break;
        }
        m_Tags.push_back({begin, last + 1});
        begin = m_Text.find(u'<', last);
    }
    PairByName();
}

// A closing tag takes the innermost open tag of its name; those opened since then stay unpaired.
void MarkupTags::PairByName() {
    struct Open {
        Span Tag;
        size_t* Count;
    };
    // Each entry points at its name's count in the map below, which stays valid because
    // unordered_map does not move its elements when it grows.
    std::vector<Open> open;
    // Knowing how many of each name are open spares a stray closing tag the search of the stack.
    std::unordered_map<std::u16string, size_t> counts;
    for (const Span& tag : m_Tags) {
        const std::u16string_view text = TextOf(tag);
        if (text.ends_with(u"/>")) {
            continue;
        }
        const bool isClosing = text.starts_with(u"</");
        size_t& count = counts[LowerCaseName(text.substr(isClosing ? 2 : 1))];
        if (!isClosing) {
            ++count;
            open.push_back({tag, &count});
        } else if (count > 0) {
            // A count above 0 means that a matching entry is on the stack, so the loop ends before
            // it is empty. In "<b><i></b></i>", "</b>" drops the "<i>", and "</i>" then finds a
            // count of 0.
            for (; open.back().Count != &count; open.pop_back()) {
                --*open.back().Count;
            }
            m_Pairs.push_back({open.back().Tag, tag});
            --count;
            open.pop_back();
        }
    }
}

// Tags are in order and do not overlap, so the first one ending after index is the only candidate.
// A tag spanning 3 to 6 matches 3, 4 and 5.
const MarkupTags::Span* MarkupTags::TagAt(size_t index) const {
    const auto tag = std::ranges::upper_bound(m_Tags, index, {}, &Span::End);
    return tag != m_Tags.end() && tag->Begin <= index ? &*tag : nullptr;
}

// Pairs are stored in the order they close, so inner tags are closed first: "<b><i>hi</i></b>" cut
// at 7 gives "<b><i>h</i></b>".
std::string MarkupTags::CutAt(size_t index) const {
    std::u16string result = m_Text.substr(0, index);
    for (const Pair& pair : m_Pairs) {
        if (pair.Opening.End <= index && index <= pair.Closing.Begin) {
            result += TextOf(pair.Closing);
        }
    }
    return Base::ToUtf8(result);
}

} // namespace KVN::UI
