#pragma once

#include "platform/ui/text/Markup.h"

#include <span>
#include <string_view>
#include <vector>

namespace Engine {

/// Measures a text and breaks it into lines, in pixels and in linear time. It needs no glyph pictures.
class Typesetter {
public:
    /// The part of a quad that hangs below the baseline.
    static constexpr float QuadDescent = 0.15f;

    struct Line {
        size_t Start = 0;
        size_t End = 0;
        /// Without the spaces at which it wrapped.
        float Width = 0;
        /// Down from the top of the first line.
        float Top = 0;
        float Ascent = 0;
        float Descent = 0;

        [[nodiscard]] float Bottom() const noexcept { return Top + Ascent + Descent; }
    };

    /// The settings must outlive it.
    Typesetter(std::string_view text, const TextGenerationSettings& settings);

    [[nodiscard]] const Font& GetFont() const noexcept { return m_Font; }
    [[nodiscard]] std::span<const StyledUnit> Units() const noexcept { return m_Units; }
    /// Never empty; without the lines that truncation drops.
    [[nodiscard]] std::span<const Line> Lines() const noexcept { return m_Lines; }
    [[nodiscard]] float Advance(size_t unit) const noexcept { return m_Advances[unit]; }
    [[nodiscard]] int PixelSize(const StyledUnit& unit) const noexcept;
    [[nodiscard]] int FontSize() const noexcept { return m_FontSize; }
    [[nodiscard]] Vector2 Size() const noexcept;

private:
    void SetAt(int fontSize);
    void FindBestFit();
    void Truncate();
    [[nodiscard]] Line BreakLine(size_t start);
    [[nodiscard]] Line WrapLine(size_t start, size_t overflowing);
    void MeasureHeight(Line& line) const;
    void FindBreakOpportunities();
    [[nodiscard]] bool IsNewline(size_t unit) const noexcept;

    const TextGenerationSettings& m_Settings;
    const Font& m_Font;
    Vector2 m_Room;
    int m_FontSize = 0;
    std::vector<StyledUnit> m_Units;
    std::vector<float> m_Advances;
    /// Whether a line may begin at each unit; empty until a line first overflows.
    std::vector<bool> m_MayBegin;
    std::vector<Line> m_Lines;
};

} // namespace Engine
