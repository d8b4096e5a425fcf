/*
 * Reads a text's markup once, then measures each unit and breaks the units into lines at a given
 * font size. Best fit repeats the measuring and breaking at several sizes, while the units and the
 * break opportunities, which do not depend on size, are kept. Truncation comes last, so the search
 * for a size sees the full height. SetAt makes at least one line even for an empty text, and Size
 * and Truncate rely on it.
 */
#include "platform/ui/text/Typesetter.h"

#include "base/text/Utf.h"
#include "platform/ui/text/Font.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <numeric>

namespace Engine {
namespace {

// A text given exactly its preferred size must fit, whatever scaling rounded away.
constexpr float RoundingSlack = 0.05f;
constexpr float MaxQuadAspect = 100;

bool IsSpace(const StyledUnit& unit) {
    return unit.Is == StyledUnit::Kind::Character && u_isWhitespace(static_cast<UChar32>(unit.Character));
}

// One iterator serves all calls and holds the text last given to it, so a caller must set its own
// text first.
UBreakIterator* LineBreaker() {
    static UBreakIterator* const s_Breaker = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* breaker = ubrk_open(UBRK_LINE, "", nullptr, 0, &status);
        if (U_FAILURE(status)) {
            throw Base::InvalidOperationException(fmt::format("No line breaking rules: {}.", u_errorName(status)));
        }
        return breaker;
    }();
    return s_Breaker;
}

} // namespace

Typesetter::Typesetter(std::string_view text, const TextGenerationSettings& settings)
    : m_Settings(settings), m_Font(settings.Font ? *settings.Font : *Font::Default()),
      m_Room(settings.Extents * settings.ScaleFactor + RoundingSlack) {
    ReadMarkup(Base::ToUtf16(text), settings, m_Units);
    settings.BestFit ? FindBestFit() : SetAt(settings.FontSize);
    if (settings.VerticalOverflow == VerticalWrapMode::Truncate) {
        Truncate();
    }
}

int Typesetter::PixelSize(const StyledUnit& unit) const noexcept {
    const auto base = static_cast<float>(m_FontSize);
    // Sizes from tags scale along with best fit: with a FontSize of 20 and 10 chosen, a tag's 30
    // becomes 15. The max keeps a FontSize of 0 from dividing.
    const float fit = m_Settings.BestFit ? base / static_cast<float>(std::max(m_Settings.FontSize, 1)) : 1;
    const float size = unit.Size > 0 ? unit.Size * fit : base;
    return std::clamp(Math::RoundToInt(size * m_Settings.ScaleFactor), 1, Font::MaxSize);
}

Vector2 Typesetter::Size() const noexcept {
    return {std::ranges::max(m_Lines, {}, &Line::Width).Width, m_Lines.back().Bottom()};
}

bool Typesetter::IsNewline(size_t unit) const noexcept {
    return m_Units[unit].Is == StyledUnit::Kind::Character && m_Units[unit].Character == U'\n';
}

void Typesetter::SetAt(int fontSize) {
    m_FontSize = fontSize;
    m_Advances.assign(m_Units.size(), 0);
    for (size_t i = 0; i < m_Units.size(); ++i) {
        const StyledUnit& unit = m_Units[i];
        if (unit.Is == StyledUnit::Kind::Character) {
            m_Advances[i] = static_cast<float>(m_Font.Advance(unit.Character, PixelSize(unit), unit.Style));
        } else if (unit.Is == StyledUnit::Kind::Quad) {
            m_Advances[i] = std::round(static_cast<float>(PixelSize(unit)) * std::min(unit.Aspect, MaxQuadAspect));
        }
    }
    m_Lines.clear();
    Line line;
    float top = 0;
    // A newline at the very end begins one more, empty line.
    do {
        line = BreakLine(line.End);
        MeasureHeight(line);
        line.Top = top;
        // LineSpacing scales the step to the next line, not the line's own height.
        top += std::round((line.Ascent + line.Descent) * m_Settings.LineSpacing);
        m_Lines.push_back(line);
    } while (line.End < m_Units.size() || (line.End > line.Start && IsNewline(line.End - 1)));
}

void Typesetter::FindBestFit() {
    int low = std::clamp(m_Settings.BestFitMinSize, 1, Font::MaxSize);
    int high = std::clamp(m_Settings.BestFitMaxSize, low, Font::MaxSize);
    while (low < high) {
        // Rounding up keeps the loop moving: between 10 and 11 it tries 11, where rounding down
        // would try 10 and, if that fits, stay there for good.
        const int size = (low + high + 1) / 2;
        SetAt(size);
        if (glm::all(glm::lessThanEqual(Size(), m_Room))) {
            low = size;
        } else {
            high = size - 1;
        }
    }
    // The last size tried may be one that failed, so the lines are set again. If no size fits,
    // this is the lower limit.
    SetAt(low);
}

void Typesetter::Truncate() {
    const auto overflows = [&](const Line& line) { return line.Bottom() > m_Room.y; };
    m_Lines.erase(std::find_if(m_Lines.begin() + 1, m_Lines.end(), overflows), m_Lines.end());
}

Typesetter::Line Typesetter::BreakLine(size_t start) {
    const bool wraps = m_Settings.HorizontalOverflow == HorizontalWrapMode::Wrap;
    float width = 0;
    for (size_t i = start; i < m_Units.size(); ++i) {
        if (IsNewline(i)) {
            // The newline belongs to the line it ends but adds nothing to its width.
            return {.Start = start, .End = i + 1, .Width = width};
        }
        // Spaces hang over the edge, and a line holds at least one character.
        if (wraps && width > 0 && m_Advances[i] > 0 && width + m_Advances[i] > m_Room.x && !IsSpace(m_Units[i])) {
            return WrapLine(start, i);
        }
        width += m_Advances[i];
    }
    return {.Start = start, .End = m_Units.size(), .Width = width};
}

// Ends the line at its last break opportunity; a word longer than the line is split where it overflows.
Typesetter::Line Typesetter::WrapLine(size_t start, size_t overflowing) {
    if (m_MayBegin.empty()) {
        FindBreakOpportunities();
    }
    size_t firstShown = start;
    // Ends at the overflowing unit at the latest, since its advance is above 0.
    while (m_Advances[firstShown] == 0) {
        ++firstShown;
    }
    size_t end = overflowing;
    // Stops at the first shown unit because an opportunity there is the line's own start: breaking
    // a line "<b>word" before the "w" would leave a line with nothing but the tag.
    while (end > firstShown && !m_MayBegin[end]) {
        --end;
    }
    end = end > firstShown ? end : overflowing;
    // When "one two" overflows at the "w", end is 4, at the "t", and inked goes back to 3: the
    // space stays in the line but not in its width, which alignment uses.
    size_t inked = end;
    while (inked > start && (m_Advances[inked - 1] == 0 || IsSpace(m_Units[inked - 1]))) {
        --inked;
    }
    return {.Start = start, .End = end, .Width = std::accumulate(&m_Advances[start], &m_Advances[inked], 0.0f)};
}

void Typesetter::MeasureHeight(Line& line) const {
    int glyphs = 0;
    int quads = 0;
    for (const StyledUnit& unit : Units().subspan(line.Start, line.End - line.Start)) {
        if (unit.Is != StyledUnit::Kind::Hidden) {
            int& largest = unit.Is == StyledUnit::Kind::Quad ? quads : glyphs;
            largest = std::max(largest, PixelSize(unit));
        }
    }
    // A line that is empty, or has only quads or tags, still gets at least the height of the
    // text's own font size.
    const auto glyphSize = static_cast<float>(glyphs > 0 ? glyphs : PixelSize({}));
    const float quadDescent = std::round(static_cast<float>(quads) * QuadDescent);
    line.Ascent = std::max(std::round(glyphSize * m_Font.Ascent()), static_cast<float>(quads) - quadDescent);
    line.Descent = std::max(std::round(glyphSize * m_Font.Descent()), quadDescent);
}

// The rules see only what is shown, so that a tag neither makes nor hides an opportunity.
void Typesetter::FindBreakOpportunities() {
    std::u16string shown;
    std::vector<size_t> unitOf;
    for (size_t i = 0; i < m_Units.size(); ++i) {
        if (m_Units[i].Is != StyledUnit::Kind::Hidden) {
            char16_t units[U16_MAX_LENGTH];
            size_t length = 0;
            U16_APPEND_UNSAFE(units, length, m_Units[i].Character);
            shown.append(units, length);
            // Maps each UTF-16 unit shown to its entry, both halves of a surrogate pair to the
            // same one. In "a <b>b" the opportunity at 2 leads to unit 5, so the tag stays on the
            // line before.
            unitOf.resize(shown.size(), i);
        }
    }
    m_MayBegin.assign(m_Units.size(), false);
    UBreakIterator* breaker = LineBreaker();
    UErrorCode status = U_ZERO_ERROR;
    const auto length = static_cast<int32_t>(shown.size());
    ubrk_setText(breaker, shown.data(), length, &status);
    // The end of the text is a boundary too, but no unit begins there.
    for (int32_t at = ubrk_next(breaker); at != UBRK_DONE && at < length; at = ubrk_next(breaker)) {
        m_MayBegin[unitOf[static_cast<size_t>(at)]] = true;
    }
}

} // namespace Engine
