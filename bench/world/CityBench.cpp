#include "support/Bench.h"
#include "world/city/CityGridMap.h"

#include <queue>
#include <stdexcept>

namespace {

using namespace Logic;
using Engine::Vector2Int;

/// A city of `size` × `size` map cells: rows of path-blocking houses with streets between them, and walls of dead
/// space with gates, so that a path has to wind.
std::unique_ptr<CityGridMap> MakeCity(int32_t size, int32_t house = 3, int32_t street = 2) {
    std::vector<int32_t> terrain(static_cast<size_t>(size) * static_cast<size_t>(size), CMRawGrid::TCommon);
    for (int32_t x = size / 4; x < size; x += size / 4) {
        for (int32_t y = 0; y < size; ++y) {
            const bool gate = (y / 8) % 4 == (x / (size / 4)) % 4;
            if (!gate) {
                terrain[static_cast<size_t>(x) * static_cast<size_t>(size) + static_cast<size_t>(y)] =
                    CMRawGrid::TDeadSpace;
            }
        }
    }
    auto map = std::make_unique<CityGridMap>();
    if (!map->Init(size, size, &terrain)) {
        throw std::runtime_error("the city did not build");
    }
    int64_t id = 0;
    for (int32_t x = 1; x + house < size; x += house + street) {
        for (int32_t y = 1; y + house < size; y += house + street) {
            const CMRect rect(x, y, house, house);
            map->PlaceBuilding(++id, &rect, BuildingCollisionClass::Do, BuildingPathFindingClass::Do, false);
        }
    }
    map->PathFindGrid()->Update(); // builds the walk map
    return map;
}

// A* as a textbook has it: a std::priority_queue with lazy deletion, costs and parents in arrays, over the same walk
// map with the same steps, costs and heuristic.
struct TextbookAStar {
    std::vector<float> g;
    std::vector<int32_t> parent;
    std::vector<char> closed;

    float FindPath(const CMPathFindGrid& grid, Vector2Int start, Vector2Int end, std::vector<Vector2Int>& path) {
        const int32_t width = grid.Width();
        const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(grid.Height());
        g.assign(cells, std::numeric_limits<float>::infinity());
        parent.assign(cells, -1);
        closed.assign(cells, 0);
        using Entry = std::pair<float, int32_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
        const auto key = [width](int32_t x, int32_t y) { return x + y * width; };
        const auto h = [&](int32_t x, int32_t y) { return float(std::abs(x - end.x) + std::abs(y - end.y)); };
        g[static_cast<size_t>(key(start.x, start.y))] = 0;
        open.emplace(h(start.x, start.y), key(start.x, start.y));
        while (!open.empty()) {
            const int32_t current = open.top().second;
            open.pop();
            if (closed[static_cast<size_t>(current)]) {
                continue;
            }
            closed[static_cast<size_t>(current)] = 1;
            const int32_t cx = current % width, cy = current / width;
            if (cx == end.x && cy == end.y) {
                path.clear();
                for (int32_t at = current; at != -1; at = parent[static_cast<size_t>(at)]) {
                    path.emplace_back(at % width, at / width);
                }
                std::reverse(path.begin(), path.end());
                return g[static_cast<size_t>(current)];
            }
            for (int dir = 0; dir < CMPathFindAStar::DirNum; ++dir) {
                const int32_t nx = cx + CMPathFindAStar::Dir[dir][0], ny = cy + CMPathFindAStar::Dir[dir][1];
                if (grid.GetGridType(nx, ny) == CMPathFindGrid::TWall) {
                    continue;
                }
                const auto next = static_cast<size_t>(key(nx, ny));
                const float cost = g[static_cast<size_t>(current)] + CMPathFindAStar::DirG[dir];
                if (!closed[next] && cost < g[next]) {
                    g[next] = cost;
                    parent[next] = current;
                    open.emplace(cost + h(nx, ny), key(nx, ny));
                }
            }
        }
        return -1;
    }
};

float PathCost(const std::vector<Vector2Int>& path) {
    float cost = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        cost += path[i].x != path[i - 1].x && path[i].y != path[i - 1].y ? 1.4f : 1.0f;
    }
    return cost;
}

const Vector2Int From{0, 0}, To{511, 510};

// Against a textbook A* on std::priority_queue over the same map, steps and heuristic.
void AStarOn512Grid(benchmark::State& state) {
    const auto city = MakeCity(256);
    CMPathFinder finder;
    finder.Init(city->PathFindGrid());
    std::vector<Vector2Int> path;
    finder.FindPath(From.x, From.y, To.x, To.y, path); // warm: the search state has grown to this grid
    TextbookAStar search;
    std::vector<Vector2Int> textbook;
    if (path.empty() || path.back() != To || search.FindPath(*city->PathFindGrid(), From, To, textbook) < 0) {
        state.SkipWithError("no path");
        return;
    }
    state.counters["cells"] = static_cast<double>(path.size());
    state.counters["cost"] = PathCost(path);
    // The baseline's path, for comparison: the same when "same" is 1.
    state.counters["textbookCost"] = PathCost(textbook);
    state.counters["same"] = textbook == path ? 1 : 0;
    Bench::TimeInTurn(
        state,
        [&] {
            finder.FindPath(From.x, From.y, To.x, To.y, path);
            benchmark::DoNotOptimize(path.data());
        },
        [&] {
            search.FindPath(*city->PathFindGrid(), From, To, textbook);
            benchmark::DoNotOptimize(textbook.data());
        },
        Bench::Nothing{}, Bench::Nothing{}, Bench::Threads::This);
}
BENCHMARK(AStarOn512Grid)->Unit(benchmark::kMillisecond)->UseManualTime();

/// Recommended placement on a map of `size` cells a side for a building of `footprint`, against the same for the
/// baseline's map and footprint.
void RecommendOn(benchmark::State& state, int32_t size, int32_t footprint, int32_t baselineSize,
                 int32_t baselineFootprint) {
    const auto recommend = [](int32_t side, int32_t cells) {
        return [side, cells, city = MakeCity(side, 2, 10)] {
            const CMRect hotspot(side / 2, side / 2, 1, 1), building(0, 0, cells, cells), view(0, 0, side, side);
            auto place = city->GetRecommendPlace(&hotspot, &building, &view);
            benchmark::DoNotOptimize(place);
        };
    };
    Bench::TimeInTurn(state, recommend(size, footprint), recommend(baselineSize, baselineFootprint));
    state.counters["work"] = double(size) * size * footprint * footprint;
}

// Ten times the map cells with the same footprint: near 10 is linear.
void RecommendedPlacementTenfoldMap(benchmark::State& state) {
    RecommendOn(state, 316, 3, 100, 3);
}
BENCHMARK(RecommendedPlacementTenfoldMap)->Unit(benchmark::kMillisecond)->UseManualTime();

// Nine times the footprint cells on the same map: at most 9, less where the per-cell scans weigh.
void RecommendedPlacementNinefoldFootprint(benchmark::State& state) {
    RecommendOn(state, 100, 9, 100, 3);
}
BENCHMARK(RecommendedPlacementNinefoldFootprint)->Unit(benchmark::kMillisecond)->UseManualTime();

// A free-space test of a rectangle reaching far left of the map, where ten times the excluded rectangles (one a column)
// cover its cells off the map: near 10 is linear, where cutting the rectangle into blocks at every excluded edge and
// testing each block against every rectangle gave near 100.
void FreeSpaceTenfoldExcludedRectangles(benchmark::State& state) {
    const auto test = [](int32_t count) {
        auto grid = std::make_shared<CMBuildingGrid>();
        grid->Init(8, 8);
        std::vector<CMRect> excludes;
        for (int32_t i = 0; i < count; ++i) {
            excludes.emplace_back(i - count, -1, 1, 10);
        }
        return [grid, excludes, rect = CMRect(-count, 0, count + 8, 8)] {
            const bool free = grid->IsAllSpaceInRectExcludeList(rect, excludes);
            if (!free) {
                throw std::logic_error("the columns cover every cell off the map");
            }
        };
    };
    Bench::TimeInTurn(state, test(4000), test(400));
    state.counters["rectangles"] = 4000;
}
BENCHMARK(FreeSpaceTenfoldExcludedRectangles)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
