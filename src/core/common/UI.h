#pragma once

#include "platform/engine/Math.h"
#include "platform/ui/input/Events.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Canvas;
class RectTransform;
class Text;
} // namespace Engine

namespace KVN::Common {

/// Anchors the rectangle where the camera shows a world position; `scaler` turns pixels into canvas units.
void RectTransformSetWorldPositionWithScale(const Engine::Ref<Engine::RectTransform>& rect,
                                            const Engine::Ref<Engine::Camera>& camera, Engine::Vector2 scaler,
                                            Engine::Vector3 worldPos, float scale);
/// Where the camera shows a world position, in the canvas's own coordinates.
[[nodiscard]] Engine::Vector2 WorldToCanvasPoint(const Engine::Ref<Engine::Canvas>& canvas, Engine::Vector3 worldPos,
                                                 const Engine::Ref<Engine::Camera>& camera);

/// Hands the event to the topmost object under the pointer that is neither its present target nor of that name.
/// Hits that would bring it to one of the `served` objects are passed over too.
void PassUIEvent(Engine::PointerEventData& args, Engine::EventKind kind, std::string_view skippedObjName = {},
                 std::span<const Engine::Ref<Engine::SceneObject>> served = {});

/// Cuts rich text, between any two characters, into lines that fit the text box. A tag that spans a cut is closed and
/// opened again; tags must not nest.
[[nodiscard]] std::vector<std::string> SplitBattleLogText(const Engine::Ref<Engine::Text>& text,
                                                          std::string_view value);

} // namespace KVN::Common
