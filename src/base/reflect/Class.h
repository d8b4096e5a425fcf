// Filling the type registry. Include it from source files only: it is heavy.
#pragma once

#include "base/TypeName.h"
#include "base/reflect/Container.h"
#include "base/reflect/Converter.h"

#include <tuple>

namespace Reflect {
namespace Detail {

/// Holds one argument, converted for a parameter of type P, for the length of a call.
template <class P>
class Argument {
    using Plain = std::remove_cvref_t<P>;
    static constexpr bool InPlace = PlainClass<Plain>;

public:
    explicit Argument(const Base::Value& value) {
        if constexpr (InPlace) {
            m_Held = value.ObjectAs<Plain>();
            if (m_Held == nullptr) {
                ThrowUnfit(value, typeid(Plain));
            }
        } else {
            Converter<Plain>::Load(value, m_Held);
        }
    }

    P Get() {
        if constexpr (InPlace) {
            return *m_Held;
        } else {
            return static_cast<P&&>(m_Held);
        }
    }

private:
    std::conditional_t<InPlace, Plain*, Plain> m_Held{};
};

template <class T>
struct PlainOf {
    using Type = T;
};
template <class T>
struct PlainOf<std::shared_ptr<T>> {
    using Type = std::remove_const_t<T>;
};
template <class T>
struct PlainOf<T*> {
    using Type = std::remove_const_t<T>;
};
template <class T>
struct PlainOf<std::optional<T>> {
    using Type = typename PlainOf<T>::Type;
};
template <>
struct PlainOf<std::string_view> {
    using Type = std::string;
};
template <>
struct PlainOf<const char*> {
    using Type = std::string;
};
template <class T>
struct PlainOf<Out<T>> {
    using Type = typename PlainOf<T>::Type;
};

template <class T>
struct PlainOf<Instance<T>> {
    using Type = T;
};

template <class P>
constexpr bool IsOut = false;
template <class T>
constexpr bool IsOut<Out<T>> = true;

/// The type a value of P holds, for callers that match arguments by type.
template <class P>
const std::type_info& PlainType() {
    return typeid(typename PlainOf<std::remove_cvref_t<P>>::Type);
}

template <class P>
constexpr bool IsOptional = false;
template <class T>
constexpr bool IsOptional<std::optional<T>> = true;

/// Records a std::optional parameter's type as the nullable wrapper it is.
template <class P>
void NoteNullable() {
    using Plain = std::remove_cvref_t<P>;
    if constexpr (IsOptional<Plain>) {
        RegisterNullable(typeid(Plain), PlainType<Plain>());
    }
}

template <class... Ps>
struct Signature {
    template <class F>
    static Base::Value Call(const F& function, Arguments arguments) {
        if (arguments.size() != sizeof...(Ps)) {
            throw Base::ArgumentException("Parameter count mismatch.");
        }
        return Expand(function, arguments, std::index_sequence_for<Ps...>());
    }

    static bool Accepts(Arguments arguments) {
        if (arguments.size() != sizeof...(Ps)) {
            return false;
        }
        try {
            [[maybe_unused]] size_t next = 0;
            (static_cast<void>(Argument<Ps>(arguments[next++])), ...);
            return true;
        } catch (const Base::Exception&) {
            return false;
        }
    }

    static Function Describe(const std::type_info& result) {
        (NoteNullable<Ps>(), ...);
        Function function;
        function.Parameters = {&typeid(Ps)...};
        function.Result = &result;
        function.PlainParameters = {&PlainType<Ps>()...};
        function.OutParameters = {IsOut<std::remove_cvref_t<Ps>>...};
        function.Accepts = &Accepts;
        return function;
    }

private:
    template <class F, size_t... Is>
    static Base::Value Expand(const F& function, [[maybe_unused]] Arguments arguments, std::index_sequence<Is...>) {
        if constexpr (std::is_void_v<std::invoke_result_t<F, Ps...>>) {
            function(Argument<Ps>(arguments[Is]).Get()...);
            return {};
        } else {
            return Box(function(Argument<Ps>(arguments[Is]).Get()...));
        }
    }
};

} // namespace Detail

/// Registers a class. Bases may be registered later. A public default constructor is registered by itself, and so
/// are public `OnBeforeSerialize()` and `OnAfterDeserialize()` hooks.
///
///     Reflect::Class<Splash>("Sample.Splash").Base<Engine::Component>().Field("m_FadeTime", &Splash::m_FadeTime);
template <class T>
class Class {
public:
    /// Without a name, the C++ name with dots.
    explicit Class(std::string fullName = ::Base::FullTypeName(typeid(T)))
        : m_Type(Type::Declare(std::move(fullName), typeid(T))) {
        m_Type.m_IsAbstract = std::is_abstract_v<T>;
        m_Type.m_IsContainer = std::is_base_of_v<Container, T>;
        if constexpr (std::is_default_constructible_v<T>) {
            m_Type.m_New = []() -> void* { return new T(); };
            Constructor<>();
        }
        if constexpr (requires(T& object) { object.OnBeforeSerialize(); }) {
            m_Type.m_BeforeSave = [](void* object) { Self(object).OnBeforeSerialize(); };
        }
        if constexpr (requires(T& object) { object.OnAfterDeserialize(); }) {
            m_Type.m_AfterLoad = [](void* object) { Self(object).OnAfterDeserialize(); };
        }
    }

    /// A base class or an interface.
    template <class B>
    Class& Base() {
        m_Type.m_Bases.push_back({&typeid(B), [](void* object) -> void* { return static_cast<B*>(&Self(object)); }});
        return *this;
    }

    /// A field that assets store and clones copy. One whose name begins with "m_" is not public.
    template <class F, class Owner>
    Class& Field(std::string name, F Owner::* field) {
        Variable& variable = AddVariable<F>(std::move(name), false);
        variable.IsField = true;
        variable.IsPublic = !variable.Name.starts_with("m_");
        variable.Get = [field](void* object) { return Box(Self(object).*field); };
        variable.Set = [field, name = variable.Name](void* object, const Value& value) {
            F& stored = Self(object).*field;
            if constexpr (MadeByName::KeepsText<F> && std::is_copy_constructible_v<F>) {
                if (MadeByName::IsTracked(object)) {
                    // Loaded beside the field first, so that a store refused leaves the field as it was.
                    F next = stored;
                    Converter<F>::Load(value, next);
                    MadeByName::Store(object, name, stored, std::move(next),
                                      [&](F&& kept) { stored = std::move(kept); });
                    return;
                }
            }
            Converter<F>::Load(value, stored);
        };
        variable.Save = [field](void* object) { return Converter<F>::Save(Self(object).*field); };
        return *this;
    }

    template <class F>
    Class& StaticField(std::string name, F* field) {
        Variable& variable = AddVariable<F>(std::move(name), true);
        variable.IsField = true;
        variable.Get = [field](void*) { return Box(*field); };
        if constexpr (!std::is_const_v<F>) {
            variable.Set = [field](void*, const Value& value) { Converter<F>::Load(value, *field); };
        }
        return *this;
    }

    /// A getter and, unless it is read-only, a setter. One whose getter takes no object is static.
    template <class Getter, class Setter = std::nullptr_t>
    Class& Property(std::string name, Getter getter, [[maybe_unused]] Setter setter = nullptr) {
        constexpr bool isStatic = std::is_invocable_v<Getter>;
        using Result = decltype(Apply<isStatic>(getter, nullptr));
        Variable& variable = AddVariable<Result>(std::move(name), isStatic);
        variable.Get = [getter](void* object) { return Box(Apply<isStatic>(getter, object)); };
        using Kept = std::remove_cvref_t<Result>;
        if constexpr (!std::is_null_pointer_v<Setter> && !isStatic && MadeByName::KeepsText<Kept>) {
            variable.Set = [getter, setter, name = variable.Name](void* object, const Value& value) {
                Kept next = Load<Kept>(value);
                if (!MadeByName::IsTracked(object)) {
                    Apply<false>(setter, object, std::move(next));
                    return;
                }
                // What a setter keeps counts as a field's text does.
                MadeByName::Store(object, name, Apply<false>(getter, object), std::move(next),
                                  [&](Kept&& kept) { Apply<false>(setter, object, std::move(kept)); });
            };
        } else if constexpr (!std::is_null_pointer_v<Setter>) {
            variable.Set = [setter](void* object, const Value& value) {
                Apply<isStatic>(setter, object, Load<Kept>(value));
            };
        }
        return *this;
    }

    /// A property that assets store and clones copy, like a field.
    template <class Getter, class Setter>
    Class& StoredProperty(std::string name, Getter getter, Setter setter) {
        Property(std::move(name), getter, setter);
        m_Type.m_Variables.back().Save = [getter](void* object) { return Save(std::invoke(getter, Self(object))); };
        return *this;
    }

    template <class R, class Owner, class... Ps>
    Class& Method(std::string name, R (Owner::*method)(Ps...)) {
        return AddMethod<false, R, Ps...>(std::move(name), method);
    }
    template <class R, class Owner, class... Ps>
    Class& Method(std::string name, R (Owner::*method)(Ps...) const) {
        return AddMethod<false, R, Ps...>(std::move(name), method);
    }
    template <class R, class... Ps>
    Class& Method(std::string name, R (*function)(Ps...)) {
        return AddMethod<true, R, Ps...>(std::move(name), function);
    }

    template <class... Ps>
    Class& Constructor() {
        using Signature = Detail::Signature<Ps...>;
        Function& constructor = Adopt(m_Type.m_Constructors, Signature::Describe(typeid(T)), ".ctor", false);
        constructor.PlainResult = &typeid(T);
        m_LastFunction = &constructor;
        constructor.Call = [](void*, Arguments arguments) {
            return Signature::Call(
                [](Ps... values) {
                    if constexpr (std::is_base_of_v<Container, T>) {
                        auto made = std::make_shared<T>(std::forward<Ps>(values)...);
                        static_cast<Container&>(*made).CountAsMadeByName();
                        return made;
                    } else {
                        // What its fields keep is counted while it lives, and given back as it goes.
                        std::shared_ptr<T> made(new T(std::forward<Ps>(values)...), [](T* object) {
                            MadeByName::Release(object);
                            delete object;
                        });
                        MadeByName::Track(made.get());
                        return made;
                    }
                },
                arguments);
        };
        return *this;
    }

    /// A static method that takes type arguments, which come first: `Make<Int32>()` calls it with {&typeid(int32_t)}.
    template <class R, class... Ps>
    Class& GenericMethod(std::string name, size_t arity, R (*function)(std::span<const std::type_info* const>, Ps...)) {
        using Signature = Detail::Signature<Ps...>;
        Function& method = Adopt(m_Type.m_Methods, Signature::Describe(typeid(R)), std::move(name), true);
        method.PlainResult = &Detail::PlainType<R>();
        method.GenericArity = arity;
        method.Call = [](void*, Arguments) -> ::Base::Value {
            throw ::Base::InvalidOperationException("A generic method needs its type arguments.");
        };
        method.GenericCall = [function](std::span<const std::type_info* const> types, void*, Arguments arguments) {
            return Signature::Call([&](Ps... values) -> R { return function(types, std::forward<Ps>(values)...); },
                                   arguments);
        };
        m_LastFunction = &method;
        return *this;
    }

    /// A method that takes type arguments before its own: `unit.Get<Stats>()` calls it with {&typeid(Stats)}.
    template <class R, class... Ps>
    Class& InstanceGenericMethod(std::string name, size_t arity,
                                 R (*function)(T& self, std::span<const std::type_info* const>, Ps...)) {
        using Signature = Detail::Signature<Ps...>;
        Function& method = Adopt(m_Type.m_Methods, Signature::Describe(typeid(R)), std::move(name), false);
        method.PlainResult = &Detail::PlainType<R>();
        method.GenericArity = arity;
        method.Call = [](void*, Arguments) -> ::Base::Value {
            throw ::Base::InvalidOperationException("A generic method needs its type arguments.");
        };
        method.GenericCall = [function](std::span<const std::type_info* const> types, void* object,
                                        Arguments arguments) {
            return Signature::Call(
                [&](Ps... values) -> R { return function(Self(object), types, std::forward<Ps>(values)...); },
                arguments);
        };
        m_LastFunction = &method;
        return *this;
    }

    /// Makes this class the instantiation of a registered generic definition for those type arguments:
    /// `Class<Box<int>>("Box`1[Int32]").InstanceOf<Box, int>()`.
    template <template <class...> class G, class... Arguments>
    Class& InstanceOf() {
        m_Type.LinkInstantiation(typeid(GenericDefinitionTag<G>), {&Detail::PlainType<Arguments>()...});
        return *this;
    }

    /// A generic static method that callers may also call as a method of its first argument, which is usually an
    /// AnyInstance of a generic definition.
    template <class R, class... Ps>
    Class& GenericExtension(std::string name, size_t arity,
                            R (*function)(std::span<const std::type_info* const>, Ps...)) {
        static_assert(sizeof...(Ps) > 0, "An extension method takes the object it extends.");
        GenericMethod(std::move(name), arity, function);
        m_Type.m_Methods.back().IsExtension = true;
        return *this;
    }

    /// A static method that callers may also call as a method of its first argument.
    template <class R, class... Ps>
    Class& Extension(std::string name, R (*function)(Ps...)) {
        static_assert(sizeof...(Ps) > 0, "An extension method takes the object it extends.");
        AddMethod<true, R, Ps...>(std::move(name), function);
        m_Type.m_Methods.back().IsExtension = true;
        return *this;
    }

    /// The values of the last parameters of the method or constructor registered last, for calls that leave them out.
    Class& Defaults(std::vector<::Base::Value> values) {
        if (m_LastFunction == nullptr) {
            throw ::Base::InvalidOperationException("Defaults need a method or constructor registered before them.");
        }
        m_LastFunction->Defaults = std::move(values);
        return *this;
    }

    template <class A>
    Class& Attribute(A attribute) {
        m_Type.m_Attributes.emplace_back(std::make_shared<A>(std::move(attribute)));
        return *this;
    }

    /// Marks the member registered last as not public.
    Class& NonPublic() {
        m_Last->IsPublic = false;
        return *this;
    }

    /// Keeps the field registered last out of assets and clones.
    Class& Transient() {
        m_Type.m_Variables.back().Save = nullptr;
        return *this;
    }

private:
    using Value = ::Base::Value;

    static T& Self(void* object) noexcept { return *static_cast<T*>(object); }

    template <bool IsStatic, class F, class... Args>
    static decltype(auto) Apply(const F& function, [[maybe_unused]] void* object, Args&&... args) {
        if constexpr (IsStatic) {
            return function(std::forward<Args>(args)...);
        } else {
            return std::invoke(function, Self(object), std::forward<Args>(args)...);
        }
    }

    template <class M>
    M& Adopt(std::deque<M>& members, M member, std::string name, bool isStatic) {
        member.Name = std::move(name);
        member.Owner = &m_Type;
        member.IsStatic = isStatic;
        m_Last = &members.emplace_back(std::move(member));
        return members.back();
    }

    template <class V>
    Variable& AddVariable(std::string name, bool isStatic) {
        return Adopt(m_Type.m_Variables, Variable{.ValueType = &typeid(V), .PlainType = &Detail::PlainType<V>()},
                     std::move(name), isStatic);
    }

    template <bool IsStatic, class R, class... Ps, class F>
    Class& AddMethod(std::string name, F function) {
        using Signature = Detail::Signature<Ps...>;
        Function& method = Adopt(m_Type.m_Methods, Signature::Describe(typeid(R)), std::move(name), IsStatic);
        method.PlainResult = &Detail::PlainType<R>();
        m_LastFunction = &method;
        method.Call = [function](void* object, Arguments arguments) {
            return Signature::Call(
                [&](Ps... values) -> R { return Apply<IsStatic>(function, object, std::forward<Ps>(values)...); },
                arguments);
        };
        return *this;
    }

    Type& m_Type;
    Member* m_Last = nullptr;
    Function* m_LastFunction = nullptr;
};

/// Registers an enumeration's names: `Reflect::Enum<Side>().Value("Left", Side::Left)`.
template <class E>
class Enum {
public:
    explicit Enum(std::string fullName = Base::FullTypeName(typeid(E)))
        : m_Type(Type::Declare(std::move(fullName), typeid(E))) {
        m_Type.m_IsEnum = true;
    }

    Enum& Value(std::string name, E value) {
        m_Type.m_Enumerators.push_back({std::move(name), static_cast<int64_t>(value)});
        return *this;
    }

    /// Names for consecutive values, the first of them `first`.
    Enum& Values(std::initializer_list<const char*> names, int64_t first = 0) {
        for (const char* name : names) {
            m_Type.m_Enumerators.push_back({name, first++});
        }
        return *this;
    }

private:
    Type& m_Type;
};

} // namespace Reflect
