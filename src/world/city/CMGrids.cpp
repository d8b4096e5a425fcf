/*
 * Keeps two maps of a city: CMRawGrid, a fixed grid of cell types, and CMBuildingGrid, which
 * tracks placed buildings. The building grid holds three things in step: the cell types, the
 * building records by id, and an index from a building's origin cell to its id. AddBuilding,
 * RemoveBuilding and SwapBuilding change them together. Init has to come first; before it cells
 * read as none and changes are refused. The free-space test takes a list of excluded rectangles
 * and uses a sweep off the map and a difference table on it.
 */
#include "world/city/CMGrids.h"

#include "core/log/D.h"

#include <algorithm>
#include <array>
#include <functional>

namespace Logic {

// Wrong sizes are refused before anything changes, so an earlier map stays. After that the old
// grid is replaced, and a false from CopyRect leaves the new size and grid in place.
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
    // Before Init every cell reads as InvalidGridType, the same as a cell off the map.
    return m_Grid ? m_Grid->GetOneCell(x, y) : CMDyeableGrid::InvalidGridType;
}

bool CMRawGrid::HasSpecialTypeInRect(int32_t type, const CMRect& rect) const noexcept {
    const GridClip clip = ClipToGrid(rect, m_Width, m_Height);
    // A cell off the map reads −1.
    if (clip.Outside && type == CMDyeableGrid::InvalidGridType) {
        return true;
    }
    // Visits only the cells on the map; the part outside was answered above by the Outside flag.
    return clip.AnyInside([&](int32_t x, int32_t y) { return GetCellType(x, y) == type; });
}

bool CMRawGrid::IsAllTypeInRect(int32_t type, const CMRect& rect) const noexcept {
    if (!rect.EndsFit()) {
        return false;
    }
    const GridClip clip = ClipToGrid(rect, m_Width, m_Height);
    // Cells outside read as InvalidGridType, so a rectangle that sticks out can only be uniform in
    // that type. Asked for that type, a rectangle wholly off the map gives true, as no inside cell
    // differs.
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
    // The records and the origin index go together with the old grid. The index is keyed by cell
    // numbers that run column by column, so a key from a grid of another height would name a
    // different cell.
    m_Buildings = Buildings();
    m_Origins.clear();
    m_Grid.emplace(width, height);
    const CMRect whole(0, 0, width, height);
    return m_Grid->DrawRect(&whole, TSpace);
}

int32_t CMBuildingGrid::GetCellType(int32_t x, int32_t y) const noexcept {
    // Tests the bounds itself, so that off the map and before Init the answer is TNone and does
    // not depend on what the grid gives there.
    return m_Grid && m_Grid->IsInside(x, y) ? m_Grid->GetOneCell(x, y) : TNone;
}

namespace {

/// Cells from (X0, Y0) up to, not including, (X1, Y1), in 64 bits: the ends of a rectangle near 2^31 do not wrap.
struct Box {
    int64_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;

    // True for inverted boxes as well, which Cut returns when two boxes do not meet.
    [[nodiscard]] bool Empty() const noexcept { return X0 >= X1 || Y0 >= Y1; }
    // The sides come from 32-bit widths, below 2^31 each, so the product stays below 2^62 and
    // fits.
    [[nodiscard]] int64_t Area() const noexcept { return Empty() ? 0 : (X1 - X0) * (Y1 - Y0); }
    // Boxes that are apart give an inverted result: [0, 3) cut with [5, 8) is [5, 3), which
    // Empty() catches.
    [[nodiscard]] Box Cut(const Box& other) const noexcept {
        return {std::max(X0, other.X0), std::max(Y0, other.Y0), std::min(X1, other.X1), std::min(Y1, other.Y1)};
    }
};

/// How many cells the boxes cover together: a sweep along x over a tree of the boxes' y ends, in n log n.
int64_t UnionArea(const std::vector<Box>& boxes) {
    // The distinct y ends split the y axis into spans, and the tree works on those, so its size
    // follows the count of boxes and not their height.
    std::vector<int64_t> ys;
    struct Edge {
        int64_t X;
        int32_t Change;
        size_t Box;
    };
    std::vector<Edge> edges;
    for (size_t i = 0; i < boxes.size(); ++i) {
        ys.insert(ys.end(), {boxes[i].Y0, boxes[i].Y1});
        edges.push_back({boxes[i].X0, 1, i});
        edges.push_back({boxes[i].X1, -1, i});
    }
    std::ranges::sort(ys);
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    // The order of edges at the same x does not matter, since the distance between them is 0. A
    // box that is not empty opens at a smaller x than it closes, so a count never drops below 0.
    std::ranges::sort(edges, {}, &Edge::X);
    if (ys.size() < 2) {
        return 0;
    }
    // Per node of the tree over the spans between the ys: how many boxes cover it whole, and how much of it is covered.
    const size_t spans = ys.size() - 1;
    // Children sit at 2n+1 and 2n+2; four nodes per span are enough for a tree that is halved this
    // way.
    std::vector<int32_t> count(4 * spans, 0);
    std::vector<int64_t> covered(4 * spans, 0);
    const auto index = [&](int64_t y) { return size_t(std::ranges::lower_bound(ys, y) - ys.begin()); };
    // Adds change to the spans from up to, not including, to; node stands for the spans low up to
    // high.
    const std::function<void(size_t, size_t, size_t, size_t, size_t, int32_t)> add =
        [&](size_t node, size_t low, size_t high, size_t from, size_t to, int32_t change) {
            if (to <= low || high <= from) {
                return;
            }
            if (from <= low && high <= to) {
                // The count stays on this node and is not passed down. That works because a box
                // closes with the same from and to as it opened with, so it reaches the same nodes
                // and takes back exactly what it added.
                count[node] += change;
            } else {
                const size_t middle = (low + high) / 2;
                add(2 * node + 1, low, middle, from, to, change);
                add(2 * node + 2, middle, high, from, to, change);
            }
            // Worked out again on the way back up: a node covered whole counts its full length
            // whatever lies below, an uncovered single span counts 0, and otherwise the two halves
            // add up.
            covered[node] = count[node] > 0   ? ys[high] - ys[low]
                            : high - low == 1 ? 0
                                              : covered[2 * node + 1] + covered[2 * node + 2];
        };
    int64_t area = 0;
    for (size_t e = 0; e < edges.size(); ++e) {
        if (e > 0) {
            // The strip since the last edge is added before this edge changes the tree. For boxes
            // [0, 2) and [1, 3) in x, both [0, 2) in y, the strips give 2 + 2 + 2 = 6 cells, where
            // the plain sum of areas would give 8.
            area += covered[0] * (edges[e].X - edges[e - 1].X);
        }
        const Box& box = boxes[edges[e].Box];
        add(0, 0, spans, index(box.Y0), index(box.Y1), edges[e].Change);
    }
    return area;
}

/// Whether the boxes leave no cell of `area` uncovered.
bool Covers(const std::vector<Box>& boxes, const Box& area) {
    if (area.Empty()) {
        return true;
    }
    std::vector<Box> inside;
    for (const Box& box : boxes) {
        // Cut to the area first, so that cells outside it cannot make up for a gap inside.
        if (const Box cut = box.Cut(area); !cut.Empty()) {
            inside.push_back(cut);
        }
    }
    // All pieces lie within the area, so equal counts mean that no cell is left over. Overlapping
    // pieces count once, which is why their areas are not simply summed.
    return UnionArea(inside) == area.Area();
}

} // namespace

bool CMBuildingGrid::IsAllSpaceExcept(const CMRect& rect, std::span<const CMRect> excludes) const {
    // Comes before the test for an empty rectangle: ends that do not fit give false, while a
    // rectangle without cells has nothing in the way and gives true.
    if (!rect.EndsFit()) {
        return false;
    }
    if (rect.Width <= 0 || rect.Height <= 0) {
        return true;
    }
    const Box whole{rect.X, rect.Y, int64_t{rect.X} + rect.Width, int64_t{rect.Y} + rect.Height};
    // The excluded cells of the rectangle, as IsContained reads them: a rectangle whose end wraps holds no cell.
    std::vector<Box> boxes;
    boxes.reserve(excludes.size());
    for (const CMRect& exclude : excludes) {
        // XEnd() and YEnd() name the last cell, so 1 is added for the open end, after widening, as
        // the last cell may be the largest 32-bit value. A wrapped end lies before its start,
        // which makes the box empty.
        const Box box = Box{exclude.X, exclude.Y, int64_t{exclude.XEnd()} + 1, int64_t{exclude.YEnd()} + 1}.Cut(whole);
        if (!box.Empty()) {
            boxes.push_back(box);
        }
    }
    // Off the map no cell is space, so every one there must be excluded: the strips left, right, below and above the
    // map are each covered, or the answer is no. The work grows with the count of rectangles, never their size.
    const Box map = m_Grid ? Box{0, 0, m_Width, m_Height} : Box{};
    const Box inner = whole.Cut(map);
    // Left and right take the full height, below and above only the columns between, so no cell is
    // in two strips. For a 10 by 10 map and a 4 by 4 rectangle at (8, 8), right has 8 cells and
    // above has 4, which with the 4 on the map makes 16. When nothing is on the map, the whole
    // rectangle is one strip.
    const std::array<Box, 4> strips = inner.Empty() ? std::array<Box, 4>{whole, Box{}, Box{}, Box{}}
                                                    : std::array<Box, 4>{Box{whole.X0, whole.Y0, inner.X0, whole.Y1},
                                                                         Box{inner.X1, whole.Y0, whole.X1, whole.Y1},
                                                                         Box{inner.X0, whole.Y0, inner.X1, inner.Y0},
                                                                         Box{inner.X0, inner.Y1, inner.X1, whole.Y1}};
    for (const Box& strip : strips) {
        if (!Covers(boxes, strip)) {
            return false;
        }
    }
    if (inner.Empty()) {
        return true;
    }
    // On the map: each excluded cell marked once through a table of differences, then every cell looked at once.
    const auto width = size_t(inner.X1 - inner.X0), height = size_t(inner.Y1 - inner.Y0);
    std::vector<int32_t> marks;
    if (!boxes.empty()) {
        // One extra row and column, so that the closing marks of a box reaching the far edge still
        // land in the table.
        marks.assign((width + 1) * (height + 1), 0);
        for (const Box& box : boxes) {
            const Box cut = box.Cut(inner);
            if (cut.Empty()) {
                continue;
            }
            const auto x0 = size_t(cut.X0 - inner.X0), x1 = size_t(cut.X1 - inner.X0);
            const auto y0 = size_t(cut.Y0 - inner.Y0), y1 = size_t(cut.Y1 - inner.Y0);
            // Four corner marks per box instead of one per cell; the sums below spread them.
            // Excluding only cell (1, 1) puts +1 at (1, 1), -1 at (2, 1), -1 at (1, 2) and +1 at
            // (2, 2).
            ++marks[x0 * (height + 1) + y0];
            --marks[x1 * (height + 1) + y0];
            --marks[x0 * (height + 1) + y1];
            ++marks[x1 * (height + 1) + y1];
        }
        for (size_t x = 0; x < width; ++x) {
            for (size_t y = 0; y < height; ++y) {
                // Sums in place, in rising x and y, because each cell needs its finished
                // neighbours. The diagonal is in both neighbours, so it is taken off once. Each
                // cell then holds the number of excluded boxes over it: in the example (1, 1) gets
                // 1 and (2, 2) gets 1 + 0 + 0 - 1 = 0.
                marks[x * (height + 1) + y] += (y > 0 ? marks[x * (height + 1) + y - 1] : 0) +
                                               (x > 0 ? marks[(x - 1) * (height + 1) + y] : 0) -
                                               (x > 0 && y > 0 ? marks[(x - 1) * (height + 1) + y - 1] : 0);
            }
        }
    }
    for (size_t x = 0; x < width; ++x) {
        for (size_t y = 0; y < height; ++y) {
            // An empty table means that nothing is excluded. The coordinates lie on the map here,
            // so they fit back into 32 bits.
            if ((marks.empty() || marks[x * (height + 1) + y] == 0) &&
                GetCellType(static_cast<int32_t>(inner.X0 + int64_t(x)), static_cast<int32_t>(inner.Y0 + int64_t(y))) !=
                    TSpace) {
                return false;
            }
        }
    }
    return true;
}

bool CMBuildingGrid::IsAllSpaceInRect(const CMRect& rect, const CMRect* exclude) const {
    // A null exclude becomes an empty list, which leaves every cell to be tested.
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
    // The index has one cell per placement, not the whole footprint, so a cell that a building
    // merely covers gives -1.
    const auto found = m_Origins.find(m_Grid->GetCellIndex(x, y));
    return found == m_Origins.end() ? -1 : found->second;
}

const CMBuildingInfo* CMBuildingGrid::GetBuildingInfo(int32_t x, int32_t y) const noexcept {
    const int64_t id = GetBuildingId(x, y);
    // -1 means no building here, so a record stored under that id could not be reached by its
    // cell.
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
    // Adding a known id moves the building: the old footprint and origin are released first, or
    // they would stay behind.
    if (m_Buildings.Contains(info->ID())) {
        RemoveBuilding(info->ID());
    }
    m_Buildings.Set(info->ID(), *info);
    // A later building with the same origin takes over the entry, and lookups by cell then give
    // the later one.
    m_Origins[OriginKey(info->Rect())] = info->ID();
    return m_Grid->DrawRect(&info->Rect(), TBuilding);
}

bool CMBuildingGrid::CoveredByAnother(int64_t id, int32_t x, int32_t y) const noexcept {
    // Looks through all records, and RemoveBuilding asks once per cell, so a removal costs
    // footprint times buildings.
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
    // A copy, because the record it comes from is removed before the cells are cleared.
    const CMRect rect = info->Rect();
    const auto origin = m_Origins.find(OriginKey(rect));
    // Another building may have taken over this origin since; its entry must stay.
    if (origin != m_Origins.end() && origin->second == id) {
        m_Origins.erase(origin);
    }
    m_Buildings.Remove(id);
    // The record and its index entry are already gone here, so false means that no cells were
    // cleared, not that the building is still there.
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
        // Only path blocks count, and the rectangle must be equal, not merely overlap. buildingID
        // is written only when the answer is true.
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
    // The sizes must be equal because the cells are not redrawn: both footprints stay marked as
    // building and only change owner.
    if (!first || !second || first->Rect().Width != second->Rect().Width ||
        first->Rect().Height != second->Rect().Height) {
        return false;
    }
    const CMRect old1 = first->Rect();
    const CMRect old2 = second->Rect();
    m_Buildings.Remove(id1);
    m_Buildings.Remove(id2);
    // info1 must already carry the old rectangle of id2, and info2 that of id1. This is not
    // checked, and the index entries below rely on it.
    m_Buildings.Set(id1, info1);
    m_Buildings.Set(id2, info2);
    m_Origins[OriginKey(old1)] = id2;
    m_Origins[OriginKey(old2)] = id1;
    return true;
}

void CMBuildingGrid::ClearGird(const CMRect& rect) {
    if (m_Grid) {
        // Changes cell types only. Records and origins stay, so GetBuildingId still finds a
        // building whose cells were cleared this way.
        m_Grid->DrawRect(&rect, TSpace);
    }
}

} // namespace Logic
