#include "ui/widgets/list/ItemPool.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/Instantiate.h"
#include "ui/widgets/list/KVNLoopListViewItem.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace KVN::UI {
namespace {

using ItemRef = Engine::Ref<KVNLoopListViewItem>;

uint32_t s_CurItemIdCount = 0;

ItemRef TakeLastLiving(std::vector<ItemRef>& items) {
    ItemRef item;
    while (!item && !items.empty()) {
        item = items.back();
        items.pop_back();
    }
    return item;
}

} // namespace

void ItemPool::Init(Engine::Ref<Engine::SceneObject> prefab, float padding, float startPosOffset, int createCount,
                    Engine::RectTransform* parent) {
    m_PrefabName = prefab->Name();
    m_PrefabObj = prefab;
    m_ItemParent = parent;
    m_Padding = padding;
    m_StartPosOffset = startPosOffset;
    prefab->SetActive(false);
    for (int i = 0; i < createCount; ++i) {
        RecycleItemReal(CreateItem());
    }
}

ItemRef ItemPool::GetItem() {
    const auto id = static_cast<int>(++s_CurItemIdCount);
    ItemRef item = TakeLastLiving(m_TmpPooledItemList);
    if (!item) {
        item = TakeLastLiving(m_PooledItemList);
    }
    if (!item) {
        item = CreateItem();
    }
    item->GetSceneObject()->SetActive(true);
    item->SetPadding(m_Padding);
    item->SetItemId(id);
    return item;
}

void ItemPool::RecycleItem(ItemRef item) {
    if (std::ranges::find(m_TmpPooledItemList, item) == m_TmpPooledItemList.end()) {
        m_TmpPooledItemList.push_back(item);
    }
}

void ItemPool::ClearTmpRecycledItem() {
    // One at a time: an item that is switched off may call back into the list.
    while (!m_TmpPooledItemList.empty()) {
        const ItemRef item = m_TmpPooledItemList.front();
        m_TmpPooledItemList.erase(m_TmpPooledItemList.begin());
        RecycleItemReal(item);
    }
}

void ItemPool::DestroyAllItem() {
    ClearTmpRecycledItem();
    for (const ItemRef& item : std::exchange(m_PooledItemList, {})) {
        if (item) {
            Engine::DestroyImmediate(item->GetSceneObject());
        }
    }
}

ItemRef ItemPool::CreateItem() const {
    const auto object =
        Engine::Instantiate(m_PrefabObj, Engine::Vector3(0), Engine::Quaternion(1, 0, 0, 0), m_ItemParent);
    object->SetActive(true);
    const ItemRef item = object->GetComponent<KVNLoopListViewItem>();
    item->ResetPlacement();
    item->SetItemPrefabName(m_PrefabName);
    item->SetStartPosOffset(m_StartPosOffset);
    return item;
}

void ItemPool::RecycleItemReal(ItemRef item) {
    if (item) {
        item->GetSceneObject()->SetActive(false);
        m_PooledItemList.push_back(item);
    }
}

} // namespace KVN::UI
