// A region quad tree of cell rectangles, for narrowing collision tests: a rectangle goes down into the quadrant that
// wholly holds it, and a query gives the rectangles stored along its branch and below as candidates.
#pragma once

#include "world/city/CMRect.h"

#include <memory>
#include <vector>

namespace Logic {

class CMQuadTree {
public:
    /// Rectangles a node holds before it splits, and the depth at which nodes stop splitting.
    static constexpr int MAX_OBJECTS = 10;
    static constexpr int MAX_LEVELS = 5;

    CMQuadTree(int32_t level, const CMRect& bounds) : m_Level(level), m_Bounds(bounds) {}

    /// Keeps a copy.
    void Insert(const CMRect& rect);
    /// Appends the candidates to `returnObjs` without clearing it: those of the children first, then the node's own.
    void Retrieve(std::vector<CMRect>& returnObjs, const CMRect& rect) const;
    /// Removes the first stored rectangle of equal geometry.
    bool Remove(const CMRect& rect);
    void Clear();
    void Split();

    [[nodiscard]] int32_t Level() const noexcept { return m_Level; }
    [[nodiscard]] const CMRect& Bounds() const noexcept { return m_Bounds; }
    [[nodiscard]] const std::vector<CMRect>& Objects() const noexcept { return m_Objects; }
    [[nodiscard]] const std::vector<std::unique_ptr<CMQuadTree>>& Children() const noexcept { return m_Nodes; }

private:
    /// 0 to 3, or −1 when the rectangle lies in no quadrant.
    [[nodiscard]] int GetIndex(const CMRect& rect) const noexcept;

    int32_t m_Level;
    std::vector<CMRect> m_Objects;
    CMRect m_Bounds;
    std::vector<std::unique_ptr<CMQuadTree>> m_Nodes;
};

} // namespace Logic
