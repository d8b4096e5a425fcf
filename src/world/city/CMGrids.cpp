#include "world/city/CMGrids.h"

#include "core/log/D.h"

namespace Logic {

bool CMRawGrid::Init(int32_t width, int32_t height, const std::vector<int32_t>* gridData) {
    if (width < 1 || height < 1) {
        KVN::D::Error("CMRawGrid init failed. args error.");
        return false;
    }
    m_Width = width;
    m_Height = height;
    m_Grid.emplace(width, height);
    const CMRect whole(0, 0, width, height);
    return m_Grid->CopyRect(gridData, &whole);
}

int32_t CMRawGrid::GetCellType(int32_t x, int32_t y) const noexcept {
    return m_Grid ? m_Grid->GetOneCell(x, y) : CMDyeableGrid::InvalidGridType;
}

bool CMRawGrid::HasSpecialTypeInRect(int32_t type, const CMRect& rect) const noexcept {
    for (int64_t x = rect.X; x <= rect.XEnd(); ++x) {
        for (int64_t y = rect.Y; y <= rect.YEnd(); ++y) {
            if (GetCellType(static_cast<int32_t>(x), static_cast<int32_t>(y)) == type) {
                return true;
            }
        }
    }
    return false;
}

bool CMRawGrid::IsAllTypeInRect(int32_t type, const CMRect& rect) const noexcept {
    if (!rect.EndsFit()) {
        return false;
    }
    for (int64_t x = rect.X; x <= rect.XEnd(); ++x) {
        for (int64_t y = rect.Y; y <= rect.YEnd(); ++y) {
            if (GetCellType(static_cast<int32_t>(x), static_cast<int32_t>(y)) != type) {
                return false;
            }
        }
    }
    return true;
}

bool CMBuildingGrid::Init(int32_t width, int32_t height) {
    if (width < 1 || height < 1) {
        KVN::D::Error("CMBuildingGrid init failed. args error.");
        return false;
    }
    m_Width = width;
    m_Height = height;
    m_Buildings = Buildings();
    m_Origins.clear();
    m_Grid.emplace(width, height);
    const CMRect whole(0, 0, width, height);
    return m_Grid->DrawRect(&whole, TSpace);
}

int32_t CMBuildingGrid::GetCellType(int32_t x, int32_t y) const noexcept {
    return m_Grid && m_Grid->IsInside(x, y) ? m_Grid->GetOneCell(x, y) : TNone;
}

bool CMBuildingGrid::IsAllSpaceInRect(const CMRect& rect, const CMRect* exclude) const noexcept {
    if (!rect.EndsFit()) {
        return false;
    }
    for (int64_t x = rect.X; x <= rect.XEnd(); ++x) {
        for (int64_t y = rect.Y; y <= rect.YEnd(); ++y) {
            const auto cx = static_cast<int32_t>(x), cy = static_cast<int32_t>(y);
            if ((!exclude || !exclude->IsContained(cx, cy)) && GetCellType(cx, cy) != TSpace) {
                return false;
            }
        }
    }
    return true;
}

bool CMBuildingGrid::IsAllSpaceInRectExcludeList(const CMRect& rect, const std::vector<CMRect>& excludeList) const {
    if (!rect.EndsFit()) {
        return false;
    }
    for (int64_t x = rect.X; x <= rect.XEnd(); ++x) {
        for (int64_t y = rect.Y; y <= rect.YEnd(); ++y) {
            const auto cx = static_cast<int32_t>(x), cy = static_cast<int32_t>(y);
            bool excluded = false;
            for (const CMRect& exclude : excludeList) {
                if (exclude.IsContained(cx, cy)) {
                    excluded = true;
                    break;
                }
            }
            if (!excluded && GetCellType(cx, cy) != TSpace) {
                return false;
            }
        }
    }
    return true;
}

int64_t CMBuildingGrid::GetBuildingId(int32_t x, int32_t y) const noexcept {
    // Outside the grid the column-by-column index would name a cell of the next column.
    if (!m_Grid || !m_Grid->IsInside(x, y)) {
        return -1;
    }
    const auto found = m_Origins.find(m_Grid->GetCellIndex(x, y));
    return found == m_Origins.end() ? -1 : found->second;
}

const CMBuildingInfo* CMBuildingGrid::GetBuildingInfo(int32_t x, int32_t y) const noexcept {
    const int64_t id = GetBuildingId(x, y);
    return id == -1 ? nullptr : GetBuildingInfo(id);
}

const CMBuildingInfo* CMBuildingGrid::GetBuildingInfo(int64_t buildingDataID) const noexcept {
    return m_Buildings.Find(buildingDataID);
}

bool CMBuildingGrid::IsBuilding(int32_t x, int32_t y) const noexcept {
    return GetCellType(x, y) == TBuilding;
}

bool CMBuildingGrid::AddBuilding(const CMBuildingInfo* info) {
    if (!info || !m_Grid) {
        return false;
    }
    // The footprint is tested before anything changes, so that a bad one leaves the old placement standing.
    if (m_Grid->GetValueNum(&info->Rect(), TBuilding) < 0) {
        KVN::D::Error("[GenBuildingData] fill building failed.");
        return false;
    }
    if (m_Buildings.Contains(info->ID())) {
        RemoveBuilding(info->ID());
    }
    m_Buildings.Set(info->ID(), *info);
    m_Origins[OriginKey(info->Rect())] = info->ID();
    return m_Grid->DrawRect(&info->Rect(), TBuilding);
}

bool CMBuildingGrid::CoveredByAnother(int64_t id, int32_t x, int32_t y) const noexcept {
    for (const auto& [otherId, other] : m_Buildings) {
        if (otherId != id && other.Rect().IsContained(x, y)) {
            return true;
        }
    }
    return false;
}

bool CMBuildingGrid::RemoveBuilding(int64_t id) {
    const CMBuildingInfo* info = m_Buildings.Find(id);
    if (!info || !m_Grid) {
        return false;
    }
    const CMRect rect = info->Rect();
    const auto origin = m_Origins.find(OriginKey(rect));
    if (origin != m_Origins.end() && origin->second == id) {
        m_Origins.erase(origin);
    }
    m_Buildings.Remove(id);
    if (m_Grid->GetValueNum(&rect, TBuilding) < 0) {
        return false;
    }
    // A building forced over this one keeps its cells.
    for (int32_t x = rect.X; x <= rect.XEnd(); ++x) {
        for (int32_t y = rect.Y; y <= rect.YEnd(); ++y) {
            if (!CoveredByAnother(id, x, y)) {
                m_Grid->DrawOneCell(x, y, TSpace);
            }
        }
    }
    return true;
}

bool CMBuildingGrid::IsSwapBuildingRect(const CMRect& rect, int64_t& buildingID) const noexcept {
    for (const auto& [id, info] : m_Buildings) {
        if (info.IsPathBlock() && info.Rect() == rect) {
            buildingID = info.ID();
            return true;
        }
    }
    return false;
}

bool CMBuildingGrid::SwapBuilding(int64_t id1, int64_t id2, const CMBuildingInfo& info1, const CMBuildingInfo& info2) {
    const CMBuildingInfo* first = m_Buildings.Find(id1);
    const CMBuildingInfo* second = m_Buildings.Find(id2);
    if (!first || !second || first->Rect().Width != second->Rect().Width ||
        first->Rect().Height != second->Rect().Height) {
        return false;
    }
    const CMRect old1 = first->Rect();
    const CMRect old2 = second->Rect();
    m_Buildings.Remove(id1);
    m_Buildings.Remove(id2);
    m_Buildings.Set(id1, info1);
    m_Buildings.Set(id2, info2);
    m_Origins[OriginKey(old1)] = id2;
    m_Origins[OriginKey(old2)] = id1;
    return true;
}

void CMBuildingGrid::ClearGird(const CMRect& rect) {
    if (m_Grid) {
        m_Grid->DrawRect(&rect, TSpace);
    }
}

} // namespace Logic
