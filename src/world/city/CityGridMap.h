// A city's grid as game code sees it: terrain, buildings, recommended places, walkability and paths of one map, and
// one such map per player.
#pragma once

#include "base/OrderedMap.h"
#include "core/singletons/Singleton.h"
#include "world/city/CMGrids.h"
#include "world/city/CMHotspotGrid.h"
#include "world/city/CMPathFind.h"

#include <memory>
#include <optional>
#include <vector>

namespace Logic {

/// Unusable until `Init` or `Reset` has given true; until then every query gives its failure value.
class CityGridMap {
public:
    virtual ~CityGridMap() = default;

    /// `gridData` holds width × height terrain codes column by column; `postProcess`, if set, runs on the path cells
    /// after every rebuild of the walk map.
    bool Init(int32_t width, int32_t height, const std::vector<int32_t>* pGridList,
              CMPathFindGrid::PostProcess postProcess = {});
    /// Builds every grid anew; the walk map is marked dirty, so that it reflects the new terrain on its next read.
    virtual bool Reset(int32_t width, int32_t height, const std::vector<int32_t>* gridData,
                       CMPathFindGrid::PostProcess postProcess);
    void MarkDirty();

    /// True when the two are equal; otherwise `newRect` must be common ground and free outside `oldRect`.
    virtual bool CanPlaceRect(const CMRect* oldRect, const CMRect* newRect);
    virtual bool IsSpaceInRect(const CMRect* rect, const CMRect* excludeRect);
    /// For moving a group at once: each new rectangle common ground and free outside all the old ones.
    virtual bool CanPlaceRectArray(const std::vector<CMRect>* oldRectList, const std::vector<CMRect>* newRectList);
    virtual bool CanSwapBuildingRect(const CMRect* oldRect, const CMRect* newRect, int64_t& buildingID);
    virtual bool CanPlaceBuilding(const CMRect* oldRect, const CMRect* newRect);

    [[nodiscard]] std::optional<CMPlaceholder> GetRecommendPlace(const CMRect* hotspot, const CMRect* buildingRect,
                                                                 const CMRect* viewRect);
    bool PlaceBuilding(int64_t buildingID, const CMRect* rect, BuildingCollisionClass collisionClass,
                       BuildingPathFindingClass pathFindingClass, bool ignoreCollision);
    /// Exchanges two buildings of one size; `info1` and `info2` carry the new footprints. Marks the walk map dirty.
    bool SwapBuilding(int64_t id1, int64_t id2, const CMBuildingInfo* info1, const CMBuildingInfo* info2);
    bool RemoveBuilding(int64_t buildingID);
    bool RemoveBuilding(const CMBuildingInfo* info);
    void ClearRect(const CMRect& rect);

    /// The terrain code, −1 outside.
    [[nodiscard]] int32_t GetBuildingGridType(int32_t x, int32_t y) const;
    [[nodiscard]] bool IsGridWalkable(int32_t x, int32_t y);
    /// The cell itself or the first walkable neighbour, west first and then round the compass.
    bool TryFindWalkableGridPos(int32_t x, int32_t y, Engine::Vector2Int& result);
    /// In map cells; the path comes back in path cells, twice the map's resolution. Coordinates outside the map, no
    /// path, or start equal to end leave `pathsResult` as it was.
    void FindPath(Engine::Vector2Int start, Engine::Vector2Int end, std::vector<Engine::Vector2Int>* pathsResult);
    void FindPath(int32_t startX, int32_t startY, int32_t endX, int32_t endY,
                  std::vector<Engine::Vector2Int>* pathsResult);

    [[nodiscard]] int32_t MapWidth() const noexcept { return m_MapWidth; }
    [[nodiscard]] int32_t MapHeight() const noexcept { return m_MapHeight; }
    [[nodiscard]] const CMBuildingGrid* BuildingGrid() const noexcept { return m_BuildingGrid.get(); }
    [[nodiscard]] CMPathFindGrid* PathFindGrid() noexcept { return m_PathFindGrid.get(); }

protected:
    virtual std::unique_ptr<CMRawGrid> NewRawGrid() { return std::make_unique<CMRawGrid>(); }
    virtual std::unique_ptr<CMBuildingGrid> NewBuildingGrid() { return std::make_unique<CMBuildingGrid>(); }
    virtual std::unique_ptr<CMHotspotGrid> NewHotspotGrid() { return std::make_unique<CMHotspotGrid>(); }
    virtual std::unique_ptr<CMPathFindGrid> NewPathFindGrid() { return std::make_unique<CMPathFindGrid>(); }
    virtual std::unique_ptr<CMPathFinder> NewPathFinder() { return std::make_unique<CMPathFinder>(); }

    std::unique_ptr<CMRawGrid> m_RawGrid;
    std::unique_ptr<CMBuildingGrid> m_BuildingGrid;
    std::unique_ptr<CMHotspotGrid> m_HotspotGrid;
    std::unique_ptr<CMPathFindGrid> m_PathFindGrid;
    std::unique_ptr<CMPathFinder> m_PathFinder;
    int32_t m_MapWidth = 0;
    int32_t m_MapHeight = 0;

private:
    /// Every grid built by the last `Reset`, which succeeded.
    [[nodiscard]] bool Ready() const noexcept { return m_Ready; }
    [[nodiscard]] bool IsCommonAndFree(const CMRect& rect, const std::vector<CMRect>& excluded) const;

    bool m_Ready = false;
};

/// One city map per player, made on first request and initialised by the caller.
class CMMgr : public KVN::Utility::Singleton<CMMgr> {
public:
    void Init();
    void DeInit();
    virtual ~CMMgr() = default;
    virtual CityGridMap& GetCtrl(int64_t playerID);

protected:
    CMMgr() = default;
    friend class KVN::Utility::Singleton<CMMgr>;

private:
    static bool s_HasInited;
    std::optional<Base::OrderedMap<int64_t, std::shared_ptr<CityGridMap>>> m_CityMapCtrlMap;
};

} // namespace Logic
