#include "world/city/CMHotspotGrid.h"

#include "core/log/D.h"

#include <algorithm>
#include <optional>
#include <string>

namespace Logic {
namespace {

// The product is rounded to single precision before the sum: a fused multiply-add would turn 450's −27 into −26.
int32_t Linear(float a, float b, int32_t r) noexcept {
    const volatile float product = b * static_cast<float>(r);
    return static_cast<int32_t>(a + product);
}

std::string CellText(int32_t x, int32_t y) {
    return " x:" + std::to_string(x) + " ,y:" + std::to_string(y);
}

/// The footprint's weights added up, wrapping at 32 bits; nothing where it is not wholly inside the grid or covers a
/// dead cell. One read of each cell, where counting the dead cells and then summing would read each twice.
std::optional<int32_t> FreeFootprintSum(const CMDyeableGrid& grid, const CMRect& rect) noexcept {
    if (rect.Width <= 0 || rect.Height <= 0 || !grid.IsInside(rect.X, rect.Y) ||
        !grid.IsInside(rect.XEnd(), rect.YEnd())) {
        return std::nullopt;
    }
    const int32_t* cells = grid.Cells().data();
    uint32_t sum = 0;
    for (int32_t x = rect.X; x <= rect.XEnd(); ++x) {
        const int32_t* column = cells + grid.GetCellIndex(x, rect.Y);
        for (int32_t y = 0; y < rect.Height; ++y) {
            if (column[y] == CMHotspotGrid::TDeadPlace) {
                return std::nullopt;
            }
            sum += static_cast<uint32_t>(column[y]);
        }
    }
    return static_cast<int32_t>(sum);
}

} // namespace

int32_t CMHotspotGrid::WeightValue(int32_t r) noexcept {
    if (r < 1 || r > 5000) {
        return 0;
    }
    if (r <= 10) {
        return Linear(3986.0f, -37.9f, r);
    }
    if (r <= 25) {
        return Linear(3941.0f, -33.6f, r);
    }
    if (r <= 50) {
        return Linear(3785.0f, -27.6f, r);
    }
    if (r <= 200) {
        return Linear(2830.0f, -12.4f, r);
    }
    if (r <= 450) {
        return Linear(819.0f, -1.88f, r);
    }
    return Linear(34.1f, -0.0067f, r);
}

bool CMHotspotGrid::Init(int32_t width, int32_t height) {
    if (width < 1 || height < 1) {
        KVN::D::Error("[CMBuildingGrid] init failed. args error.");
        return false;
    }
    m_Whole.Set(0, 0, width, height);
    m_Grid.emplace(width, height);
    m_Validations.clear();
    return m_Grid->DrawRect(&m_Whole, TNormal);
}

void CMHotspotGrid::AddCellValidation(CellValidation validation) {
    m_Validations.push_back(std::move(validation));
}

std::optional<CMPlaceholder> CMHotspotGrid::GetRecommendPlace(const CMRect* hotspot, const CMRect* buildingRect,
                                                              const CMRect* viewRect) {
    if (!hotspot || !buildingRect || !viewRect) {
        KVN::D::Error("[GetDefPlace] failed. args error.");
        return std::nullopt;
    }
    if (!m_Grid || !m_Grid->DrawRect(&m_Whole, TNormal)) {
        KVN::D::Error("[GetDefPlace] failed. ClearGrid() failed.");
        return std::nullopt;
    }
    const int32_t width = m_Grid->Width(), height = m_Grid->Height();
    const CMPlaceholder fallback(false, CMRect(hotspot->X, hotspot->Y, buildingRect->Width, buildingRect->Height));
    // One pass paints each cell: dead where a test refuses it, else its weight, which depends on that cell alone.
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t y = 0; y < height; ++y) {
            const bool usable =
                std::ranges::all_of(m_Validations, [&](const CellValidation& test) { return test(x, y); });
            if (!usable) {
                if (!m_Grid->DrawOneCell(x, y, TDeadPlace)) {
                    KVN::D::Error("[ProcessGrid] m_Grid.DrawOneCell failed." + CellText(x, y));
                    return std::nullopt;
                }
                continue;
            }
            const int32_t weight = x == hotspot->X && y == hotspot->Y
                                       ? HotspotWeight
                                       : WeightValue(CMRect::DistanceSquare(hotspot->X, hotspot->Y, x, y));
            if (!m_Grid->DrawOneCell(x, y, weight)) {
                KVN::D::Error("[TryToFindRecommendedPlace] m_Grid.DrawOneCell failed." + CellText(x, y));
                return fallback;
            }
        }
    }

    // The best is the footprint with the highest sum, the first one found among equals. It is kept as the scan goes,
    // so that a large map's candidates are not written out and read again.
    std::optional<CMRect> best;
    CMRect test(0, 0, buildingRect->Width, buildingRect->Height);
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t y = 0; y < height; ++y) {
            if (m_Grid->GetOneCell(x, y) == TDeadPlace) {
                continue;
            }
            test.X = x;
            test.Y = y;
            if (!viewRect->IsContained(&test)) {
                continue;
            }
            const std::optional<int32_t> sum = FreeFootprintSum(*m_Grid, test);
            if (sum && (!best || *sum > best->Value)) {
                best = test.Geometry();
                best->Value = *sum;
            }
        }
    }
    return best ? CMPlaceholder(true, *best) : fallback;
}

} // namespace Logic
