/*
 * Links world positions, pointer events and rich text to the canvas UI. The two position functions
 * start from the camera's screen point and differ in how they bring it into canvas units.
 * PassUIEvent casts the pointer again and forwards the event to one further object, while
 * SplitBattleLogText measures characters with the text's own font to decide where its lines break.
 */
#include "core/common/UI.h"

#include "base/text/Utf.h"
#include "core/pools/Pool.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/RectTransform.h"
#include "platform/ui/canvas/RectUtility.h"
#include "platform/ui/input/EventSystem.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/Text.h"

#include <algorithm>

namespace KVN::Common {
namespace {

using Engine::Ref;
using Engine::Vector2;
using Engine::Vector3;

/// The first whole tag at or after `from`; empty when there is none.
std::string_view NextTag(std::string_view text, size_t from) {
    const size_t open = text.find('<', from);
    // With no '<' the search starts at npos and finds nothing either, so the one check below
    // covers both a missing start and a missing end.
    const size_t close = text.find('>', open);
    return close != std::string_view::npos ? text.substr(open, close - open + 1) : std::string_view();
}

} // namespace

void RectTransformSetWorldPositionWithScale(const Ref<Engine::RectTransform>& rect, const Ref<Engine::Camera>& camera,
                                            Vector2 scaler, Vector3 worldPos, float scale) {
    rect->SetAnchoredPosition(Vector2(camera->WorldToScreenPoint(worldPos)) * scaler);
    rect->SetLocalScale(Vector3(scale));
}

Vector2 WorldToCanvasPoint(const Ref<Engine::Canvas>& canvas, Vector3 worldPos, const Ref<Engine::Camera>& camera) {
    const Vector2 screenPoint = camera->WorldToScreenPoint(worldPos);
    // The canvas has its own event camera, which need not be the one that projected the point. A
    // failed conversion gives (0, 0), which callers cannot tell from a real hit there.
    return Engine::RectUtility::ScreenToLocalPoint(*canvas->GetRectTransform(), screenPoint, canvas->EventCamera())
        .value_or(Vector2(0));
}

void PassUIEvent(Engine::PointerEventData& args, Engine::EventKind kind, std::string_view skippedObjName,
                 std::span<const Ref<Engine::SceneObject>> served) {
    const auto hits = Utility::ListPool<Engine::RaycastResult>::Borrow();
    Engine::EventSystem::Current()->RaycastAll(args, *hits);
    for (const Engine::RaycastResult& hit : *hits) {
        // The handler is compared, not the hit itself, because several hits can lead to the same
        // handler, which would otherwise be served again.
        if (hit.Target != args.CurrentRaycast.Target && hit.Target->Name() != skippedObjName &&
            std::ranges::find(served, Engine::Events::FindHandler(hit.Target, kind)) == served.end()) {
            // Only the first hit that passes the checks gets the event, whatever comes of the
            // bubbling.
            Engine::Events::Bubble(hit.Target, kind, args);
            return;
        }
    }
}

std::vector<std::string> SplitBattleLogText(const Ref<Engine::Text>& text, std::string_view value) {
    const int limit = Base::SaturatingCast<int>(text->GetRectTransform()->SizeDelta().x);
    const Ref<Engine::Font> font = text->GetFont();
    // The font has to be asked for these characters at this size before their advances are read
    // below.
    font->RequestCharactersInTexture(value, text->FontSize(), text->GetFontStyle());

    std::vector<std::string> lines;
    std::string_view openTag;
    std::string_view carriedTag;
    size_t lineStart = 0;
    int64_t width = 0;
    for (size_t next = 0; next < value.size();) {
        const size_t index = next;
        const char32_t character = Base::NextCodePoint(value, next);
        if (character == '<') {
            const std::string_view tag = NextTag(value, index);
            next = std::max(next, index + tag.size());
            // Tags take no width and simply alternate: one opens, the next closes. A '<' without a
            // '>' counts as opening, with the rest of the text as its tag.
            openTag = openTag.empty() ? (tag.empty() ? value.substr(index) : tag) : std::string_view();
            continue;
        }
        const int advance = font->Advance(character, text->FontSize());
        width += advance;
        if (width > limit) {
            // With room for two characters, "<b>abcd</b>" is cut before c: the first line borrows
            // the coming "</b>" to give "<b>ab</b>", and the carried "<b>" makes the second
            // "<b>cd</b>".
            lines.emplace_back(carriedTag)
                .append(value.substr(lineStart, index - lineStart))
                .append(openTag.empty() ? std::string_view() : NextTag(value, index));
            carriedTag = openTag;
            lineStart = index;
            // The character that did not fit is the first of the new line, so its width already
            // counts there.
            width = advance;
        }
    }
    if (lineStart < value.size()) {
        lines.emplace_back(carriedTag).append(value.substr(lineStart));
    }
    return lines;
}

} // namespace KVN::Common
