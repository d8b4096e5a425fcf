/*
 * Rebuilds the walk map from registered callbacks and runs an A* search over its path cells. A
 * rebuild happens only while `NeedUpdate` is set: it paints everything road, then the refused map
 * cells and the shrunken obstacles as walls, and lets the post-processing steps run last.
 * `CMPathFinder` triggers that rebuild, searches, and copies the resulting chain of nodes into the
 * caller's vector. The nodes belong to one state shared by all searches, so a chain must be read
 * before the next search begins.
 */
#include "world/city/CMPathFind.h"

#include "base/Immortal.h"
#include "core/log/D.h"

#include <algorithm>
#include <cstdlib>

namespace Logic {

bool CMPathFindGrid::Init(int32_t width, int32_t height) {
    // With sides up to 16384, the doubled grid has at most 32768 × 32768 = 2^30 cells, so its cell
    // count and every key from `GenKey` fit in 32 bits.
    if (width < 1 || height < 1 || width > (1 << 14) || height > (1 << 14)) {
        KVN::D::Error("[CMBuildingGrid] init failed. args error.");
        return false;
    }
    m_MapWidth = width;
    m_MapHeight = height;
    m_Whole.Set(0, 0, width * 2, height * 2);
    m_Grid.emplace(width * 2, height * 2);
    // Callbacks registered before `Init` are dropped here, so they have to be added after it.
    m_CellValidations.clear();
    m_ObstacleSources.clear();
    m_PostProcesses.clear();
    NeedUpdate = false;
    return true;
}

void CMPathFindGrid::AddCellValidation(CellValidation test) {
    m_CellValidations.push_back(std::move(test));
}

void CMPathFindGrid::AddObstacleRectItor(ObstacleSource source) {
    m_ObstacleSources.push_back(std::move(source));
}

void CMPathFindGrid::AddPostProcess(PostProcess step) {
    m_PostProcesses.push_back(std::move(step));
}

int32_t CMPathFindGrid::GetGridTypeInGridPos(int32_t x, int32_t y) {
    Update();
    return GetGridType(static_cast<int32_t>(int64_t{x} * 2), static_cast<int32_t>(int64_t{y} * 2));
}

bool CMPathFindGrid::Update() {
    if (!NeedUpdate || !m_Grid) {
        return false;
    }
    // Cleared before painting, so a callback that reads the grid through `GetGridTypeInGridPos`
    // does not start the rebuild again. It also means that a failed rebuild is not repeated until
    // the flag is set anew.
    NeedUpdate = false;
    m_Grid->DrawRect(&m_Whole, TRoad);
    for (int32_t x = 0; x < m_MapWidth; ++x) {
        for (int32_t y = 0; y < m_MapHeight; ++y) {
            for (const CellValidation& isWall : m_CellValidations) {
                if (isWall(x, y)) {
                    m_Work.Set(x * 2, y * 2, 2, 2);
                    if (!m_Grid->DrawRect(&m_Work, TWall)) {
                        KVN::D::Error("[CMPathFindGrid] Update failed. m_Grid.DrawOneCell error.(1)");
                        return false;
                    }
                }
            }
        }
    }
    // The wall is the footprint less a border of one path cell, which keeps a lane open along every edge. A rectangle
    // that cannot be painted is logged and skipped; the others still become walls.
    bool painted = true;
    for (const ObstacleSource& source : m_ObstacleSources) {
        const ObstacleRectItor next = source();
        while (const CMRect* rect = next ? next() : nullptr) {
            // A 2 × 3 footprint at (3, 4) covers path cells (6, 8) to (9, 13); its wall starts at
            // (7, 9) and measures 2 × 4, so it ends at (8, 12).
            m_Work.Set(static_cast<int32_t>(int64_t{rect->X} * 2 + 1), static_cast<int32_t>(int64_t{rect->Y} * 2 + 1),
                       static_cast<int32_t>(int64_t{rect->Width} * 2 - 2),
                       static_cast<int32_t>(int64_t{rect->Height} * 2 - 2));
            if (!m_Grid->DrawRect(&m_Work, TWall)) {
                KVN::D::Error("[CMPathFindGrid] Update failed. m_Grid.DrawOneCell error.(2)");
                painted = false;
            }
        }
    }
    // These run even when an obstacle could not be painted, and in the order they were added, so a
    // later step sees and may override what earlier ones painted.
    for (const PostProcess& step : m_PostProcesses) {
        step(*m_Grid);
    }
    return painted;
}

namespace {

// The search's shared state: nodes live in one arena and a cell's node is found through a stamp of the search that
// made it, so nothing is allocated or cleared per search once the largest grid has been seen.
struct SearchState {
    std::vector<CMPathNode> Nodes;
    std::vector<uint32_t> Stamps;
    std::vector<int32_t> Slots;
    uint32_t Search = 0;
    KVN::PriorityQueue<CMPathNode*> OpenSet{1};

    void Begin(size_t cells) {
        if (Stamps.size() < cells) {
            Stamps.resize(cells, 0);
            Slots.resize(cells, -1);
        }
        // `Prev` and the open list hold pointers into `Nodes`, so it must not reallocate during a
        // search. Each cell gets at most one node, which makes this capacity enough.
        if (Nodes.capacity() < cells) {
            Nodes.reserve(cells);
        }
        Nodes.clear();
        // When the counter wraps to 0, old stamps could match again, so all are reset. 0 stays
        // reserved for cells that were never stamped.
        if (++Search == 0) {
            std::fill(Stamps.begin(), Stamps.end(), 0);
            Search = 1;
        }
        OpenSet.Resize(static_cast<int>(cells));
    }

    CMPathNode* Find(int32_t key) noexcept {
        const auto index = static_cast<size_t>(key);
        return Stamps[index] == Search ? &Nodes[static_cast<size_t>(Slots[index])] : nullptr;
    }

    // Call only after `Find` gave null for the key; a second node for the same cell would replace
    // the first in `Slots`.
    CMPathNode* Create(int32_t key, int32_t x, int32_t y, float h) {
        const auto index = static_cast<size_t>(key);
        Stamps[index] = Search;
        Slots[index] = static_cast<int32_t>(Nodes.size());
        return &Nodes.emplace_back(CMPathNode{x, y, h, 0.0f, nullptr, true});
    }
};

SearchState& State() {
    static Base::Immortal<SearchState> s_State;
    return *s_State;
}

} // namespace

// Widened to 64 bits so that the subtraction cannot overflow. As an estimate it can exceed the
// real cost: from (0, 0) to (3, 3) it gives 6, while three diagonal steps cost 4.2, so the path
// found need not be the cheapest.
int32_t CMPathFindAStar::GetManhattanDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept {
    return static_cast<int32_t>(std::llabs(int64_t{x1} - x2) + std::llabs(int64_t{y1} - y2));
}

const CMPathNode* CMPathFindAStar::FindPath(const CMPathFindGrid* grid, int32_t sx, int32_t sy, int32_t ex,
                                            int32_t ey) {
    if (!grid) {
        KVN::D::Error("[CMPathFindAStar] FindPath : pGrid is null.");
        return nullptr;
    }
    const int32_t width = grid->Width(), height = grid->Height();
    // A start outside the grid has no key; it cannot reach anything anyway, since its neighbours lie outside too or
    // are reached only through it.
    if (sx < 0 || sx >= width || sy < 0 || sy >= height) {
        return nullptr;
    }
    SearchState& state = State();
    state.Begin(static_cast<size_t>(width) * static_cast<size_t>(height));
    auto& open = state.OpenSet;
    open.Push(state.Create(GenKey(sx, sy, *grid), sx, sy, static_cast<float>(GetManhattanDistance(sx, sy, ex, ey))));
    const CMPathNode* result = nullptr;
    // An end that is a wall or lies outside gets no node unless it is the start, so the search
    // then visits everything reachable before the list runs empty and the result stays null.
    while (!open.Empty()) {
        CMPathNode* node = open.Pop();
        node->IsOpen = false;
        if (node->X == ex && node->Y == ey) {
            result = node;
            break;
        }
        for (int dir = 0; dir < DirNum; ++dir) {
            const int32_t nx = node->X + Dir[dir][0], ny = node->Y + Dir[dir][1];
            // This must come before `GenKey`: cells outside read as walls, and their keys could
            // alias others. At width 10, (-1, 1) would give 9, the key of (9, 0).
            if (grid->GetGridType(nx, ny) == CMPathFindGrid::TWall) {
                continue;
            }
            const int32_t key = GenKey(nx, ny, *grid);
            const float g = node->G + DirG[dir];
            if (CMPathNode* known = state.Find(key)) {
                // Its place in the open list stays as it was.
                if (known->IsOpen && g < known->G) {
                    known->Prev = node;
                    known->G = g;
                }
                continue;
            }
            CMPathNode* next = state.Create(key, nx, ny, static_cast<float>(GetManhattanDistance(nx, ny, ex, ey)));
            next->Prev = node;
            // Set before the push, because the queue orders nodes by `F`, which includes `G`.
            next->G = g;
            open.Push(next);
        }
    }
    // Drops the pointers left after an early exit; the nodes themselves stay in the arena, so
    // `result` remains valid.
    open.Clear();
    return result;
}

bool CMPathFinder::Init(CMPathFindGrid* grid) {
    if (!grid) {
        KVN::D::Error("[CMPathFinder] Init failed. pPathFindGrid is null.");
        return false;
    }
    // Only the pointer is kept, so the grid must outlive its use here.
    m_Grid = grid;
    return true;
}

void CMPathFinder::FindPath(int32_t startX, int32_t startY, int32_t endX, int32_t endY,
                            std::vector<Engine::Vector2Int>& pathsResult) {
    if (startX == endX && startY == endY) {
        return;
    }
    // The search reads cells without rebuilding, so a due rebuild has to happen first. Its result
    // is ignored: a partly painted grid is still searched.
    if (m_Grid) {
        m_Grid->Update();
    }
    const CMPathNode* end = CMPathFindAStar::FindPath(m_Grid, startX, startY, endX, endY);
    if (!end) {
        KVN_WARNING_IN("FindPath",
                       "[CMPathFinder] FindPath : no valid path. start({0}, {1}) end({2}, {3}) path is null? {4}",
                       startX, startY, endX, endY, true);
        return;
    }
    pathsResult.clear();
    // The start's `Prev` is null, which ends the walk; the cells come out end first and are then
    // reversed.
    for (const CMPathNode* node = end; node; node = node->Prev) {
        pathsResult.emplace_back(node->X, node->Y);
    }
    std::reverse(pathsResult.begin(), pathsResult.end());
}

} // namespace Logic
