// The registry's hook for containers that code makes by name: what they keep, and how long a walk through one runs.
#pragma once

#include <cstddef>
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

} // namespace Reflect
