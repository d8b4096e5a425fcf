// Helpers for scene objects, listeners, images, texts and placement. A child path is "a/b/c" below the given object,
// and each name may lie at any depth below the one before. What is missing is skipped, or answered with null.
#pragma once

#include "platform/engine/SceneObject.h"
#include "resources/facade/AssetOwner.h"
#include "ui/widgets/events/UIEvent.h"

#include <functional>
#include <string>
#include <string_view>

namespace Engine {
class Camera;
class Canvas;
class Image;
class RectTransform;
} // namespace Engine

namespace KVN {
class EventTriggerListener;
}

namespace KVN::UI::UIHelper {

[[nodiscard]] Engine::Ref<Engine::SceneObject> GetChildByPath(Engine::SceneObject* root, std::string_view path,
                                                              bool fuzzy = true);
[[nodiscard]] inline Engine::Ref<Engine::SceneObject> GetChild(Engine::SceneObject* gameObject, std::string_view path,
                                                               bool fuzzy = true) {
    return GetChildByPath(gameObject, path, fuzzy);
}

/// An empty path names the object itself.
template <class T>
[[nodiscard]] Engine::Ref<T> GetComponent(Engine::SceneObject* gameObject, std::string_view path = {}) {
    const Engine::Ref<Engine::SceneObject> holder = path.empty() ? Engine::Ref(gameObject) : GetChild(gameObject, path);
    return holder ? holder->GetComponent<T>() : nullptr;
}

void TryActiveObj(Engine::SceneObject* obj, bool isActive);
inline void SetActiveWithCheck(Engine::SceneObject* go, bool active) {
    TryActiveObj(go, active);
}
void TryEnableObj(Engine::Component* com, bool isEnable);
void SetSelectable(Engine::SceneObject* go, std::string_view childPath, bool flag);

/// The EventTriggerListener must be there already; these four log an error when it is not.
void AddListener(Engine::SceneObject* gameObject, EventTriggerType type, UIEvent::Handler handler);
void AddListener(Engine::SceneObject* gameObject, EventTriggerType type, std::string_view path,
                 UIEvent::Handler handler);
/// Both remove every handler of the type.
void RemoveListener(Engine::SceneObject* gameObject, EventTriggerType type);
Engine::Ref<EventTriggerListener> ClearListener(Engine::SceneObject* gameObject, EventTriggerType type,
                                                std::string_view path = {});

/// Shows the sprite once it has loaded.
void SetImage(Engine::Image* image, std::string_view assetPath, const AssetOwner& owner);
/// Loads the sprite now.
void SetImageWithSlice(Engine::Image* image, std::string_view assetPath, const AssetOwner& owner);
void SetSpriteGrey(Engine::Image* sprite);
void SetSpriteNormal(Engine::Image* sprite);
/// For the children "sp_icon" and "sp_bg".
void SetItemGrey(Engine::SceneObject* item, bool grey);
/// Logs an error when there is no text control.
void SetText(Engine::SceneObject* gameObject, std::string_view childPath, std::string content);
/// For the children "txt1" to "txt3".
void SetButtonText(Engine::SceneObject* buttonObj, const std::string& txt);
/// For the child "UniformText".
void SetButtonUniformText(Engine::SceneObject* buttonObj, std::string txt);

/// A copy with the same local placement: beside its source, at the top level, or under `parent`.
Engine::Ref<Engine::SceneObject> Clone(Engine::SceneObject* go);
Engine::Ref<Engine::SceneObject> CloneWithoutSetParent(Engine::SceneObject* go);
Engine::Ref<Engine::SceneObject> CloneAndSetParent(Engine::SceneObject* go, Engine::SceneObject* parent);
/// Keeps its place in the world.
void SetParent(Engine::SceneObject* go, Engine::SceneObject* parent);
/// Fills `par` up to `count` children with copies of `cloneItem`, hands the first `count` to the callback and
/// deactivates the rest. Activating a child again is up to the callback.
void CreateGameObject(Engine::Transform* par, Engine::SceneObject* cloneItem, int count,
                      const std::function<void(Engine::Ref<Engine::Transform>)>& callBack = {});

/// The window's units to a screen pixel; (1, 1) for a window without a size.
[[nodiscard]] Engine::Vector2 GetCanvasScreenScale(Engine::SceneObject* window);
/// Whether the screen is wider than 2.01 : 1.
[[nodiscard]] bool Is2X1();
/// Where the camera shows a world position, in the canvas's own coordinates.
[[nodiscard]] Engine::Vector2 WorldToUIPoint(Engine::Canvas* canvas, Engine::Vector3 position, Engine::Camera* camera);
/// A rectangle of the size of `ui` around its position, in the coordinates of the overlay canvas on `root`.
[[nodiscard]] Engine::Rect GetUIRectInCanvas(Engine::SceneObject* root, Engine::Transform* ui);
/// The middle of one rectangle in the coordinates of another.
[[nodiscard]] Engine::Vector2 ConverterRectTransfToRectTransfLocalPos(Engine::RectTransform* fromTransform,
                                                                      Engine::RectTransform* targetTransform,
                                                                      Engine::Canvas* targetCanvas);
/// The screen point and depth.
[[nodiscard]] Engine::Vector3 GetToolTipPos(Engine::Camera* uiCamera, Engine::RectTransform* transform);

/// Places a pop-up beside the point it belongs to, within the UI area, and answers the position it gave the window.
/// With `needControlArrow` the arrow that faces the point is shown and slid towards it. With `adjustPivot` the window's
/// pivot moves to that arrow; otherwise it must be in the middle. `arrowOffset` is the gap to the point.
Engine::Vector2 CalcPopupPos(Engine::Vector2 tempPopPosition, Engine::Vector2 popWndSize, Engine::SceneObject* wndObj,
                             Engine::SceneObject* arrowLeftObj, Engine::SceneObject* arrowRightObj,
                             Engine::SceneObject* arrowTopObj, Engine::SceneObject* arrowBottomObj,
                             bool needControlArrow, float fullUIResolutionWidth, float fullUIResolutionHeight,
                             bool adjustPivot, float arrowOffset = 100, float topOffset = 20, float bottomOffset = 20,
                             bool isShowTopBottomArrowFirst = true, bool showLeft = false);

} // namespace KVN::UI::UIHelper
