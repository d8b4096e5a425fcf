#pragma once

#include "base/Exception.h"
#include "base/Numeric.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace KVN {

/// A max-heap. Elements, or what they point to, are ordered by `int CompareTo(const T&) const`, and by `>` where they
/// have none. Equal elements need not come out in the order they went in.
template <class T>
class PriorityQueue {
public:
    explicit PriorityQueue(int capability) {
        if (capability < 0) {
            throw Base::ArgumentOutOfRangeException("The capacity of a queue cannot be negative.");
        }
        Resize(capability);
    }

    [[nodiscard]] int Count() const noexcept { return m_Count; }
    [[nodiscard]] int Capability() const noexcept { return static_cast<int>(m_Heap.size()); }
    /// Every slot; the elements are the first Count().
    [[nodiscard]] const std::vector<T>& Heap() const noexcept { return m_Heap; }
    [[nodiscard]] bool Empty() const noexcept { return m_Count < 1; }

    void Clear() {
        std::fill_n(m_Heap.begin(), m_Count, T());
        m_Count = 0;
    }

    /// Only ever grows.
    void Resize(int newCapacity) {
        if (newCapacity > Capability()) {
            m_Heap.resize(static_cast<size_t>(newCapacity));
        }
    }

    void Push(T ele) {
        if (m_Count == Capability()) {
            Resize(std::max(1, Base::CheckedCast<int>(int64_t{m_Count} * 2)));
        }
        m_Heap[m_Count] = std::move(ele);
        ShiftUp(m_Count++);
    }

    /// The freed slot keeps a copy of the element until it is reused. Throws InvalidOperationException when empty.
    T Pop() {
        if (Empty()) {
            throw Base::InvalidOperationException("The queue is empty.");
        }
        if (--m_Count != 0) {
            std::swap(m_Heap[0], m_Heap[m_Count]);
            ShiftDown(0);
        }
        return m_Heap[m_Count];
    }

    /// The first slot, which in an empty queue holds whatever was there last.
    [[nodiscard]] const T& Peek() const {
        if (m_Heap.empty()) {
            throw Base::IndexOutOfRangeException("The queue has no slots.");
        }
        return m_Heap[0];
    }

private:
    bool Outranks(int first, int second) const {
        const T& a = m_Heap[first];
        const T& b = m_Heap[second];
        if constexpr (requires { a.CompareTo(b); }) {
            return a.CompareTo(b) > 0;
        } else if constexpr (requires { a->CompareTo(*b); }) {
            return a->CompareTo(*b) > 0;
        } else {
            return a > b;
        }
    }

    static int Parent(int pos) noexcept { return (pos - 1) / 2; }
    bool IsLeaf(int pos) const noexcept { return pos >= m_Count / 2; }

    void ShiftUp(int pos) {
        for (; pos != 0 && Outranks(pos, Parent(pos)); pos = Parent(pos)) {
            std::swap(m_Heap[pos], m_Heap[Parent(pos)]);
        }
    }

    // Sinks past an equal child, the left one first: the path finder's choice among equal routes follows from this.
    void ShiftDown(int pos) {
        while (!IsLeaf(pos)) {
            const int left = 2 * pos + 1;
            const int child = left + 1 < m_Count && Outranks(left + 1, left) ? left + 1 : left;
            if (Outranks(pos, child)) {
                return;
            }
            std::swap(m_Heap[pos], m_Heap[child]);
            pos = child;
        }
    }

    int m_Count = 0;
    std::vector<T> m_Heap;
};

} // namespace KVN
