#include "core/common/AssemblyUtils.h"

#include "base/text/Format.h"
#include "core/RegisterTypes.h"

#include <algorithm>

namespace KVN {
namespace {

AssemblyUtils::Types CoreTypesBelow(const std::type_info& base) {
    return AssemblyUtils::FindTypesInAssemblies(
        [](const Reflect::Module& module) { return module.Name == Core::ModuleName; },
        [&](const Reflect::Type& type) { return type.Info() != base && type.IsA(base); });
}

// The language has no interfaces of its own; ours are abstract classes named like IState.
bool IsInterface(const Reflect::Type& type) {
    const std::string_view name = type.Name();
    return type.IsAbstract() && name.size() > 1 && name[0] == 'I' && name[1] >= 'A' && name[1] <= 'Z';
}

} // namespace

const Reflect::Module& AssemblyUtils::GetAssemblyScripts() {
    const Reflect::Module* module = Reflect::FindModule(ScriptModuleName);
    if (module == nullptr) {
        throw Base::InvalidOperationException(Base::Format("No module named '{0}' is loaded.", ScriptModuleName));
    }
    return *module;
}

bool AssemblyUtils::CheckClassExist(std::string_view className, std::string_view nameSpace) {
    const Reflect::Type* type =
        Reflect::Find(nameSpace.empty() ? std::string(className) : Base::Format("{0}.{1}", nameSpace, className));
    return type != nullptr && type->Name() == className;
}

AssemblyUtils::Types
AssemblyUtils::FindTypesInAssemblies(const std::function<bool(const Reflect::Module&)>& assembliesCondition,
                                     const std::function<bool(const Reflect::Type&)>& typeCondition) {
    Types found;
    for (const Reflect::Module* module : Reflect::Modules()) {
        if (assembliesCondition(*module)) {
            std::ranges::copy_if(module->Types, std::back_inserter(found),
                                 [&](const Reflect::Type* type) { return typeCondition(*type); });
        }
    }
    return found;
}

Base::AnyObject AssemblyUtils::GetNewInstanceOfInterface(const Reflect::Type& interfaceType,
                                                         const Types& typesToExclude) {
    for (const Reflect::Type* type : CoreTypesBelow(interfaceType.Info())) {
        if (std::ranges::find(typesToExclude, type) == typesToExclude.end()) {
            return type->Create();
        }
    }
    return {};
}

AssemblyUtils::Types AssemblyUtils::Subclasses(const std::type_info& base) {
    const Reflect::Type* type = Reflect::Find(base);
    return type && IsInterface(*type) ? Types() : CoreTypesBelow(base);
}

} // namespace KVN
