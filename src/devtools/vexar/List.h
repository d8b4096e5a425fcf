// The list that expressions make with `new List<int>()`.
#pragma once

#include "base/Exception.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Vexar {

/// What an expression made that holds values of its own, and so counts against what the variables may keep. What
/// every such container keeps is counted as it changes, wherever the container is held: one that two variables hold
/// counts once, and one that only the last answer holds still counts, as it still holds its memory.
class Container {
public:
    Container() = default;
    Container(const Container& other) noexcept { Kept(other.m_Bytes); }
    Container(Container&& other) noexcept {
        Kept(other.m_Bytes);
        other.Kept(0);
    }
    Container& operator=(const Container& other) noexcept {
        Kept(other.m_Bytes);
        return *this;
    }
    Container& operator=(Container&& other) noexcept {
        const size_t bytes = other.m_Bytes;
        other.Kept(0);
        Kept(bytes);
        return *this;
    }
    virtual ~Container();
    /// The bytes its items keep, as the cap on what the variables keep counts them.
    [[nodiscard]] size_t KeptBytes() const noexcept { return m_Bytes; }
    /// What every container alive keeps, in all.
    [[nodiscard]] static size_t LiveBytes() noexcept;

protected:
    /// Throws when `added` more bytes would take what the evaluation's variables keep, or this container alone, past
    /// the cap; an addition refused so leaves the container as it was.
    void Grow(size_t added) const;
    /// Its items now keep `bytes`.
    void Kept(size_t bytes) noexcept;
    /// Throws once the evaluation under way has spent its time; called as a long walk goes on.
    static void Step();
    /// How much a walk does between two looks at the time: an item is one, and one more for each 64 bytes it holds.
    static constexpr size_t WorkPerStep = 4096;
    static constexpr size_t BytesPerWork = 64;

private:
    size_t m_Bytes = 0;
};

/// A growable list of values of one type, for expressions to collect results in. Registered as the generic
/// definition "List`1" with an instantiation for each built-in value type.
template <class T>
class List final : public Container {
public:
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
        size_t work = 0;
        for (const T& kept : m_Items) {
            work += 1 + BytesOf(kept) / BytesPerWork;
            if (work >= WorkPerStep) {
                Step();
                work = 0;
            }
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
    [[nodiscard]] static size_t BytesOf(const T& item) noexcept {
        if constexpr (std::is_same_v<T, std::string>) {
            return sizeof(T) + item.size();
        } else {
            return sizeof(T);
        }
    }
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
