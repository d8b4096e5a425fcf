/*
 * Links the budgets of a thread into a chain through t_Innermost, so they must be destroyed in
 * reverse order of creation, on the thread that made them.
 */
#include "base/text/TextBudget.h"

#include <utility>

namespace Base {
namespace {

thread_local TextBudget* t_Innermost = nullptr;

} // namespace

TextBudget::TextBudget(Check check, void* owner) noexcept
    : m_Check(check), m_Owner(owner), m_Outer(std::exchange(t_Innermost, this)) {}

TextBudget::~TextBudget() {
    t_Innermost = m_Outer;
}

void TextBudget::Spend(size_t textBytes) {
    TextBudget* const budget = t_Innermost;
    if (budget == nullptr) {
        return;
    }
    if (budget->m_Thrown) {
        std::rethrow_exception(budget->m_Thrown);
    }
    try {
        budget->m_Check(budget->m_Owner, textBytes);
    } catch (...) {
        // Kept so that later calls rethrow it without running the check again.
        budget->m_Thrown = std::current_exception();
        throw;
    }
}

} // namespace Base
