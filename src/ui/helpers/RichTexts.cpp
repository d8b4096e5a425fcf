/*
 * Colours, cuts and counts up texts for display. Truncation adds up estimated character weights
 * and leaves the cutting and the closing of open tags to MarkupTags, while StripText measures with
 * the text's real font and treats markup like other characters. AddNum starts a coroutine that
 * rewrites the text in steps.
 */
#include "ui/helpers/RichTexts.h"

#include "base/Numeric.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "base/text/Utf.h"
#include "config/format/Numbers.h"
#include "core/log/D.h"
#include "core/routines/CoroutineMgr.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/Text.h"
#include "ui/helpers/MarkupTags.h"

#include <cmath>

namespace KVN::UI::UIHelper {
namespace {

constexpr char32_t ChineseFirst = 0x4E00;
constexpr char32_t ChineseLast = 0x9FBB;
constexpr float ChineseWeight = 1.6f;
constexpr float BracketCodeWeight = 1.6f;
constexpr float NarrowWeight = 0.425f;
constexpr float CapitalWeight = 1.3f;

constexpr int CountingSteps = 5;
constexpr double ShareOfStep = 0.2;
constexpr float SecondsPerStep = 0.1f;

float DisplayWeight(char32_t character) {
    // The narrow letters are tested first; what no case claims falls through to its byte count, so
    // "é" weighs 2.
    if (std::u32string_view(U"tilj1").find(character) != std::u32string_view::npos) {
        return NarrowWeight;
    }
    if (character >= U'A' && character <= U'Z') {
        return CapitalWeight;
    }
    if (character >= ChineseFirst && character <= ChineseLast) {
        return ChineseWeight;
    }
    // Its bytes in UTF-8, each half of a surrogate pair taken alone.
    return character < 0x80 ? 1 : character < 0x800 ? 2 : character < 0x10000 ? 3 : 6;
}

// The difference need not fit a signed integer.
double Difference(int64_t from, int64_t to) {
    if (to < from) {
        return -Difference(to, from);
    }
    // Unsigned subtraction gives the right distance even between the two ends of the signed range,
    // where a signed one would overflow.
    return static_cast<double>(static_cast<uint64_t>(to) - static_cast<uint64_t>(from));
}

Base::Routine AddNumGradually(Engine::Ref<Engine::Text> text, int64_t originNum, int64_t targetNum) {
    // The text is tested again after each wait, because it may be gone by then.
    for (int step = 0; step < CountingSteps && text; ++step) {
        // The offset is rounded down, also when counting down: 0 to 7 shows 0, 1, 2, 4, 5, 7, and
        // 7 to 0 shows 7, 5, 4, 2, 1, 0. The target is written separately, so rounding cannot
        // affect the last value.
        const auto offset = static_cast<float>(Difference(originNum, targetNum) * ShareOfStep * step);
        text->SetText(Common::FormatNumberThousands(originNum + Base::SaturatingCast<int64_t>(std::floor(offset))));
        co_yield WaitForSecondsCache::Wait(SecondsPerStep);
    }
    if (text) {
        text->SetText(Common::FormatNumberThousands(targetNum));
    }
}

} // namespace

std::string GetColorText(std::string_view colorType, std::string_view txt) {
    return Base::Format(colorType, txt);
}

std::string ReplaceSpace(std::string_view raw) {
    return Base::Replace(raw, " ", NoBreakSpace);
}

bool TruncateStringWithLength(std::optional<std::string_view> source, int displayLen, std::string& ret) {
    // Set before the checks, so a negative length still hands back the uncut text and a missing
    // source gives an empty one.
    ret = std::string(source.value_or(""));
    if (!source || displayLen < 0) {
        D::Error("Illegal arguments");
        return false;
    }
    const MarkupTags tags(ret);
    const std::u16string_view text = tags.Text();
    const size_t lastBracket = text.rfind(u']');
    std::span<const MarkupTags::Span> ahead = tags.Tags();
    float sum = 0;
    for (size_t next = 0; next < text.size();) {
        const size_t index = next;
        // A bracket code can jump over several tags at once, so all those already passed are
        // dropped here.
        while (!ahead.empty() && ahead.front().End <= index) {
            ahead = ahead.subspan(1);
        }
        const MarkupTags::Span* tag = !ahead.empty() && ahead.front().Begin <= index ? &ahead.front() : nullptr;
        const char32_t character = Base::NextCodePoint(text, next);
        // Lying before the last "]" guarantees that the search below finds one.
        if (character == U'[' && lastBracket != text.npos && index < lastBracket) {
            next = text.find(u']', index) + 1;
            sum += BracketCodeWeight;
        } else if (character == U'[' || !tag) {
            sum += DisplayWeight(character);
        }
        // An exact fit is kept. "Hello" with length 3 adds up to 2.725 after "Hel" and 3.15 with
        // the next letter, so "Hel" remains. Inside a tag the cut moves back to its start.
        if (sum > static_cast<float>(displayLen)) {
            ret = tags.CutAt(tag ? tag->Begin : index);
            return true;
        }
    }
    return false;
}

std::string StripText(const Engine::Text& text, std::string_view input, int maxWidth) {
    const auto font = text.GetFont();
    size_t kept = 0;
    int64_t room = maxWidth;
    for (size_t next = 0; next < input.size() && room >= 0;) {
        const int advance = font->Advance(Base::NextCodePoint(input, next), text.FontSize(), text.GetFontStyle());
        // This asks whether twice the room covers the advance. With 10 units a character, a width
        // of 25 keeps three and 24 keeps two. A character that fails leaves the room negative,
        // which ends the loop.
        if (room >= advance - room) {
            kept = next;
        }
        room -= advance;
    }
    return std::string(input.substr(0, kept));
}

void AddNum(Engine::Text* text, int64_t originNum, int64_t targetNum) {
    if (text) {
        CoroutineMgr::StartCoroutine(AddNumGradually(text, originNum, targetNum));
    }
}

} // namespace KVN::UI::UIHelper
