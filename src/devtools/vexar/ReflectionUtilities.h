// Binding names to the registered members of the program: fields and properties, overloads, extension methods and
// operators.
#pragma once

#include "base/reflect/Type.h"
#include "devtools/vexar/Records.h"

#include <optional>

namespace Vexar {

/// Registers the value types that expressions compute with beyond the built-in ones: "Decimal", which has no literal
/// and is made by `Decimal.Parse("1.5")` or `new Decimal(15)`, and negated through its operator method.
void RegisterValueTypes();

/// The registered class or enumeration of a type, or null.
[[nodiscard]] const Reflect::Type* RegisteredType(TypeRef type);
[[nodiscard]] std::vector<TypeRef> TypesOf(const ObjectList& values);

/// A registered method together with the object it is called on, ready to run.
struct BoundMethod {
    const Reflect::Function* Method = nullptr;
    bool IsExtension = false;
};

namespace TypeExtensions {

/// The field and the property of that name; with an instance, searched up the bases until one is found.
void GetPropertyOrField(TypeRef type, std::string_view name, const Reflect::Variable*& property,
                        const Reflect::Variable*& field, bool instance);
/// The first registered method of that name whose parameters take the argument types.
[[nodiscard]] const Reflect::Function* GetMethod(TypeRef type, std::string_view name, bool isStatic,
                                                 const std::vector<TypeRef>& argTypes);
/// The first generic method of that name with as many type parameters as there are type arguments.
[[nodiscard]] const Reflect::Function* GetGenericMethod(TypeRef type, std::string_view name, bool isStatic,
                                                        const std::vector<TypeRef>& genericArgTypes,
                                                        const std::vector<TypeRef>& argTypes);
/// Runs a generic method with its type arguments, on `target` unless it is static.
Object InvokeGeneric(const Reflect::Function& method, const std::vector<TypeRef>& typeArguments, const Object& target,
                     ObjectList& arguments);
/// Whether an extension method's first parameter takes a target of that type: by assignment, or as a constructed
/// generic type of the same definition with compatible arguments, or through a base.
[[nodiscard]] bool IsParameterCompatible(TypeRef parameterType, TypeRef targetType);
/// By assignment; a generic definition takes any of its instantiations, and two instantiations of one definition
/// pair up argument by argument.
[[nodiscard]] bool AreTypesCompatible(TypeRef parameterType, TypeRef providedType);
[[nodiscard]] bool MatchArgumentAndParameterTypes(const Reflect::Function& method,
                                                  const std::vector<TypeRef>& argTypes);
[[nodiscard]] bool CanChangeType(TypeRef argType, TypeRef paraType);
[[nodiscard]] bool CanImplicitlyConvert(TypeRef from, TypeRef to);
/// "Foo(Int32, String)", with "Missing" for a null argument.
[[nodiscard]] std::string FormatMethodName(std::string_view name, const ObjectList& args);
/// Runs the method on `object` (null for a static one). Missing trailing arguments take their defaults.
Object Invoke(const Reflect::Function& method, const Object& target, ObjectList& arguments, bool completeDefaults);
/// Whether the argument list of a value of type `from` fits a parameter of type `to`.
[[nodiscard]] bool IsAssignableFrom(TypeRef to, TypeRef from);

} // namespace TypeExtensions

namespace ExtensionMethodCache {

/// The first extension method of that name on the target type whose remaining parameters take the argument types.
/// Found methods are kept; a miss is searched again next time.
[[nodiscard]] const Reflect::Function* FindExtensionMethod(TypeRef targetType, std::string_view methodName,
                                                           const std::vector<TypeRef>& parameterTypes);
/// For a target of a constructed generic type: the first extension method of that name whose first parameter takes
/// the target or a base, with as many type parameters as there are generic arguments (none for a non-generic one),
/// and whose other parameters take the argument types. Kept as FindExtensionMethod keeps them.
[[nodiscard]] const Reflect::Function* FindExtensionMethods(std::string_view methodName, TypeRef targetType,
                                                            const std::vector<TypeRef>& genericArguments,
                                                            const std::vector<TypeRef>& argumentTypes);
/// How many methods the searches so far have looked at; for measuring the cache.
[[nodiscard]] size_t ScannedCount() noexcept;

} // namespace ExtensionMethodCache

namespace ReflectionUtilities {

[[nodiscard]] bool TryGetMemberValue(const Object& instance, std::string_view name, Object& value);
[[nodiscard]] bool TryGetMemberValue(TypeRef type, std::string_view name, Object& value, const Object* instance);
/// Writes the member; false when the type has no writable member of that name.
[[nodiscard]] bool SetValue(TypeRef type, std::string_view name, const Object& value, const Object* instance);

Object OperatorAdd(const Object& a, const Object& b);
Object OperatorSubtraction(const Object& a, const Object& b);
Object OperatorMultiply(const Object& a, const Object& b);
Object OperatorDivision(const Object& a, const Object& b);
Object BitwiseOr(const Object& left, const Object& right);
/// Negates a number in its own kind; other types need an "op_UnaryNegation".
Object Negate(const Object& value);
/// A public static operator method of the type of `a`, or EvaluateException naming it.
Object Operator(std::string_view operatorName, const Object& a, const Object& b);

} // namespace ReflectionUtilities

} // namespace Vexar
