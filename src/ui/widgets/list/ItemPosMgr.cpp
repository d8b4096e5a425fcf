#include "ui/widgets/list/ItemPosMgr.h"

#include "base/Exception.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace KVN::UI {
namespace {

constexpr int BlocksPerLazyUpdate = 2;

void CheckIndex(int index, int count) {
    if (index < 0 || index >= count) {
        throw Base::ArgumentOutOfRangeException("The list has no entry with this index.");
    }
}

/// Which of `count` adjoining spans holds `pos`, ends included; -1 for none.
template <class SpanAt>
int FindSpan(int count, float pos, SpanAt spanAt) {
    for (int low = 0, high = count - 1; low <= high;) {
        const int mid = (low + high) / 2;
        const auto [start, end] = spanAt(mid);
        if (start <= pos && pos <= end) {
            return mid;
        }
        if (pos > end) {
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return -1;
}

} // namespace

KVNItemSizeGroup::KVNItemSizeGroup(int index, float itemDefaultSize)
    : groupSize(itemDefaultSize * Capacity), groupIndex(index), m_DirtyBeginIndex(itemDefaultSize != 0 ? 0 : Capacity) {
    m_ItemSizeArray.fill(itemDefaultSize);
}

void KVNItemSizeGroup::SetItemCount(int count) {
    count = std::clamp(count, 0, Capacity);
    if (std::exchange(m_ItemCount, count) != count) {
        groupSize = std::accumulate(m_ItemSizeArray.begin(), m_ItemSizeArray.begin() + count, 0.0f);
    }
}

float KVNItemSizeGroup::SetItemSize(int index, float size) {
    CheckIndex(index, m_ItemCount);
    const float change = size - std::exchange(m_ItemSizeArray[index], size);
    if (change != 0) {
        m_DirtyBeginIndex = std::min(m_DirtyBeginIndex, index);
        groupSize += change;
    }
    return change;
}

float KVNItemSizeGroup::GetItemStartPos(int index) const {
    CheckIndex(index, m_ItemCount);
    return groupStartPos + m_ItemStartPosArray[index];
}

int KVNItemSizeGroup::GetItemIndexByPos(float pos) const {
    return FindSpan(m_ItemCount, pos, [this](int i) {
        return std::pair(m_ItemStartPosArray[i], m_ItemStartPosArray[i] + m_ItemSizeArray[i]);
    });
}

void KVNItemSizeGroup::UpdateAllItemStartPos() {
    if (!IsDirty()) {
        return;
    }
    for (int i = std::max(m_DirtyBeginIndex, 1); i < m_ItemCount; ++i) {
        m_ItemStartPosArray[i] = m_ItemStartPosArray[i - 1] + m_ItemSizeArray[i - 1];
    }
    m_DirtyBeginIndex = m_ItemCount;
}

void ItemPosMgr::SetItemMaxCount(int maxCount) {
    const int needed = maxCount > 0 ? (maxCount - 1) / ItemMaxCountPerGroup + 1 : 0;
    while (std::ssize(m_ItemSizeGroupList) > needed) {
        m_ItemSizeGroupList.pop_back();
    }
    for (auto index = static_cast<int>(m_ItemSizeGroupList.size()); index < needed; ++index) {
        m_ItemSizeGroupList.emplace_back(index, m_ItemDefaultSize);
    }
    m_DirtyBeginIndex = 0;
    totalSize = 0;
    for (KVNItemSizeGroup& group : m_ItemSizeGroupList) {
        group.SetItemCount(std::min(maxCount - group.groupIndex * ItemMaxCountPerGroup, ItemMaxCountPerGroup));
        totalSize += group.groupSize;
    }
}

void ItemPosMgr::SetItemSize(int itemIndex, float size) {
    KVNItemSizeGroup& group = GroupOf(itemIndex);
    const float change = group.SetItemSize(itemIndex % ItemMaxCountPerGroup, size);
    if (change != 0) {
        m_DirtyBeginIndex = std::min(m_DirtyBeginIndex, group.groupIndex);
        totalSize += change;
    }
}

float ItemPosMgr::GetItemPos(int itemIndex) {
    Update(true);
    return GroupOf(itemIndex).GetItemStartPos(itemIndex % ItemMaxCountPerGroup);
}

void ItemPosMgr::GetItemIndexAndPosAtGivenPos(float pos, int& index, float& itemPos) {
    Update(true);
    index = 0;
    itemPos = 0;
    const int hit = FindSpan(static_cast<int>(m_ItemSizeGroupList.size()), pos, [this](int i) {
        return std::pair(m_ItemSizeGroupList[i].groupStartPos, m_ItemSizeGroupList[i].groupEndPos);
    });
    if (hit < 0) {
        return;
    }
    const KVNItemSizeGroup& group = m_ItemSizeGroupList[hit];
    int local = group.GetItemIndexByPos(pos - group.groupStartPos);
    if (local < 0) {
        // Far down a list, rounding can leave a sliver between a block's last entry and its end.
        local = group.ItemCount() - 1;
    }
    index = hit * ItemMaxCountPerGroup + local;
    itemPos = group.GetItemStartPos(local);
}

void ItemPosMgr::Update(bool updateAll) {
    const auto count = static_cast<int>(m_ItemSizeGroupList.size());
    for (int done = 0; m_DirtyBeginIndex < count && (updateAll || done < BlocksPerLazyUpdate); ++done) {
        const int index = m_DirtyBeginIndex++;
        KVNItemSizeGroup& group = m_ItemSizeGroupList[index];
        group.UpdateAllItemStartPos();
        group.groupStartPos = index == 0 ? 0 : m_ItemSizeGroupList[index - 1].groupEndPos;
        group.groupEndPos = group.groupStartPos + group.groupSize;
    }
}

KVNItemSizeGroup& ItemPosMgr::GroupOf(int itemIndex) {
    const int group = itemIndex < 0 ? -1 : itemIndex / ItemMaxCountPerGroup;
    CheckIndex(group, static_cast<int>(m_ItemSizeGroupList.size()));
    return m_ItemSizeGroupList[group];
}

} // namespace KVN::UI
