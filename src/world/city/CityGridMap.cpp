/*
 * Ties together the ground grid, the building grid, the hotspot grid and the path grid of one city
 * map, and keeps one such controller per player. `Reset` builds the grids in dependency order and
 * connects them through callbacks that read the ground and buildings live. Placement queries ask
 * the ground first and the buildings second. Successful building changes flag the path grid for a
 * rebuild instead of rebuilding it on the spot. Until a `Reset` has succeeded, queries that depend
 * on the grids decline.
 */
#include "world/city/CityGridMap.h"

#include "core/log/D.h"

#include <string>

namespace Logic {
namespace {

// Where to look for a walkable cell: the cell itself, then its neighbours from the west round the compass.
constexpr int SearchOffsets[9][2] = {{0, 0}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}};

bool CheckArguments(int32_t width, int32_t height, const std::vector<int32_t>* gridData) {
    const char* problem = nullptr;
    if (width < 1) {
        problem = "width le 0.";
    } else if (height < 1) {
        problem = "height le 0.";
    } else if (!gridData) {
        // The product is reached only once both sizes are known to be at least 1, so the
        // conversions to size_t cannot turn a negative into a huge number.
        problem = "pGridList is null.";
    } else if (gridData->size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        problem = "pGridList count not equal width * height";
    }
    if (problem) {
        KVN::D::Error(problem);
        KVN::D::Error("Failed to reset city grid map, illegal arguments");
        return false;
    }
    return true;
}

} // namespace

bool CityGridMap::Init(int32_t width, int32_t height, const std::vector<int32_t>* pGridList,
                       CMPathFindGrid::PostProcess postProcess) {
    if (!Reset(width, height, pGridList, std::move(postProcess))) {
        KVN::D::Error("CMCtrl Init failed.");
        return false;
    }
    return true;
}

bool CityGridMap::Reset(int32_t width, int32_t height, const std::vector<int32_t>* gridData,
                        CMPathFindGrid::PostProcess postProcess) {
    // Bad arguments are turned away before any member changes, so a map that was already loaded
    // stays in use.
    if (!CheckArguments(width, height, gridData)) {
        return false;
    }
    // Lowered before the first grid is replaced and raised only at the very end, so a failure
    // halfway leaves the controller marked as not ready.
    m_Ready = false;
    m_MapWidth = width;
    m_MapHeight = height;
    const auto failed = [](const char* grid) {
        KVN::D::Error(std::string("[CMCtrl] Reset failed. ") + grid + " init error.");
        return false;
    };
    m_RawGrid = NewRawGrid();
    if (!m_RawGrid || !m_RawGrid->Init(width, height, gridData)) {
        return failed("m_RawGrid");
    }
    m_BuildingGrid = NewBuildingGrid();
    if (!m_BuildingGrid || !m_BuildingGrid->Init(width, height)) {
        return failed("m_BuildingGrid");
    }
    m_HotspotGrid = NewHotspotGrid();
    if (!m_HotspotGrid || !m_HotspotGrid->Init(width, height)) {
        return failed("m_HotspotGrid");
    }
    m_PathFindGrid = NewPathFindGrid();
    if (!m_PathFindGrid || !m_PathFindGrid->Init(width, height)) {
        return failed("m_PathFindGrid");
    }
    m_PathFinder = NewPathFinder();
    // The finder is given a plain pointer to the path grid, which therefore has to exist first and
    // must not be replaced without a new finder.
    if (!m_PathFinder || !m_PathFinder->Init(m_PathFindGrid.get())) {
        return failed("m_PathFinder");
    }

    // The callbacks below hold these plain pointers, so later building changes are seen without
    // registering again. It also means the ground and building grids must be replaced together
    // with the hotspot and path grids, as happens here.
    CMRawGrid* raw = m_RawGrid.get();
    CMBuildingGrid* buildings = m_BuildingGrid.get();
    m_HotspotGrid->AddCellValidation(
        [raw](int32_t x, int32_t y) { return raw->GetCellType(x, y) == CMRawGrid::TCommon; });
    m_HotspotGrid->AddCellValidation(
        [buildings](int32_t x, int32_t y) { return buildings->GetCellType(x, y) == CMBuildingGrid::TSpace; });
    m_PathFindGrid->AddCellValidation(
        [raw](int32_t x, int32_t y) { return raw->GetCellType(x, y) == CMRawGrid::TDeadSpace; });
    // What is registered is a factory: each call returns a new iterator with its own `next`
    // starting at 0, so every pass sees all the buildings. An iterator skips those that do not
    // block paths and ends with null. For blocking, open, blocking it gives the first, the third,
    // then null.
    m_PathFindGrid->AddObstacleRectItor([buildings]() -> CMPathFindGrid::ObstacleRectItor {
        return [buildings, next = size_t{0}]() mutable -> const CMRect* {
            const auto& map = buildings->BuildingMap();
            while (next < map.size()) {
                const CMBuildingInfo& info = (map.begin() + static_cast<ptrdiff_t>(next++))->second;
                if (info.IsPathBlock()) {
                    return &info.Rect();
                }
            }
            return nullptr;
        };
    });
    // An empty function is not registered.
    if (postProcess) {
        m_PathFindGrid->AddPostProcess(std::move(postProcess));
    }
    // A new map is read through a fresh rebuild, not as the all-wall grid it starts as.
    m_PathFindGrid->NeedUpdate = true;
    m_Ready = true;
    return true;
}

void CityGridMap::MarkDirty() {
    // The path grid does not exist before the first `Reset`.
    if (m_PathFindGrid) {
        m_PathFindGrid->NeedUpdate = true;
    }
}

// Uses the grids without a readiness test, so the caller has to make it first.
bool CityGridMap::IsCommonAndFree(const CMRect& rect, const std::vector<CMRect>& excluded) const {
    return m_RawGrid->IsAllTypeInRect(CMRawGrid::TCommon, rect) &&
           m_BuildingGrid->IsAllSpaceInRectExcludeList(rect, excluded);
}

bool CityGridMap::CanPlaceRect(const CMRect* oldRect, const CMRect* newRect) {
    // An unmoved rectangle is accepted before anything else is looked at, even when the map is not
    // ready or both pointers are null.
    if (SameRect(oldRect, newRect)) {
        return true;
    }
    if (!Ready() || !newRect) {
        return false;
    }
    // The first answer stands: ground that is not common is not looked at for buildings.
    return m_RawGrid->IsAllTypeInRect(CMRawGrid::TCommon, *newRect) &&
           m_BuildingGrid->IsAllSpaceInRect(*newRect, oldRect);
}

bool CityGridMap::IsSpaceInRect(const CMRect* rect, const CMRect* excludeRect) {
    return Ready() && rect && m_BuildingGrid->IsAllSpaceInRect(*rect, excludeRect);
}

bool CityGridMap::CanPlaceRectArray(const std::vector<CMRect>* oldRectList, const std::vector<CMRect>* newRectList) {
    if (!Ready() || !oldRectList || !newRectList || oldRectList->size() != newRectList->size()) {
        return false;
    }
    // The whole old list is excluded for each new rectangle, so the members of a group may move
    // onto one another's former cells. Only the list lengths must agree; entries are not paired by
    // position. Two empty lists give true.
    for (const CMRect& rect : *newRectList) {
        if (!IsCommonAndFree(rect, *oldRectList)) {
            return false;
        }
    }
    return true;
}

bool CityGridMap::CanSwapBuildingRect(const CMRect* oldRect, const CMRect* newRect, int64_t& buildingID) {
    // Set first, so that every early return reports 0. True with 0 for an unmoved rectangle means
    // that there is nothing to swap with.
    buildingID = 0;
    if (SameRect(oldRect, newRect)) {
        return true;
    }
    if (!Ready() || !newRect || !m_RawGrid->IsAllTypeInRect(CMRawGrid::TCommon, *newRect)) {
        return false;
    }
    return m_BuildingGrid->IsSwapBuildingRect(*newRect, buildingID);
}

bool CityGridMap::CanPlaceBuilding(const CMRect* oldRect, const CMRect* newRect) {
    return CanPlaceRect(oldRect, newRect);
}

std::optional<CMPlaceholder> CityGridMap::GetRecommendPlace(const CMRect* hotspot, const CMRect* buildingRect,
                                                            const CMRect* viewRect) {
    if (!Ready()) {
        return std::nullopt;
    }
    return m_HotspotGrid->GetRecommendPlace(hotspot, buildingRect, viewRect);
}

bool CityGridMap::PlaceBuilding(int64_t buildingID, const CMRect* rect, BuildingCollisionClass collisionClass,
                                BuildingPathFindingClass pathFindingClass, bool ignoreCollision) {
    // A building of this class can be placed only when the caller ignores collisions.
    if (collisionClass == BuildingCollisionClass::DoNot && !ignoreCollision) {
        return false;
    }
    if (!Ready() || !rect) {
        return false;
    }
    // A building that is already on the map is treated as a move: its present rectangle becomes
    // the old one, and placing it again where it stands passes the check. Ignoring collisions
    // skips the ground test as well as the building test.
    const CMBuildingInfo* current = m_BuildingGrid->GetBuildingInfo(buildingID);
    if (!ignoreCollision && !CanPlaceBuilding(current ? &current->Rect() : nullptr, rect)) {
        return false;
    }
    const CMBuildingInfo info(buildingID, *rect, pathFindingClass == BuildingPathFindingClass::Do);
    if (!m_BuildingGrid->AddBuilding(&info)) {
        return false;
    }
    MarkDirty();
    return true;
}

bool CityGridMap::SwapBuilding(int64_t id1, int64_t id2, const CMBuildingInfo* info1, const CMBuildingInfo* info2) {
    // Missing infos, a map that is not ready and a refusal by the building grid all end in the
    // same logged failure, without marking the path grid.
    if (!Ready() || !info1 || !info2 || !m_BuildingGrid->SwapBuilding(id1, id2, *info1, *info2)) {
        KVN::D::Error("[CMCtrl] SwapBuilding failed. id1={0} id2={1}", id1, id2);
        return false;
    }
    MarkDirty();
    return true;
}

bool CityGridMap::RemoveBuilding(int64_t buildingID) {
    if (!Ready() || !m_BuildingGrid->RemoveBuilding(buildingID)) {
        return false;
    }
    MarkDirty();
    return true;
}

bool CityGridMap::RemoveBuilding(const CMBuildingInfo* info) {
    // Only the ID is used; the rectangle held in `info` is not compared with the stored one.
    return info && RemoveBuilding(info->ID());
}

void CityGridMap::ClearRect(const CMRect& rect) {
    if (!Ready()) {
        return;
    }
    m_BuildingGrid->ClearGird(rect);
    // Marked even if the rectangle held no building, since no result is taken from the clearing.
    MarkDirty();
}

int32_t CityGridMap::GetBuildingGridType(int32_t x, int32_t y) const {
    // Answers from the ground grid, so placed buildings do not affect the result.
    return Ready() ? m_RawGrid->GetCellType(x, y) : CMDyeableGrid::InvalidGridType;
}

bool CityGridMap::IsGridWalkable(int32_t x, int32_t y) {
    return Ready() && m_PathFindGrid->IsWalkableInGridPos(x, y);
}

bool CityGridMap::TryFindWalkableGridPos(int32_t x, int32_t y, Engine::Vector2Int& result) {
    // On failure the caller gets the starting cell back. If 5, 5 and 4, 5 are blocked but 4, 6 is
    // walkable, the third offset makes the result 4, 6. The search goes no further than the eight
    // neighbours.
    result = {x, y};
    for (const auto& offset : SearchOffsets) {
        // Added in 64 bits, because a coordinate at the int32 limit would overflow in a signed
        // 32-bit sum.
        const auto nx = static_cast<int32_t>(int64_t{x} + offset[0]);
        const auto ny = static_cast<int32_t>(int64_t{y} + offset[1]);
        if (IsGridWalkable(nx, ny)) {
            result = {nx, ny};
            return true;
        }
    }
    return false;
}

void CityGridMap::FindPath(Engine::Vector2Int start, Engine::Vector2Int end,
                           std::vector<Engine::Vector2Int>* pathsResult) {
    FindPath(start.x, start.y, end.x, end.y, pathsResult);
}

void CityGridMap::FindPath(int32_t startX, int32_t startY, int32_t endX, int32_t endY,
                           std::vector<Engine::Vector2Int>* pathsResult) {
    const auto inside = [this](int32_t x, int32_t y) { return x >= 0 && x < m_MapWidth && y >= 0 && y < m_MapHeight; };
    if (!Ready() || !pathsResult || !inside(startX, startY) || !inside(endX, endY)) {
        return;
    }
    // The finder works on doubled coordinates: map cell 3, 4 is passed as 6, 8. The bounds test
    // above is made in map cells, before doubling. A refused call leaves the result vector
    // untouched.
    m_PathFinder->FindPath(2 * startX, 2 * startY, 2 * endX, 2 * endY, *pathsResult);
}

bool CMMgr::s_HasInited = false;

void CMMgr::Init() {
    if (s_HasInited) {
        return;
    }
    // Replaces any registry that `GetCtrl` made earlier, so call this before asking for
    // controllers. Repeated calls return above and keep the registry.
    m_CityMapCtrlMap.emplace();
    s_HasInited = true;
}

void CMMgr::DeInit() {
    // Drops the registry's shared ownership of the controllers, so references obtained from
    // `GetCtrl` must not be used afterwards unless something else keeps their controller alive.
    m_CityMapCtrlMap.reset();
    s_HasInited = false;
}

CityGridMap& CMMgr::GetCtrl(int64_t playerID) {
    // Asked before Init, the registry is made on the spot rather than failing the caller.
    if (!m_CityMapCtrlMap) {
        m_CityMapCtrlMap.emplace();
    }
    if (auto* found = m_CityMapCtrlMap->Find(playerID)) {
        return **found;
    }
    // An unknown player gets a new controller, registered at once so that the next call finds the
    // same one. It has no map until its own `Init` or `Reset` succeeds.
    return *m_CityMapCtrlMap->Set(playerID, std::make_shared<CityGridMap>());
}

} // namespace Logic
