#include "world/city/CMHotspotGrid.h"

#include "core/log/D.h"
#include "core/pools/Pool.h"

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
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t y = 0; y < height; ++y) {
            for (const CellValidation& usable : m_Validations) {
                if (!usable(x, y)) {
                    if (!m_Grid->DrawOneCell(x, y, TDeadPlace)) {
                        KVN::D::Error("[ProcessGrid] m_Grid.DrawOneCell failed." + CellText(x, y));
                        return std::nullopt;
                    }
                    break;
                }
            }
        }
    }

    const CMPlaceholder fallback(false, CMRect(hotspot->X, hotspot->Y, buildingRect->Width, buildingRect->Height));
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t y = 0; y < height; ++y) {
            if (m_Grid->GetOneCell(x, y) == TDeadPlace) {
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

    // Candidates go to a pooled list, and the best is found by one scan for the highest sum: the first one found
    // among equals.
    const auto candidates = KVN::Utility::ListPool<CMRect>::Borrow();
    CMRect test(0, 0, buildingRect->Width, buildingRect->Height);
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t y = 0; y < height; ++y) {
            if (m_Grid->GetOneCell(x, y) == TDeadPlace) {
                continue;
            }
            test.X = x;
            test.Y = y;
            if (m_Grid->GetValueNum(&test, TDeadPlace) != 0 || !viewRect->IsContained(&test)) {
                continue;
            }
            CMRect& candidate = candidates->emplace_back(test.Geometry());
            candidate.Value = m_Grid->GetSum(&test);
        }
    }
    if (candidates->empty()) {
        return fallback;
    }
    const CMRect* best = &candidates->front();
    for (const CMRect& candidate : *candidates) {
        if (candidate.Value > best->Value) {
            best = &candidate;
        }
    }
    return CMPlaceholder(true, *best);
}

} // namespace Logic
