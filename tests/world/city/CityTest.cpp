/*
 * Builds a small map, lets the grid code recommend and place buildings, swaps two and removes one,
 * then checks walkability and paths against walls worked out separately by a model. The map and
 * the model start from one terrain vector, and a building enters the model once the map has
 * accepted it, so both must be changed in step. Paths are checked cell by cell and against the
 * model's flood fill. The result is then painted into a texture, drawn through a cameraless draw
 * source and sampled at a few pixels.
 */
#include "platform/render/Rendering.h"
#include "platform/render/Texture.h"
#include "support/draw/DrawTest.h"
#include "world/city/CityGridMap.h"

#include <deque>

using namespace Logic;
using Engine::Color32;
using Engine::Vector2Int;
using ::testing::ElementsAre;
using Testing::IsColor;
using ::testing::IsEmpty;

namespace {

// Sizes in map cells. The path grid is twice as fine each way, so it measures 48 by 32 path cells.
constexpr int32_t MapWidth = 24, MapHeight = 16;
constexpr int Scale = 10;

/// The terrain: a river of dead space with a ford, a strip where nothing may be built, and a pocket walled off by dead
/// space in the corner.
std::vector<int32_t> Terrain() {
    std::vector<int32_t> cells(MapWidth * MapHeight, CMRawGrid::TCommon);
    // Cells are stored column after column: (11, 3) is at 11 * 16 + 3 = 179. IsWall must read them
    // in the same order.
    const auto set = [&](int32_t x, int32_t y, int32_t code) { cells[static_cast<size_t>(x * MapHeight + y)] = code; };
    for (int32_t y = 0; y < MapHeight; ++y) {
        // Rows 9 and 10 stay open as the ford, which gives path rows 18 to 21 in column 11.
        if (y < 9 || y > 10) {
            set(11, y, CMRawGrid::TDeadSpace);
        }
    }
    for (int32_t x = 0; x < 6; ++x) {
        set(x, 15, CMRawGrid::TNoPlacement);
    }
    // The corner (21, 2) matters because steps may be diagonal: without it, path cell (44, 3) in
    // the pocket would touch (43, 4) outside.
    for (const auto& [x, y] : {std::pair{21, 0}, {21, 1}, {21, 2}, {22, 2}, {23, 2}}) {
        set(x, y, CMRawGrid::TDeadSpace);
    }
    return cells;
}

/// Walls worked out from the terrain and the buildings alone, not from the walk map: dead space covers its four path
/// cells, a path-blocking building its footprint less a border of one path cell.
struct WallModel {
    std::vector<int32_t> terrain;
    std::vector<CMBuildingInfo> buildings;

    bool IsWall(int32_t px, int32_t py) const {
        // Must come before the terrain lookup, which would otherwise index outside the vector. It
        // also makes the map's edge stop the flood.
        if (px < 0 || py < 0 || px >= 2 * MapWidth || py >= 2 * MapHeight) {
            return true;
        }
        if (terrain[static_cast<size_t>(px / 2 * MapHeight + py / 2)] == CMRawGrid::TDeadSpace) {
            return true;
        }
        for (const CMBuildingInfo& building : buildings) {
            const CMRect& r = building.Rect();
            // Strict bounds leave the border open. A building 3 wide at X = 4 blocks px 9 to 12,
            // leaving 8 and 13 free; one 1 wide at X = 16 would need 32 < px < 33, so it blocks
            // nothing.
            if (building.IsPathBlock() && px > 2 * r.X && px < 2 * (r.X + r.Width) - 1 && py > 2 * r.Y &&
                py < 2 * (r.Y + r.Height) - 1) {
                return true;
            }
        }
        return false;
    }

    /// Every path cell reachable from `start` by the eight steps.
    std::vector<bool> Flood(Vector2Int start) const {
        std::vector<bool> seen(static_cast<size_t>(4 * MapWidth * MapHeight), false);
        const auto key = [](Vector2Int c) { return static_cast<size_t>(c.y * 2 * MapWidth + c.x); };
        std::deque<Vector2Int> queue{start};
        seen[key(start)] = true;
        while (!queue.empty()) {
            const Vector2Int cell = queue.front();
            queue.pop_front();
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    const Vector2Int next{cell.x + dx, cell.y + dy};
                    // IsWall goes first since it rejects cells outside the grid, for which key
                    // would give a wrong or invalid index. The zero step needs no special case, as
                    // the current cell is already marked seen.
                    if (!IsWall(next.x, next.y) && !seen[key(next)]) {
                        seen[key(next)] = true;
                        queue.push_back(next);
                    }
                }
            }
        }
        return seen;
    }

    // Both cells must lie inside the path grid, because they index the flood's result directly.
    bool Reaches(Vector2Int start, Vector2Int end) const {
        return Flood(start)[static_cast<size_t>(end.y * 2 * MapWidth + end.x)];
    }
};

struct Overlay : Engine::DrawSource {
    Overlay() { SetDrawing(true); }
    void CollectBatches(const Engine::Camera* camera, std::vector<Engine::DrawBatch>& batches) override {
        // Adds the batches when there is no camera, so they aren't repeated for passes that have
        // one.
        if (!camera) {
            batches.insert(batches.end(), Batches.begin(), Batches.end());
        }
    }
    std::vector<Engine::DrawBatch> Batches;
};

const Color32 Road{214, 222, 176, 255}, Footprint{190, 176, 140, 255}, BuildingWall{150, 84, 52, 255},
    DeadSpace{44, 70, 128, 255}, NoPlacement{170, 200, 150, 255}, PathColor{220, 24, 24, 255};

class City : public Testing::DrawTest {
protected:
    // The picture is 480 by 320 pixels, exactly covered by a quad of 48 by 32 path cells at Scale.
    City() : DrawTest(2 * MapWidth * Scale, 2 * MapHeight * Scale) {}
};

TEST_F(City, PlacesRecommendedBuildingsSwapsRemovesAndFindsPathsThatKeepOffTheWalls) {
    WallModel model{Terrain(), {}};
    CityGridMap& map = CMMgr::I().GetCtrl(1);
    ASSERT_TRUE(map.Init(MapWidth, MapHeight, &model.terrain));

    // Each building asks for the best free place near its point of interest, then takes it.
    struct Wish {
        int64_t id;
        CMRect hotspot, size;
    };
    const CMRect view(0, 0, MapWidth, MapHeight);
    // The first two halls compete for the same ground: with origins at their hotspots they would
    // share columns 5 and 6. Number 7 would reach row 15, the no-placement strip, if its origin
    // were at its hotspot.
    const Wish wishes[] = {{1, {4, 4, 1, 1}, {0, 0, 3, 2}},   {2, {5, 4, 1, 1}, {0, 0, 3, 2}},
                           {3, {8, 12, 1, 1}, {0, 0, 2, 2}},  {4, {16, 4, 1, 1}, {0, 0, 1, 1}},
                           {5, {19, 11, 1, 1}, {0, 0, 3, 3}}, {6, {14, 13, 1, 1}, {0, 0, 2, 2}},
                           {7, {2, 14, 1, 1}, {0, 0, 2, 2}}};
    for (const Wish& wish : wishes) {
        SCOPED_TRACE(wish.id);
        const auto place = map.GetRecommendPlace(&wish.hotspot, &wish.size, &view);
        // A failure ends the test here, since the checks below index all seven buildings.
        ASSERT_TRUE(place && place->IsPlaceable());
        const CMRect rect = place->PlaceRect();
        EXPECT_EQ(rect.Width, wish.size.Width);
        EXPECT_TRUE(map.CanPlaceRect(nullptr, &rect));
        ASSERT_TRUE(map.PlaceBuilding(wish.id, &rect, BuildingCollisionClass::Do, BuildingPathFindingClass::Do, false));
        model.buildings.emplace_back(wish.id, rect, true);
    }
    // The lone cell is its own hotspot; the second hall sits beside the first, and nothing stands on the strip.
    EXPECT_EQ(model.buildings[3].Rect(), CMRect(16, 4, 1, 1));
    EXPECT_FALSE(model.buildings[1].Rect().IsInCollision(model.buildings[0].Rect()));
    EXPECT_LT(model.buildings[6].Rect().YEnd(), 15);
    for (size_t a = 0; a < model.buildings.size(); ++a) {
        for (size_t b = a + 1; b < model.buildings.size(); ++b) {
            EXPECT_FALSE(model.buildings[a].Rect().IsInCollision(model.buildings[b].Rect())) << a << " and " << b;
        }
    }

    // Swap the two small houses, and pull the second hall down.
    const CMRect house3 = model.buildings[2].Rect(), house6 = model.buildings[5].Rect();
    // Both houses are 2 by 2, so exchanging them leaves the same cells blocked. The model can
    // therefore keep its old entries, though their ids no longer match the positions.
    const CMBuildingInfo moved3(3, house6, true), moved6(6, house3, true);
    ASSERT_TRUE(map.SwapBuilding(3, 6, &moved3, &moved6));
    EXPECT_EQ(map.BuildingGrid()->GetBuildingId(house6.X, house6.Y), 3);
    const CMRect secondHall = model.buildings[1].Rect();
    ASSERT_TRUE(map.RemoveBuilding(2));
    // Later indices shift down by one: origin(3) below is the 3 by 3 building placed with id 5.
    model.buildings.erase(model.buildings.begin() + 1);
    EXPECT_TRUE(map.IsSpaceInRect(&secondHall, nullptr));

    // The walk map agrees with the independent model, path cell by path cell.
    const CMPathFindGrid& walk = *map.PathFindGrid();
    ASSERT_TRUE(map.IsGridWalkable(0, 0));
    for (int32_t px = 0; px < walk.Width(); ++px) {
        for (int32_t py = 0; py < walk.Height(); ++py) {
            ASSERT_EQ(walk.GetGridType(px, py) == CMPathFindGrid::TWall, model.IsWall(px, py)) << px << "," << py;
        }
    }

    // Paths between buildings' first cells, across the ford, and into the walled pocket, which has none.
    std::vector<std::vector<Vector2Int>> shown;
    const auto origin = [&](size_t building) {
        return Vector2Int(model.buildings[building].Rect().X, model.buildings[building].Rect().Y);
    };
    const std::pair<Vector2Int, Vector2Int> trips[] = {
        {{0, 0}, {23, 15}}, {origin(0), origin(3)}, {origin(5), {20, 0}}, {origin(2), origin(4)}, {{0, 0}, {22, 1}}};
    for (const auto& [from, to] : trips) {
        SCOPED_TRACE(::testing::Message() << from.x << "," << from.y << " to " << to.x << "," << to.y);
        // The impossible cell (-1, -1) is a marker: it must survive a failed search and be
        // replaced by a successful one.
        std::vector<Vector2Int> path{{-1, -1}};
        map.FindPath(from, to, &path);
        // A map cell's first path cell stands for it. For a building's origin this lies on the
        // open border, so a trip can begin or end there.
        const Vector2Int start = 2 * from, end = 2 * to;
        if (!model.Reaches(start, end)) {
            EXPECT_THAT(path, ElementsAre(Vector2Int(-1, -1)));
            continue;
        }
        ASSERT_GE(path.size(), 2u);
        EXPECT_EQ(path.front(), start);
        EXPECT_EQ(path.back(), end);
        for (size_t i = 0; i < path.size(); ++i) {
            EXPECT_FALSE(model.IsWall(path[i].x, path[i].y)) << path[i].x << "," << path[i].y;
            if (i > 0) {
                const Vector2Int step = path[i] - path[i - 1];
                // Consecutive cells must be neighbours, diagonals included, and the path may not
                // stay in place.
                EXPECT_TRUE(std::abs(step.x) <= 1 && std::abs(step.y) <= 1 && step != Vector2Int(0, 0));
            }
        }
        shown.push_back(path);
    }
    EXPECT_EQ(shown.size(), 4u); // only the pocket is out of reach
    EXPECT_FALSE(model.Reaches({0, 0}, {44, 2}));

    // Draw it: one texel per path cell.
    const auto texture = Engine::Texture::Create(walk.Width(), walk.Height(), Engine::PixelFormat::RGBA8);
    // Point filtering keeps each texel a flat 10 by 10 block, so the exact colour checks see no
    // blending.
    texture->SetFilter(Engine::TextureFilter::Point);
    for (int32_t px = 0; px < walk.Width(); ++px) {
        for (int32_t py = 0; py < walk.Height(); ++py) {
            const int32_t x = px / 2, y = py / 2;
            // Later choices override earlier ones: ground, then footprint, then wall. A building's
            // open border thus keeps the footprint colour around its blocked core.
            Color32 color = map.GetBuildingGridType(x, y) == CMRawGrid::TNoPlacement ? NoPlacement : Road;
            if (map.BuildingGrid()->IsBuilding(x, y)) {
                color = Footprint;
            }
            if (walk.GetGridType(px, py) == CMPathFindGrid::TWall) {
                color = map.GetBuildingGridType(x, y) == CMRawGrid::TDeadSpace ? DeadSpace : BuildingWall;
            }
            texture->SetPixel(px, py, color);
        }
    }
    // Painted after the ground so that paths stay visible on top of it.
    for (const auto& path : shown) {
        for (const Vector2Int& cell : path) {
            texture->SetPixel(cell.x, cell.y, PathColor);
        }
    }
    Overlay overlay;
    overlay.Batches.push_back(Engine::DrawBatch{
        .Geometry = Engine::Mesh::CreateQuad({0, 0, float(walk.Width() * Scale), float(walk.Height() * Scale)}),
        .Surface = Engine::Material::DefaultUI()});
    overlay.Batches.back().MainTexture = texture;
    Step();
    SavePicture("city-grid");
    // Samples the middle of a path cell's block: cell (22, 10) is read at pixel (225, 105).
    const auto at = [](Vector2Int cell) { return PixelAt(cell.x * Scale + Scale / 2, cell.y * Scale + Scale / 2); };
    EXPECT_THAT(at(shown[0][shown[0].size() / 2]), IsColor(PathColor.R, PathColor.G, PathColor.B));
    EXPECT_THAT(at({22, 10}), IsColor(DeadSpace.R, DeadSpace.G, DeadSpace.B));
    const CMRect& hall = model.buildings[0].Rect();
    // One path cell in from the corner is the first blocked cell of the hall, so no path can have
    // painted over it.
    EXPECT_THAT(at({2 * hall.X + 1, 2 * hall.Y + 1}), IsColor(BuildingWall.R, BuildingWall.G, BuildingWall.B));
    EXPECT_THAT(at({45, 1}), IsColor(Road.R, Road.G, Road.B)); // the pocket, never entered
    // The map came from the shared manager, so its state is released before another test can use
    // it.
    CMMgr::I().DeInit();
}

} // namespace
