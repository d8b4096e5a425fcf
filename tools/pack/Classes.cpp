#include "pack/Classes.h"

#include "base/reflect/Type.h"
#include "base/text/Strings.h"
#include "boot/RegisterTypes.h"
#include "devtools/RegisterTypes.h"
#include "platform/RegisterTypes.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <string>

namespace KVN::Pack {
namespace {

/// Engine classes are named without their namespace, as the asset loader finds them.
constexpr std::string_view EngineNamespace = "Engine";

std::string_view NamespaceOf(std::string_view name) {
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(0, dot);
}

/// The namespaces of every class that the engine and the framework register.
const std::set<std::string, std::less<>>& FrameworkNamespaces() {
    static const std::set<std::string, std::less<>> s_Namespaces = [] {
        Engine::RegisterTypes();
        Boot::RegisterTypes();
        DevTools::RegisterTypes();
        std::set<std::string, std::less<>> namespaces{std::string()};
        for (const Reflect::Module* module : Reflect::Modules()) {
            for (const Reflect::Type* type : module->Types) {
                const std::string_view space = NamespaceOf(type->FullName());
                namespaces.emplace(space == EngineNamespace ? std::string_view() : space);
            }
        }
        return namespaces;
    }();
    return s_Namespaces;
}

/// The class as the asset loader finds it: by its name, or an engine class without its namespace.
const Reflect::Type* FrameworkType(std::string_view name) {
    const Reflect::Type* type = Reflect::Find(name);
    return type != nullptr ? type : Reflect::Find(fmt::format("{}.{}", EngineNamespace, name));
}

} // namespace

bool IsKnownClass(std::string_view name) {
    const auto& namespaces = FrameworkNamespaces();
    // "Module:Class" names a class of that downloaded module.
    if (name.find(':') != std::string_view::npos) {
        return true;
    }
    const std::string_view space = NamespaceOf(name);
    if (!namespaces.contains(space)) {
        // Another namespace is a module's, but the loader matches case, so one of the framework's in other letters
        // names nothing.
        const auto framework = [&](std::string_view known) { return Base::EqualsIgnoreCase(known, space); };
        return !framework(EngineNamespace) && std::ranges::none_of(namespaces, framework);
    }
    return FrameworkType(name) != nullptr;
}

bool IsKnownField(std::string_view className, std::string_view key) {
    FrameworkNamespaces();
    const Reflect::Type* type = className.find(':') == std::string_view::npos ? FrameworkType(className) : nullptr;
    if (type == nullptr) {
        return true;
    }
    const Reflect::Variable* field = type->FindVariable(key);
    return field != nullptr && field->Save;
}

} // namespace KVN::Pack
