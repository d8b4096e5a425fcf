// The list that expressions make with `new List<int>()`.
#pragma once

#include "base/Exception.h"

#include <algorithm>
#include <vector>

namespace Vexar {

/// A growable list of values of one type, for expressions to collect results in. Registered as the generic
/// definition "List`1" with an instantiation for each built-in value type.
template <class T>
class List {
public:
    void Add(T item) { m_Items.push_back(std::move(item)); }
    void Clear() noexcept { m_Items.clear(); }
    [[nodiscard]] bool Contains(const T& item) const {
        return std::find(m_Items.begin(), m_Items.end(), item) != m_Items.end();
    }
    [[nodiscard]] int Count() const noexcept { return static_cast<int>(m_Items.size()); }
    /// Throws ArgumentOutOfRangeException for an index outside the list.
    [[nodiscard]] T Get(int index) const { return m_Items[Checked(index)]; }
    void Set(int index, T item) { m_Items[Checked(index)] = std::move(item); }

    [[nodiscard]] const std::vector<T>& Items() const noexcept { return m_Items; }

private:
    [[nodiscard]] size_t Checked(int index) const {
        if (index < 0 || static_cast<size_t>(index) >= m_Items.size()) {
            throw Base::ArgumentOutOfRangeException(
                "Index was out of range. Must be non-negative and less than the size of the collection. (Parameter "
                "'index')");
        }
        return static_cast<size_t>(index);
    }

    std::vector<T> m_Items;
};

} // namespace Vexar
