#include "devtools/vexar/ReflectionUtilities.h"

#include "base/Immortal.h"
#include "base/reflect/Class.h"
#include "devtools/vexar/Context.h"
#include "devtools/vexar/List.h"

#include <atomic>
#include <cmath>
#include <shared_mutex>
#include <unordered_map>

namespace Vexar {
namespace {

bool Is(TypeRef type, const std::type_info& info) {
    return type != nullptr && *type == info;
}

void* AddressFor(const Object& target, const Reflect::Type& owner) {
    const auto* object = target.Get<Base::AnyObject>();
    if (object == nullptr || !*object) {
        ThrowNull("The object");
    }
    const Reflect::Type* type = RegisteredType(&object->Type());
    void* address = type ? type->Upcast(object->Address(), owner.Info()) : nullptr;
    if (address == nullptr) {
        throw Base::InvalidCastException(FullNameOf(&object->Type()) + " is not a " + owner.FullName() + ".");
    }
    return address;
}

/// A number in the kind of the parameter or member it goes to, where the binding accepts it by widening.
Object Widened(const Object& value, TypeRef declared) {
    if (!value.IsNumeric() || !TypeExtensions::CanImplicitlyConvert(value.GetType(), declared)) {
        return value;
    }
    return ConvertNumeric(value, *NumericKindOf(declared));
}

Object Read(const Reflect::Variable& variable, const Object* instance) {
    void* address = variable.IsStatic || instance == nullptr ? nullptr : AddressFor(*instance, *variable.Owner);
    return FromValue(variable.Get(address), variable.PlainType);
}

template <class T>
void RegisterList() {
    Reflect::Class<List<T>>("List`1[" + FullNameOf(&typeid(T)) + "]")
        .template InstanceOf<List, T>()
        .Method("Add", &List<T>::Add)
        .Method("Clear", &List<T>::Clear)
        .Method("Contains", &List<T>::Contains)
        .Property("Count", &List<T>::Count)
        .Method("get_Item", &List<T>::Get)
        .Method("set_Item", &List<T>::Set);
}

Base::Decimal ParseDecimal(std::string text) {
    return Base::Decimal::Parse(text);
}

Base::Decimal NegateDecimal(const Base::Decimal& value) {
    return -value;
}

} // namespace

void RegisterValueTypes() {
    [[maybe_unused]] static const bool s_Registered = [] {
        const Reflect::ModuleScope module("Vexar");
        using Base::Decimal;
        Reflect::Class<Decimal>("Decimal")
            .Constructor<int64_t>()
            .Method("Parse", &ParseDecimal)
            .Method("op_UnaryNegation", &NegateDecimal)
            .Method("ToString", &Decimal::ToString);
        Reflect::DeclareGenericDefinition("List`1", typeid(Reflect::GenericDefinitionTag<List>), 1);
        RegisterList<int32_t>();
        RegisterList<int64_t>();
        RegisterList<float>();
        RegisterList<double>();
        RegisterList<bool>();
        RegisterList<std::string>();
        RegisterList<Decimal>();
        return true;
    }();
}

const Reflect::Type* RegisteredType(TypeRef type) {
    return type ? Reflect::Find(*type) : nullptr;
}

std::vector<const Reflect::Type*> BaseChain(TypeRef type) {
    std::vector<const Reflect::Type*> chain;
    const Reflect::Type* registered = RegisteredType(type);
    if (registered == nullptr) {
        return chain;
    }
    chain = registered->Bases();
    for (size_t i = 0; i < chain.size(); ++i) {
        for (const Reflect::Type* base : chain[i]->Bases()) {
            if (std::ranges::find(chain, base) == chain.end()) {
                chain.push_back(base);
            }
        }
    }
    return chain;
}

std::vector<TypeRef> TypesOf(const ObjectList& values) {
    std::vector<TypeRef> types;
    types.reserve(values.size());
    for (const Object& value : values) {
        types.push_back(value.GetType());
    }
    return types;
}

namespace TypeExtensions {

bool IsAssignableFrom(TypeRef to, TypeRef from) {
    if (to == nullptr || from == nullptr) {
        return false;
    }
    if (*to == *from || *to == typeid(Base::Value)) {
        return true;
    }
    const Reflect::Type* registered = RegisteredType(from);
    return registered != nullptr && registered->IsA(*to);
}

void GetPropertyOrField(TypeRef type, std::string_view name, const Reflect::Variable*& property,
                        const Reflect::Variable*& field, bool instance) {
    IReflector& reflector = Reflector::Instance();
    field = reflector.GetField(type, name, !instance);
    property = reflector.GetProperty(type, name, !instance);
    if (!instance || field || property) {
        return;
    }
    // Reaches the private members that the bases declare.
    for (const Reflect::Type* base : BaseChain(type)) {
        field = reflector.GetField(&base->Info(), name, false);
        property = reflector.GetProperty(&base->Info(), name, false);
        if (field || property) {
            return;
        }
    }
}

bool CanImplicitlyConvert(TypeRef from, TypeRef to) {
    if (from == nullptr || to == nullptr) {
        return false;
    }
    if (const TypeRef underlying = Reflect::NullableUnderlying(*to);
        underlying && (*underlying == *from || CanImplicitlyConvert(from, underlying))) {
        return true;
    }
    if (const TypeRef underlying = Reflect::NullableUnderlying(*from)) {
        from = underlying;
    }
    using enum NumericKind;
    const auto target = NumericKindOf(to);
    if (!target) {
        return false;
    }
    const auto among = [&](std::initializer_list<NumericKind> kinds) {
        return std::ranges::find(kinds, *target) != kinds.end();
    };
    if (Is(from, typeid(char16_t))) {
        return among({UInt16, Int32, UInt32, Int64, UInt64, Single, Double, Decimal});
    }
    const auto source = NumericKindOf(from);
    if (!source) {
        return false;
    }
    switch (*source) {
    case SByte:
        return among({Int16, Int32, Int64, Single, Double, Decimal});
    case Byte:
        return among({Int16, UInt16, Int32, UInt32, Int64, UInt64, Single, Double, Decimal});
    case Int16:
        return among({Int32, Int64, Single, Double, Decimal});
    case UInt16:
        return among({Int32, UInt32, Int64, UInt64, Single, Double, Decimal});
    case Int32:
        return among({Int64, Single, Double, Decimal});
    case UInt32:
        return among({Int64, UInt64, Single, Double, Decimal});
    case Int64:
    case UInt64:
        return among({Single, Double, Decimal});
    case Single:
        return among({Double});
    case Double:
    case Decimal:
        return false;
    }
    return false;
}

bool CanChangeType(TypeRef argType, TypeRef paraType) {
    // A null value matches every parameter; the call itself refuses it where it does not fit.
    return argType == nullptr || IsAssignableFrom(paraType, argType) || CanImplicitlyConvert(argType, paraType);
}

bool MatchArgumentAndParameterTypes(const Reflect::Function& method, const std::vector<TypeRef>& argTypes) {
    const auto& parameters = method.PlainParameters;
    if (parameters.size() < argTypes.size()) {
        return false;
    }
    for (size_t j = 0; j < argTypes.size(); ++j) {
        const bool out = j < method.OutParameters.size() && method.OutParameters[j];
        // A nullable parameter is matched as the wrapper it is declared as.
        const TypeRef declared =
            Reflect::NullableUnderlying(*method.Parameters[j]) ? method.Parameters[j] : parameters[j];
        if (!out && !CanChangeType(argTypes[j], declared)) {
            return false;
        }
    }
    return parameters.size() - argTypes.size() <= method.Defaults.size();
}

const Reflect::Function* GetMethod(TypeRef type, std::string_view name, bool isStatic,
                                   const std::vector<TypeRef>& argTypes) {
    for (const Reflect::Function* method : Reflector::Instance().GetMethods(type, name, isStatic)) {
        if (method->GenericArity == 0 && MatchArgumentAndParameterTypes(*method, argTypes)) {
            return method;
        }
    }
    return nullptr;
}

const Reflect::Function* GetGenericMethod(TypeRef type, std::string_view name, bool isStatic,
                                          const std::vector<TypeRef>& genericArgTypes,
                                          const std::vector<TypeRef>& argTypes) {
    for (const Reflect::Function* method : Reflector::Instance().GetMethods(type, name, isStatic)) {
        if (method->GenericArity > 0 && method->GenericArity == genericArgTypes.size() &&
            MatchArgumentAndParameterTypes(*method, argTypes)) {
            return method;
        }
    }
    return nullptr;
}

Object InvokeGeneric(const Reflect::Function& method, const std::vector<TypeRef>& typeArguments, const Object& target,
                     ObjectList& arguments) {
    std::vector<Base::Value> values;
    values.reserve(arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i) {
        const TypeRef declared = i < method.PlainParameters.size() ? method.PlainParameters[i] : nullptr;
        values.push_back(ToValue(Widened(arguments[i], declared)));
    }
    void* address = method.IsStatic ? nullptr : AddressFor(target, *method.Owner);
    return FromValue(method.GenericCall(typeArguments, address, values), method.PlainResult);
}

bool IsParameterCompatible(TypeRef parameterType, TypeRef targetType) {
    if (parameterType == nullptr || targetType == nullptr) {
        return false;
    }
    if (IsAssignableFrom(parameterType, targetType)) {
        return true;
    }
    const Reflect::Type* parameter = RegisteredType(parameterType);
    const Reflect::Type* target = RegisteredType(targetType);
    if (parameter && target && parameter->IsConstructedGenericType() &&
        parameter->GenericDefinition() == target->GenericDefinition()) {
        const auto& wanted = parameter->GenericArguments();
        const auto& given = target->GenericArguments();
        return wanted.size() == given.size() && std::ranges::equal(wanted, given, AreTypesCompatible);
    }
    if (target == nullptr) {
        return false;
    }
    return std::ranges::any_of(target->Bases(), [&](const Reflect::Type* base) {
        return IsParameterCompatible(parameterType, &base->Info());
    });
}

bool AreTypesCompatible(TypeRef parameterType, TypeRef providedType) {
    if (parameterType == nullptr || providedType == nullptr) {
        return false;
    }
    if (IsAssignableFrom(parameterType, providedType)) {
        return true;
    }
    const Reflect::Type* parameter = RegisteredType(parameterType);
    const Reflect::Type* provided = RegisteredType(providedType);
    if (parameter == nullptr || provided == nullptr) {
        return false;
    }
    if (parameter->IsGenericTypeDefinition()) {
        return provided->GenericDefinition() == parameter;
    }
    if (parameter->IsConstructedGenericType() && parameter->GenericDefinition() == provided->GenericDefinition()) {
        return std::ranges::equal(parameter->GenericArguments(), provided->GenericArguments(), AreTypesCompatible);
    }
    return false;
}

std::string FormatMethodName(std::string_view name, const ObjectList& args) {
    std::string text(name);
    text += '(';
    for (size_t i = 0; i < args.size(); ++i) {
        text += i == 0 ? "" : ", ";
        text += args[i].IsNull() ? "Missing" : ShortNameOf(args[i].GetType());
    }
    return text + ')';
}

Object Invoke(const Reflect::Function& method, const Object& target, ObjectList& arguments, bool completeDefaults) {
    const size_t count = method.PlainParameters.size();
    if (completeDefaults && arguments.size() < count) {
        const size_t firstDefault = count - method.Defaults.size();
        for (size_t i = arguments.size(); i < count; ++i) {
            arguments.push_back(
                i >= firstDefault ? FromValue(method.Defaults[i - firstDefault], method.PlainParameters[i]) : Object());
        }
    }
    std::vector<Base::Value> values;
    values.reserve(arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i) {
        values.push_back(ToValue(Widened(arguments[i], i < count ? method.PlainParameters[i] : nullptr)));
    }
    // Constructors are registered as instance members, but run on no object.
    void* address = method.IsStatic || method.Name == ".ctor" ? nullptr : AddressFor(target, *method.Owner);
    return FromValue(method.Call(address, values), method.PlainResult);
}

} // namespace TypeExtensions

namespace ExtensionMethodCache {
namespace {

struct Cache {
    std::shared_mutex Mutex;
    std::unordered_map<std::string, const Reflect::Function*> Found;
};

Cache& TheCache() {
    static Base::Immortal<Cache> s_Cache;
    return *s_Cache;
}

std::atomic<size_t> s_Scanned{0};

void CheckTarget(TypeRef targetType) {
    if (targetType == nullptr) {
        throw Base::ArgumentNullException("Value cannot be null. (Parameter 'targetType')");
    }
}

std::string JoinedNames(const std::vector<TypeRef>& types) {
    std::string text;
    for (size_t i = 0; i < types.size(); ++i) {
        text += (i == 0 ? "" : ",") + FullNameOf(types[i]);
    }
    return text;
}

/// Whether each parameter after the first takes the argument type at its place.
bool OthersFit(const Reflect::Function& method, const std::vector<TypeRef>& argumentTypes,
               bool (*takes)(TypeRef parameter, TypeRef argument)) {
    for (size_t i = 0; i < argumentTypes.size(); ++i) {
        if (!takes(method.PlainParameters[i + 1], argumentTypes[i])) {
            return false;
        }
    }
    return true;
}

/// The method kept under the key, or else the first static extension method of that name, in every registered type
/// of every module, that `fits`; a found one is kept. A null argument finds nothing, and nothing is kept for it.
template <class Fits>
const Reflect::Function* Cached(const std::string& key, const std::vector<TypeRef>& argumentTypes, const Fits& fits,
                                std::string_view methodName) {
    Cache& cache = TheCache();
    {
        const std::shared_lock lock(cache.Mutex);
        if (const auto found = cache.Found.find(key); found != cache.Found.end()) {
            return found->second;
        }
    }
    if (std::ranges::find(argumentTypes, nullptr) != argumentTypes.end()) {
        return nullptr;
    }
    for (const Reflect::Module* module : Reflect::Modules()) {
        for (const Reflect::Type* type : module->Types) {
            for (const Reflect::Function& method : type->Methods()) {
                s_Scanned.fetch_add(1, std::memory_order_relaxed);
                if (method.IsExtension && method.IsStatic && method.Name == methodName &&
                    !method.PlainParameters.empty() && fits(method)) {
                    const std::lock_guard lock(cache.Mutex);
                    return cache.Found.emplace(key, &method).first->second;
                }
            }
        }
    }
    return nullptr;
}

} // namespace

size_t ScannedCount() noexcept {
    return s_Scanned.load();
}

const Reflect::Function* FindExtensionMethod(TypeRef targetType, std::string_view methodName,
                                             const std::vector<TypeRef>& parameterTypes) {
    CheckTarget(targetType);
    const std::string key =
        FullNameOf(targetType) + "." + std::string(methodName) + "(" + JoinedNames(parameterTypes) + ")";
    return Cached(
        key, parameterTypes,
        [&](const Reflect::Function& method) {
            return method.PlainParameters.size() == parameterTypes.size() + 1 &&
                   TypeExtensions::IsAssignableFrom(method.PlainParameters[0], targetType) &&
                   OthersFit(method, parameterTypes, TypeExtensions::IsAssignableFrom);
        },
        methodName);
}

const Reflect::Function* FindExtensionMethods(std::string_view methodName, TypeRef targetType,
                                              const std::vector<TypeRef>& genericArguments,
                                              const std::vector<TypeRef>& argumentTypes) {
    CheckTarget(targetType);
    const std::string key = std::string(methodName) + "_" + FullNameOf(targetType) + "_" +
                            JoinedNames(genericArguments) + "_" + JoinedNames(argumentTypes);
    // The target, then its bases.
    std::vector<TypeRef> chain{targetType};
    for (const Reflect::Type* base : BaseChain(targetType)) {
        chain.push_back(&base->Info());
    }
    return Cached(
        key, argumentTypes,
        [&](const Reflect::Function& method) {
            if (method.GenericArity != genericArguments.size() ||
                method.PlainParameters.size() != argumentTypes.size() + 1) {
                return false;
            }
            const TypeRef first = method.PlainParameters[0];
            return std::ranges::any_of(chain,
                                       [&](TypeRef link) {
                                           return TypeExtensions::IsParameterCompatible(first, link) ||
                                                  TypeExtensions::AreTypesCompatible(first, link);
                                       }) &&
                   OthersFit(method, argumentTypes, TypeExtensions::AreTypesCompatible);
        },
        methodName);
}

} // namespace ExtensionMethodCache

namespace ReflectionUtilities {
namespace {

[[noreturn]] void ThrowNotOverloaded(TypeRef type, std::string_view name) {
    throw EvaluateException("The type " + FullNameOf(type) + " does not overload the '" + std::string(name) +
                            "' operator.");
}

void ThrowIfArgumentIsNull(const Object& a, const Object& b) {
    if (a.IsNull()) {
        throw Base::ArgumentNullException("Value cannot be null. (Parameter 'a')");
    }
    if (b.IsNull()) {
        throw Base::ArgumentNullException("Value cannot be null. (Parameter 'b')");
    }
}

enum class Op { Add, Subtract, Multiply, Divide };

template <class T>
T Compute(Op op, T a, T b) {
    if constexpr (std::is_floating_point_v<T> || std::is_same_v<T, Base::Decimal>) {
        // A decimal throws where it overflows or divides by zero; a float gives an infinity or not-a-number.
        switch (op) {
        case Op::Add:
            return a + b;
        case Op::Subtract:
            return a - b;
        case Op::Multiply:
            return a * b;
        case Op::Divide:
            return a / b;
        }
    } else {
        // Integers wrap, as the machine does; division by zero gives 0 and the minimum over -1 the minimum.
        using U = std::make_unsigned_t<T>;
        switch (op) {
        case Op::Add:
            return static_cast<T>(static_cast<U>(a) + static_cast<U>(b));
        case Op::Subtract:
            return static_cast<T>(static_cast<U>(a) - static_cast<U>(b));
        case Op::Multiply:
            return static_cast<T>(static_cast<U>(a) * static_cast<U>(b));
        case Op::Divide:
            if (b == 0) {
                return 0;
            }
            if constexpr (std::is_signed_v<T>) {
                if (a == std::numeric_limits<T>::min() && b == -1) {
                    return a;
                }
            }
            return a / b;
        }
    }
    return T();
}

template <class T>
Object ComputeAs(Op op, const Object& a, const Object& b, NumericKind kind) {
    return Compute<T>(op, *ConvertNumeric(a, kind).Get<T>(), *ConvertNumeric(b, kind).Get<T>());
}

Object Numeric(Op op, const Object& a, const Object& b) {
    const NumericKind kind = std::max(a.Kind(), b.Kind());
    switch (kind) {
    case NumericKind::Byte:
    case NumericKind::SByte:
    case NumericKind::Int16:
    case NumericKind::UInt16:
    case NumericKind::Int32: {
        // Narrow kinds are computed as Int32, after each operand was checked to fit the wider of the two.
        const Object left = ConvertNumeric(ConvertNumeric(a, kind), NumericKind::Int32);
        const Object right = ConvertNumeric(ConvertNumeric(b, kind), NumericKind::Int32);
        return Compute<int32_t>(op, *left.Get<int32_t>(), *right.Get<int32_t>());
    }
    case NumericKind::UInt32:
        return ComputeAs<uint32_t>(op, a, b, kind);
    case NumericKind::Int64:
        return ComputeAs<int64_t>(op, a, b, kind);
    case NumericKind::UInt64:
        return ComputeAs<uint64_t>(op, a, b, kind);
    case NumericKind::Single:
        return ComputeAs<float>(op, a, b, kind);
    case NumericKind::Double:
        return ComputeAs<double>(op, a, b, kind);
    case NumericKind::Decimal:
        return ComputeAs<Base::Decimal>(op, a, b, kind);
    }
    throw EvaluateException("Unsupported numeric type.");
}

Object Arithmetic(Op op, std::string_view operatorName, const Object& a, const Object& b) {
    ThrowIfArgumentIsNull(a, b);
    if (op == Op::Add && (a.IsText() || b.IsText())) {
        return ToText(a) + ToText(b);
    }
    if (a.IsNumeric() && b.IsNumeric()) {
        return Numeric(op, a, b);
    }
    return Operator(operatorName, a, b);
}

const Reflect::Function* FindOperator(TypeRef type, std::string_view name, const std::vector<TypeRef>& argTypes) {
    const Reflect::Type* registered = RegisteredType(type);
    if (registered == nullptr) {
        return nullptr;
    }
    for (const Reflect::Function* method : registered->FindMethods(name)) {
        if (method->IsStatic && method->IsPublic && method->PlainParameters.size() == argTypes.size() &&
            TypeExtensions::MatchArgumentAndParameterTypes(*method, argTypes)) {
            return method;
        }
    }
    return nullptr;
}

} // namespace

bool TryGetMemberValue(const Object& instance, std::string_view name, Object& value) {
    return TryGetMemberValue(instance.GetType(), name, value, &instance);
}

bool TryGetMemberValue(TypeRef type, std::string_view name, Object& value, const Object* instance) {
    if (const Reflect::Type* registered = RegisteredType(type); registered && registered->IsEnum() && !instance) {
        const auto& enumerators = registered->Enumerators();
        const auto found = std::ranges::find(enumerators, name, &Reflect::Enumerator::Name);
        if (found != enumerators.end()) {
            value = EnumValue{&registered->Info(), found->Number};
            return true;
        }
    }
    const Reflect::Variable* property = nullptr;
    const Reflect::Variable* field = nullptr;
    TypeExtensions::GetPropertyOrField(type, name, property, field, instance != nullptr);
    if (const Reflect::Variable* found = field ? field : property) {
        value = Read(*found, instance);
        return true;
    }
    value = {};
    return false;
}

bool SetValue(TypeRef type, std::string_view name, const Object& value, const Object* instance) {
    const Reflect::Variable* property = nullptr;
    const Reflect::Variable* field = nullptr;
    TypeExtensions::GetPropertyOrField(type, name, property, field, instance != nullptr);
    const Reflect::Variable* found = property ? property : field;
    if (found == nullptr) {
        return false;
    }
    if (!found->Set) {
        throw Base::ArgumentException("Property set method not found.");
    }
    void* address = found->IsStatic || instance == nullptr ? nullptr : AddressFor(*instance, *found->Owner);
    found->Set(address, ToValue(Widened(value, found->PlainType)));
    return true;
}

Object OperatorAdd(const Object& a, const Object& b) {
    return Arithmetic(Op::Add, "op_Addition", a, b);
}

Object OperatorSubtraction(const Object& a, const Object& b) {
    return Arithmetic(Op::Subtract, "op_Subtraction", a, b);
}

Object OperatorMultiply(const Object& a, const Object& b) {
    return Arithmetic(Op::Multiply, "op_Multiply", a, b);
}

Object OperatorDivision(const Object& a, const Object& b) {
    return Arithmetic(Op::Divide, "op_Division", a, b);
}

Object Operator(std::string_view operatorName, const Object& a, const Object& b) {
    const Reflect::Function* method = FindOperator(a.GetType(), operatorName, {a.GetType(), b.GetType()});
    if (method == nullptr) {
        ThrowNotOverloaded(a.GetType(), operatorName);
    }
    ObjectList arguments{a, b};
    return TypeExtensions::Invoke(*method, {}, arguments, false);
}

Object BitwiseOr(const Object& left, const Object& right) {
    if (left.IsNull() || right.IsNull()) {
        ThrowNull(left.IsNull() ? "The left operand" : "The right operand");
    }
    const TypeRef type = left.GetType();
    if (*type != *right.GetType()) {
        throw EvaluateException("Cannot apply bitwise or operation on different types " + FullNameOf(type) + " and " +
                                FullNameOf(right.GetType()));
    }
    if (const auto* a = left.Get<EnumValue>()) {
        return EnumValue{a->Type, a->Number | right.Get<EnumValue>()->Number};
    }
    if (const auto* a = left.Get<int32_t>()) {
        return *a | *right.Get<int32_t>();
    }
    if (const auto* a = left.Get<int64_t>()) {
        return *a | *right.Get<int64_t>();
    }
    if (const auto* a = left.Get<uint8_t>()) {
        return static_cast<int32_t>(*a | *right.Get<uint8_t>());
    }
    // A decimal is no primitive: like a class, it would need an operator method.
    if ((left.IsNumeric() && !left.Get<Base::Decimal>()) || left.Get<bool>() || left.Get<char16_t>()) {
        throw EvaluateException("Operator or not supported for type " + FullNameOf(type));
    }
    const Reflect::Type* registered = RegisteredType(type);
    for (const Reflect::Function* method :
         registered ? registered->FindMethods("op_BitwiseOr") : std::vector<const Reflect::Function*>()) {
        if (method->IsStatic && method->IsPublic) {
            ObjectList arguments{left, right};
            return TypeExtensions::Invoke(*method, {}, arguments, false);
        }
    }
    throw EvaluateException("Cannot find bitwise or operator for type " + FullNameOf(type));
}

Object Negate(const Object& value) {
    if (value.IsNull()) {
        ThrowNull("The operand of the negation");
    }
    if (const auto* number = value.Get<int32_t>()) {
        return static_cast<int32_t>(0U - static_cast<uint32_t>(*number));
    }
    if (const auto* number = value.Get<int64_t>()) {
        return static_cast<int64_t>(0ULL - static_cast<uint64_t>(*number));
    }
    if (const auto* number = value.Get<float>()) {
        return -*number;
    }
    if (const auto* number = value.Get<double>()) {
        return -*number;
    }
    const Reflect::Function* method = FindOperator(value.GetType(), "op_UnaryNegation", {value.GetType()});
    if (method == nullptr) {
        ThrowNotOverloaded(value.GetType(), "op_UnaryNegation");
    }
    ObjectList arguments{value};
    return TypeExtensions::Invoke(*method, {}, arguments, false);
}

} // namespace ReflectionUtilities
} // namespace Vexar
