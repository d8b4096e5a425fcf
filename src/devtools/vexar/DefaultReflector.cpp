#include "devtools/vexar/DefaultReflector.h"

#include "base/reflect/Type.h"
#include "devtools/vexar/ReflectionUtilities.h"

namespace Vexar {
namespace {

const Reflect::Variable* Declared(const Reflect::Type& type, std::string_view name, bool isStatic, bool field) {
    for (const Reflect::Variable& variable : type.Variables()) {
        if (variable.Name == name && variable.IsStatic == isStatic && variable.IsField == field) {
            return &variable;
        }
    }
    return nullptr;
}

/// The type's own member of any access, else the nearest base's that is not private: a private member of a base
/// neither counts nor hides one of a base further up.
const Reflect::Variable* FindVariable(TypeRef type, std::string_view name, bool isStatic, bool field) {
    const Reflect::Type* registered = RegisteredType(type);
    if (registered == nullptr) {
        return nullptr;
    }
    if (const Reflect::Variable* own = Declared(*registered, name, isStatic, field)) {
        return own;
    }
    for (const Reflect::Type* base : BaseChain(type)) {
        if (const Reflect::Variable* inherited = Declared(*base, name, isStatic, field);
            inherited && inherited->IsPublic) {
            return inherited;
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
