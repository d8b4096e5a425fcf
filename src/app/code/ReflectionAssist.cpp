#include "app/code/ReflectionAssist.h"

#include "base/Exception.h"
#include "base/TypeName.h"
#include "base/text/Format.h"
#include "base/text/Parse.h"

#include <algorithm>

namespace HotFix {
namespace {

using Base::AnyObject;
using Base::Value;
using Base::ValueList;
using Reflect::Function;
using Reflect::Type;

constexpr std::string_view ConstructorName = ".ctor";

[[noreturn]] void ThrowMissing(std::string_view typeName, std::string_view member) {
    throw Base::MissingMemberException(Base::Format("{0} has no member '{1}' that fits.", typeName, member));
}

bool IsVisible(const Reflect::Member& member, uint32_t flags) {
    return (flags & (member.IsStatic ? BindingFlags::Static : BindingFlags::Instance)) != 0 &&
           (flags & (member.IsPublic ? BindingFlags::Public : BindingFlags::NonPublic)) != 0;
}

const Type& TypeOf(const AnyObject& object, std::string_view member) {
    if (!object) {
        throw Base::NullReferenceException(Base::Format("There is no object for the member '{0}'.", member));
    }
    const Type* type = Reflect::Find(object.Type());
    if (!type) {
        ThrowMissing(Base::FullTypeName(object.Type()), member);
    }
    return *type;
}

void* OwnerOf(const Reflect::Member& member, const Type& type, const AnyObject& object) {
    return type.Upcast(object.Address(), member.Owner->Info());
}

const Function& FindMethod(const Type& type, std::string_view name, uint32_t flags, const ValueList& params) {
    for (const Function* method : type.FindMethods(name)) {
        if ((flags & BindingFlags::InvokeMethod) != 0 && IsVisible(*method, flags) && method->Accepts(params)) {
            return *method;
        }
    }
    ThrowMissing(type.FullName(), name);
}

const Reflect::Variable& FindVariable(const Type& type, std::string_view name, uint32_t flags, uint32_t asField,
                                      uint32_t asProperty) {
    const Reflect::Variable* variable = type.FindVariable(name);
    if (!variable || !IsVisible(*variable, flags) || (flags & (variable->IsField ? asField : asProperty)) == 0) {
        ThrowMissing(type.FullName(), name);
    }
    return *variable;
}

AnyObject CallConstructor(const Type& type, const Function* constructor, const ValueList& params) {
    if (!constructor) {
        ThrowMissing(type.FullName(), ConstructorName);
    }
    return constructor->Call(nullptr, params).AsObject();
}

template <class... Types>
Value ParseAsOneOf(const std::type_info& type, std::string_view text) {
    Value parsed;
    if (!((type == typeid(Types) && (parsed = Base::Parse<Types>(text), true)) || ...)) {
        throw Base::InvalidCastException("A text cannot be converted to " + Base::FullTypeName(type) + ".");
    }
    return parsed;
}

} // namespace

const Function* ReflectionAssist::GetConstructorInfo(uint32_t flags, const Type& type, const Signature& types) {
    const auto same = [](const std::type_info* a, const std::type_info* b) { return a && b && *a == *b; };
    for (const Function& constructor : type.Constructors()) {
        if (IsVisible(constructor, flags) && std::ranges::equal(constructor.Parameters, types, same)) {
            return &constructor;
        }
    }
    return nullptr;
}

AnyObject ReflectionAssist::CreateInstance(const Type& type, uint32_t flags) {
    return CallConstructor(type, GetConstructorInfo(flags, type, empty_types), {});
}

AnyObject ReflectionAssist::Construct(const Type& type, const ValueList& params) {
    const auto found = std::ranges::find_if(type.Constructors(), [&](const Function& constructor) {
        return constructor.IsPublic && constructor.Accepts(params);
    });
    return CallConstructor(type, found != type.Constructors().end() ? &*found : nullptr, params);
}

AnyObject ReflectionAssist::Construct(const Type& type, const Signature& types, const ValueList& params) {
    return CallConstructor(type, GetConstructorInfo(flags_all, type, types), params);
}

Value ReflectionAssist::GetAttrMember(const AnyObject& object, std::string_view name, uint32_t flags) {
    const Type& type = TypeOf(object, name);
    const auto& variable = FindVariable(type, name, flags, BindingFlags::GetField, BindingFlags::GetProperty);
    return variable.Get(OwnerOf(variable, type, object));
}

void ReflectionAssist::SetAttrMember(const AnyObject& object, std::string_view name, uint32_t flags,
                                     const ValueList& params) {
    const Type& type = TypeOf(object, name);
    const auto& variable = FindVariable(type, name, flags, BindingFlags::SetField, BindingFlags::SetProperty);
    if (!variable.Set || params.size() != 1) {
        ThrowMissing(type.FullName(), name);
    }
    variable.Set(OwnerOf(variable, type, object), params.front());
}

Value ReflectionAssist::MethodMember(const AnyObject& object, std::string_view name, uint32_t flags,
                                     const ValueList& params) {
    const Type& type = TypeOf(object, name);
    const Function& method = FindMethod(type, name, flags, params);
    return method.Call(OwnerOf(method, type, object), params);
}

Value ReflectionAssist::MethodMember(const Type& type, std::string_view name, uint32_t flags, const ValueList& params) {
    return FindMethod(type, name, flags & ~BindingFlags::Instance, params).Call(nullptr, params);
}

Value ReflectionAssist::TypeConvert(const std::type_info& type, std::string_view text) {
    if (type == typeid(std::string)) {
        return text;
    }
    return ParseAsOneOf<bool, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t, float, double>(
        type, text);
}

} // namespace HotFix
