// Walking through the city: a walk map at twice the map's resolution, so that a lane one path cell wide stays open
// along every building's edge, and an eight-direction A* search over it.
#pragma once

#include "core/containers/PriorityQueue.h"
#include "platform/engine/Math.h"
#include "world/city/CMRect.h"

#include <functional>
#include <optional>
#include <vector>

namespace Logic {

/// Path cells: map cell (x, y) covers (2x, 2y) to (2x + 1, 2y + 1). Rebuilt on the first read after it is marked dirty.
class CMPathFindGrid {
public:
    static constexpr int32_t TRoad = 0, TWall = 1;
    /// True makes the map cell a wall.
    using CellValidation = std::function<bool(int32_t x, int32_t y)>;
    /// Gives the next obstacle in map cells, then null.
    using ObstacleRectItor = std::function<const CMRect*()>;
    /// Each call starts a new pass over the obstacles.
    using ObstacleSource = std::function<ObstacleRectItor()>;
    using PostProcess = std::function<void(CMDyeableGrid&)>;

    virtual ~CMPathFindGrid() = default;

    /// In map cells. Until the grid is first marked dirty every path cell is a wall.
    bool Init(int32_t width, int32_t height);
    void AddCellValidation(CellValidation test);
    void AddObstacleRectItor(ObstacleSource source);
    void AddPostProcess(PostProcess step);

    bool NeedUpdate = false;

    /// In path cells, without the rebuild: a wall outside the grid or where nothing was painted.
    [[nodiscard]] int32_t GetGridType(int32_t x, int32_t y) const noexcept {
        const int32_t value = m_Grid ? m_Grid->GetOneCell(x, y) : CMDyeableGrid::InvalidGridType;
        return value == CMDyeableGrid::InvalidGridType ? TWall : value;
    }
    /// In map cells, after the rebuild if one is due: the map cell's first path cell.
    [[nodiscard]] int32_t GetGridTypeInGridPos(int32_t x, int32_t y);
    [[nodiscard]] bool IsWalkableInGridPos(int32_t x, int32_t y) { return GetGridTypeInGridPos(x, y) != TWall; }
    /// The rebuild when one is due; false when none was due or a painting failed.
    virtual bool Update();

    /// Path-cell sizes.
    [[nodiscard]] int32_t Width() const noexcept { return m_Grid ? m_Grid->Width() : 0; }
    [[nodiscard]] int32_t Height() const noexcept { return m_Grid ? m_Grid->Height() : 0; }
    [[nodiscard]] const CMDyeableGrid* Grid() const noexcept { return m_Grid ? &*m_Grid : nullptr; }

protected:
    int32_t m_MapWidth = 0;
    int32_t m_MapHeight = 0;
    CMRect m_Whole;
    CMRect m_Work;
    std::optional<CMDyeableGrid> m_Grid;
    std::vector<CellValidation> m_CellValidations;
    std::vector<ObstacleSource> m_ObstacleSources;
    std::vector<PostProcess> m_PostProcesses;
};

/// A search node. The open list keeps the node that compares greatest on top, so the lowest F comes first.
struct CMPathNode {
    int32_t X = 0, Y = 0;
    float H = 0, G = 0;
    const CMPathNode* Prev = nullptr;
    bool IsOpen = true;

    [[nodiscard]] float F() const noexcept { return H + G; }
    [[nodiscard]] int CompareTo(const CMPathNode& other) const noexcept {
        return F() > other.F() ? -1 : F() < other.F() ? 1 : 0;
    }
};

/// The search. Its state is shared by every grid, so searches must not overlap; once it has seen the largest grid it
/// allocates nothing.
class CMPathFindAStar {
public:
    static constexpr int DirNum = 8;
    static constexpr int Dir[DirNum][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    static constexpr float DirG[DirNum] = {1, 1, 1, 1, 1.4f, 1.4f, 1.4f, 1.4f};

    /// The end node, whose `Prev` chain leads back to the start; null when there is no path. The chain lives until
    /// the next search. The start cell is not tested for walls, and a diagonal step may pass between two walls that
    /// touch at a corner.
    [[nodiscard]] static const CMPathNode* FindPath(const CMPathFindGrid* grid, int32_t startX, int32_t startY,
                                                    int32_t endX, int32_t endY);
    [[nodiscard]] static int32_t GetManhattanDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept;
    [[nodiscard]] static int32_t GenKey(int32_t x, int32_t y, const CMPathFindGrid& grid) noexcept {
        return x + y * grid.Width();
    }
};

class CMPathFinder {
public:
    virtual ~CMPathFinder() = default;

    bool Init(CMPathFindGrid* grid);
    /// In path cells. On a path, replaces `pathsResult` with its cells from start to end, both included; with none,
    /// or when start is end, leaves it as it was.
    void FindPath(int32_t startX, int32_t startY, int32_t endX, int32_t endY,
                  std::vector<Engine::Vector2Int>& pathsResult);

private:
    CMPathFindGrid* m_Grid = nullptr;
};

} // namespace Logic
