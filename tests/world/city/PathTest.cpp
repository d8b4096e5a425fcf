/*
 * Tests walking and building on a city map, from the path grid and the search on it to the map
 * that joins them and the registry that hands maps out. The path grid has two cells per map cell
 * each way, and a blocking building becomes a wall one path cell smaller on each side. Changes to
 * the map only mark the path grid as out of date; it is repainted at the next reading through the
 * map or the finder, but not when a cell is read from the grid directly. Many checks start with a
 * marker value in the output list, to show that a failed call leaves it untouched.
 */
#include "core/log/D.h"
#include "support/engine/EngineTest.h"
#include "world/city/CityGridMap.h"

#include <cstdint>
#include <limits>

using namespace Logic;
using Engine::Vector2Int;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using CityPaths = Testing::EngineTest;

// The casts come before the multiplication, so the product is formed in size_t rather than in 32
// bits.
std::vector<int32_t> Common(int32_t width, int32_t height) {
    return std::vector<int32_t>(static_cast<size_t>(width) * static_cast<size_t>(height), CMRawGrid::TCommon);
}

/// A walk map whose obstacles are the given map rectangles, in order.
struct Walls {
    // The callbacks capture `this`, so a Walls object must not be copied or moved once built. The
    // default dead rectangle is empty and contains no cell.
    explicit Walls(int32_t width, int32_t height, std::vector<CMRect> obstacles = {}, CMRect dead = {})
        : rects(std::move(obstacles)), deadSpace(dead) {
        grid.Init(width, height);
        // True marks a cell as dead here, the reverse of the hotspot grid's validation, where true
        // means usable.
        grid.AddCellValidation([this](int32_t x, int32_t y) { return deadSpace.IsContained(x, y); });
        // The outer callback makes a new iterator with its own counter, so each repaint starts at
        // the first obstacle. Null ends the list. The pointers lead into `rects`, which must not
        // change while they are in use.
        grid.AddObstacleRectItor([this] {
            return [this, next = size_t{0}]() mutable { return next < rects.size() ? &rects[next++] : nullptr; };
        });
        // Without this the grid counts as clean, and Update would do nothing and leave it all
        // wall.
        grid.NeedUpdate = true;
    }
    std::vector<CMRect> rects;
    CMRect deadSpace;
    CMPathFindGrid grid;
};

TEST_F(CityPaths, WalkMapIsAllWallUntilDirtyThenPaintsDeadSpaceAndInsetBuildings) {
    CMPathFindGrid fresh;
    ASSERT_TRUE(fresh.Init(2, 2));
    EXPECT_EQ(fresh.GetGridType(0, 0), CMPathFindGrid::TWall);
    EXPECT_FALSE(fresh.IsWalkableInGridPos(0, 0));
    CMPathFinder finder;
    // A 2 × 2 map has path cells 0 to 3, so (3, 3) is on the grid; the search fails because an
    // unpainted grid is all wall.
    ASSERT_TRUE(finder.Init(&fresh));
    std::vector<Vector2Int> path{{9, 9}};
    finder.FindPath(0, 0, 3, 3, path);
    EXPECT_THAT(path, ElementsAre(Vector2Int(9, 9)));

    Walls walls(8, 8, {CMRect(1, 1, 3, 2)}, CMRect(3, 4, 1, 1));
    EXPECT_TRUE(walls.grid.Update());
    // Map cell (3, 4) doubles to path cells 6 to 7 by 8 to 9. Dead space is walled in full,
    // without the border a building gets.
    for (const Vector2Int& cell : {Vector2Int(6, 8), Vector2Int(7, 8), Vector2Int(6, 9), Vector2Int(7, 9)}) {
        EXPECT_EQ(walls.grid.GetGridType(cell.x, cell.y), CMPathFindGrid::TWall);
    }
    for (int32_t x = 2; x <= 7; ++x) {
        for (int32_t y = 2; y <= 5; ++y) {
            // The obstacle covers path cells 2 to 7 by 2 to 5. Less one cell on each side, the
            // wall is 3 to 6 by 3 to 4, and the ring around it stays road.
            const bool wall = x >= 3 && x <= 6 && y >= 3 && y <= 4;
            EXPECT_EQ(walls.grid.GetGridType(x, y), wall ? CMPathFindGrid::TWall : CMPathFindGrid::TRoad)
                << x << "," << y;
        }
    }
    EXPECT_EQ(walls.grid.GetGridType(-1, 0), CMPathFindGrid::TWall);
    EXPECT_FALSE(walls.grid.Update()); // clean: nothing to do
}

TEST_F(CityPaths, AnUnpaintableObstacleIsLoggedAndTheLaterOnesStillWall) {
    // The first is one map cell wide: two path cells less a border of one on each side leave no
    // width. The third would be painted from 15 to 18, past the last path cell, 15. The second and
    // fourth are painted all the same, although Update answers false.
    Walls walls(8, 8, {CMRect(0, 0, 1, 3), CMRect(4, 4, 2, 2), CMRect(7, 7, 3, 3), CMRect(1, 4, 2, 2)});
    EXPECT_FALSE(walls.grid.Update());
    EXPECT_TRUE(Logged("[CMPathFindGrid] Update failed. m_Grid.DrawOneCell error.(2)"));
    EXPECT_EQ(walls.grid.GetGridType(9, 9), CMPathFindGrid::TWall);
    EXPECT_EQ(walls.grid.GetGridType(3, 9), CMPathFindGrid::TWall);
    EXPECT_EQ(walls.grid.GetGridType(1, 1), CMPathFindGrid::TRoad);
}

TEST_F(CityPaths, SearchStepsDiagonallyCutsCornersAndLeavesTheListAloneWithoutAPath) {
    Walls open(2, 2);
    CMPathFinder finder;
    ASSERT_TRUE(finder.Init(&open.grid));
    std::vector<Vector2Int> path{{7, 7}};
    // No call to Update is needed: the finder sees to it that a dirty grid is painted. A path that
    // is found replaces the old content of the list.
    finder.FindPath(0, 0, 2, 2, path);
    EXPECT_THAT(path, ElementsAre(Vector2Int(0, 0), Vector2Int(1, 1), Vector2Int(2, 2)));

    std::vector<Vector2Int> kept{{7, 7}};
    // Start and end are the same cell, which yields no path instead of a path of one cell.
    finder.FindPath(1, 1, 1, 1, kept);
    EXPECT_THAT(kept, ElementsAre(Vector2Int(7, 7)));

    // Walls at (1, 0) and (0, 1) touch only at a corner: the path slips between them.
    CMPathFindGrid corner;
    corner.Init(2, 2);
    // The post-process draws on path cells directly, so its coordinates are neither doubled nor
    // given a border.
    corner.AddPostProcess([](CMDyeableGrid& cells) {
        cells.DrawOneCell(1, 0, CMPathFindGrid::TWall);
        cells.DrawOneCell(0, 1, CMPathFindGrid::TWall);
        cells.DrawOneCell(3, 3, CMPathFindGrid::TWall);
    });
    corner.NeedUpdate = true;
    CMPathFinder cornerFinder;
    cornerFinder.Init(&corner);
    cornerFinder.FindPath(0, 0, 1, 1, path);
    EXPECT_THAT(path, ElementsAre(Vector2Int(0, 0), Vector2Int(1, 1)));
    cornerFinder.FindPath(0, 0, 3, 3, kept); // the end is a wall
    EXPECT_THAT(kept, ElementsAre(Vector2Int(7, 7)));
    EXPECT_FALSE(Logged("no valid path")); // said only while debugging
    // The switch is static and so shared by the whole process; it is turned off again at once to
    // keep debug output out of other checks.
    KVN::D::SetEnable(true);
    cornerFinder.FindPath(0, 0, 3, 3, kept);
    KVN::D::SetEnable(false);
    EXPECT_TRUE(Logged(Engine::LogType::Warning,
                       "[FindPath] ")); // the member that speaks
    EXPECT_TRUE(Logged(Engine::LogType::Warning,
                       "[CMPathFinder] FindPath : no valid path. start(0, 0) end(3, 3) path is null? True"));
    cornerFinder.FindPath(-3, 0, 2, 2, kept); // a start outside the grid
    EXPECT_THAT(kept, ElementsAre(Vector2Int(7, 7)));
    EXPECT_EQ(CMPathFindAStar::FindPath(nullptr, 0, 0, 1, 1), nullptr);
    EXPECT_TRUE(Logged("[CMPathFindAStar] FindPath : pGrid is null."));
    // |-2 - 3| + |5 - 1| = 5 + 4 = 9.
    EXPECT_EQ(CMPathFindAStar::GetManhattanDistance(-2, 5, 3, 1), 9);
}

TEST_F(CityPaths, MapChecksItsArgumentsAndAnsweringFailureBeforeInit) {
    CityGridMap map;
    // A 3 × 2 map needs six values. The failure is logged at three levels, from the cause up to
    // the map.
    const std::vector<int32_t> five(5, 1);
    EXPECT_FALSE(map.Init(3, 2, &five));
    for (const char* line : {"pGridList count not equal width * height",
                             "Failed to reset city grid map, illegal arguments", "CMCtrl Init failed."}) {
        EXPECT_TRUE(Logged(line)) << line;
    }
    EXPECT_FALSE(map.Init(3, 2, nullptr));
    EXPECT_TRUE(Logged("pGridList is null."));
    EXPECT_FALSE(map.Init(0, 2, &five));
    EXPECT_TRUE(Logged("width le 0."));

    const CMRect rect(0, 0, 1, 1);
    std::vector<Vector2Int> path{{4, 4}};
    int64_t id = 5;
    // After failed calls to Init the map has no grids, and each method has to answer with its own
    // sign of failure. FindPath and ClearRect return nothing, so only the untouched path can be
    // checked for them.
    EXPECT_FALSE(map.PlaceBuilding(1, &rect, BuildingCollisionClass::Do, BuildingPathFindingClass::Do, false));
    EXPECT_FALSE(map.RemoveBuilding(1));
    EXPECT_FALSE(map.CanPlaceRect(nullptr, &rect));
    EXPECT_FALSE(map.CanSwapBuildingRect(nullptr, &rect, id));
    EXPECT_FALSE(map.GetRecommendPlace(&rect, &rect, &rect));
    EXPECT_FALSE(map.IsGridWalkable(0, 0));
    EXPECT_EQ(map.GetBuildingGridType(0, 0), -1);
    map.FindPath(0, 0, 1, 1, &path);
    map.ClearRect(rect);
    EXPECT_THAT(path, ElementsAre(Vector2Int(4, 4)));
}

TEST_F(CityPaths, MapPlacesSwapsAndRemovesAndKeepsItsWalkMapCurrent) {
    CityGridMap map;
    auto terrain = Common(10, 8);
    terrain[9 * 8 + 7] = CMRawGrid::TDeadSpace;   // (9, 7)
    terrain[0 * 8 + 7] = CMRawGrid::TNoPlacement; // (0, 7)
    ASSERT_TRUE(map.Init(10, 8, &terrain));
    // A new map is walkable at once, except dead space.
    EXPECT_TRUE(map.IsGridWalkable(0, 0));
    EXPECT_FALSE(map.IsGridWalkable(9, 7));
    // NoPlacement terrain forbids building but not walking.
    EXPECT_TRUE(map.IsGridWalkable(0, 7));

    const CMRect hall(2, 2, 2, 2), store(6, 2, 2, 2), tower(2, 5, 2, 3);
    // With BuildingCollisionClass::DoNot the building is refused even on free ground, and no
    // record of it is kept.
    EXPECT_FALSE(map.PlaceBuilding(1, &hall, BuildingCollisionClass::DoNot, BuildingPathFindingClass::Do, false));
    EXPECT_EQ(map.BuildingGrid()->GetBuildingInfo(int64_t{1}), nullptr);
    ASSERT_TRUE(map.PlaceBuilding(1, &hall, BuildingCollisionClass::Do, BuildingPathFindingClass::Do, false));
    ASSERT_TRUE(map.PlaceBuilding(2, &store, BuildingCollisionClass::Do, BuildingPathFindingClass::DoNot, false));
    ASSERT_TRUE(map.PlaceBuilding(3, &tower, BuildingCollisionClass::Do, BuildingPathFindingClass::Do, false));
    EXPECT_EQ(map.GetBuildingGridType(2, 2), CMRawGrid::TCommon);
    const CMRect overlap(3, 3, 2, 2);
    EXPECT_FALSE(map.PlaceBuilding(4, &overlap, BuildingCollisionClass::Do, BuildingPathFindingClass::Do, false));
    EXPECT_FALSE(map.CanPlaceRect(nullptr, &overlap));
    EXPECT_TRUE(map.CanPlaceRect(&hall, &overlap)); // the hall moving onto itself and free ground
    const CMRect right(3, 2, 2, 2);
    EXPECT_TRUE(map.CanPlaceRect(&hall, &right));
    // An equal rectangle at another address: staying in place is allowed, because the old
    // footprint is left out of the test.
    const CMRect copy(hall);
    EXPECT_TRUE(map.CanPlaceRect(&hall, &copy));
    const CMRect onNoPlacement(0, 6, 1, 2);
    EXPECT_FALSE(map.CanPlaceRect(nullptr, &onNoPlacement));
    // A rectangle whose end lies beyond 2^31 − 1, such as one from an infinite or huge position, is off the map: its
    // end used to wrap below its start, so that it covered no cell and passed.
    const float infinity = std::numeric_limits<float>::infinity();
    // For the third, the last column would be 2147483647 + 2 - 1 = 2147483648, one past the
    // largest 32-bit value. The fourth starts on the map but would end at 5 + 2147483647 - 1 =
    // 2147483651.
    for (const CMRect& off : {CMRect(Engine::Rect(infinity, 0, 2, 2)), CMRect(Engine::Rect(0, 3e9f, 2, 2)),
                              CMRect(INT32_MAX, INT32_MAX, 2, 2), CMRect(5, 2, INT32_MAX, 1)}) {
        EXPECT_FALSE(map.CanPlaceRect(nullptr, &off)) << off.ToString();
        EXPECT_FALSE(map.CanPlaceRect(&hall, &off)) << off.ToString();
        EXPECT_FALSE(map.IsSpaceInRect(&off, nullptr)) << off.ToString();
        const std::vector<CMRect> moved{off};
        const std::vector<CMRect> from{hall};
        EXPECT_FALSE(map.CanPlaceRectArray(&from, &moved)) << off.ToString();
    }
    // All old footprints are lifted before the new ones are tested: the hall takes columns 3 and
    // 4, the store 5 and 6, each partly over its own old place. Lists of different length are
    // refused.
    const std::vector<CMRect> olds{hall, store}, news{CMRect(3, 2, 2, 2), CMRect(5, 2, 2, 2)};
    EXPECT_TRUE(map.CanPlaceRectArray(&olds, &news));
    const std::vector<CMRect> one{hall};
    EXPECT_FALSE(map.CanPlaceRectArray(&one, &news));
    EXPECT_FALSE(map.CanPlaceRectArray(nullptr, &news));

    int64_t id = -1;
    // On failure the ID is set to 0, unlike in the building grid's own method, which leaves it as
    // it was.
    EXPECT_FALSE(map.CanSwapBuildingRect(nullptr, &store, id)); // not path-blocking
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(map.CanSwapBuildingRect(nullptr, &hall, id));
    EXPECT_EQ(id, 1);

    // The hall's wall blocks the path grid inside its footprint less a border.
    EXPECT_TRUE(map.IsGridWalkable(2, 2));
    EXPECT_FALSE(map.IsGridWalkable(3, 3));
    EXPECT_EQ(map.PathFindGrid()->GetGridType(5, 5), CMPathFindGrid::TWall);
    EXPECT_EQ(map.PathFindGrid()->GetGridType(13, 5), CMPathFindGrid::TRoad); // the store lets paths through

    // Swap two of one size: the walls move with them.
    const CMRect second(6, 5, 2, 2);
    ASSERT_TRUE(map.PlaceBuilding(5, &second, BuildingCollisionClass::Do, BuildingPathFindingClass::DoNot, false));
    // The flag travels with the info: the hall keeps blocking paths at its new place and the other
    // building still doesn't.
    const CMBuildingInfo hallThere(1, second, true), otherHere(5, hall, false);
    ASSERT_TRUE(map.SwapBuilding(1, 5, &hallThere, &otherHere));
    // This call also repaints the path grid, which the direct look at (13, 11) relies on. The
    // footprint at (6, 5) covers path cells 12 to 15 by 10 to 13, so its wall starts at (13, 11).
    EXPECT_TRUE(map.IsGridWalkable(2, 2));
    EXPECT_EQ(map.PathFindGrid()->GetGridType(13, 11), CMPathFindGrid::TWall);
    EXPECT_FALSE(map.SwapBuilding(3, 9, &hallThere, &otherHere));
    EXPECT_TRUE(Logged("[CMCtrl] SwapBuilding failed. id1=3 id2=9"));

    ASSERT_TRUE(map.RemoveBuilding(1));
    EXPECT_EQ(map.PathFindGrid()->GetGridType(13, 11), CMPathFindGrid::TWall); // not rebuilt until read
    // Map cell (6, 5) leads to the border cell (12, 10), which was road before too; the call
    // matters because it repaints.
    EXPECT_TRUE(map.IsGridWalkable(6, 5));
    EXPECT_EQ(map.PathFindGrid()->GetGridType(13, 11), CMPathFindGrid::TRoad);
    // A removal that fails must not mark the path grid as out of date.
    EXPECT_FALSE(map.RemoveBuilding(1));
    EXPECT_FALSE(map.PathFindGrid()->NeedUpdate);
    EXPECT_FALSE(map.RemoveBuilding(nullptr));

    std::vector<Vector2Int> path{{1, 1}};
    // Column 10 and row -1 are off the map, and the third call has no list to fill.
    map.FindPath(0, 0, 10, 0, &path);
    map.FindPath(Vector2Int(0, 0), Vector2Int(0, -1), &path);
    map.FindPath(0, 0, 1, 1, nullptr);
    EXPECT_THAT(path, ElementsAre(Vector2Int(1, 1)));
    // The ends are given in map cells but the path comes back in path cells: column 9 becomes 18.
    map.FindPath(0, 0, 9, 0, &path);
    EXPECT_EQ(path.front(), Vector2Int(0, 0));
    EXPECT_EQ(path.back(), Vector2Int(18, 0));
}

TEST_F(CityPaths, WalkableSearchTriesTheWestBeforeTheNorth) {
    CityGridMap map;
    auto terrain = Common(4, 4);
    terrain[1 * 4 + 1] = CMRawGrid::TDeadSpace; // (1, 1)
    ASSERT_TRUE(map.Init(4, 4, &terrain));
    Vector2Int found;
    // (1, 1) is dead, and its neighbours (0, 1) and (1, 0) are both walkable, so the result
    // depends on the order of search. Starting on a walkable cell returns that cell.
    ASSERT_TRUE(map.TryFindWalkableGridPos(1, 1, found));
    EXPECT_EQ(found, Vector2Int(0, 1));
    ASSERT_TRUE(map.TryFindWalkableGridPos(2, 2, found));
    EXPECT_EQ(found, Vector2Int(2, 2));

    CityGridMap walled;
    auto allDead = std::vector<int32_t>(9, CMRawGrid::TDeadSpace);
    ASSERT_TRUE(walled.Init(3, 3, &allDead));
    EXPECT_FALSE(walled.TryFindWalkableGridPos(1, 1, found));
    // `found` held (2, 2) from the search before, so a failed search writes the starting position
    // into it.
    EXPECT_EQ(found, Vector2Int(1, 1));
}

TEST_F(CityPaths, RegistryKeepsOneMapPerPlayerAndMakesItselfOnDemand) {
    // The registry is shared by the whole process, so the test starts from an empty one and
    // empties it again at the end.
    CMMgr::I().DeInit();
    CityGridMap& early = CMMgr::I().GetCtrl(42); // before Init
    EXPECT_EQ(early.MapWidth(), 0);
    CMMgr::I().Init();
    CityGridMap& first = CMMgr::I().GetCtrl(42);
    EXPECT_EQ(&first, &CMMgr::I().GetCtrl(42));
    EXPECT_NE(&first, &CMMgr::I().GetCtrl(43));
    const auto terrain = Common(2, 2);
    ASSERT_TRUE(first.Init(2, 2, &terrain));
    EXPECT_EQ(CMMgr::I().GetCtrl(42).MapWidth(), 2);
    // DeInit lets go of the maps, so `first` isn't used after this; asking for the same ID makes a
    // new map.
    CMMgr::I().DeInit();
    CMMgr::I().Init();
    EXPECT_EQ(CMMgr::I().GetCtrl(42).MapWidth(), 0); // a new, uninitialised map
    CMMgr::I().DeInit();
}

} // namespace
