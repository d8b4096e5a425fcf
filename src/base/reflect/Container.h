// The registry's hook for containers that code makes by name: what they keep, and how long a walk through one runs.
#pragma once

#include <cstddef>
#include <ranges>
#include <string>
#include <type_traits>

namespace Reflect {

/// Bounds the containers made by name: the one who makes objects so (the expression evaluator) installs it.
class ContainerGuard {
public:
    virtual ~ContainerGuard() = default;
    /// Throws to refuse `added` more bytes to a container that keeps `kept` now.
    virtual void Admit(size_t kept, size_t added) const = 0;
    /// Throws once the work under way has spent its time; called as a long walk goes on.
    virtual void Step() const = 0;
    /// Throws to refuse a store into the field `name` of an object made by name, which would keep `added` more bytes
    /// than its fields keep now (`kept`).
    virtual void AdmitField(const std::string& name, size_t kept, size_t added) const = 0;
};

/// Installs the guard for the run; null takes it away.
void SetContainerGuard(const ContainerGuard* guard) noexcept;

/// A registered class that keeps items of its own derives from this and reports, as it changes, the bytes its items
/// keep. One made by name (through a registered constructor) counts towards LiveBytes() and asks the guard before it
/// grows; one the program made itself counts for nothing and is never refused. Every walk steps the guard.
class Container {
public:
    [[nodiscard]] size_t KeptBytes() const noexcept { return m_Bytes; }
    [[nodiscard]] bool IsCounted() const noexcept { return m_Counted; }
    /// What every counted container alive keeps, in all.
    [[nodiscard]] static size_t LiveBytes() noexcept;
    /// From now on this one counts, as one made by name does.
    void CountAsMadeByName() noexcept;

    /// How much a walk does between two steps: an item is one, and one more for each BytesPerWork it holds.
    static constexpr size_t WorkPerStep = 4096;
    static constexpr size_t BytesPerWork = 64;

    /// What an item of type T keeps beside the node that holds it.
    template <class T>
    [[nodiscard]] static size_t BytesOf(const T& item) noexcept {
        if constexpr (std::is_same_v<T, std::string>) {
            return sizeof(T) + item.size();
        } else {
            return sizeof(T);
        }
    }

protected:
    Container() = default;
    Container(const Container& other) noexcept : m_Counted(other.m_Counted) { Kept(other.m_Bytes); }
    Container(Container&& other) noexcept : m_Counted(other.m_Counted) {
        Kept(other.m_Bytes);
        other.Kept(0);
    }
    Container& operator=(const Container& other) noexcept {
        if (this != &other) {
            Kept(0);
            m_Counted = m_Counted || other.m_Counted;
            Kept(other.m_Bytes);
        }
        return *this;
    }
    Container& operator=(Container&& other) noexcept {
        if (this != &other) {
            const size_t bytes = other.m_Bytes;
            other.Kept(0);
            Kept(0);
            m_Counted = m_Counted || other.m_Counted;
            Kept(bytes);
        }
        return *this;
    }
    ~Container();

    /// Throws, through the guard, when a counted container may not keep `added` bytes more; a growth refused so must
    /// leave the container as it was, so call it before changing anything.
    void Grow(size_t added) const;
    /// Its items now keep `bytes`.
    void Kept(size_t bytes) noexcept;
    /// Steps the guard's clock.
    static void Step();

    /// Counts a walk's work and steps the guard every WorkPerStep.
    class Walk {
    public:
        template <class T>
        void Over(const T& item) {
            m_Work += 1 + BytesOf(item) / BytesPerWork;
            if (m_Work >= WorkPerStep) {
                m_Work = 0;
                Step();
            }
        }

    private:
        size_t m_Work = 0;
    };

private:
    size_t m_Bytes = 0;
    bool m_Counted = false;
};

/// What an object made by name (through a registered constructor) that is no Container keeps in the texts of its
/// fields: a store into one counts towards Container::LiveBytes() and asks the guard first, and what the object kept
/// is taken away when it goes. Objects the program made itself are not tracked and never refused.
class MadeByName {
public:
    /// The registry calls these as it makes one and as the last holder lets it go.
    static void Track(const void* object);
    static void Release(const void* object) noexcept;

    /// Whether a store into `object` is to be counted.
    [[nodiscard]] static bool IsTracked(const void* object) noexcept;
    /// Throws, through the guard, when the field `name` of a tracked object may not go from `before` to `after`
    /// bytes; call it before changing anything.
    static void Admit(const void* object, const std::string& name, size_t before, size_t after);
    /// The field now keeps `after` bytes in place of `before`.
    static void Stored(const void* object, size_t before, size_t after) noexcept;
    /// Stores `next` in place of `current` through `keep`, a store into the field or property `name` of a tracked
    /// object: refused before `keep` runs when the guard says no, and counted once it has.
    template <class F, class Keep>
    static void Store(const void* object, const std::string& name, const F& current, F next, Keep&& keep) {
        const size_t before = TextBytesOf(current);
        const size_t after = TextBytesOf(next);
        Admit(object, name, before, after);
        std::forward<Keep>(keep)(std::move(next));
        Stored(object, before, after);
    }

    /// What a field's value keeps outside the object: its texts, and those of the ranges it holds.
    template <class F>
    [[nodiscard]] static size_t TextBytesOf(const F& value) noexcept {
        if constexpr (std::is_same_v<F, std::string>) {
            return value.size();
        } else if constexpr (KeepsText<F>) {
            size_t bytes = 0;
            for (const auto& item : value) {
                bytes += sizeof(item) + TextBytesOf(item);
            }
            return bytes;
        } else {
            return 0;
        }
    }

    /// Fields of these types are counted: texts, and ranges of them.
    template <class F>
    static constexpr bool KeepsText = [] {
        if constexpr (std::is_same_v<F, std::string>) {
            return true;
        } else if constexpr (std::ranges::input_range<const F>) {
            // A path is a range of paths.
            using Item = std::remove_cvref_t<std::ranges::range_value_t<const F>>;
            if constexpr (std::is_same_v<Item, F>) {
                return false;
            } else {
                return KeepsText<Item>;
            }
        } else {
            return false;
        }
    }();
};

} // namespace Reflect
