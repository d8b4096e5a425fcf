// Recommended building placement: the free footprint in view whose cells weigh most, weighted by squared distance
// from a point of interest.
#pragma once

#include "world/city/CMRect.h"

#include <functional>
#include <optional>
#include <vector>

namespace Logic {

class CMPlaceholder {
public:
    CMPlaceholder(bool isPlaceable, const CMRect& placeRect) : m_IsPlaceable(isPlaceable), m_PlaceRect(placeRect) {}

    [[nodiscard]] bool IsPlaceable() const noexcept { return m_IsPlaceable; }
    [[nodiscard]] const CMRect& PlaceRect() const noexcept { return m_PlaceRect; }

private:
    bool m_IsPlaceable;
    CMRect m_PlaceRect;
};

class CMHotspotGrid {
public:
    static constexpr int32_t TDeadPlace = -1, TNormal = 0;
    /// The weight of the hotspot's own cell.
    static constexpr int32_t HotspotWeight = 100000;
    using CellValidation = std::function<bool(int32_t x, int32_t y)>;

    virtual ~CMHotspotGrid() = default;

    bool Init(int32_t width, int32_t height);
    /// A cell is usable only while every test gives true.
    void AddCellValidation(CellValidation validation);

    /// Of `hotspot` only the first cell counts, of `buildingRect` only the size; the answer lies inside `viewRect`.
    /// Null when an argument is null or the grid cannot be painted.
    [[nodiscard]] std::optional<CMPlaceholder> GetRecommendPlace(const CMRect* hotspot, const CMRect* buildingRect,
                                                                 const CMRect* viewRect);

    /// The weight of a cell at squared distance `r` from the hotspot: a piecewise-linear table, not monotonic at its
    /// joins and slightly negative from 437 to 450.
    [[nodiscard]] static int32_t WeightValue(int32_t r) noexcept;

    [[nodiscard]] int32_t Width() const noexcept { return m_Grid ? m_Grid->Width() : 0; }
    [[nodiscard]] int32_t Height() const noexcept { return m_Grid ? m_Grid->Height() : 0; }
    /// The weights of the last search.
    [[nodiscard]] const CMDyeableGrid* Grid() const noexcept { return m_Grid ? &*m_Grid : nullptr; }

private:
    CMRect m_Whole;
    std::optional<CMDyeableGrid> m_Grid;
    std::vector<CellValidation> m_Validations;
};

} // namespace Logic
