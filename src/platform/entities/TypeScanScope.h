#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Entities {

/// The component types a program uses, as its build lists them: per library, the full names ("Namespace.Type", a
/// buffer by its element) of the types the registry registers, and the set of those that take part in write groups.
struct TypeScanScope {
    std::map<std::string, std::vector<std::string>, std::less<>> Types;
    std::set<std::string, std::less<>> WriteGroupTypes;
};

/// The process-wide component type registry, as far as start-up code sees it.
namespace TypeRegistry {

/// Hands the registry the program's scope for its initialisation, which comes with the first type it registers. From
/// then on a type that the scope does not list, or that declares write groups the scope does not list, is reported
/// with a warning naming it: the table is stale and must be regenerated. False, with an error line, once the registry
/// has initialised: a scope that late cannot be applied to the types already registered.
bool SetScanScope(TypeScanScope scope);
/// Whether the registry has registered its first type.
[[nodiscard]] bool IsInitialized();
/// The full names of the types registered so far, in registration order.
[[nodiscard]] std::vector<std::string> RegisteredTypeNames();
/// The full names of the types that take part in write groups, registered so far.
[[nodiscard]] std::vector<std::string> RegisteredWriteGroupTypeNames();

} // namespace TypeRegistry

} // namespace Engine::Entities
