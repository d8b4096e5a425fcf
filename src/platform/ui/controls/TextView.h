#pragma once

#include "platform/ui/graphics/Graphic.h"
#include "platform/ui/input/EventData.h"
#include "platform/ui/text/TextGenerator.h"

#include <string>
#include <vector>

namespace Engine {

class Text;

/// Draws an input field's caret or selection, over its text.
class TextHighlight final : public Graphic {
public:
    void SetAreas(std::vector<Rect> areas);

    static void RegisterType();

private:
    void OnPopulateMesh(VertexBuilder& mesh) override;

    std::vector<Rect> m_Areas;
};

/// The look of an input field: gives a text component as much of the text around the caret as fits, and maps between
/// positions in the text and on the screen.
class TextView {
public:
    struct Content {
        std::u16string Units;
        int Anchor = 0;
        int Caret = 0;
        bool Wraps = false;
        bool Focused = false;
        Color SelectionColor;
    };

    void Show(Text* label, Content content);
    /// Every frame: blinks the caret, and follows a change of the label's size or font.
    void Update();

    /// The caret position nearest to the pointer. Beyond the visible part it lies in the hidden text.
    [[nodiscard]] int PositionAt(const PointerEventData& event) const;
    /// The position that many lines below the caret.
    [[nodiscard]] int PositionBelowCaret(int lines) const;

private:
    void Refresh();
    /// Scrolls so that the caret shows, and answers where the visible part ends.
    [[nodiscard]] int ScrollSideways(float width);
    [[nodiscard]] int ScrollByLines(float height);
    void UpdateHighlight(int end);

    [[nodiscard]] int Length() const noexcept { return static_cast<int>(m_Content.Units.size()); }
    [[nodiscard]] float PenX(int position) const;
    [[nodiscard]] int LineOf(int position) const;
    [[nodiscard]] const LineInfo& Line(int line) const;
    /// The last position that the caret can take in the line.
    [[nodiscard]] int EndOfLine(int line) const;
    [[nodiscard]] int NearestInLine(int line, float x) const;

    Ref<Text> m_Label;
    Ref<TextHighlight> m_Highlight;
    Content m_Content;
    TextGenerationSettings m_Settings;
    /// The whole text, set without bounds.
    TextGenerator m_Layout;
    /// From there to where the visible part is drawn, in pixels.
    Vector2 m_Shift{0};
    int m_First = 0;
    double m_BlinkStart = 0;
};

} // namespace Engine
