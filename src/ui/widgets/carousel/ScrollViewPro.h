#pragma once

#include "base/Event.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/input/Events.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Engine {
class RectTransform;
}

namespace KVN {
class EventTriggerListener;
}

namespace KVN::UI {

class ScrollViewProItem;

/// Shows any number of data items through a few slots on a virtual circle that one angle turns. Data indexes count
/// from 1; item n is at the current position when the angle is -(n - 1) times the angle between two slots.
class ScrollViewPro : public Engine::Component {
public:
    /// The side on which the later items lie.
    enum class Direction : int32_t { horizontalRight, horizontalLeft, verticallyTop, verticallyDown };
    enum class DragCycleGroupType : int32_t {
        /// A strip whose items shrink and darken away from the centre.
        List,
        /// A strip of unscaled items that starts at the window's edge.
        NormalList,
        /// A circle seen edge-on. Its slots keep their content.
        Cycle,
    };
    /// The edge that a scaled item keeps. The last two name the negative side's, then the positive side's.
    enum class Align : int32_t { Top, Center, Bottom, TopBottom, BottomTop };
    enum class TweenValueType : int32_t { Angle, AngleSpeed };
    enum class Method : int32_t {
        LINEAR,
        EASE_IN,
        EASE_OUT,
        EASE_IN_OUT,
        EASE_OUT_IN,
        EASE_IN_BACK,
        EASE_OUT_BACK,
        EASE_IN_OUT_BACK,
        EASE_OUT_IN_BACK,
        EASE_IN_ELASTIC,
        EASE_OUT_ELASTIC,
        EASE_IN_OUT_ELASTIC,
        EASE_IN_BOUNCE,
        EASE_OUT_BOUNCE,
        EASE_IN_OUT_BOUNCE,
        EASE_OUT_IN_BOUNCE,
        EASE_IN_TO_OUT_ELASTIC,
    };

    using OnInitializeItem = Base::Event<Engine::Ref<Engine::SceneObject>, int>;
    using OnCenterItemChange = Base::Event<Engine::Ref<Engine::SceneObject>, int>;
    using OnStopMove = Base::Event<int>;
    using OnOutStateChange = Base::Event<bool>;
    using UserCall = Base::Delegate<void()>;
    using UserCallBack = float (*)(float);

    Direction listDirection = Direction::horizontalRight;
    DragCycleGroupType type = DragCycleGroupType::NormalList;
    Align alignType = Align::Center;
    /// For the alignment only.
    int itemHeight = 100;
    /// Holds the slots. Its rectangle, with the pivot in the centre, is the window.
    Engine::Ref<Engine::SceneObject> parent;
    /// Cloned for each slot and kept inactive.
    Engine::Ref<Engine::SceneObject> baseItem;
    /// Takes drags in the place of `parent`.
    Engine::Ref<Engine::SceneObject> dragItem;
    /// An endless loop.
    bool connectBeginEnd = false;
    /// When off, each drag event also goes to the objects above.
    bool handledDrag = true;
    /// Seconds for each 360 degrees.
    float tweenToIndexTime = 0.5f;
    /// The colour of the farthest item.
    Engine::Color _fadeColor = Engine::Color::Black();
    /// Keeps a NormalList from working out its number of slots from the window.
    bool useShowNum = false;
    /// Lets a NormalList be dragged although all its items fit.
    bool ForceCanMove = false;
    bool enableDrag = true;
    float brakeTime = 0.15f;
    float dragBackTime = 0.8f;
    float minScaleLimit = 0;
    /// The share of a drag that counts beyond an end.
    float _dragStopValue = 0.5f;
    /// The progress of a movement at which its stop is first announced.
    float _nearStopProgress = 0.8f;
    /// Shows one item more than maxNum, as for "loading more".
    bool isDynamicList = false;

    /// A slot now shows this data item. A Cycle raises it with 0, for every slot in every layout pass.
    OnInitializeItem onInitializeItem;
    /// In every layout pass of a List with ends in which a slot's scale is exactly 1.
    OnCenterItemChange onCenterItemChange;
    /// Usually twice for a movement: shortly before its end, and at its end.
    OnStopMove onStopMove;
    Base::Event<> onStartMove;
    OnOutStateChange onOutStart;
    OnOutStateChange onOutEnd;

    [[nodiscard]] float radius() const noexcept { return m_Radius; }
    void SetRadius(float radius) { SetAndLayOut(m_Radius, radius); }
    [[nodiscard]] float farScale() const noexcept { return m_FarScale; }
    void SetFarScale(float scale) { SetAndLayOut(m_FarScale, scale); }
    [[nodiscard]] float nearScale() const noexcept { return m_NearScale; }
    void SetNearScale(float scale) { SetAndLayOut(m_NearScale, scale); }
    [[nodiscard]] float offsetAngle() const noexcept { return m_OffsetAngle; }
    void SetOffsetAngle(float angle) { SetAndLayOut(m_OffsetAngle, angle); }
    /// Whether a List places its items by their scale, not by their angle.
    [[nodiscard]] bool distanceFollowScale() const noexcept { return m_DistanceFollowScale; }
    void SetDistanceFollowScale(bool follows) { SetAndLayOut(m_DistanceFollowScale, follows); }
    /// The gain of a drag, less one. This setter and the next ignore -1 and below.
    [[nodiscard]] float dragMult() const noexcept { return m_DragMult; }
    void SetDragMult(float mult) noexcept { m_DragMult = mult > -1 ? mult : m_DragMult; }
    /// The seconds of its release speed that a throw adds.
    [[nodiscard]] float slideMult() const noexcept { return m_SlideMult; }
    void SetSlideMult(float mult) noexcept { m_SlideMult = mult > -1 ? mult : m_SlideMult; }
    /// The number of slots. A change clones new ones, which the next layout pass places.
    [[nodiscard]] int showNum() const noexcept { return m_ShowNum; }
    void SetShowNum(int count);
    /// The number of data items.
    [[nodiscard]] int maxNum() const noexcept { return m_MaxNum; }
    void SetMaxNum(int count);

    /// Jumps. Like set_showIndex, it leaves CurrIndex as it is.
    void set_index(int index);
    /// Jumps so that the item is in the window, and announces every slot again.
    void set_showIndex(int index);
    void refresh_list();
    /// By slot number, from 0; null when there is no such slot.
    [[nodiscard]] Engine::Ref<Engine::SceneObject> GetSVItemGameObject(int index) const;

    void tweenToIndex(int index, bool moveslow = false, UserCall compeletF = {});
    /// Moves the item to the window's start, or to the last place where all of it shows.
    void tweenToNear(int index, bool isBottom);
    /// Moves an item that sticks out of the window to its nearer edge if vertical, to its farther edge if horizontal.
    void fullDisplayItem(int index);
    void SetDynamic(bool isDynamic);
    /// A short drag to the left, and to the right.
    void ShowNext();
    void ShowPrev();
    [[nodiscard]] bool IsAtFisrt() const noexcept { return m_CurIndex == 1; }
    [[nodiscard]] bool IsAtEnd() const noexcept { return m_CurIndex == m_MaxNum; }
    /// Where the last release or tweenToIndex was headed; 0 before the first.
    [[nodiscard]] int CurrIndex() const noexcept { return m_CurIndex; }

    /// The object is not used and may be null.
    void onDragStart(Engine::Ref<Engine::SceneObject> go, Engine::PointerEventData& event);
    void onDrag(Engine::Ref<Engine::SceneObject> go, Engine::PointerEventData& event);
    void onDragEnd(Engine::Ref<Engine::SceneObject> go, Engine::PointerEventData& event);
    /// Subscribes the three above, once however often it is called.
    void TakeDragsFrom(EventTriggerListener& listener);

    static void RegisterType();

protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnDisable() override;

private:
    struct Slot {
        Engine::Ref<Engine::RectTransform> Rect;
        Engine::Ref<ScrollViewProItem> Item;
        /// The data index of the last layout pass, valid or not.
        std::optional<int> Index;
    };

    struct Placement {
        float Along = 0;
        float Across = 0;
        float Scale = 1;
    };

    struct AngleTween {
        TweenValueType ValueType = TweenValueType::Angle;
        Method Easing = Method::LINEAR;
        float From = 0;
        float To = 0;
        float Elapsed = 0;
        float Duration = 0;
        UserCall Complete;
        UserCall NearComplete;
    };

    template <class T>
    void SetAndLayOut(T& setting, T value) {
        if (setting != value) {
            setting = value;
            updateAngle();
        }
    }

    [[nodiscard]] Engine::Ref<Engine::RectTransform> Window() const;
    [[nodiscard]] bool IsHorizontal() const noexcept;
    /// 1 when later items lie towards larger coordinates, else -1.
    [[nodiscard]] float Sense() const noexcept;
    [[nodiscard]] float AlongAxis(Engine::Vector2 vector) const noexcept;
    [[nodiscard]] bool AllItemsFit() const noexcept;
    [[nodiscard]] bool IsEmptyLoop() const noexcept { return connectBeginEnd && m_MaxNum <= 0; }
    [[nodiscard]] bool HasNothingToTurn() const noexcept { return m_Slots.empty() || IsEmptyLoop(); }
    [[nodiscard]] float LowerBound() const noexcept { return isDynamicList ? m_AngleMin - m_AngleSpace : m_AngleMin; }
    [[nodiscard]] bool IsBeyondAnEnd() const noexcept { return m_Angle > AngleMax || m_Angle < LowerBound(); }
    [[nodiscard]] float AngleOfItem(int index) const noexcept;
    [[nodiscard]] float ClampToItems(float angle) const noexcept;
    [[nodiscard]] int ItemAt(float angle) const noexcept;
    [[nodiscard]] int WrapIndex(int64_t index) const noexcept;

    void EnsureSlots();
    void InitListData();
    /// Works out the spacing and the bounds, and answers how many slots they call for.
    int Measure();
    int calcNormalListParams(float windowLength, float itemLength);
    void AddSlot();
    void JumpTo(float angle);

    void updateAngle() { set_angle(m_Angle); }
    void set_angle(float angle);
    void NotifyEdges(float angle);
    void LayOutStripSlot(size_t slot, float angle);
    void LayOutCycleSlot(size_t slot, float angle);
    [[nodiscard]] float StripPosition(float angle) const noexcept;
    [[nodiscard]] Placement ShadeListSlot(const Slot& slot, float angle, float stripPosition) const;
    [[nodiscard]] float AlignmentOffset(float along, float scale) const noexcept;
    [[nodiscard]] Engine::Vector3 LocalPositionOf(const Placement& placement) const noexcept;

    void tweenAngle(float time, float toAngle, Method tweenMethod, UserCall completeF = {},
                    UserCall nearCompleteF = {});
    /// A movement that ends where it is sent: no end brakes it.
    void SettleAt(float angle, float time);
    void tweenUpdate();
    void AdvanceTween(float deltaTime);
    void FinishTween(float deltaTime);

    /// Says whether the event is new here, and not one of those passed up that an object above sends back.
    bool PassUp(Engine::EventKind kind, Engine::PointerEventData& event);
    [[nodiscard]] float DraggedAngle(Engine::Vector2 pointer) const noexcept;
    void Throw(float draggedAngle);
    void Swipe(float fromX, float toX);
    void moveComplete();
    void nearComplete();
    void resetCurAngle();

    /// Where the first item is at the current position.
    static constexpr float AngleMax = 0;

    float m_Radius = 300;
    int m_ShowNum = 0;
    int m_MaxNum = 0;
    float m_FarScale = 0.5f;
    float m_NearScale = 1;
    float m_DragMult = 0;
    float m_SlideMult = 1;
    bool m_DistanceFollowScale = false;
    float m_OffsetAngle = 0;

    std::vector<Slot> m_Slots;
    float m_WindowLength = 0;
    float m_ItemLength = 0;
    float m_AngleSpace = 0;
    float m_AngleWindow = 0;
    float m_AngleMin = 0;
    /// What the tween or a jump has reached, and what was last laid out.
    float m_Angle = 0;
    float m_RealAngle = 0;
    /// Counts layout passes and rebuilds, so that a pass notices when a handler has overtaken it.
    uint32_t m_LayoutSerial = 0;
    bool m_OutStartTriggered = false;
    bool m_OutEndTriggered = false;

    AngleTween m_Tween;
    bool m_Tweening = false;
    uint32_t m_TweenSerial = 0;
    double m_LastStepTime = 0;
    /// A near-completion hook that has run once and runs again when a tween next completes.
    UserCall m_RepeatAtCompletion;
    /// Degrees in the last step, and the same for a second.
    float m_AngleSpeed = 0;
    float m_AngleTimeSpeed = 0;
    bool m_IsCompleteMove = false;

    /// The pointer of each accepted drag start that has not ended. One drag may arrive by several paths.
    std::vector<int> m_Drags;
    bool m_CanMove = true;
    /// What m_CanMove becomes when the last drag ends.
    bool m_CanMoveAfterDrag = true;
    bool m_PassingUp = false;
    float m_DragStartAngle = 0;
    float m_DragStartPosition = 0;
    int m_CurIndex = 0;
};

} // namespace KVN::UI
