#pragma once

#include <array>
#include <limits>
#include <vector>

namespace KVN::UI {

/// The sizes of one block of a list's entries. Indices count from the block's first entry.
class KVNItemSizeGroup {
public:
    static constexpr int Capacity = 100;

    KVNItemSizeGroup(int index, float itemDefaultSize);

    float groupSize;
    /// Kept by the manager, and stale until its next update.
    float groupStartPos = 0;
    float groupEndPos = 0;
    int groupIndex;

    [[nodiscard]] int ItemCount() const noexcept { return m_ItemCount; }
    /// Sizes beyond the count are kept, and count again when it grows.
    void SetItemCount(int count);
    /// Answers by how much the size changed.
    float SetItemSize(int index, float size);
    /// From the start of the whole list.
    [[nodiscard]] float GetItemStartPos(int index) const;
    /// `pos` counts from the start of the block. Answers -1 for one outside it.
    [[nodiscard]] int GetItemIndexByPos(float pos) const;

    [[nodiscard]] bool IsDirty() const noexcept { return m_DirtyBeginIndex < m_ItemCount; }
    void UpdateAllItemStartPos();

private:
    std::array<float, Capacity> m_ItemSizeArray{};
    std::array<float, Capacity> m_ItemStartPosArray{};
    int m_ItemCount = Capacity;
    int m_DirtyBeginIndex;
};

/// Knows where each entry of a list starts, as a distance from its start edge. A change of size costs the same in any
/// list, because the positions behind it are worked out only when needed.
/// An index outside the list throws ArgumentOutOfRangeException.
class ItemPosMgr {
public:
    static constexpr int ItemMaxCountPerGroup = KVNItemSizeGroup::Capacity;

    /// Entries that were never measured have this size.
    explicit ItemPosMgr(float itemDefaultSize) noexcept : m_ItemDefaultSize(itemDefaultSize) {}

    float totalSize = 0;

    void SetItemMaxCount(int maxCount);
    void SetItemSize(int itemIndex, float size);
    [[nodiscard]] float GetItemPos(int itemIndex);
    /// Gives 0 and 0 for a position outside the list.
    void GetItemIndexAndPosAtGivenPos(float pos, int& index, float& itemPos);
    /// Without `updateAll`, catches up on two blocks at most.
    void Update(bool updateAll);

private:
    [[nodiscard]] KVNItemSizeGroup& GroupOf(int itemIndex);

    std::vector<KVNItemSizeGroup> m_ItemSizeGroupList;
    int m_DirtyBeginIndex = std::numeric_limits<int>::max();
    float m_ItemDefaultSize;
};

} // namespace KVN::UI
