#include "world/city/CMGrids.h"

#include "core/log/D.h"

#include <algorithm>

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
    const GridClip clip = ClipToGrid(rect, m_Width, m_Height);
    // A cell off the map reads −1.
    if (clip.Outside && type == CMDyeableGrid::InvalidGridType) {
        return true;
    }
    return clip.AnyInside([&](int32_t x, int32_t y) { return GetCellType(x, y) == type; });
}

bool CMRawGrid::IsAllTypeInRect(int32_t type, const CMRect& rect) const noexcept {
    if (!rect.EndsFit()) {
        return false;
    }
    const GridClip clip = ClipToGrid(rect, m_Width, m_Height);
    if (clip.Outside && type != CMDyeableGrid::InvalidGridType) {
        return false;
    }
    return !clip.AnyInside([&](int32_t x, int32_t y) { return GetCellType(x, y) != type; });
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

namespace {

// Where, along one axis of a rectangle's cells from `from` to `to` (past its last), they pass onto or off a grid of
// `size` cells, or into or out of an excluded rectangle: between two cuts, every cell of the rectangle is alike.
std::vector<int64_t> Cuts(int64_t from, int64_t to, int32_t size, std::span<const CMRect> excludes, bool alongX) {
    std::vector<int64_t> cuts{from, to};
    const auto add = [&](int64_t cut) {
        if (cut > from && cut < to) {
            cuts.push_back(cut);
        }
    };
    add(0);
    add(size);
    for (const CMRect& exclude : excludes) {
        // As IsContained reads it: an end beyond 2^31 − 1 wraps, and the rectangle then holds no cell.
        const int64_t start = alongX ? exclude.X : exclude.Y;
        const int64_t end = int64_t{alongX ? exclude.XEnd() : exclude.YEnd()} + 1;
        if (start < end) {
            add(start);
            add(end);
        }
    }
    std::ranges::sort(cuts);
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

} // namespace

bool CMBuildingGrid::IsAllSpaceExcept(const CMRect& rect, std::span<const CMRect> excludes) const {
    if (!rect.EndsFit()) {
        return false;
    }
    if (rect.Width <= 0 || rect.Height <= 0) {
        return true;
    }
    // The rectangle in blocks of alike cells: an excluded block is passed over whole, one off the map fails at once,
    // and the blocks on the map together hold no more cells than the map.
    const std::vector<int64_t> xs = Cuts(rect.X, int64_t{rect.X} + rect.Width, m_Width, excludes, true);
    const std::vector<int64_t> ys = Cuts(rect.Y, int64_t{rect.Y} + rect.Height, m_Height, excludes, false);
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        for (size_t j = 0; j + 1 < ys.size(); ++j) {
            const auto x0 = static_cast<int32_t>(xs[i]), y0 = static_cast<int32_t>(ys[j]);
            if (std::ranges::any_of(excludes, [&](const CMRect& exclude) { return exclude.IsContained(x0, y0); })) {
                continue;
            }
            if (!m_Grid || !m_Grid->IsInside(x0, y0)) {
                return false;
            }
            for (int64_t x = xs[i]; x < xs[i + 1]; ++x) {
                for (int64_t y = ys[j]; y < ys[j + 1]; ++y) {
                    if (GetCellType(static_cast<int32_t>(x), static_cast<int32_t>(y)) != TSpace) {
                        return false;
                    }
                }
            }
        }
    }
    return true;
}

bool CMBuildingGrid::IsAllSpaceInRect(const CMRect& rect, const CMRect* exclude) const {
    return IsAllSpaceExcept(rect, exclude ? std::span<const CMRect>(exclude, 1) : std::span<const CMRect>());
}

bool CMBuildingGrid::IsAllSpaceInRectExcludeList(const CMRect& rect, const std::vector<CMRect>& excludeList) const {
    return IsAllSpaceExcept(rect, excludeList);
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
