// Cell rectangles and cell grids of the city map. Coordinates are cell indices: x along the map's width, y along its
// height; every loop over a rectangle runs x from X to XEnd (outer) and y from Y to YEnd (inner).
#pragma once

#include "platform/engine/Math.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Logic {

enum class CMGridType : int32_t { None = 0, Common = 1, NoPlacement = 2, DeadSpace = 3 };

/// A block of cells. Callers pass rectangles by pointer where "no rectangle" is allowed; grids keep copies.
/// Two rectangles are equal when their geometry is; `Value` is a free payload and is not compared.
class CMRect {
public:
    CMRect() = default;
    CMRect(int32_t x, int32_t y, int32_t width, int32_t height) noexcept : X(x), Y(y), Width(width), Height(height) {}
    /// Each field truncated toward zero; values beyond int32 saturate.
    explicit CMRect(const Engine::Rect& rect) noexcept;
    /// A new rectangle of the same geometry, whose `Value` is 0. (Copying keeps `Value`, so that containers may move
    /// rectangles about.)
    [[nodiscard]] CMRect Geometry() const noexcept { return {X, Y, Width, Height}; }

    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    int32_t Value = 0;

    [[nodiscard]] int32_t XEnd() const noexcept { return static_cast<int32_t>(int64_t{X} + Width - 1); }
    [[nodiscard]] int32_t YEnd() const noexcept { return static_cast<int32_t>(int64_t{Y} + Height - 1); }
    /// Whether its last cell is a cell at all: beyond 2^31 − 1 the ends above wrap, and such a rectangle lies outside
    /// every grid.
    [[nodiscard]] bool EndsFit() const noexcept {
        return int64_t{X} + Width - 1 <= INT32_MAX && int64_t{Y} + Height - 1 <= INT32_MAX;
    }

    void Set(int32_t x, int32_t y, int32_t width, int32_t height) noexcept;
    /// Copies the geometry; null changes nothing.
    void Update(const CMRect* rect) noexcept;
    [[nodiscard]] Engine::Rect ToRect() const noexcept;
    [[nodiscard]] std::string ToString() const;

    [[nodiscard]] bool IsInCollision(const CMRect& rect) const noexcept;
    /// False for null.
    [[nodiscard]] bool IsContained(const CMRect* rect) const noexcept;
    [[nodiscard]] bool IsContained(int32_t x, int32_t y) const noexcept;
    /// Squared distance between the first cells, wrapping at 32 bits; −1 for null.
    [[nodiscard]] int32_t DistanceSquare(const CMRect* rect) const noexcept;
    [[nodiscard]] int32_t DistanceSquare(int32_t x, int32_t y) const noexcept;
    [[nodiscard]] static int32_t DistanceSquare(int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept;

    friend bool operator==(const CMRect& a, const CMRect& b) noexcept {
        return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height;
    }
};

/// Equality of two nullable rectangles: the same object, both null, or equal geometry.
[[nodiscard]] bool SameRect(const CMRect* a, const CMRect* b) noexcept;

/// A rectangle cut to a grid of width × height cells, so that a test of its cells loops over the grid's cells at most,
/// however large it is (an endless drag gives one of 2^31 columns).
struct GridClip {
    /// Its cells on the grid, as a rectangle (of no cells when none lie there).
    CMRect Inside;
    /// Whether some of its cells lie off the grid.
    bool Outside = false;
    /// Calls `test(x, y)` for each cell inside, in loop order, and stops at the first that answers true; answers
    /// whether one did.
    template <class Test>
    [[nodiscard]] bool AnyInside(Test&& test) const {
        for (int32_t x = Inside.X; x < Inside.X + Inside.Width; ++x) {
            for (int32_t y = Inside.Y; y < Inside.Y + Inside.Height; ++y) {
                if (test(x, y)) {
                    return true;
                }
            }
        }
        return false;
    }
};
/// A rectangle without cells, or whose last cell is beyond 2^31 − 1 (see `EndsFit`), has none inside or outside.
[[nodiscard]] GridClip ClipToGrid(const CMRect& rect, int32_t width, int32_t height) noexcept;

/// A fixed-size grid of 32-bit cell values, stored column by column: cell (x, y) is element x × Height + y.
class CMDyeableGrid {
public:
    static constexpr int32_t InvalidGridType = -1;

    /// All cells −1. A size below 1 logs an error and leaves a grid without cells.
    CMDyeableGrid(int32_t width, int32_t height);

    [[nodiscard]] int32_t Width() const noexcept { return m_Width; }
    [[nodiscard]] int32_t Height() const noexcept { return m_Height; }

    /// Inside the grid, which has no cells after `Clear`.
    [[nodiscard]] bool IsInside(int32_t x, int32_t y) const noexcept {
        return x >= 0 && x < m_Width && y >= 0 && y < m_Height && !m_Cells.empty();
    }
    [[nodiscard]] int32_t GetCellIndex(int32_t x, int32_t y) const noexcept {
        return static_cast<int32_t>(int64_t{x} * m_Height + y);
    }

    bool DrawOneCell(int32_t x, int32_t y, int32_t color) noexcept;
    /// −1 outside.
    [[nodiscard]] int32_t GetOneCell(int32_t x, int32_t y) const noexcept {
        return IsInside(x, y) ? m_Cells[static_cast<size_t>(x) * static_cast<size_t>(m_Height) + static_cast<size_t>(y)]
                              : InvalidGridType;
    }
    bool DrawRect(const CMRect* rect, int32_t color) noexcept;
    /// Writes the values in loop order; their count must be Width × Height of the rectangle.
    bool CopyRect(const std::vector<int32_t>* values, const CMRect* rect);
    /// The cells in loop order, or nothing when the rectangle is not wholly inside.
    [[nodiscard]] bool GetRect(const CMRect* rect, std::vector<int32_t>& out) const;
    /// −1 when the rectangle is not wholly inside.
    [[nodiscard]] int32_t GetValueNum(const CMRect* rect, int32_t value) const noexcept;
    /// Wraps at 32 bits; −1 when the rectangle is not wholly inside.
    [[nodiscard]] int32_t GetSum(const CMRect* rect) const noexcept;
    /// Drops the cells; every point is outside afterwards.
    void Clear() noexcept;

    /// The cell store, column by column.
    [[nodiscard]] const std::vector<int32_t>& Cells() const noexcept { return m_Cells; }

private:
    [[nodiscard]] bool IsValidRect(const CMRect* rect) const noexcept;

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    std::vector<int32_t> m_Cells;
};

/// A read-only grid of cell types, for game code. Its list is laid out like the dyeable grid's, column by column.
class CMGrid {
public:
    CMGrid(int32_t width, int32_t height, const std::vector<int32_t>& values);

    [[nodiscard]] int32_t Width() const noexcept { return m_Width; }
    [[nodiscard]] int32_t Height() const noexcept { return m_Height; }

    /// Logs "out of bounds." and gives None outside the grid or beyond the list.
    [[nodiscard]] CMGridType GetGridType(int32_t x, int32_t y) const;
    /// The rectangle tests read cells off the grid or beyond the list as None too, and log "out of bounds." once.
    [[nodiscard]] bool HasSpecTypeInRect(CMGridType type, const CMRect& rect) const;
    [[nodiscard]] bool IsAllTypeInRect(CMGridType type, const CMRect& rect) const;

private:
    /// The type of a cell of the grid, or none beyond the list.
    [[nodiscard]] std::optional<CMGridType> TypeInList(int32_t x, int32_t y) const noexcept;

    int32_t m_Width;
    int32_t m_Height;
    std::vector<CMGridType> m_Types;
};

} // namespace Logic
