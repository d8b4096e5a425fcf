#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ECSBootOptmise {

/// The program's component types, as its build has them, handed to the entity type registry when the application
/// loads, before the registry registers its first type.
class ECSBootOptmise {
public:
    /// Per library, the full names of the component types the registry registers.
    static const std::map<std::string, std::vector<std::string>, std::less<>> types;
    /// The full names of the types that take part in write groups.
    static const std::set<std::string, std::less<>> writeGroupTypes;

    /// Hands both to the registry. Runs once; later calls do nothing.
    static void Initialize();
};

} // namespace ECSBootOptmise
