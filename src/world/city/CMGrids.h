// The two grids that decide whether something may stand on a cell: the map's terrain and the placed buildings.
#pragma once

#include "base/OrderedMap.h"
#include "world/city/CMRect.h"

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace Logic {

/// The terrain, as the map data gives it; it never changes after `Init`.
class CMRawGrid {
public:
    static constexpr int32_t TNone = 0, TCommon = 1, TNoPlacement = 2, TDeadSpace = 3;

    virtual ~CMRawGrid() = default;

    /// `gridData` holds Width × Height codes column by column: element k is cell (k ÷ Height, k mod Height).
    bool Init(int32_t width, int32_t height, const std::vector<int32_t>* gridData);

    [[nodiscard]] int32_t Width() const noexcept { return m_Width; }
    [[nodiscard]] int32_t Height() const noexcept { return m_Height; }
    /// −1 outside.
    [[nodiscard]] int32_t GetCellType(int32_t x, int32_t y) const noexcept;
    [[nodiscard]] bool HasSpecialTypeInRect(int32_t type, const CMRect& rect) const noexcept;
    /// Cells outside read −1 and so fail; a rectangle without cells passes.
    [[nodiscard]] bool IsAllTypeInRect(int32_t type, const CMRect& rect) const noexcept;

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    std::optional<CMDyeableGrid> m_Grid;
};

/// A placed building: its footprint and whether paths go around it.
class CMBuildingInfo {
public:
    CMBuildingInfo(int64_t id, const CMRect& rect, bool isPathBlock)
        : m_ID(id), m_Rect(rect), m_IsPathBlock(isPathBlock) {}

    [[nodiscard]] int64_t ID() const noexcept { return m_ID; }
    [[nodiscard]] const CMRect& Rect() const noexcept { return m_Rect; }
    [[nodiscard]] bool IsPathBlock() const noexcept { return m_IsPathBlock; }

private:
    int64_t m_ID;
    CMRect m_Rect;
    bool m_IsPathBlock;
};

enum class BuildingCollisionClass : int32_t { DoNot = 0, Do = 1 };
enum class BuildingPathFindingClass : int32_t { DoNot = 0, Do = 1 };

/// Which cells buildings take, and the buildings by identifier in the order they were recorded.
class CMBuildingGrid {
public:
    static constexpr int32_t TNone = 0, TSpace = 1, TBuilding = 2;
    using Buildings = Base::OrderedMap<int64_t, CMBuildingInfo>;

    virtual ~CMBuildingGrid() = default;

    bool Init(int32_t width, int32_t height);

    [[nodiscard]] int32_t Width() const noexcept { return m_Width; }
    [[nodiscard]] int32_t Height() const noexcept { return m_Height; }
    [[nodiscard]] const Buildings& BuildingMap() const noexcept { return m_Buildings; }

    /// TSpace or TBuilding; TNone outside.
    [[nodiscard]] int32_t GetCellType(int32_t x, int32_t y) const noexcept;
    /// Every cell of `rect` not inside `exclude` (which may be null) is free; a cell off the map never is. The work is
    /// bounded by the map's size, however large the rectangles.
    [[nodiscard]] bool IsAllSpaceInRect(const CMRect& rect, const CMRect* exclude) const;
    [[nodiscard]] bool IsAllSpaceInRectExcludeList(const CMRect& rect, const std::vector<CMRect>& excludeList) const;
    /// The building whose first cell this is, else −1.
    [[nodiscard]] int64_t GetBuildingId(int32_t x, int32_t y) const noexcept;
    [[nodiscard]] const CMBuildingInfo* GetBuildingInfo(int32_t x, int32_t y) const noexcept;
    [[nodiscard]] const CMBuildingInfo* GetBuildingInfo(int64_t buildingDataID) const noexcept;
    [[nodiscard]] bool IsBuilding(int32_t x, int32_t y) const noexcept;

    /// Records the building, moving it when it is already recorded. A footprint that cannot be painted (empty or
    /// reaching outside) logs an error and changes nothing.
    bool AddBuilding(const CMBuildingInfo* info);
    /// Frees its cells, except those another recorded building still covers.
    bool RemoveBuilding(int64_t id);
    /// The first path-blocking building, in recording order, whose footprint is exactly `rect`.
    bool IsSwapBuildingRect(const CMRect& rect, int64_t& buildingID) const noexcept;
    /// Exchanges the places of two buildings of the same size; `info1` and `info2` carry the new footprints.
    bool SwapBuilding(int64_t id1, int64_t id2, const CMBuildingInfo& info1, const CMBuildingInfo& info2);
    /// Paints the cells free whatever stands there; the records stay.
    void ClearGird(const CMRect& rect);

private:
    [[nodiscard]] int32_t OriginKey(const CMRect& rect) const noexcept {
        return static_cast<int32_t>(int64_t{rect.X} * m_Height + rect.Y);
    }
    [[nodiscard]] bool CoveredByAnother(int64_t id, int32_t x, int32_t y) const noexcept;
    [[nodiscard]] bool IsAllSpaceExcept(const CMRect& rect, std::span<const CMRect> excludes) const;

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    Buildings m_Buildings;
    std::optional<CMDyeableGrid> m_Grid;
    std::unordered_map<int32_t, int64_t> m_Origins;
};

} // namespace Logic
