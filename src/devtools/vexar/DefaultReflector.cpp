/*
 * Answers lookups by name from the registered types, with null or an empty list when nothing fits.
 * Fields and properties share one recursive search, told apart by a flag, which goes on into the
 * base types; a type is looked up by its full name within one assembly, and methods by name on the
 * registered type.
 */
#include "devtools/vexar/DefaultReflector.h"

#include "base/reflect/Type.h"
#include "devtools/vexar/ReflectionUtilities.h"

namespace Vexar {
namespace {

const Reflect::Variable* FindVariable(TypeRef type, std::string_view name, bool isStatic, bool field) {
    const Reflect::Type* registered = RegisteredType(type);
    if (registered == nullptr) {
        return nullptr;
    }
    for (const Reflect::Variable& variable : registered->Variables()) {
        if (variable.Name == name && variable.IsStatic == isStatic && variable.IsField == field) {
            return &variable;
        }
    }
    {
        // Members of the bases count too, but not their private ones.
        for (const Reflect::Type* base : registered->Bases()) {
            // Goes depth first through the bases in their order, once the type's own members gave
            // no match. The check for public members is made at each level on the way back, so a
            // private match in one base does not end the search of the next.
            const Reflect::Variable* inherited = FindVariable(&base->Info(), name, isStatic, field);
            if (inherited != nullptr && inherited->IsPublic) {
                return inherited;
            }
        }
    }
    return nullptr;
}

} // namespace

TypeRef DefaultReflector::GetType(Assembly assembly, std::string_view fullName) {
    const Reflect::Type* type = assembly ? assembly->Find(fullName) : nullptr;
    return type ? &type->Info() : nullptr;
}

const Reflect::Variable* DefaultReflector::GetField(TypeRef type, std::string_view name, bool isStatic) {
    return FindVariable(type, name, isStatic, true);
}

const Reflect::Variable* DefaultReflector::GetProperty(TypeRef type, std::string_view name, bool isStatic) {
    return FindVariable(type, name, isStatic, false);
}

std::vector<const Reflect::Function*> DefaultReflector::GetMethods(TypeRef type, std::string_view name, bool isStatic) {
    std::vector<const Reflect::Function*> methods;
    if (const Reflect::Type* registered = RegisteredType(type)) {
        for (const Reflect::Function* method : registered->FindMethods(name)) {
            if (method->IsStatic == isStatic) {
                methods.push_back(method);
            }
        }
    }
    return methods;
}

} // namespace Vexar
