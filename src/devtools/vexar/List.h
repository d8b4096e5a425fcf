// The list that expressions make with `new List<int>()`.
#pragma once

#include "base/Exception.h"
#include "base/reflect/Container.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Vexar {

/// A growable list of values of one type, for expressions to collect results in. Registered as the generic
/// definition "List`1" with an instantiation for each built-in value type. It exists for expressions only, so it
/// always counts what it keeps, wherever it is held: one that two variables hold counts once, and one that only the
/// last answer holds still counts, as it still holds its memory.
template <class T>
class List final : public Reflect::Container {
public:
    List() noexcept { CountAsMadeByName(); }
    void Add(T item) {
        const size_t bytes = BytesOf(item);
        Grow(bytes);
        m_Items.push_back(std::move(item));
        Kept(KeptBytes() + bytes);
    }
    void Clear() noexcept {
        m_Items.clear();
        Kept(0);
    }
    [[nodiscard]] bool Contains(const T& item) const {
        Walk walk;
        for (const T& kept : m_Items) {
            walk.Over(kept);
            if (kept == item) {
                return true;
            }
        }
        return false;
    }
    [[nodiscard]] int Count() const noexcept { return static_cast<int>(m_Items.size()); }
    /// Throws ArgumentOutOfRangeException for an index outside the list.
    [[nodiscard]] T Get(int index) const { return m_Items[Checked(index)]; }
    void Set(int index, T item) {
        const size_t at = Checked(index);
        const size_t before = BytesOf(m_Items[at]);
        const size_t after = BytesOf(item);
        if (after > before) {
            Grow(after - before);
        }
        m_Items[at] = std::move(item);
        Kept(KeptBytes() - before + after);
    }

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
