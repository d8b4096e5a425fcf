#include "sdk/core/foundation/Foundation.h"

#include "base/text/Format.h"
#include "base/text/Utf.h"

#include <algorithm>

namespace NYX {
namespace {

using Element = Foundation::EmojiCodePoint;
using Elements = std::vector<Element>;

constexpr int32_t Joiner = 0x200D;
constexpr int32_t EmojiSelector = 0xFE0F;
constexpr int32_t FirstSkinTone = 0x1F3FB;
constexpr int32_t LastSkinTone = 0x1F3FF;

int32_t EndOf(const Element& element) {
    return element.FirstPointIndex + element.Length;
}

bool IsModifier(const Element& element) {
    const int32_t point = element.EmojiPoint;
    return point == Joiner || point == EmojiSelector || (point >= FirstSkinTone && point <= LastSkinTone);
}

bool Continues(const Element& previous, const Element& element) {
    return EndOf(previous) == element.FirstPointIndex && (previous.EmojiPoint == Joiner || IsModifier(element));
}

Element ReadElement(std::u16string_view text, size_t& position) {
    const auto start = static_cast<int32_t>(position);
    Element element{.FirstPoint = text[start], .FirstPointIndex = start};
    element.EmojiPoint = static_cast<int32_t>(Base::NextCodePoint(text, position));
    element.Length = static_cast<int32_t>(position) - start;
    if (element.Length == 2) {
        element.LastPointIndex = start + 1;
        element.LastPoint = text[start + 1];
    }
    return element;
}

/// Every surrogate pair and joiner, and every selector with the character that it selects; each once, in order.
Elements FindCandidates(std::u16string_view text) {
    Elements found;
    Element previous;
    for (size_t position = 0; position < text.size();) {
        const Element element = ReadElement(text, position);
        if (element.Length == 2 || element.EmojiPoint == Joiner) {
            found.push_back(element);
        }
        if (element.EmojiPoint == EmojiSelector && previous.EmojiPoint > 0) {
            if (previous.Length == 1) {
                found.push_back(previous);
            }
            found.push_back(element);
            previous = {};
        } else if (element.EmojiPoint != Joiner) {
            previous = element;
        }
    }
    std::ranges::sort(found, {}, &Element::FirstPointIndex);
    return found;
}

/// A modifier that follows no emoji, and a joiner that leads to none, belong to the plain text.
std::vector<Elements> FindSequences(std::u16string_view text) {
    std::vector<Elements> sequences;
    for (const Element& element : FindCandidates(text)) {
        if (!sequences.empty() && Continues(sequences.back().back(), element)) {
            sequences.back().push_back(element);
        } else if (!IsModifier(element)) {
            sequences.push_back({element});
        }
    }
    for (Elements& sequence : sequences) {
        while (sequence.back().EmojiPoint == Joiner) {
            sequence.pop_back();
        }
    }
    return sequences;
}

} // namespace

std::string Foundation::ReplaceEmojiInStringWithTagEx(std::string_view originString, Elements& emojiCodePointList,
                                                      std::string_view startTag, std::string_view endTag, bool) {
    emojiCodePointList.clear();
    const std::u16string units = Base::ToUtf16(originString);
    const std::u16string_view text = units;
    std::string result;
    size_t copied = 0;
    for (const Elements& sequence : FindSequences(text)) {
        result += Base::ToUtf8(text.substr(copied, sequence.front().FirstPointIndex - copied));
        std::string_view lead = startTag;
        for (const Element& element : sequence) {
            result += Base::Format("{0}{1:X}", lead, element.EmojiPoint);
            lead = "_";
            emojiCodePointList.push_back(element);
        }
        result += endTag;
        copied = EndOf(sequence.back());
    }
    return emojiCodePointList.empty() ? std::string(originString) : result + Base::ToUtf8(text.substr(copied));
}

std::string Foundation::ReplaceEmojiInStringWithTag(std::string_view originString, std::string_view startTag,
                                                    std::string_view endTag, bool keepEmojiCode) {
    Elements unused;
    return ReplaceEmojiInStringWithTagEx(originString, unused, startTag, endTag, keepEmojiCode);
}

} // namespace NYX
