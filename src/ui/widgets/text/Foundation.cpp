/*
 * Finds emoji in UTF-16 text and writes a tag in place of each sequence. Collect lists the
 * candidates in text order, DropIdleJoiners removes the joiners that link nothing, and
 * EndOfSequence decides which neighbours share a tag. FindEmoji keeps its result in one static
 * list, so a caller that needs it beyond the next call must copy it.
 */
#include "ui/widgets/text/Foundation.h"

#include "base/Immortal.h"
#include "base/text/Utf.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace KVN::UI::Foundation {
namespace {

constexpr int EmojiSelector = 0xFE0F;
constexpr int Joiner = 0x200D;
// The surplus in a pair's raw sum: both surrogate bases, less the 0x10000 at which pairs begin.
constexpr int SurrogateOffset = (0xD800 << 10) + 0xDC00 - 0x10000;

using Records = std::vector<EmojiCodePoint>;

bool IsSkinTone(int codePoint) {
    return codePoint >= 0x1F3FB && codePoint <= 0x1F3FF;
}

// Places and lengths count UTF-16 units, so a pair at 0 is followed by a record at 2.
bool AreAdjacent(const EmojiCodePoint& first, const EmojiCodePoint& second) {
    return first.FirstPointIndex + first.Length == second.FirstPointIndex;
}

// Turns down the blank record, whose point is -1, and a lone half of a pair.
bool TakesSelector(const EmojiCodePoint& record) {
    const auto point = static_cast<char32_t>(record.EmojiPoint);
    return record.EmojiPoint > 0 && !Base::IsHighSurrogate(point) && !Base::IsLowSurrogate(point);
}

EmojiCodePoint ReadAt(std::u16string_view text, size_t at) {
    const auto index = static_cast<int>(at);
    // A high half at the end of the text, or without its low half, is read as a single unit. The
    // length test must come before the read of the next unit.
    const bool isPair = Base::IsHighSurrogate(text[at]) && at + 1 < text.size() && Base::IsLowSurrogate(text[at + 1]);
    return DealWithEmoCodePoint(text[at], index, isPair ? text[at + 1] : -1, isPair ? index + 1 : -1);
}

void Collect(std::u16string_view text, Records& records) {
    EmojiCodePoint previous;
    // Where `previous` belongs, should a selector make it an emoji: only joiners have been recorded since.
    size_t placeOfPrevious = 0;
    for (size_t at = 0; at < text.size();) {
        const EmojiCodePoint current = ReadAt(text, at);
        at += static_cast<size_t>(current.Length);
        if (current.EmojiPoint == Joiner) {
            records.push_back(current);
        } else if (current.EmojiPoint == EmojiSelector && TakesSelector(previous)) {
            if (previous.Length == 1) {
                // A pair is already recorded, but a single unit is added only now. With 2764,
                // 200D, FE0F the joiner is in the list already, so 2764 goes in before it to keep
                // the text order.
                records.insert(records.begin() + static_cast<ptrdiff_t>(placeOfPrevious), previous);
            }
            records.push_back(current);
            // Blanked so that a second selector does not record the same character again.
            previous = {};
        } else {
            if (current.Length == 2) {
                records.push_back(current);
            }
            previous = current;
            placeOfPrevious = records.size();
        }
    }
}

// Compacts the list in place. A joiner is kept on trial and dropped if the next record does not
// touch it: for an emoji, a joiner, a letter and an emoji, `kept` falls from 2 to 1 before the
// last is added.
void DropIdleJoiners(Records& records) {
    size_t kept = 0;
    // The joiners at the end of what is kept, which have yet to meet a second emoji.
    size_t waiting = 0;
    for (const EmojiCodePoint current : records) {
        const bool follows = kept > 0 && AreAdjacent(records[kept - 1], current);
        if (!follows) {
            kept -= std::exchange(waiting, 0);
        }
        if (current.EmojiPoint != Joiner || follows) {
            waiting = current.EmojiPoint == Joiner ? waiting + 1 : 0;
            records[kept++] = current;
        }
    }
    // Joiners still waiting at the end have no second emoji either.
    records.resize(kept - waiting);
}

// The end of the sequence that begins at `first`.
size_t EndOfSequence(const Records& records, size_t first) {
    bool awaitsFlagHalf = IsRegionalIndicator(records[first].EmojiPoint);
    size_t next = first + 1;
    for (; next < records.size() && AreAdjacent(records[next - 1], records[next]); ++next) {
        const int point = records[next].EmojiPoint;
        // Flag halves pair off by twos: of four in a row, the second completes the first flag and
        // the third breaks off to start another tag.
        const bool completesFlag = awaitsFlagHalf && IsRegionalIndicator(point);
        // A record also stays in the sequence if it is a selector, a joiner or a skin tone, or if
        // it comes right after a joiner.
        if (!completesFlag && point != EmojiSelector && point != Joiner && !IsSkinTone(point) &&
            records[next - 1].EmojiPoint != Joiner) {
            break;
        }
        awaitsFlagHalf = !completesFlag && IsRegionalIndicator(point);
    }
    return next;
}

} // namespace

EmojiCodePoint DealWithEmoCodePoint(int firstChar, int firstIndex, int lastChar, int lastIndex) noexcept {
    if (lastIndex < 0 || lastChar < 1) {
        return {firstChar, firstIndex, lastChar, lastIndex, firstChar, 1};
    }
    // For D83D and DE00 the sum is 0x361D200, and taking off 0x35FDC00 leaves 0x1F600. It is
    // formed in 64 bits because `firstChar` may be any int.
    const auto point = static_cast<int>(int64_t{firstChar} * 1024 + lastChar - SurrogateOffset);
    return {firstChar, firstIndex, lastChar, lastIndex, point, 2};
}

const Records& FindEmoji(std::u16string_view text) {
    static Base::Immortal<Records> s_Records;
    s_Records->clear();
    Collect(text, *s_Records);
    DropIdleJoiners(*s_Records);
    return *s_Records;
}

std::string ReplaceEmojiInStringWithTagEx(std::string_view originString, const Records*& emojiCodePointList,
                                          std::string_view startTag, std::string_view endTag, bool /*keepEmojiCode*/) {
    const std::u16string units = Base::ToUtf16(originString);
    const std::u16string_view text = units;
    const Records& records = FindEmoji(text);
    // Set before the early return, so the caller gets the list even when it is empty.
    emojiCodePointList = &records;
    if (records.empty()) {
        // Hands back the original bytes, with no trip through UTF-16.
        return std::string(originString);
    }
    std::string result;
    size_t copied = 0;
    for (size_t first = 0; first < records.size();) {
        const size_t end = EndOfSequence(records, first);
        // Relies on the records being in text order; a place before `copied` would make this
        // unsigned length wrap around.
        result += Base::ToUtf8(text.substr(copied, static_cast<size_t>(records[first].FirstPointIndex) - copied));
        for (size_t i = first; i < end; ++i) {
            fmt::format_to(std::back_inserter(result), "{}{:X}", i == first ? startTag : "_", records[i].EmojiPoint);
        }
        result += endTag;
        // Skips the units of the whole sequence, so the next copy starts right after its last
        // record.
        copied = static_cast<size_t>(records[end - 1].FirstPointIndex + records[end - 1].Length);
        first = end;
    }
    return std::move(result) + Base::ToUtf8(text.substr(copied));
}

std::string ReplaceEmojiInStringWithTag(std::string_view originString, std::string_view startTag,
                                        std::string_view endTag, bool keepEmojiCode) {
    const Records* records = nullptr;
    return ReplaceEmojiInStringWithTagEx(originString, records, startTag, endTag, keepEmojiCode);
}

} // namespace KVN::UI::Foundation
