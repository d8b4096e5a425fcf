/*
 * Shows a window of a longer text in a label, with the caret or selection drawn over it. Refresh
 * lays out the whole text in m_Layout, lets a scroll method move m_First, hands the label only the
 * units from there to the end, and measures m_Shift between the two layouts. Highlights and
 * pointer hits are worked out in the whole layout and converted by m_Shift and the pixels per
 * unit. Positions are indices of UTF-16 units.
 */
#include "platform/ui/controls/TextView.h"

#include "base/text/Utf.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/render/Camera.h"
#include "platform/ui/canvas/RectUtility.h"
#include "platform/ui/text/Text.h"

#include <algorithm>
#include <cmath>

namespace Engine {
namespace {

constexpr float CaretWidth = 1.5f;
constexpr double BlinkPeriod = 1;

} // namespace

void TextHighlight::SetAreas(std::vector<Rect> areas) {
    if (Change(m_Areas, areas)) {
        SetVerticesDirty();
    }
}

void TextHighlight::OnPopulateMesh(VertexBuilder& mesh) {
    for (const Rect& area : m_Areas) {
        mesh.AddRect(area, Color32::From(GetColor()), Rect{0, 0, 1, 1});
    }
}

void TextView::Show(Text* label, Content content) {
    // The highlight is a child of the old label and is only wanted with focus. UpdateHighlight
    // makes another when one is needed.
    if (m_Highlight && (m_Label != label || !content.Focused)) {
        Destroy(std::exchange(m_Highlight, nullptr)->GetSceneObject());
    }
    m_Label = label;
    m_Content = std::move(content);
    // Starting the period anew keeps the caret lit right after each change of content.
    m_BlinkStart = Time::UnscaledTimeAsDouble();
    if (label) {
        // Markup would be swallowed by the label, and positions would no longer match the
        // characters drawn.
        label->SetSupportRichText(false);
        label->SetHorizontalOverflow(m_Content.Wraps ? HorizontalWrapMode::Wrap : HorizontalWrapMode::Overflow);
        Refresh();
    }
}

void TextView::Update() {
    if (m_Label && m_Label->GetGenerationSettings(m_Label->GetRectTransform()->GetRect().Size()) != m_Settings) {
        Refresh();
    }
    if (m_Highlight) {
        // At 0.3 after the start the caret is lit; at 1.7 the remainder is 0.7, past half the
        // period, so it is dark. A selection, whose anchor and caret differ, does not blink.
        const bool dark = std::fmod(Time::UnscaledTimeAsDouble() - m_BlinkStart, BlinkPeriod) >= BlinkPeriod / 2;
        m_Highlight->GetCanvasRenderer()->SetCull(dark && m_Content.Anchor == m_Content.Caret);
    }
}

int TextView::PositionAt(const PointerEventData& event) const {
    const auto point = m_Label ? RectUtility::ScreenToLocalPoint(*m_Label->GetRectTransform(), event.Position,
                                                                 event.PressEventCamera())
                               : std::nullopt;
    if (!point || m_Layout.Lines().empty()) {
        return m_Content.Caret;
    }
    // Taking the shift away leads from the drawn text back into the whole layout.
    const Vector2 pixel = *point * m_Label->PixelsPerUnit() - m_Shift;
    int line = 0;
    while (line < LineOf(Length()) && pixel.y < Line(line + 1).TopY) {
        ++line;
    }
    return NearestInLine(line, pixel.x);
}

int TextView::PositionBelowCaret(int lines) const {
    if (m_Layout.Lines().empty()) {
        return m_Content.Caret;
    }
    const int line = LineOf(m_Content.Caret) + lines;
    if (line < 0 || line > LineOf(Length())) {
        return line < 0 ? 0 : Length();
    }
    // Moving by lines keeps the caret's horizontal place as nearly as the other line allows.
    return NearestInLine(line, PenX(m_Content.Caret));
}

void TextView::Refresh() {
    const Vector2 size = m_Label->GetRectTransform()->GetRect().Size();
    m_Settings = m_Label->GetGenerationSettings(size);
    TextGenerationSettings unbounded = m_Settings;
    // The lines below the label's edge must be laid out too, as scrolling measures them.
    unbounded.VerticalOverflow = VerticalWrapMode::Overflow;
    m_Layout.Populate(Base::ToUtf8(m_Content.Units), unbounded);
    if (m_Layout.Lines().empty()) {
        return m_Label->SetText(Base::ToUtf8(m_Content.Units));
    }

    const Vector2 pixels = size * m_Label->PixelsPerUnit();
    // The window may not start after the caret. Without focus it goes back to the start of the
    // text.
    m_First = m_Content.Focused ? std::min(m_First, m_Content.Caret) : 0;
    const int end = m_Content.Wraps ? ScrollByLines(pixels.y) : ScrollSideways(pixels.x);
    const std::string shown = Base::ToUtf8(
        std::u16string_view(m_Content.Units).substr(static_cast<size_t>(m_First), static_cast<size_t>(end - m_First)));
    m_Label->SetText(shown);

    TextGenerator visible;
    visible.Populate(shown, m_Settings);
    // Alignment can put the part elsewhere than the whole. If its first character is drawn at 10
    // and lies at 250 in the whole layout, the shift is -240.
    m_Shift = visible.Characters().front().CursorPos - Vector2(PenX(m_First), Line(LineOf(m_First)).TopY);
    if (m_Content.Focused) {
        UpdateHighlight(end);
    }
}

// With characters 10 wide, a width of 50 and the caret at 8 of 12, a window that started at 0
// moves to 3 and ends at 8.
int TextView::ScrollSideways(float width) {
    const auto fits = [&](int from, int to) { return PenX(to) - PenX(from) <= width; };
    // Neither edge of the window may fall between the halves of a surrogate pair, since half a
    // pair is no character.
    const auto splitsPair = [&](int position) {
        return position < Length() && Base::IsLowSurrogate(m_Content.Units[static_cast<size_t>(position)]);
    };
    const int caret = m_Content.Focused ? m_Content.Caret : 0;
    // When the rest of the text fits with room to spare, as after deleting, the start moves back
    // to fill that room.
    while (m_First > 0 && fits(m_First - 1, Length())) {
        --m_First;
    }
    while (m_First < caret && (!fits(m_First, caret) || splitsPair(m_First))) {
        ++m_First;
    }
    int end = caret;
    while (end < Length() && (fits(m_First, end + 1) || splitsPair(end))) {
        ++end;
    }
    return end;
}

int TextView::ScrollByLines(float height) {
    // Measures from the top of one line to the bottom of the other: with tops at 0, -20 and -40
    // and heights of 20, three lines need 60.
    const auto fits = [&](int from, int to) { return Line(from).TopY - Line(to).TopY + Line(to).Height <= height; };
    const int lastLine = LineOf(Length());
    int last = m_Content.Focused ? LineOf(m_Content.Caret) : 0;
    int first = LineOf(m_First);
    while (first > 0 && fits(first - 1, lastLine)) {
        --first;
    }
    // Stops at the caret's line even if that line alone is too tall, so the caret's line is part
    // of the window in any case.
    while (first < last && !fits(first, last)) {
        ++first;
    }
    while (last < lastLine && fits(first, last + 1)) {
        ++last;
    }
    m_First = Line(first).StartCharIndex;
    const int end = EndOfLine(last);
    // EndOfLine stops before the line's last unit. A newline there is left out, but after a wrap
    // that unit is ordinary text and must be shown.
    const bool wraps = end < Length() && m_Content.Units[static_cast<size_t>(end)] != u'\n';
    return wraps ? end + 1 : end;
}

void TextView::UpdateHighlight(int end) {
    if (!m_Highlight) {
        const auto rect = RectTransform::Create("Caret", m_Label->GetTransform());
        rect->SetPivot(m_Label->GetRectTransform()->Pivot());
        rect->StretchOverParent();
        m_Highlight = rect->GetSceneObject()->AddComponent<TextHighlight>();
        m_Highlight->SetRaycastTarget(false);
    }
    // Clamping to the window cuts off the hidden parts of a selection.
    const int from = std::clamp(std::min(m_Content.Anchor, m_Content.Caret), m_First, end);
    const int to = std::clamp(std::max(m_Content.Anchor, m_Content.Caret), m_First, end);
    const float scale = m_Label->PixelsPerUnit();
    std::vector<Rect> areas;
    for (int line = LineOf(from); line <= LineOf(to); ++line) {
        const LineInfo& info = Line(line);
        const Vector2 min =
            (Vector2(PenX(std::max(from, info.StartCharIndex)), info.TopY - info.Height) + m_Shift) / scale;
        const Vector2 max = (Vector2(PenX(std::min(to, EndOfLine(line))), info.TopY) + m_Shift) / scale;
        // A caret has no width of its own and gets the least width here, as does an empty line
        // inside a selection.
        areas.push_back({min.x, min.y, std::max(max.x - min.x, CaretWidth), max.y - min.y});
    }
    m_Highlight->SetColor(m_Content.Anchor == m_Content.Caret ? m_Label->GetColor() : m_Content.SelectionColor);
    m_Highlight->SetAreas(std::move(areas));
}

float TextView::PenX(int position) const {
    const auto characters = m_Layout.Characters();
    // A position past the last laid-out character takes that character's place. The layout must
    // have at least one.
    return characters[std::min(static_cast<size_t>(position), characters.size() - 1)].CursorPos.x;
}

int TextView::LineOf(int position) const {
    const auto lines = m_Layout.Lines();
    const auto after = std::ranges::upper_bound(lines, position, {}, &LineInfo::StartCharIndex);
    return std::max(static_cast<int>(after - lines.begin()) - 1, 0);
}

const LineInfo& TextView::Line(int line) const {
    return m_Layout.Lines()[static_cast<size_t>(line)];
}

int TextView::EndOfLine(int line) const {
    // If the next line starts at 5, this one ends at 4, because 5 already counts as the next line.
    return line < LineOf(Length()) ? Line(line + 1).StartCharIndex - 1 : Length();
}

int TextView::NearestInLine(int line, float x) const {
    const int end = EndOfLine(line);
    int position = Line(line).StartCharIndex;
    // The middle between two pen positions decides: between 10 and 20, an x of 14 stays and 16
    // goes on.
    while (position < end && x > (PenX(position) + PenX(position + 1)) / 2) {
        ++position;
    }
    return position;
}

} // namespace Engine
