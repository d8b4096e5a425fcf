/*
 * Exercises the layers of a city map, from plain cell grids and rectangles up to the building
 * records, the weighted choice of a place and the quadtree. The grids are column-major: cell (x,
 * y) sits at index x × height + y, and rectangles include their end, so X + Width - 1 is the last
 * column. Each test builds its own small grid, and expected values are worked out by hand except
 * in the random test, which compares against a slow cell-by-cell reading. Several checks read the
 * captured log, so the order of calls and the places where it is cleared matter.
 */
#include "support/engine/EngineTest.h"
#include "world/city/CMGrids.h"
#include "world/city/CMHotspotGrid.h"
#include "world/city/CMQuadTree.h"
#include "world/city/CityGridMap.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <random>

using namespace Logic;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

using CityGrid = Testing::EngineTest;

// The expected index comes from x × height + y: in a grid 3 wide and 2 high, cell (2, 1) is 2 × 2
// + 1 = 5. A row-by-row layout also gives 1 × 3 + 2 = 5 there, so the 2 × 3 grid further down is
// what tells the two layouts apart.
TEST_F(CityGrid, DyeableGridLaysCellsOutColumnByColumnAndTestsWholeRectangles) {
    CMDyeableGrid grid(3, 2);
    EXPECT_EQ(grid.GetOneCell(0, 0), -1);
    EXPECT_FALSE(grid.DrawOneCell(3, 0, 1));
    EXPECT_FALSE(grid.DrawOneCell(0, 2, 1));
    ASSERT_TRUE(grid.DrawOneCell(2, 1, 7));
    EXPECT_EQ(grid.Cells()[5], 7);
    EXPECT_EQ(grid.GetCellIndex(2, 1), 5);

    // Eight cells of value 3 sum to 24.
    CMDyeableGrid wide(4, 2);
    const CMRect whole(0, 0, 4, 2);
    EXPECT_TRUE(wide.DrawRect(&whole, 3));
    EXPECT_EQ(wide.GetSum(&whole), 24);
    // In turn: no width, a last column of 4 where 3 is the last, a last row of 2 where 1 is the
    // last, and a start left of the map. A rectangle is refused whole, not clipped, and the
    // counting methods answer -1, which can't be mistaken for a count of zero.
    for (const CMRect& bad : {CMRect(0, 0, 0, 2), CMRect(3, 0, 2, 1), CMRect(0, 1, 1, 2), CMRect(-1, 0, 2, 2)}) {
        SCOPED_TRACE(bad.ToString());
        EXPECT_FALSE(wide.DrawRect(&bad, 1));
        EXPECT_EQ(wide.GetValueNum(&bad, 3), -1);
        EXPECT_EQ(wide.GetSum(&bad), -1);
    }
    EXPECT_FALSE(wide.DrawRect(nullptr, 1));

    // Column 0 holds 1, 2, 3 and column 1 holds 4, 5, 6, so (0, 2) is index 2 and (1, 0) is index
    // 3. GetRect gives the values back in the same order as CopyRect took them.
    CMDyeableGrid tall(2, 3);
    const std::vector<int32_t> values{1, 2, 3, 4, 5, 6};
    const CMRect all(0, 0, 2, 3);
    ASSERT_TRUE(tall.CopyRect(&values, &all));
    EXPECT_EQ(tall.GetOneCell(0, 2), 3);
    EXPECT_EQ(tall.GetOneCell(1, 0), 4);
    std::vector<int32_t> read;
    ASSERT_TRUE(tall.GetRect(&all, read));
    EXPECT_EQ(read, values);
    // Five values can't fill six cells, so the copy is refused.
    const std::vector<int32_t> five{1, 2, 3, 4, 5};
    EXPECT_FALSE(tall.CopyRect(&five, &all));
    const CMRect corner(1, 1, 1, 2);
    EXPECT_EQ(tall.GetValueNum(&corner, 5), 1);

    // The sum wraps rather than overflowing.
    const CMRect pair(0, 0, 1, 2);
    // Twice 0x7fffffff is 0xfffffffe, which reads as -2 in 32 bits. The result must therefore not
    // be confused with the -1 that signals a refused rectangle.
    tall.DrawRect(&pair, 0x7fffffff);
    EXPECT_EQ(tall.GetSum(&pair), -2);

    // After Clear the grid has no cell left to draw on: reads, draws and sums answer as they do
    // for a place off the grid.
    tall.Clear();
    EXPECT_EQ(tall.GetOneCell(0, 0), -1);
    EXPECT_FALSE(tall.DrawOneCell(0, 0, 1));
    EXPECT_EQ(tall.GetSum(&pair), -1);
}

TEST_F(CityGrid, RectanglesCollideShareCellsAndCompareByGeometry) {
    // A width of 1 from column 2 ends at column 2, so the neighbour at column 3 isn't touched; a
    // width of 2 reaches it. Rectangles that only share an edge do not collide.
    EXPECT_FALSE(CMRect(2, 3, 1, 1).IsInCollision(CMRect(3, 3, 1, 1)));
    EXPECT_TRUE(CMRect(2, 3, 2, 1).IsInCollision(CMRect(3, 3, 1, 1)));
    EXPECT_FALSE(CMRect(0, 0, 2, 2).IsInCollision(CMRect(1, 2, 2, 2)));
    // Value is carried by a copy but ignored by equality, and Geometry() drops it. Code that
    // compares rectangles can thus match a scored one with a plain one.
    CMRect scored(1, 2, 3, 4);
    scored.Value = 9;
    EXPECT_EQ(scored, CMRect(1, 2, 3, 4));
    EXPECT_EQ(scored.Geometry().Value, 0);
    EXPECT_EQ(CMRect(scored).Value, 9);
    EXPECT_EQ(scored.ToString(), "{X:1, Y:2, Width:3, Height:4, Value:9}");
    EXPECT_EQ(scored.DistanceSquare(nullptr), -1);
    // The distance runs between the origins: (4 - 1)² + (6 - 2)² = 9 + 16 = 25.
    const CMRect other(4, 6, 1, 1);
    EXPECT_EQ(scored.DistanceSquare(&other), 25);
    // The rectangle covers columns 1 to 3 and rows 2 to 5, so (3, 5) is its last cell.
    EXPECT_TRUE(scored.IsContained(&other) == false && scored.IsContained(3, 5) && !scored.IsContained(4, 5));
    EXPECT_EQ(CMRect::DistanceSquare(0, 0, 65536, 0), 0); // wraps at 32 bits
    EXPECT_TRUE(SameRect(nullptr, nullptr));
    EXPECT_FALSE(SameRect(&scored, nullptr));
}

TEST_F(CityGrid, LegacyGridReadsNonSquareListsInRangeAndReportsOutOfBounds) {
    // Not square on purpose, since a square grid could hide swapped axes less visibly. (0, 1) is
    // index 1, holding 2, and (2, 1) is index 5, holding 3.
    const CMGrid grid(3, 2, {1, 2, 3, 1, 1, 3});
    EXPECT_EQ(grid.GetGridType(0, 1), CMGridType::NoPlacement);
    EXPECT_EQ(grid.GetGridType(2, 1), CMGridType::DeadSpace);
    EXPECT_TRUE(grid.HasSpecTypeInRect(CMGridType::DeadSpace, CMRect(1, 0, 2, 2)));
    EXPECT_FALSE(grid.IsAllTypeInRect(CMGridType::Common, CMRect(1, 0, 2, 2)));
    EXPECT_TRUE(grid.IsAllTypeInRect(CMGridType::Common, CMRect(1, 1, 1, 1)));
    EXPECT_THAT(Errors(), IsEmpty());
    EXPECT_EQ(grid.GetGridType(3, 0), CMGridType::None);
    EXPECT_TRUE(Logged("out of bounds."));
    ClearLog();
    // (1, 1) is within the 2 × 2 size but its index, 3, lies past the single value in the list, so
    // the bound that counts here is the list's length.
    const CMGrid shortList(2, 2, {1});
    EXPECT_EQ(shortList.GetGridType(1, 1), CMGridType::None);
    EXPECT_TRUE(Logged("out of bounds."));
}

TEST_F(CityGrid, RawGridReadsMapDataAndFailsCellsOutside) {
    CMRawGrid raw;
    const std::vector<int32_t> data{1, 1, 3, 2, 1, 1};
    ASSERT_TRUE(raw.Init(2, 3, &data));
    EXPECT_EQ(raw.GetCellType(0, 2), CMRawGrid::TDeadSpace);
    EXPECT_EQ(raw.GetCellType(1, 0), CMRawGrid::TNoPlacement);
    // Rows 1 to 3 reach one row past the map, and a cell outside is never of the type asked for.
    // Rows 1 to 2 stay on it.
    EXPECT_FALSE(raw.IsAllTypeInRect(CMRawGrid::TCommon, CMRect(1, 1, 1, 3)));
    EXPECT_TRUE(raw.IsAllTypeInRect(CMRawGrid::TCommon, CMRect(1, 1, 1, 2)));
    // A rectangle without width holds no cell, so the test for all cells is true, even though its
    // height of 5 exceeds the map.
    EXPECT_TRUE(raw.IsAllTypeInRect(CMRawGrid::TCommon, CMRect(0, 0, 0, 5)));
    EXPECT_TRUE(raw.HasSpecialTypeInRect(CMRawGrid::TDeadSpace, CMRect(0, 0, 1, 3)));
    CMRawGrid bad;
    // Init needs a positive size and exactly width × height values: the second call asks for 4 and
    // gets 6.
    EXPECT_FALSE(bad.Init(0, 3, &data));
    EXPECT_TRUE(Logged("CMRawGrid init failed. args error."));
    EXPECT_FALSE(bad.Init(2, 2, &data));
}

// Excluded rectangles were cut into blocks along both axes and each block tested against every rectangle, which grew
// with the cube of their count. The answer is the same as cell by cell: every cell of the rectangle is excluded, or
// lies on the map and is free. Random rectangles in and around a small map, against that reading.
TEST_F(CityGrid, ManyExcludedRectanglesGiveTheAnswerOfACellByCellTest) {
    // Three houses of different shapes leave free cells between and around them, on a map whose
    // width and height differ.
    CMBuildingGrid buildings;
    ASSERT_TRUE(buildings.Init(12, 9));
    for (const CMBuildingInfo& house :
         {CMBuildingInfo(1, CMRect(2, 2, 2, 3), true), CMBuildingInfo(2, CMRect(8, 1, 1, 1), true),
          CMBuildingInfo(3, CMRect(5, 6, 3, 2), true)}) {
        ASSERT_TRUE(buildings.AddBuilding(&house));
    }
    // The reference answer. Both loops include the end cell, and a rectangle with no width or
    // height runs neither to a cell, so it counts as all space. An excluded cell passes before its
    // type is looked at, which lets excluded cells lie off the map.
    const auto cellByCell = [&](const CMRect& rect, const std::vector<CMRect>& excludes) {
        for (int32_t x = rect.X; x <= rect.XEnd(); ++x) {
            for (int32_t y = rect.Y; y <= rect.YEnd(); ++y) {
                const bool excluded =
                    std::ranges::any_of(excludes, [&](const CMRect& exclude) { return exclude.IsContained(x, y); });
                if (!excluded && buildings.GetCellType(x, y) != CMBuildingGrid::TSpace) {
                    return false;
                }
            }
        }
        return true;
    };
    // The fixed seed gives one build the same rectangles on each run, so the round number in a
    // failure message can be found again.
    std::mt19937 random(7);
    const auto between = [&](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    // Positions start outside the map on both sides and sizes start at -1, so that empty, negative
    // and partly outside rectangles are drawn as well as ordinary ones.
    const auto randomRect = [&](int32_t largest) {
        return CMRect(between(-6, 16), between(-6, 13), between(-1, largest), between(-1, largest));
    };
    int trueAnswers = 0;
    for (int round = 0; round < 3000; ++round) {
        const CMRect rect = randomRect(10);
        // Zero excludes is among the cases, which makes the test one for plain free space.
        std::vector<CMRect> excludes(size_t(between(0, 12)));
        std::ranges::generate(excludes, [&] { return randomRect(8); });
        const bool expected = cellByCell(rect, excludes);
        trueAnswers += expected ? 1 : 0;
        ASSERT_EQ(buildings.IsAllSpaceInRectExcludeList(rect, excludes), expected)
            << rect.ToString() << " less " << excludes.size() << " rectangles, round " << round;
        // With exactly one exclude, the method that takes a single rectangle has to agree with the
        // one that takes a list.
        if (excludes.size() == 1) {
            ASSERT_EQ(buildings.IsAllSpaceInRect(rect, &excludes[0]), expected) << rect.ToString();
        }
    }
    // Both answers are met often enough to mean something.
    EXPECT_GT(trueAnswers, 300);
    // Fewer than 2700 true answers in 3000 rounds leaves more than 300 false ones, the same margin
    // as for the true ones.
    EXPECT_LT(trueAnswers, 2700);
}

// An endless drag gives rectangles of 2^31 columns, whose cells were tested one by one: two of them froze placement,
// and the legacy grid logged each cell off it. Each test now looks at no more than the map's cells, so if these
// rectangles were walked cell by cell, the test would not end for hours.
TEST_F(CityGrid, RectanglesFarLargerThanTheMapAreAnsweredFromTheMapsCellsAlone) {
    // The two dragged rectangles have infinite parts, the other two are finite but vast. `huge`
    // starts at the map's origin and `around` surrounds the map on all sides, from -1000000 to
    // 1999999.
    constexpr float Endless = std::numeric_limits<float>::infinity();
    const CMRect dragged(Engine::Rect{-Endless, -Endless, Endless, Endless});
    const CMRect draggedAlong(Engine::Rect{-Endless, 0, Endless, 1000});
    const CMRect huge(0, 0, INT32_MAX, INT32_MAX);
    const CMRect around(-1000000, -1000000, 3000000, 3000000);
    // The last column is -2, left of column 0, so the rectangle misses the map however far it
    // stretches.
    ASSERT_EQ(dragged.XEnd(), -2);

    // A map of 4 × 3 common cells, (1, 1) dead.
    std::vector<int32_t> terrain(12, CMRawGrid::TCommon);
    // Column 1, row 1 at a height of 3: index 4.
    terrain[1 * 3 + 1] = CMRawGrid::TDeadSpace;
    CMRawGrid raw;
    ASSERT_TRUE(raw.Init(4, 3, &terrain));
    // All four reach cells off the map, and those count as InvalidGridType. That makes "all
    // common" false and "has an invalid cell" true for each, whatever the terrain.
    for (const CMRect* rect : {&dragged, &draggedAlong, &huge, &around}) {
        EXPECT_FALSE(raw.IsAllTypeInRect(CMRawGrid::TCommon, *rect)) << rect->ToString();
        EXPECT_TRUE(raw.HasSpecialTypeInRect(CMDyeableGrid::InvalidGridType, *rect)) << rect->ToString();
        // The two dragged ones lie wholly left of the map.
        EXPECT_EQ(raw.HasSpecialTypeInRect(CMRawGrid::TDeadSpace, *rect), rect == &huge || rect == &around)
            << rect->ToString();
    }
    // Off the map entirely, so its cells are all of the invalid type.
    EXPECT_TRUE(raw.IsAllTypeInRect(CMDyeableGrid::InvalidGridType, dragged));

    CMBuildingGrid buildings;
    ASSERT_TRUE(buildings.Init(4, 3));
    const CMBuildingInfo house(1, CMRect(1, 1, 1, 1), true);
    ASSERT_TRUE(buildings.AddBuilding(&house));
    // What is left after the exclusion decides. The first three pairs leave cells off the map,
    // which are not space; a rectangle less itself leaves nothing, which is all space even over
    // the house.
    EXPECT_FALSE(buildings.IsAllSpaceInRect(dragged, &draggedAlong));
    EXPECT_FALSE(buildings.IsAllSpaceInRect(draggedAlong, &dragged));
    EXPECT_FALSE(buildings.IsAllSpaceInRect(huge, &around));
    EXPECT_TRUE(buildings.IsAllSpaceInRect(dragged, &dragged));
    EXPECT_TRUE(buildings.IsAllSpaceInRect(around, &around));
    // Four rectangles that leave out the house's cell alone, and then one more that covers it.
    std::vector<CMRect> allButHouse{CMRect(-1000000, -1000000, 1000001, 3000000), CMRect(2, -1000000, 2000000, 3000000),
                                    CMRect(1, -1000000, 1, 1000001), CMRect(1, 2, 1, 2000000)};
    EXPECT_FALSE(buildings.IsAllSpaceInRectExcludeList(around, allButHouse));
    allButHouse.push_back(house.Rect());
    EXPECT_TRUE(buildings.IsAllSpaceInRectExcludeList(around, allButHouse));
    // `huge` runs on past column 2000001, where the second exclude ends, and those cells are off
    // the map.
    EXPECT_FALSE(buildings.IsAllSpaceInRectExcludeList(huge, allButHouse));

    // The legacy grid says "out of bounds." once for a rectangle whose answer needs a cell off it.
    const CMGrid legacy(4, 3, {1, 1, 1, 1, 3, 1, 1, 1, 1, 1, 1, 1});
    // The log has to be empty here, because the count of messages below is part of the check.
    ClearLog();
    // The dead cell on the map settles the answer before any cell off it is needed.
    EXPECT_TRUE(legacy.HasSpecTypeInRect(CMGridType::DeadSpace, huge));
    EXPECT_THAT(Errors(), IsEmpty());
    EXPECT_FALSE(legacy.HasSpecTypeInRect(CMGridType::NoPlacement, huge));
    EXPECT_TRUE(legacy.HasSpecTypeInRect(CMGridType::None, dragged));
    // The dead cell at (1, 1) already makes this false, so it adds no message. In the next call
    // the map's own columns 2 and 3 are all common, and only the cells beyond column 3 can decide.
    // With the two calls before, that makes three messages.
    EXPECT_FALSE(legacy.IsAllTypeInRect(CMGridType::Common, around));
    EXPECT_FALSE(legacy.IsAllTypeInRect(CMGridType::Common, CMRect(2, 0, INT32_MAX - 2, 3)));
    EXPECT_THAT(Errors(), ElementsAre("out of bounds.", "out of bounds.", "out of bounds."));

    CityGridMap map;
    ASSERT_TRUE(map.Init(4, 3, &terrain));
    int64_t swapped = 0;
    // In each pair `to` keeps cells off the map once `from` is taken out of it, so no check may
    // pass. Both directions are tried because the two arguments play different parts.
    for (const auto& [from, to] : {std::pair(&dragged, &draggedAlong), std::pair(&draggedAlong, &dragged),
                                   std::pair(&around, &huge), std::pair(&huge, &around)}) {
        EXPECT_FALSE(map.CanPlaceRect(from, to)) << to->ToString();
        EXPECT_FALSE(map.CanPlaceBuilding(from, to)) << to->ToString();
        EXPECT_FALSE(map.IsSpaceInRect(to, from)) << to->ToString();
        EXPECT_FALSE(map.CanSwapBuildingRect(from, to, swapped)) << to->ToString();
        const std::vector<CMRect> olds{*from}, news{*to};
        EXPECT_FALSE(map.CanPlaceRectArray(&olds, &news)) << to->ToString();
    }
    // A recommended place in a view or of a footprint far larger than the map lies on the map, or there is none.
    const CMRect hotspot(1, 1, 1, 1), one(0, 0, 1, 1);
    for (const CMRect* rect : {&dragged, &draggedAlong, &huge, &around}) {
        // A single cell in a vast view, a vast footprint in a view of the same size, and a vast
        // footprint in the view around the map.
        for (const auto& [footprint, view] : {std::pair(&one, rect), std::pair(rect, rect), std::pair(rect, &around)}) {
            const std::optional<CMPlaceholder> place = map.GetRecommendPlace(&hotspot, footprint, view);
            // Having no answer, or one that isn't placeable, is allowed here. Only a place offered
            // as placeable has to lie within columns 0 to 3 and rows 0 to 2.
            if (place && place->IsPlaceable()) {
                const CMRect& at = place->PlaceRect();
                EXPECT_TRUE(at.X >= 0 && at.Y >= 0 && at.XEnd() < 4 && at.YEnd() < 3) << at.ToString();
            }
        }
    }
    // The dyeable grid refuses each whole, as a rectangle that reaches off it.
    CMDyeableGrid dye(4, 3);
    std::vector<int32_t> cells;
    for (const CMRect* rect : {&dragged, &draggedAlong, &huge, &around}) {
        EXPECT_FALSE(dye.DrawRect(rect, 5)) << rect->ToString();
        EXPECT_EQ(dye.GetValueNum(rect, CMDyeableGrid::InvalidGridType), -1) << rect->ToString();
        EXPECT_EQ(dye.GetSum(rect), -1) << rect->ToString();
        EXPECT_FALSE(dye.GetRect(rect, cells)) << rect->ToString();
        EXPECT_FALSE(dye.CopyRect(&cells, rect)) << rect->ToString();
    }
    // An undrawn cell holds InvalidGridType, so a count of 1 at (0, 0) shows that the refused
    // draws left it alone.
    EXPECT_EQ(dye.GetValueNum(&one, CMDyeableGrid::InvalidGridType), 1) << "nothing was drawn";
    // Clearing a rectangle that reaches off the map clears nothing; one on the map clears its cells.
    const CMRect footprint(2, 0, 1, 1);
    ASSERT_TRUE(map.PlaceBuilding(7, &footprint, BuildingCollisionClass::Do, BuildingPathFindingClass::Do, false));
    // `huge` covers the building completely, yet clears nothing, since it isn't clipped to the
    // map. The call with exactly 4 × 3 does clear it.
    map.ClearRect(huge);
    map.ClearRect(dragged);
    EXPECT_FALSE(map.IsSpaceInRect(&footprint, nullptr));
    map.ClearRect(CMRect(0, 0, 4, 3));
    EXPECT_TRUE(map.IsSpaceInRect(&footprint, nullptr));
    // A footprint off the map is not placed, even where collisions are ignored.
    for (const CMRect* rect : {&dragged, &draggedAlong, &huge, &around}) {
        EXPECT_FALSE(map.PlaceBuilding(8, rect, BuildingCollisionClass::Do, BuildingPathFindingClass::Do, true))
            << rect->ToString();
    }
}

TEST_F(CityGrid, BuildingGridRecordsMovesAndRemovesBuildings) {
    CMBuildingGrid grid;
    ASSERT_TRUE(grid.Init(8, 6));
    const CMBuildingInfo seven(7, CMRect(2, 2, 2, 2), true);
    ASSERT_TRUE(grid.AddBuilding(&seven));
    // IsBuilding answers for each covered cell, while GetBuildingId knows a building only by its
    // origin. Hence (3, 3) is built on but has no ID.
    EXPECT_TRUE(grid.IsBuilding(3, 3));
    EXPECT_EQ(grid.GetBuildingId(2, 2), 7);
    EXPECT_EQ(grid.GetBuildingId(3, 3), -1);
    EXPECT_EQ(grid.GetBuildingId(2, 8), -1); // would alias cell (3, 2) in the column-by-column index
    EXPECT_TRUE(grid.IsAllSpaceInRect(CMRect(1, 1, 4, 4), &seven.Rect()));
    EXPECT_FALSE(grid.IsAllSpaceInRect(CMRect(1, 1, 4, 4), nullptr));

    // Adding an ID that is already recorded moves the building: column 2 is freed, columns 3 and 4
    // are painted, and the origin becomes (3, 2).
    const CMBuildingInfo moved(7, CMRect(3, 2, 2, 2), true);
    ASSERT_TRUE(grid.AddBuilding(&moved));
    EXPECT_FALSE(grid.IsBuilding(2, 2));
    EXPECT_FALSE(grid.IsBuilding(2, 3));
    EXPECT_TRUE(grid.IsBuilding(4, 3));
    EXPECT_EQ(grid.GetBuildingInfo(3, 2)->ID(), 7);

    // A footprint that cannot be painted leaves the old placement as it was.
    for (const CMRect& bad : {CMRect(7, 5, 2, 2), CMRect(1, 1, 0, 1)}) {
        // The log is cleared each round so that the message found belongs to this footprint. The
        // first ends at column 8 and row 6 of an 8 × 6 grid, the second has no width.
        ClearLog();
        const CMBuildingInfo outside(7, bad, true);
        EXPECT_FALSE(grid.AddBuilding(&outside));
        EXPECT_TRUE(Logged("[GenBuildingData] fill building failed."));
        EXPECT_EQ(grid.GetBuildingInfo(int64_t{7})->Rect(), CMRect(3, 2, 2, 2));
        EXPECT_TRUE(grid.IsBuilding(3, 2));
    }
    EXPECT_FALSE(grid.AddBuilding(nullptr));

    // A building forced over another keeps its cells and its origin when the other goes.
    const CMBuildingInfo forced(9, CMRect(3, 2, 1, 3), false);
    ASSERT_TRUE(grid.AddBuilding(&forced));
    ASSERT_TRUE(grid.RemoveBuilding(7));
    EXPECT_TRUE(grid.IsBuilding(3, 2));
    EXPECT_TRUE(grid.IsBuilding(3, 4));
    EXPECT_FALSE(grid.IsBuilding(4, 2));
    EXPECT_EQ(grid.GetBuildingId(3, 2), 9);
    EXPECT_FALSE(grid.RemoveBuilding(7));
}

TEST_F(CityGrid, BuildingGridSwapsOnlyEqualSizesAndFindsPathBlockingFootprints) {
    CMBuildingGrid grid;
    ASSERT_TRUE(grid.Init(10, 10));
    const CMBuildingInfo a(1, CMRect(0, 0, 2, 2), true), b(2, CMRect(5, 5, 2, 2), true), c(3, CMRect(0, 5, 2, 3), true);
    const CMBuildingInfo d(4, CMRect(8, 0, 2, 2), false);
    for (const auto* info : {&a, &b, &c, &d}) {
        ASSERT_TRUE(grid.AddBuilding(info));
    }
    // The odd start value shows that the ID is written only on a match. The first rectangle fits
    // building 4 exactly, but that one was recorded with its flag false.
    int64_t id = -5;
    EXPECT_FALSE(grid.IsSwapBuildingRect(CMRect(8, 0, 2, 2), id));
    EXPECT_EQ(id, -5);
    EXPECT_TRUE(grid.IsSwapBuildingRect(CMRect(5, 5, 2, 2), id));
    EXPECT_EQ(id, 2);

    // 2 × 2 against 2 × 3: the swap is refused and both stay put. Each info passed in pairs a
    // building's own ID with the rectangle it is to take over.
    EXPECT_FALSE(grid.SwapBuilding(1, 3, CMBuildingInfo(1, c.Rect(), true), CMBuildingInfo(3, a.Rect(), true)));
    EXPECT_EQ(grid.GetBuildingId(0, 0), 1);
    ASSERT_TRUE(grid.SwapBuilding(1, 2, CMBuildingInfo(1, b.Rect(), true), CMBuildingInfo(2, a.Rect(), true)));
    EXPECT_EQ(grid.GetBuildingId(0, 0), 2);
    EXPECT_EQ(grid.GetBuildingId(5, 5), 1);
    EXPECT_EQ(grid.GetBuildingInfo(int64_t{1})->Rect(), b.Rect());
    // The swapped pair moves to the end of the iteration order, 1 before 2, while 3 and 4 keep
    // their places. Code that walks the map sees this order.
    std::vector<int64_t> order;
    for (const auto& [key, info] : grid.BuildingMap()) {
        order.push_back(key);
    }
    EXPECT_THAT(order, ElementsAre(3, 4, 1, 2));
}

TEST_F(CityGrid, WeightTableFollowsItsSegmentsInSinglePrecision) {
    // The pairs sit on both sides of the segment borders, where a wrong comparison would show. The
    // weights don't simply fall: 200 gives 350 but 201 gives 441, and 437 and 450 are below zero
    // while 451 is 31 again. Negative input gives 0.
    const std::pair<int32_t, int32_t> cases[] = {{0, 0},     {1, 3948},  {2, 3910},  {10, 3607}, {11, 3571},
                                                 {25, 3101}, {26, 3067}, {50, 2405}, {51, 2197}, {200, 350},
                                                 {201, 441}, {435, 1},   {436, 0},   {437, -2},  {450, -27},
                                                 {451, 31},  {5000, 0},  {5001, 0},  {-4, 0}};
    for (const auto& [r, weight] : cases) {
        EXPECT_EQ(CMHotspotGrid::WeightValue(r), weight) << "r = " << r;
    }
}

// Supplies a 10 × 10 grid whose validation reads `dead` anew on each call, so a test can change
// the dead area after construction. The callback captures `this`, so the fixture must stay where
// it was built.
struct Hotspots : CityGrid {
    Hotspots() {
        grid.Init(10, 10);
        // True means the cell may be used.
        grid.AddCellValidation([this](int32_t x, int32_t y) { return !dead.IsContained(x, y); });
    }
    CMHotspotGrid grid;
    // With no width it contains no cell, so nothing is dead until a test says so.
    CMRect dead{0, 0, 0, 0};
};

TEST_F(Hotspots, OffersTheHeaviestFreeFootprintInView) {
    const CMRect view(0, 0, 10, 10);
    const CMRect hotspot(5, 5, 1, 1);
    const CMRect one(0, 0, 1, 1);
    auto answer = grid.GetRecommendPlace(&hotspot, &one, &view);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->IsPlaceable());
    EXPECT_EQ(answer->PlaceRect(), CMRect(5, 5, 1, 1));

    // The four footprints round the hotspot weigh the same; the first in scan order (x, then y) wins, and carries
    // its sum.
    const CMRect two(0, 0, 2, 2);
    // The footprints that cover (5, 5) start at (4, 4), (4, 5), (5, 4) and (5, 5). Ties go to the
    // first one found, so changing the scan order changes the answer.
    answer = grid.GetRecommendPlace(&hotspot, &two, &view);
    ASSERT_TRUE(answer && answer->IsPlaceable());
    EXPECT_EQ(answer->PlaceRect(), CMRect(4, 4, 2, 2));
    EXPECT_EQ(answer->PlaceRect().Value,
              CMHotspotGrid::HotspotWeight + 2 * CMHotspotGrid::WeightValue(1) + CMHotspotGrid::WeightValue(2));

    // With dead cells round the hotspot, the answer keeps clear of them and of the map's edge.
    dead = CMRect(3, 3, 4, 4);
    const CMRect three(0, 0, 3, 3);
    answer = grid.GetRecommendPlace(&hotspot, &three, &view);
    ASSERT_TRUE(answer && answer->IsPlaceable());
    EXPECT_FALSE(answer->PlaceRect().IsInCollision(dead));
    EXPECT_TRUE(view.IsContained(&answer->PlaceRect()));

    // The view covers 4 to 6 both ways, all of it dead. The answer then still exists but isn't
    // placeable, and carries the hotspot's position with the footprint's size.
    const CMRect narrowView(4, 4, 3, 3);
    answer = grid.GetRecommendPlace(&hotspot, &two, &narrowView);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->IsPlaceable());
    EXPECT_EQ(answer->PlaceRect(), CMRect(5, 5, 2, 2));

    EXPECT_FALSE(grid.GetRecommendPlace(&hotspot, &two, nullptr));
    EXPECT_TRUE(Logged("[GetDefPlace] failed. args error."));
}

TEST_F(CityGrid, QuadTreeSplitsPushesDownAndRetrievesEveryOverlapCandidate) {
    CMQuadTree root(0, CMRect(0, 0, 100, 100));
    // Ten objects fit in a node without a split; the eleventh, below, triggers it and pushes the
    // ten into the quadrant that holds them whole.
    for (int i = 0; i < 10; ++i) {
        root.Insert(CMRect(60 + i, 60, 2, 2));
    }
    EXPECT_THAT(root.Children(), IsEmpty());
    root.Insert(CMRect(50, 10, 5, 5)); // on the vertical midline: no quadrant
    ASSERT_EQ(root.Children().size(), 4u);
    EXPECT_THAT(root.Objects(), ElementsAre(CMRect(50, 10, 5, 5)));
    EXPECT_EQ(root.Children()[0]->Objects().size(), 10u);
    EXPECT_EQ(root.Children()[0]->Bounds(), CMRect(50, 50, 50, 50));
    root.Insert(CMRect(10, 10, 3, 3));
    EXPECT_THAT(root.Children()[2]->Objects(), ElementsAre(CMRect(10, 10, 3, 3)));

    // Retrieve appends to the list without clearing it, children's objects first and the node's
    // own last. It returns candidates: neither of the two added here overlaps the rectangle asked
    // about.
    std::vector<CMRect> found{CMRect(1, 1, 1, 1)};
    root.Retrieve(found, CMRect(5, 5, 2, 2));
    EXPECT_THAT(found, ElementsAre(CMRect(1, 1, 1, 1), CMRect(10, 10, 3, 3), CMRect(50, 10, 5, 5)));
    // A rectangle across the middle may overlap rectangles in any child.
    found.clear();
    // Ten from child 0, one from child 2 and the root's own one make 12.
    root.Retrieve(found, CMRect(40, 40, 30, 30));
    EXPECT_EQ(found.size(), 12u);
    EXPECT_EQ(found.back(), CMRect(50, 10, 5, 5));

    // Remove finds the object by equality in the child that holds it, and a second call finds
    // nothing.
    EXPECT_TRUE(root.Remove(CMRect(63, 60, 2, 2)));
    EXPECT_FALSE(root.Remove(CMRect(63, 60, 2, 2)));
    EXPECT_EQ(root.Children()[0]->Objects().size(), 9u);

    // A node made at level 5 no longer splits and simply grows past ten objects.
    CMQuadTree deep(5, CMRect(0, 0, 100, 100));
    for (int i = 0; i < 30; ++i) {
        deep.Insert(CMRect(i, i, 1, 1));
    }
    EXPECT_THAT(deep.Children(), IsEmpty());
    EXPECT_EQ(deep.Objects().size(), 30u);

    // Halves round down: 5 / 2 = 2, so child 0 covers columns and rows 2 and 3, and the last ones,
    // 4, are outside it.
    CMQuadTree odd(0, CMRect(0, 0, 5, 5));
    odd.Split();
    EXPECT_EQ(odd.Children()[0]->Bounds(), CMRect(2, 2, 2, 2));
    root.Clear();
    EXPECT_THAT(root.Children(), IsEmpty());
    EXPECT_THAT(root.Objects(), IsEmpty());
}

} // namespace
