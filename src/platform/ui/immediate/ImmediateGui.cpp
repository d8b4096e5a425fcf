/*
 * Keeps real canvas objects behind an interface that is called anew each pass. BeginPass resets
 * the counters and samples the pointer, each control then takes the next pooled image or text and
 * places it, and EndPass hides the unused rest. Buttons and scroll views are known only by their
 * order of calling, and the pressed button and content heights carry over between passes by that
 * order. Areas and scroll views form a stack whose top says where the next stacked button goes.
 */
#include "platform/ui/immediate/ImmediateGui.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/RectTransform.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/input/Input.h"
#include "platform/ui/text/Text.h"

#include <algorithm>

namespace Engine::Gui {
namespace {

/// Between stacked controls.
constexpr float Spacing = 4;
constexpr float ScrollbarWidth = 6;

// The far edges are left out, so a point on the border of two touching rectangles hits just one.
bool Contains(const Rect& rect, Vector2 point) {
    return point.x >= rect.X && point.x < rect.XMax() && point.y >= rect.Y && point.y < rect.YMax();
}

// Skips objects that are already in the wanted state, so a steady pass switches nothing.
void Show(SceneObject& object, bool shown) {
    if (object.ActiveSelf() != shown) {
        object.SetActive(shown);
    }
}

} // namespace

const GUISkin& GUISkin::Default() {
    static const GUISkin s_Skin = [] {
        GUISkin skin;
        skin.Box = {.FontSize = 14, .Padding = {8, 8, 8, 8}, .Background = Color{0.1f, 0.1f, 0.1f, 0.75f}};
        skin.Button = {.FontSize = 14,
                       .Padding = {6, 6, 3, 3},
                       .Background = Color{0.32f, 0.32f, 0.35f, 0.95f},
                       .PressedBackground = Color{0.2f, 0.45f, 0.75f, 1}};
        skin.Label = {.FontSize = 14, .Padding = {2, 2, 2, 2}, .Alignment = TextAnchor::MiddleLeft};
        skin.Scrollbar = {.Background = Color{0.8f, 0.8f, 0.8f, 0.6f}};
        return skin;
    }();
    return s_Skin;
}

ImmediateGui::ImmediateGui(int sortingOrder) {
    const auto root = SceneObject::Create("ImmediateGui");
    root->KeepAcrossScenes();
    m_Canvas = root->AddComponent<Canvas>();
    m_Canvas->SetSortingOrder(sortingOrder);
    m_Measure = RectTransform::Create("Measure", root->GetTransform().Get())->GetSceneObject()->AddComponent<Text>();
    // Kept only for CalcSize to ask for preferred sizes, never to be seen.
    m_Measure->SetEnabled(false);
    // Measured on one line, whatever its own width.
    m_Measure->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
    m_Measure->SetVerticalOverflow(VerticalWrapMode::Overflow);
}

ImmediateGui::~ImmediateGui() {
    // The canvas reference may be empty by now, for instance if its object was destroyed first.
    if (m_Canvas) {
        Destroy(m_Canvas->GetSceneObject().Get());
    }
}

void ImmediateGui::BeginPass() {
    m_UsedImages = 0;
    m_UsedTexts = 0;
    // Numbering starts over, so the same calls get the same ids in every pass.
    m_NextControl = 0;
    m_NextScroll = 0;
    m_Drawn = 0;
    // Drops layouts left open by a pass that missed an EndArea or EndScrollView.
    m_Layouts.clear();
    const float height = static_cast<float>(Screen::Height());
    const auto touches = Input::Touches();
    // The first touch takes precedence, and the mouse is read only when there are none.
    if (!touches.empty()) {
        const Touch& touch = touches.front();
        // Input counts y from the bottom and this GUI from the top: 590 on a screen 600 high
        // becomes 10.
        m_Pointer = {touch.Position.x, height - touch.Position.y};
        m_WentDown = touch.Phase == TouchPhase::Began;
        m_WentUp = touch.IsOver();
        m_Held = !touch.IsOver();
    } else {
        const Vector2 mouse = Input::MousePosition();
        m_Pointer = {mouse.x, height - mouse.y};
        m_WentDown = Input::WentDown(MouseButton::Left);
        m_WentUp = Input::WentUp(MouseButton::Left);
        m_Held = Input::IsHeld(MouseButton::Left);
    }
}

void ImmediateGui::EndPass() {
    for (size_t i = 0; i < m_Images.size(); ++i) {
        Show(*m_Images[i]->GetSceneObject(), i < m_UsedImages);
    }
    for (size_t i = 0; i < m_Texts.size(); ++i) {
        Show(*m_Texts[i]->GetSceneObject(), i < m_UsedTexts);
    }
    // Cleared only after the drawing, because Button needs the id in the very pass of the release.
    // Testing for a pointer that is not held also ends a press whose release was not seen.
    if (m_WentUp || !m_Held) {
        m_ActiveControl = -1;
    }
}

// The pool grows when a pass needs more than any before it, and its objects are reused in order. A
// given image may therefore show a different control in the next pass, so callers must set all
// that they care about.
Ref<Image> ImmediateGui::NextImage() {
    if (m_UsedImages == m_Images.size()) {
        const auto rect = RectTransform::Create("Box", m_Canvas->GetTransform().Get());
        // Both anchors at the bottom left make the offsets that Place sets plain positions from
        // that corner.
        rect->SetAnchors(Vector2(0), Vector2(0));
        const auto image = rect->GetSceneObject()->AddComponent<Image>();
        image->SetRaycastTarget(false);
        m_Images.push_back(image);
    }
    return m_Images[m_UsedImages++];
}

Ref<Text> ImmediateGui::NextText() {
    if (m_UsedTexts == m_Texts.size()) {
        const auto rect = RectTransform::Create("Text", m_Canvas->GetTransform().Get());
        rect->SetAnchors(Vector2(0), Vector2(0));
        const auto text = rect->GetSceneObject()->AddComponent<Text>();
        text->SetRaycastTarget(false);
        text->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
        text->SetVerticalOverflow(VerticalWrapMode::Overflow);
        m_Texts.push_back(text);
    }
    return m_Texts[m_UsedTexts++];
}

void ImmediateGui::Place(Component& graphic, const Rect& rect) {
    const auto transform = graphic.GetComponent<RectTransform>();
    const float height = static_cast<float>(Screen::Height());
    // Turns the rectangle upside down for the canvas: Y 10 and height 40 on a screen 600 high span
    // 550 to 590.
    const Vector2 min{rect.X, height - rect.YMax()};
    const Vector2 max{rect.XMax(), height - rect.Y};
    // A pass that draws what the last one did changes nothing, so the canvas has nothing to rebuild.
    if (transform->OffsetMin() != min || transform->OffsetMax() != max) {
        transform->SetOffsets(min, max);
    }
    // Later controls are drawn over earlier ones; the measuring text comes first.
    if (const int order = ++m_Drawn; transform->SiblingIndex() != order) {
        // Images and texts come from separate pools, so their creation order says nothing about
        // the drawing order of this pass.
        transform->SetSiblingIndex(order);
    }
}

// A control counts as visible only if it fits wholly between the clip's top and bottom. With a
// clip from 100 to 300, one from 290 to 320 is left out entirely. The horizontal extent is not
// tested.
bool ImmediateGui::Visible(const Rect& rect) const {
    if (m_Layouts.empty() || !m_Layouts.back().Clip) {
        return true;
    }
    const Rect& clip = *m_Layouts.back().Clip;
    return rect.Y >= clip.Y && rect.YMax() <= clip.YMax();
}

void ImmediateGui::DrawBackground(const Rect& rect, const Color& color) {
    const auto image = NextImage();
    image->SetColor(color);
    Place(*image, rect);
}

void ImmediateGui::DrawText(const Rect& rect, std::string_view text, const GUIStyle& style) {
    // An empty text takes no label from the pool.
    if (text.empty()) {
        return;
    }
    const auto label = NextText();
    label->SetText(std::string(text));
    label->SetFontSize(style.FontSize);
    label->SetFontStyle(style.Style);
    label->SetColor(style.TextColor);
    label->SetAlignment(style.Alignment);
    const RectOffset& padding = style.Padding;
    // Padding wider than the rectangle leaves a size of zero, not a negative one.
    Place(*label,
          {rect.X + padding.Left, rect.Y + padding.Top, std::max(0.0f, rect.Width - padding.Left - padding.Right),
           std::max(0.0f, rect.Height - padding.Top - padding.Bottom)});
}

void ImmediateGui::Box(const Rect& rect, const GUIStyle& style) {
    if (style.Background) {
        DrawBackground(rect, *style.Background);
    }
}

void ImmediateGui::Label(const Rect& rect, std::string_view text, const GUIStyle& style) {
    Box(rect, style);
    DrawText(rect, text, style);
}

bool ImmediateGui::Button(const Rect& rect, std::string_view text, const GUIStyle& style) {
    // Taken before the visibility test, so that buttons scrolled out of view do not shift the ids
    // of later ones. A press is lost or moves to another button if the number of buttons before it
    // changes before the release.
    const int id = m_NextControl++;
    if (!Visible(rect)) {
        return false;
    }
    const bool inside = Contains(rect, m_Pointer);
    // Where buttons overlap, the later one takes the press, just as it is drawn on top.
    if (m_WentDown && inside) {
        m_ActiveControl = id;
    }
    // Sliding off drops the pressed look and the click, but the id stays, so sliding back on
    // restores both.
    const bool mine = m_ActiveControl == id && inside;
    const auto& background = mine && m_Held && style.PressedBackground ? style.PressedBackground : style.Background;
    if (background) {
        DrawBackground(rect, *background);
    }
    DrawText(rect, text, style);
    return mine && m_WentUp;
}

Vector2 ImmediateGui::CalcSize(std::string_view text, const GUIStyle& style) {
    m_Measure->SetText(std::string(text));
    m_Measure->SetFontSize(style.FontSize);
    m_Measure->SetFontStyle(style.Style);
    // Rounded up so that the text fits: a width of 50.3 with paddings of 6 and 6 gives 63.
    return {std::ceil(m_Measure->PreferredWidth()) + style.Padding.Left + style.Padding.Right,
            std::ceil(m_Measure->PreferredHeight()) + style.Padding.Top + style.Padding.Bottom};
}

void ImmediateGui::BeginArea(const Rect& rect, const GUIStyle& style) {
    Box(rect, style);
    const RectOffset& padding = style.Padding;
    const Rect inner{rect.X + padding.Left, rect.Y + padding.Top, rect.Width - padding.Left - padding.Right,
                     rect.Height - padding.Top - padding.Bottom};
    // Starts without a clip and with scroll index -1, by which EndScrollView tells an area from a
    // scroll view.
    m_Layouts.push_back({.Area = inner, .Cursor = inner.Y});
}

void ImmediateGui::EndArea() {
    if (!m_Layouts.empty()) {
        m_Layouts.pop_back();
    }
}

// The view takes what is left of the enclosing area, or the whole screen without one: in an area
// from 10 to 310 with the cursor at 60, it starts at 60 and is 250 high. Pass the returned
// position in again next time.
Vector2 ImmediateGui::BeginScrollView(Vector2 scroll) {
    const int index = m_NextScroll++;
    if (static_cast<size_t>(index) >= m_ContentHeights.size()) {
        m_ContentHeights.resize(static_cast<size_t>(index) + 1, 0);
    }
    Layout view =
        m_Layouts.empty()
            ? Layout{.Area = {0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())}}
            : m_Layouts.back();
    view.Area.Y = view.Cursor;
    view.Area.Height =
        std::max(0.0f, (m_Layouts.empty() ? view.Area.YMax() : m_Layouts.back().Area.YMax()) - view.Cursor);
    // Uses the height measured by the previous pass: content of 600 in a view of 250 scrolls by up
    // to 350. A view's first pass has no height yet, so its scroll becomes 0.
    const float range = std::max(0.0f, m_ContentHeights[static_cast<size_t>(index)] - view.Area.Height);
    scroll.x = 0;
    scroll.y = std::clamp(scroll.y, 0.0f, range);
    view.Clip = view.Area;
    view.ScrollY = scroll.y;
    view.ScrollIndex = index;
    // Starting above the view by the scroll amount moves all stacked controls up; Visible then
    // drops those outside.
    view.Cursor = view.Area.Y - scroll.y;
    m_Layouts.push_back(view);
    return scroll;
}

void ImmediateGui::EndScrollView() {
    if (m_Layouts.empty() || m_Layouts.back().ScrollIndex < 0) {
        return;
    }
    const Layout view = m_Layouts.back();
    m_Layouts.pop_back();
    // Adding the scroll back cancels the shift made at the start, leaving the height of the
    // stacked controls with the spacing after each: ten of 40 make 440.
    const float content = view.Cursor + view.ScrollY - view.Area.Y;
    m_ContentHeights[static_cast<size_t>(view.ScrollIndex)] = content;
    if (content > view.Area.Height && content > 0) {
        const float share = view.Area.Height / content;
        // Thumb size and position use the same scale. For content of 440 in a view of 220 the
        // thumb is 110 high, and at the full scroll of 220 it starts 110 down and ends at the
        // bottom.
        const float top = view.Area.Y + view.Area.Height * (view.ScrollY / content);
        // The colour comes from the default skin whatever styles the caller uses, and is read
        // unchecked, so that skin must keep a scrollbar background.
        DrawBackground({view.Area.XMax() - ScrollbarWidth, top, ScrollbarWidth, view.Area.Height * share},
                       *GUISkin::Default().Scrollbar.Background);
    }
    if (!m_Layouts.empty()) {
        // The view took all the remaining height, so the enclosing layout continues below it.
        m_Layouts.back().Cursor = view.Area.YMax();
    }
}

bool ImmediateGui::LayoutButton(std::string_view text, const GUIStyle& style, std::optional<float> width,
                                std::optional<float> height) {
    // Measures the text unless both sizes are given; a single given size replaces just its own
    // side. Without a layout the button sits at the top left of the screen.
    const Vector2 size = width && height ? Vector2(*width, *height) : CalcSize(text, style);
    Rect rect{0, 0, width.value_or(size.x), height.value_or(size.y)};
    if (!m_Layouts.empty()) {
        Layout& layout = m_Layouts.back();
        rect.X = layout.Area.X;
        rect.Y = layout.Cursor;
        // Moves on even if the button turns out to be hidden, since the content height must count
        // it.
        layout.Cursor += rect.Height + Spacing;
    }
    return Button(rect, text, style);
}

} // namespace Engine::Gui
