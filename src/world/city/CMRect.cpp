/*
 * Implements the integer rectangle and the two grids that are read through it. Rectangle ends are
 * inclusive, and arithmetic that could pass 32 bits is done in 64 bits or in unsigned form. The
 * dyeable grid refuses a rectangle that is not wholly inside before it touches a cell, then works
 * on one contiguous column run at a time. The typed grid instead clips the rectangle, scans what
 * is left, and lets the off-grid part count as None.
 */
#include "world/city/CMRect.h"

#include "base/text/Format.h"
#include "core/log/D.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Logic {
namespace {

int32_t Truncate(float value) noexcept {
    if (std::isnan(value)) {
        return 0;
    }
    // Casting a float outside the int32 range is undefined, so the limits are tested first. The
    // upper test uses 2^31 because 2^31 − 1 has no exact float. In between, 3.9 gives 3 and −3.9
    // gives −3.
    if (value >= 2147483648.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < -2147483648.0f) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// Squares and sums wrap at 32 bits, as the grid's integer arithmetic always has.
int32_t WrapSquareSum(int32_t dx1, int32_t dx2, int32_t dy1, int32_t dy2) noexcept {
    // Unsigned arithmetic makes the wrap well defined. For 3 and 7, dx is 2^32 − 4, whose square
    // wraps to 16 as expected. A difference of 46341 already gives a negative result, so larger
    // distances cannot be compared by size.
    const uint32_t dx = static_cast<uint32_t>(dx1) - static_cast<uint32_t>(dx2);
    const uint32_t dy = static_cast<uint32_t>(dy1) - static_cast<uint32_t>(dy2);
    return static_cast<int32_t>(dx * dx + dy * dy);
}

} // namespace

CMRect::CMRect(const Engine::Rect& rect) noexcept
    : CMRect(Truncate(rect.X), Truncate(rect.Y), Truncate(rect.Width), Truncate(rect.Height)) {}

// `Value` is left as it was, here and in `Update`, which goes through this method.
void CMRect::Set(int32_t x, int32_t y, int32_t width, int32_t height) noexcept {
    X = x;
    Y = y;
    Width = width;
    Height = height;
}

void CMRect::Update(const CMRect* rect) noexcept {
    if (rect) {
        Set(rect->X, rect->Y, rect->Width, rect->Height);
    }
}

Engine::Rect CMRect::ToRect() const noexcept {
    return {static_cast<float>(X), static_cast<float>(Y), static_cast<float>(Width), static_cast<float>(Height)};
}

std::string CMRect::ToString() const {
    return "{" + Base::Format("X:{0}, Y:{1}, Width:{2}, Height:{3}, Value:{4}", X, Y, Width, Height, Value) + "}";
}

bool CMRect::IsInCollision(const CMRect& rect) const noexcept {
    // Whichever span starts first must reach the other's start. Ends are inclusive, so cells 0 to
    // 2 and a span starting at 3 only touch and do not collide. Equal starts meet whatever the
    // lengths, even zero.
    const auto axis = [](int32_t start1, int32_t end1, int32_t start2, int32_t end2) {
        if (start1 < start2) {
            return end1 >= start2;
        }
        if (start2 < start1) {
            return end2 >= start1;
        }
        return true;
    };
    return axis(X, XEnd(), rect.X, rect.XEnd()) && axis(Y, YEnd(), rect.Y, rect.YEnd());
}

bool CMRect::IsContained(const CMRect* rect) const noexcept {
    return rect && rect->X >= X && rect->Y >= Y && rect->XEnd() <= XEnd() && rect->YEnd() <= YEnd();
}

bool CMRect::IsContained(int32_t x, int32_t y) const noexcept {
    return X <= x && x <= XEnd() && Y <= y && y <= YEnd();
}

int32_t CMRect::DistanceSquare(const CMRect* rect) const noexcept {
    return rect ? WrapSquareSum(X, rect->X, Y, rect->Y) : -1;
}

int32_t CMRect::DistanceSquare(int32_t x, int32_t y) const noexcept {
    return WrapSquareSum(X, x, Y, y);
}

int32_t CMRect::DistanceSquare(int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept {
    return WrapSquareSum(x1, x2, y1, y2);
}

bool SameRect(const CMRect* a, const CMRect* b) noexcept {
    // Two nulls are caught by the pointer comparison; the null tests then guard the dereference
    // when just one is null.
    return a == b || (a && b && *a == *b);
}

GridClip ClipToGrid(const CMRect& rect, int32_t width, int32_t height) noexcept {
    if (rect.Width <= 0 || rect.Height <= 0 || !rect.EndsFit()) {
        return {};
    }
    // Exclusive ends, which can reach 2^31 and so need 64 bits. On a 10 × 10 grid, the rectangle
    // −2, 1, 5, 3 ends at 3 and 4, giving Inside 0, 1, 3, 3 with Outside set.
    const int64_t xEnd = int64_t{rect.X} + rect.Width, yEnd = int64_t{rect.Y} + rect.Height;
    const int64_t x0 = std::max<int64_t>(rect.X, 0), y0 = std::max<int64_t>(rect.Y, 0);
    const int64_t x1 = std::min<int64_t>(xEnd, std::max(width, 0)), y1 = std::min<int64_t>(yEnd, std::max(height, 0));
    GridClip clip;
    clip.Outside = rect.X < 0 || rect.Y < 0 || xEnd > width || yEnd > height;
    // A rectangle wholly off the grid fails this test and keeps an empty Inside, while Outside is
    // already true.
    if (x0 < x1 && y0 < y1) {
        clip.Inside = CMRect(static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                             static_cast<int32_t>(y1 - y0));
    }
    return clip;
}

CMDyeableGrid::CMDyeableGrid(int32_t width, int32_t height) {
    if (width < 1 || height < 1) {
        KVN::D::Error("CMDyeableGrid init failed : width le 0 or height le 0.");
        return;
    }
    m_Width = width;
    m_Height = height;
    // Each factor is widened before multiplying, so the product is not computed in 32 bits.
    m_Cells.assign(static_cast<size_t>(width) * static_cast<size_t>(height), InvalidGridType);
}

bool CMDyeableGrid::DrawOneCell(int32_t x, int32_t y, int32_t color) noexcept {
    if (!IsInside(x, y)) {
        return false;
    }
    m_Cells[static_cast<size_t>(x) * static_cast<size_t>(m_Height) + static_cast<size_t>(y)] = color;
    return true;
}

bool CMDyeableGrid::IsValidRect(const CMRect* rect) const noexcept {
    // Two opposite corners are enough, since the rectangle and the grid are both axis-aligned. An
    // end that wrapped past 2^31 − 1 turns negative and is refused here too.
    return rect && rect->Width > 0 && rect->Height > 0 && IsInside(rect->X, rect->Y) &&
           IsInside(rect->XEnd(), rect->YEnd());
}

bool CMDyeableGrid::DrawRect(const CMRect* rect, int32_t color) noexcept {
    if (!IsValidRect(rect)) {
        return false;
    }
    for (int32_t x = rect->X; x <= rect->XEnd(); ++x) {
        // A column's cells lie side by side, so one fill covers it. With grid height 10, a
        // rectangle at 2, 3 of Height 4 fills elements 23 to 26 first.
        auto* column = &m_Cells[static_cast<size_t>(GetCellIndex(x, rect->Y))];
        std::fill_n(column, rect->Height, color);
    }
    return true;
}

bool CMDyeableGrid::CopyRect(const std::vector<int32_t>* values, const CMRect* rect) {
    // The count is checked before anything is written, so a refused call leaves the grid unchanged
    // and the copy below cannot run past the source.
    if (!values || values->empty() || !IsValidRect(rect) ||
        values->size() != static_cast<size_t>(rect->Width) * static_cast<size_t>(rect->Height)) {
        return false;
    }
    auto source = values->begin();
    for (int32_t x = rect->X; x <= rect->XEnd(); ++x) {
        std::copy_n(source, rect->Height, m_Cells.begin() + GetCellIndex(x, rect->Y));
        source += rect->Height;
    }
    return true;
}

bool CMDyeableGrid::GetRect(const CMRect* rect, std::vector<int32_t>& out) const {
    if (!IsValidRect(rect)) {
        return false;
    }
    // Cleared only after the check, so `out` keeps its old contents when the call fails.
    out.clear();
    for (int32_t x = rect->X; x <= rect->XEnd(); ++x) {
        const auto column = m_Cells.begin() + GetCellIndex(x, rect->Y);
        out.insert(out.end(), column, column + rect->Height);
    }
    return true;
}

int32_t CMDyeableGrid::GetValueNum(const CMRect* rect, int32_t value) const noexcept {
    if (!IsValidRect(rect)) {
        return -1;
    }
    int32_t count = 0;
    for (int32_t x = rect->X; x <= rect->XEnd(); ++x) {
        const int32_t* column = &m_Cells[static_cast<size_t>(GetCellIndex(x, rect->Y))];
        for (int32_t y = 0; y < rect->Height; ++y) {
            count += column[y] == value ? 1 : 0;
        }
    }
    return count;
}

int32_t CMDyeableGrid::GetSum(const CMRect* rect) const noexcept {
    if (!IsValidRect(rect)) {
        return -1;
    }
    // Summed unsigned so that overflow wraps. A single cell still at −1 also sums to −1, the same
    // answer as for a refused rectangle.
    uint32_t sum = 0;
    for (int32_t x = rect->X; x <= rect->XEnd(); ++x) {
        const int32_t* column = &m_Cells[static_cast<size_t>(GetCellIndex(x, rect->Y))];
        for (int32_t y = 0; y < rect->Height; ++y) {
            sum += static_cast<uint32_t>(column[y]);
        }
    }
    return static_cast<int32_t>(sum);
}

void CMDyeableGrid::Clear() noexcept {
    // Width and height keep their values; it is the empty store that makes `IsInside` answer false
    // from here on.
    m_Cells.clear();
    m_Cells.shrink_to_fit();
}

CMGrid::CMGrid(int32_t width, int32_t height, const std::vector<int32_t>& values) : m_Width(width), m_Height(height) {
    // The list's length is not compared with width × height; `TypeInList` deals with cells it does
    // not reach.
    m_Types.reserve(values.size());
    for (const int32_t value : values) {
        m_Types.push_back(static_cast<CMGridType>(value));
    }
}

std::optional<CMGridType> CMGrid::TypeInList(int32_t x, int32_t y) const noexcept {
    // Callers must pass a cell on the grid. With height 10, the pair 1, 10 would give element 20,
    // which belongs to cell 2, 0.
    const size_t index = static_cast<size_t>(x) * static_cast<size_t>(m_Height) + static_cast<size_t>(y);
    return index < m_Types.size() ? std::optional(m_Types[index]) : std::nullopt;
}

CMGridType CMGrid::GetGridType(int32_t x, int32_t y) const {
    if (x >= 0 && x < m_Width && y >= 0 && y < m_Height) {
        if (const std::optional<CMGridType> type = TypeInList(x, y)) {
            return *type;
        }
    }
    KVN::D::Error("out of bounds.");
    return CMGridType::None;
}

bool CMGrid::HasSpecTypeInRect(CMGridType type, const CMRect& rect) const {
    const GridClip clip = ClipToGrid(rect, m_Width, m_Height);
    bool outside = clip.Outside;
    if (clip.AnyInside([&](int32_t x, int32_t y) {
            const std::optional<CMGridType> found = TypeInList(x, y);
            outside = outside || !found;
            // An absent cell equals no type here, not even None; that case is settled after the
            // scan. A match ends the scan at once and nothing is logged.
            return found == type;
        })) {
        return true;
    }
    if (outside) {
        KVN::D::Error("out of bounds.");
        return type == CMGridType::None;
    }
    return false;
}

bool CMGrid::IsAllTypeInRect(CMGridType type, const CMRect& rect) const {
    // Clipping returns a blank result for such a rectangle, which would otherwise come out as true
    // below. A rectangle without cells does come out as true.
    if (!rect.EndsFit()) {
        return false;
    }
    const GridClip clip = ClipToGrid(rect, m_Width, m_Height);
    bool outside = clip.Outside;
    if (clip.AnyInside([&](int32_t x, int32_t y) {
            const std::optional<CMGridType> found = TypeInList(x, y);
            outside = outside || !found;
            return found && *found != type;
        })) {
        return false;
    }
    // Every cell found has the wanted type by now, so the answer depends on the missing ones,
    // which count as None.
    if (outside) {
        KVN::D::Error("out of bounds.");
        return type == CMGridType::None;
    }
    return true;
}

} // namespace Logic
