// An immediate-mode GUI: whoever draws calls it once a frame with everything that is to be seen, and a button answers
// whether it was clicked in that frame. It draws on an overlay canvas of its own with the same images and texts as the
// rest of the UI, and reads the same input. Rectangles are in screen pixels from the top left. Main thread only.
//
//     gui.BeginPass();
//     if (gui.Button({10, 10, 200, 40}, "Restart", skin.Button)) { Restart(); }
//     gui.EndPass();
#pragma once

#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/ui/layout/TextAnchor.h"
#include "platform/ui/text/TextSettings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Canvas;
class Component;
class Image;
class SceneObject;
class Text;

namespace Gui {

struct RectOffset {
    float Left = 0, Right = 0, Top = 0, Bottom = 0;
};

/// How a box, button or label looks. A style without a background draws only its text.
struct GUIStyle {
    int FontSize = 14;
    FontStyle Style = FontStyle::Normal;
    RectOffset Padding{6, 6, 3, 3};
    Color TextColor = Color::White();
    std::optional<Color> Background;
    /// While the pointer holds the control down; the background otherwise.
    std::optional<Color> PressedBackground;
    TextAnchor Alignment = TextAnchor::MiddleCenter;
};

struct GUISkin {
    GUIStyle Box;
    GUIStyle Button;
    GUIStyle Label;
    /// The thumb of a scroll view's bar.
    GUIStyle Scrollbar;

    [[nodiscard]] static const GUISkin& Default();
};

class ImmediateGui {
public:
    /// Drawn above the other canvases of that order and below those after it.
    explicit ImmediateGui(int sortingOrder = 30000);
    ImmediateGui(const ImmediateGui&) = delete;
    ImmediateGui& operator=(const ImmediateGui&) = delete;
    ~ImmediateGui();

    /// Reads this frame's input. Every pass is a BeginPass, the drawing and an EndPass.
    void BeginPass();
    /// Hides whatever this pass did not draw.
    void EndPass();

    void Box(const Rect& rect, const GUIStyle& style);
    void Label(const Rect& rect, std::string_view text, const GUIStyle& style);
    /// True in the frame in which the pointer, pressed down on it, is released on it.
    bool Button(const Rect& rect, std::string_view text, const GUIStyle& style);
    /// The size of the text with the style's padding.
    [[nodiscard]] Vector2 CalcSize(std::string_view text, const GUIStyle& style);

    // Layout: controls stacked from the top of an area, each below the last.
    void BeginArea(const Rect& rect, const GUIStyle& style);
    void EndArea();
    /// Inside an area: controls scroll by `scroll`, are clipped to the area, and a bar shows when they do not fit.
    /// Answers the scroll position kept within its range.
    Vector2 BeginScrollView(Vector2 scroll);
    void EndScrollView();
    /// At the layout's next place: with no size given, the text's own size.
    bool LayoutButton(std::string_view text, const GUIStyle& style, std::optional<float> width = std::nullopt,
                      std::optional<float> height = std::nullopt);

    /// The pointer, from the top left, and its state in this pass.
    [[nodiscard]] Vector2 PointerPosition() const noexcept { return m_Pointer; }
    [[nodiscard]] bool PointerHeld() const noexcept { return m_Held; }

private:
    struct Layout {
        Rect Area;
        float Cursor = 0;
        /// Set inside a scroll view.
        std::optional<Rect> Clip;
        float ScrollY = 0;
        int ScrollIndex = -1;
    };

    void DrawBackground(const Rect& rect, const Color& color);
    void DrawText(const Rect& rect, std::string_view text, const GUIStyle& style);
    [[nodiscard]] Ref<Image> NextImage();
    [[nodiscard]] Ref<Text> NextText();
    void Place(Component& graphic, const Rect& rect);
    [[nodiscard]] bool Visible(const Rect& rect) const;

    Ref<Canvas> m_Canvas;
    std::vector<Ref<Image>> m_Images;
    std::vector<Ref<Text>> m_Texts;
    size_t m_UsedImages = 0;
    size_t m_UsedTexts = 0;
    /// Controls drawn in this pass, in order.
    int m_Drawn = 0;
    Ref<Text> m_Measure;

    Vector2 m_Pointer{0};
    bool m_Held = false;
    bool m_WentDown = false;
    bool m_WentUp = false;
    int m_NextControl = 0;
    /// The control that the pointer went down on; -1 for none.
    int m_ActiveControl = -1;

    std::vector<Layout> m_Layouts;
    int m_NextScroll = 0;
    /// The content height of each scroll view in the last pass, by order.
    std::vector<float> m_ContentHeights;
};

} // namespace Gui
} // namespace Engine
