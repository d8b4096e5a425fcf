/*
 * Links the scopes of a thread through m_Outer and turns a reference text into an object by asking
 * the innermost scope alone; an outer one is not consulted when that finds nothing, and without a
 * scope the reference throws.
 */
#include "platform/engine/assets/ReferenceScope.h"

#include "base/TypeName.h"
#include "platform/engine/Log.h"

#include <fmt/format.h>

namespace Engine {
namespace {

thread_local const ReferenceScope* s_Innermost = nullptr;

} // namespace

ReferenceScope::ReferenceScope(Resolver resolve, bool (*isDispensable)(std::string_view))
    : m_Resolve(std::move(resolve)), m_IsDispensable(isDispensable), m_Outer(std::exchange(s_Innermost, this)) {}

ReferenceScope::~ReferenceScope() {
    // Scopes must end in the reverse order of their creation and on the thread that made them, or
    // s_Innermost would point at one that is gone.
    s_Innermost = m_Outer;
}

Object* Detail::ResolveReference(std::string_view reference, ObjectTest test, const std::type_info& wanted) {
    if (Object* found = s_Innermost != nullptr ? s_Innermost->m_Resolve(reference, test) : nullptr) {
        return found;
    }
    if (s_Innermost != nullptr && s_Innermost->m_IsDispensable != nullptr && s_Innermost->m_IsDispensable(reference)) {
        Log::Error(fmt::format("The {} '{}' is missing.", Base::FullTypeName(wanted), reference));
        return nullptr;
    }
    throw Base::InvalidDataException(fmt::format("'{}' names no {}.", reference, Base::FullTypeName(wanted)));
}

} // namespace Engine
