// A bound on texts that are built in steps, so that work which makes one stops as the text grows past it.
#pragma once

#include <cstddef>
#include <exception>

namespace Base {

/// Installed for its thread while it lives, innermost first, by a caller that bounds what the work it runs may make,
/// such as a debugging dump of a value of any size. A builder of a long text tells it how far the text has grown, as it
/// grows; past the bound, `check` throws what stops the work. Once it has thrown it throws the same for every later
/// text, however short, and the caller can tell that it did even where the work caught what it threw.
class TextBudget {
public:
    /// Throws past the bound; `owner` is what the caller gave.
    using Check = void (*)(void* owner, size_t textBytes);

    TextBudget(Check check, void* owner) noexcept;
    TextBudget(const TextBudget&) = delete;
    TextBudget& operator=(const TextBudget&) = delete;
    ~TextBudget();

    /// What the check threw, null while it has not.
    [[nodiscard]] const std::exception_ptr& Thrown() const noexcept { return m_Thrown; }

    /// Whatever the thread's innermost budget throws for a text of that length; nothing without one.
    static void Spend(size_t textBytes);

private:
    const Check m_Check;
    void* const m_Owner;
    TextBudget* const m_Outer;
    std::exception_ptr m_Thrown;
};

} // namespace Base
