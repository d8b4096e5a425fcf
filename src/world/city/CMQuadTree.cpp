/*
 * Sorts rectangles into quadrants by comparing them with a node's two midlines, and keeps those
 * that cross or touch a midline in the node itself. `Insert`, the redistribution after a split and
 * `Retrieve` share that one classification, so a query follows the same branch as the rectangles
 * it could meet. `Remove` ignores it and searches the whole tree.
 */
#include "world/city/CMQuadTree.h"

#include <algorithm>

namespace Logic {

int CMQuadTree::GetIndex(const CMRect& rect) const noexcept {
    const int64_t vertical = int64_t{m_Bounds.X} + m_Bounds.Width / 2;
    const int64_t horizontal = int64_t{m_Bounds.Y} + m_Bounds.Height / 2;
    // Strict here but inclusive below: with bounds 0, 0, 100, 100 the midline is 50, so Y 51 is
    // upper, Y 40 with Height 10 is lower, and Y 50 is neither.
    const bool upper = rect.Y > horizontal;
    const bool lower = !upper && int64_t{rect.Y} + rect.Height <= horizontal;
    if (rect.X > vertical) {
        return upper ? 0 : lower ? 3 : -1;
    }
    if (int64_t{rect.X} + rect.Width > vertical) {
        return -1;
    }
    return upper ? 1 : lower ? 2 : -1;
}

void CMQuadTree::Split() {
    const int32_t w = m_Bounds.Width / 2, h = m_Bounds.Height / 2;
    const int32_t x = m_Bounds.X, y = m_Bounds.Y;
    const int32_t level = m_Level + 1;
    // The push order must match the numbers `GetIndex` returns, and the node must have no children
    // yet.
    m_Nodes.push_back(std::make_unique<CMQuadTree>(level, CMRect(x + w, y + h, w, h)));
    m_Nodes.push_back(std::make_unique<CMQuadTree>(level, CMRect(x, y + h, w, h)));
    m_Nodes.push_back(std::make_unique<CMQuadTree>(level, CMRect(x, y, w, h)));
    m_Nodes.push_back(std::make_unique<CMQuadTree>(level, CMRect(x + w, y, w, h)));
}

void CMQuadTree::Insert(const CMRect& rect) {
    if (!m_Nodes.empty()) {
        if (const int index = GetIndex(rect); index != -1) {
            m_Nodes[static_cast<size_t>(index)]->Insert(rect);
            return;
        }
    }
    m_Objects.push_back(rect);
    if (static_cast<int>(m_Objects.size()) <= MAX_OBJECTS || m_Level >= MAX_LEVELS) {
        return;
    }
    if (m_Nodes.empty()) {
        Split();
    }
    // Only straddlers stay, so a split node may hold more than MAX_OBJECTS. After an erase the
    // next element slides into slot i, hence no increment.
    for (size_t i = 0; i < m_Objects.size();) {
        const int index = GetIndex(m_Objects[i]);
        if (index == -1) {
            ++i;
            continue;
        }
        const CMRect moved = m_Objects[i];
        m_Objects.erase(m_Objects.begin() + static_cast<ptrdiff_t>(i));
        m_Nodes[static_cast<size_t>(index)]->Insert(moved);
    }
}

void CMQuadTree::Retrieve(std::vector<CMRect>& returnObjs, const CMRect& rect) const {
    // A rectangle that straddles a midline may meet rectangles in any child, so it asks them all.
    const int index = GetIndex(rect);
    for (size_t child = 0; child < m_Nodes.size(); ++child) {
        if (index == -1 || static_cast<int>(child) == index) {
            m_Nodes[child]->Retrieve(returnObjs, rect);
        }
    }
    returnObjs.insert(returnObjs.end(), m_Objects.begin(), m_Objects.end());
}

bool CMQuadTree::Remove(const CMRect& rect) {
    const auto found = std::find(m_Objects.begin(), m_Objects.end(), rect);
    if (found != m_Objects.end()) {
        m_Objects.erase(found);
        return true;
    }
    return std::ranges::any_of(m_Nodes, [&](const auto& child) { return child->Remove(rect); });
}

void CMQuadTree::Clear() {
    m_Objects.clear();
    for (const auto& child : m_Nodes) {
        child->Clear();
    }
    m_Nodes.clear();
}

} // namespace Logic
