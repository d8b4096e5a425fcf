/*
 * Declares the reflector that is in use until another is set; it holds no state, so its answers
 * depend on the arguments and the registered types alone.
 */
#pragma once

#include "devtools/vexar/Context.h"

namespace Vexar {

/// Reads the type registry directly.
class DefaultReflector : public IReflector {
public:
    TypeRef GetType(Assembly assembly, std::string_view fullName) override;
    const Reflect::Variable* GetField(TypeRef type, std::string_view name, bool isStatic) override;
    const Reflect::Variable* GetProperty(TypeRef type, std::string_view name, bool isStatic) override;
    std::vector<const Reflect::Function*> GetMethods(TypeRef type, std::string_view name, bool isStatic) override;
};

} // namespace Vexar
