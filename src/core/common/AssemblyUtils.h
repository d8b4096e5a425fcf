#pragma once

#include "base/reflect/Type.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace KVN {

/// Searches of the registered modules and their types, both in the order of registration.
class AssemblyUtils {
public:
    using Types = std::vector<const Reflect::Type*>;

    /// The default module for game scripts: the one that types registered outside any module belong to.
    static constexpr std::string_view ScriptModuleName = "Main";

    /// Throws InvalidOperationException while there is no such module.
    [[nodiscard]] static const Reflect::Module& GetAssemblyScripts();
    /// The empty namespace matches only types without one.
    [[nodiscard]] static bool CheckClassExist(std::string_view className, std::string_view nameSpace = {});
    [[nodiscard]] static Types
    FindTypesInAssemblies(const std::function<bool(const Reflect::Module&)>& assembliesCondition,
                          const std::function<bool(const Reflect::Type&)>& typeCondition);

    // These two search only the core module. A chosen type that cannot be made throws MissingMemberException.

    /// A new object of the first type that implements or derives from `interfaceType`, or none.
    [[nodiscard]] static Base::AnyObject GetNewInstanceOfInterface(const Reflect::Type& interfaceType,
                                                                   const Types& typesToExclude = {});
    /// A new object of every class that derives from T. An interface has no subclasses.
    template <class T>
    [[nodiscard]] static std::vector<std::shared_ptr<T>> GetChildTypeObjectList() {
        std::vector<std::shared_ptr<T>> objects;
        for (const Reflect::Type* type : Subclasses(typeid(T))) {
            objects.push_back(type->Create().Share<T>());
        }
        return objects;
    }

private:
    static Types Subclasses(const std::type_info& base);
};

} // namespace KVN
