#pragma once

#include "platform/render/Vertex.h"
#include "platform/ui/text/TextSettings.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Typesetter;

/// Where one UTF-16 unit was set: the pen's place at the top of its line, and how far the pen then moved.
struct CharInfo {
    Vector2 CursorPos{0};
    float CharWidth = 0;
};

struct LineInfo {
    /// In UTF-16 units of the text, markup included. A line that wraps at a space keeps that space.
    int StartCharIndex = 0;
    float TopY = 0;
    float Height = 0;
};

/// Sets text, left to right, into lines and quads. Results are in pixels (canvas units times the scale factor), seen
/// from the pivot of the extents, y up. Asking again with the same text and settings costs only the comparison.
class TextGenerator {
public:
    void Populate(std::string_view text, const TextGenerationSettings& settings);
    /// Has the next Populate do its work whatever it is given.
    void Invalidate() noexcept { m_IsCurrent = false; }

    /// One record for each UTF-16 unit of the text, markup included, and one more for the end. Truncation drops whole
    /// lines with their records, but never the first line.
    [[nodiscard]] std::span<const CharInfo> Characters() const noexcept { return m_Characters; }
    /// Four for each record: top left, top right, bottom right, bottom left. What has no picture has no area.
    [[nodiscard]] std::span<const Vertex> Vertices() const noexcept { return m_Vertices; }
    [[nodiscard]] std::span<const LineInfo> Lines() const noexcept { return m_Lines; }
    /// The records without the one for the end.
    [[nodiscard]] int VisibleCharacterCount() const noexcept {
        return std::max(static_cast<int>(m_Characters.size()) - 1, 0);
    }
    /// The font size that was used, in canvas units: best fit's choice where that is on.
    [[nodiscard]] int FontSizeUsed() const noexcept { return m_FontSizeUsed; }

    /// The width with no wrapping, and the height with no truncation, in pixels. Neither disturbs the results above.
    [[nodiscard]] float GetPreferredWidth(std::string_view text, TextGenerationSettings settings);
    [[nodiscard]] float GetPreferredHeight(std::string_view text, TextGenerationSettings settings);

private:
    struct Measurement {
        std::string Text;
        TextGenerationSettings Settings;
        uint32_t TextureVersion = 0;
        Vector2 Size{0};
    };

    void Emit(const Typesetter& setter, const TextGenerationSettings& settings);
    static Vector2 Measure(Measurement& cache, std::string_view text, TextGenerationSettings settings);

    std::string m_Text;
    TextGenerationSettings m_Settings;
    uint32_t m_TextureVersion = 0;
    bool m_IsCurrent = false;
    std::vector<CharInfo> m_Characters;
    std::vector<Vertex> m_Vertices;
    std::vector<LineInfo> m_Lines;
    int m_FontSizeUsed = 0;
    Measurement m_Unwrapped;
    Measurement m_Untruncated;
};

} // namespace Engine
