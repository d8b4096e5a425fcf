#pragma once

#include "base/Value.h"
#include "platform/ui/canvas/RectTransform.h"

#include <string>
#include <utility>

namespace KVN::UI {

class KVNLoopListView;

/// A recycling list's handle on one item. Its geometry throws NullReferenceException until a list has handed it out.
class KVNLoopListViewItem : public Engine::Component {
public:
    [[nodiscard]] Engine::Ref<KVNLoopListView> Parent() const noexcept { return m_Parent; }
    void SetParent(Engine::Ref<KVNLoopListView> list) noexcept { m_Parent = list; }
    /// The entry it shows.
    [[nodiscard]] int ItemIndex() const noexcept { return m_ItemIndex; }
    void SetItemIndex(int value) noexcept { m_ItemIndex = value; }
    /// New each time it is handed out.
    [[nodiscard]] int ItemId() const noexcept { return m_ItemId; }
    void SetItemId(int value) noexcept { m_ItemId = value; }
    [[nodiscard]] const std::string& ItemPrefabName() const noexcept { return m_ItemPrefabName; }
    void SetItemPrefabName(std::string value) { m_ItemPrefabName = std::move(value); }
    /// The space after it.
    [[nodiscard]] float Padding() const noexcept { return m_Padding; }
    void SetPadding(float value) noexcept { m_Padding = value; }
    /// Its position across the list.
    [[nodiscard]] float StartPosOffset() const noexcept { return m_StartPosOffset; }
    void SetStartPosOffset(float value) noexcept { m_StartPosOffset = value; }
    /// The recycling pass that fetched it.
    [[nodiscard]] int ItemCreatedCheckFrameCount() const noexcept { return m_ItemCreatedCheckFrameCount; }
    void SetItemCreatedCheckFrameCount(int value) noexcept { m_ItemCreatedCheckFrameCount = value; }
    /// How far up or right the content had to move to snap to it, when the last snap began.
    [[nodiscard]] float DistanceWithViewPortSnapCenter() const noexcept { return m_DistanceWithViewPortSnapCenter; }
    void SetDistanceWithViewPortSnapCenter(float value) noexcept { m_DistanceWithViewPortSnapCenter = value; }

    // For the caller. They keep their values when the item is recycled.
    [[nodiscard]] const Base::Value& UserObjectData() const noexcept { return m_UserObjectData; }
    void SetUserObjectData(Base::Value value) { m_UserObjectData = std::move(value); }
    [[nodiscard]] int UserIntData1() const noexcept { return m_UserIntData1; }
    void SetUserIntData1(int value) noexcept { m_UserIntData1 = value; }
    [[nodiscard]] int UserIntData2() const noexcept { return m_UserIntData2; }
    void SetUserIntData2(int value) noexcept { m_UserIntData2 = value; }
    [[nodiscard]] const std::string& UserStringData1() const noexcept { return m_UserStringData1; }
    void SetUserStringData1(std::string value) { m_UserStringData1 = std::move(value); }
    [[nodiscard]] const std::string& UserStringData2() const noexcept { return m_UserStringData2; }
    void SetUserStringData2(std::string value) { m_UserStringData2 = std::move(value); }
    [[nodiscard]] bool IsInitHandlerCalled() const noexcept { return m_IsInitHandlerCalled; }
    void SetIsInitHandlerCalled(bool value) noexcept { m_IsInitHandlerCalled = value; }

    [[nodiscard]] Engine::Ref<Engine::RectTransform> CachedRectTransform() const;
    /// Edges in the content's space; 0 for those across the list.
    [[nodiscard]] float TopY() const { return Edges(Engine::VerticalAxis).second; }
    [[nodiscard]] float BottomY() const { return Edges(Engine::VerticalAxis).first; }
    [[nodiscard]] float LeftX() const { return Edges(Engine::HorizontalAxis).first; }
    [[nodiscard]] float RightX() const { return Edges(Engine::HorizontalAxis).second; }
    [[nodiscard]] float ItemSize() const;
    [[nodiscard]] float ItemSizeWithPadding() const { return ItemSize() + m_Padding; }
    /// From the viewport's start edge. Only for lists that run down or to the right.
    [[nodiscard]] float Offset() const;
    /// Whether all of it shows; always true in a horizontal list. `scaleFactor` is the canvas's scale.
    [[nodiscard]] bool IsInViewPort(float scaleFactor) const;

    void ForceRebuildLayout() const;
    /// Unscaled, unturned and at its anchor.
    void ResetPlacement() const;

    static void RegisterType();

private:
    /// The lower and the upper one.
    [[nodiscard]] std::pair<float, float> Edges(Engine::Axis axis) const;

    Engine::Ref<KVNLoopListView> m_Parent;
    mutable Engine::Ref<Engine::RectTransform> m_CachedRectTransform;
    int m_ItemIndex = -1;
    int m_ItemId = -1;
    std::string m_ItemPrefabName;
    float m_Padding = 0;
    float m_StartPosOffset = 0;
    int m_ItemCreatedCheckFrameCount = 0;
    float m_DistanceWithViewPortSnapCenter = 0;
    Base::Value m_UserObjectData;
    int m_UserIntData1 = 0;
    int m_UserIntData2 = 0;
    std::string m_UserStringData1;
    std::string m_UserStringData2;
    bool m_IsInitHandlerCalled = false;
};

} // namespace KVN::UI
