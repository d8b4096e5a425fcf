#pragma once

#include "platform/engine/Ref.h"

#include <string>
#include <vector>

namespace Engine {
class RectTransform;
class SceneObject;
} // namespace Engine

namespace KVN::UI {

class KVNLoopListViewItem;

/// The items made from one template. One that comes back stays active until ClearTmpRecycledItem, so that handing it
/// out again in the same frame costs nothing.
class ItemPool {
public:
    /// Deactivates the template, which must carry a KVNLoopListViewItem.
    void Init(Engine::Ref<Engine::SceneObject> prefab, float padding, float startPosOffset, int createCount,
              Engine::RectTransform* parent);
    [[nodiscard]] const std::string& PrefabName() const noexcept { return m_PrefabName; }

    /// Active, and with an id that no item has had before.
    [[nodiscard]] Engine::Ref<KVNLoopListViewItem> GetItem();
    void RecycleItem(Engine::Ref<KVNLoopListViewItem> item);
    void ClearTmpRecycledItem();
    /// Spares those that are handed out.
    void DestroyAllItem();

private:
    [[nodiscard]] Engine::Ref<KVNLoopListViewItem> CreateItem() const;
    void RecycleItemReal(Engine::Ref<KVNLoopListViewItem> item);

    Engine::Ref<Engine::SceneObject> m_PrefabObj;
    std::string m_PrefabName;
    float m_Padding = 0;
    float m_StartPosOffset = 0;
    std::vector<Engine::Ref<KVNLoopListViewItem>> m_TmpPooledItemList;
    std::vector<Engine::Ref<KVNLoopListViewItem>> m_PooledItemList;
    Engine::Ref<Engine::RectTransform> m_ItemParent;
};

} // namespace KVN::UI
