// Reading the type registry. Class.h fills it.
#pragma once

#include "base/Value.h"

#include <deque>
#include <functional>
#include <span>

namespace Reflect {

using Arguments = std::span<const Base::Value>;

class Type;
struct Module;

struct Member {
    std::string Name;
    const Type* Owner = nullptr;
    bool IsStatic = false;
    bool IsPublic = true;
};

/// A field or a property. `object` points to an Owner, and is ignored for a static one.
struct Variable : Member {
    const std::type_info* ValueType = nullptr;
    /// ValueType without the holder around it: T for a shared_ptr<T>, a T* or an optional<T>; std::string for text.
    const std::type_info* PlainType = nullptr;
    bool IsField = false;
    /// A nested class comes back as an object.
    std::function<Base::Value(void* object)> Get;
    /// Empty for a read-only one.
    std::function<void(void* object, const Base::Value&)> Set;
    /// The stored form, in which a nested class is a map. Empty unless this is a field that assets store.
    std::function<Base::Value(void* object)> Save;
};

/// A method or a constructor.
struct Function : Member {
    std::vector<const std::type_info*> Parameters;
    const std::type_info* Result = nullptr;
    /// Parameters and Result as Variable::PlainType gives them.
    std::vector<const std::type_info*> PlainParameters;
    const std::type_info* PlainResult = nullptr;
    /// The values of the last parameters when a call leaves them out.
    std::vector<Base::Value> Defaults;
    /// Which parameters are Out ones.
    std::vector<bool> OutParameters;
    /// For a generic method, how many type arguments it takes; it runs through GenericCall, not Call.
    size_t GenericArity = 0;
    std::function<Base::Value(std::span<const std::type_info* const> typeArguments, void* object, Arguments)>
        GenericCall;
    /// A static method whose first parameter is the object it extends, so that callers may call it as a method of that.
    bool IsExtension = false;
    /// Whether these arguments convert to the parameters.
    bool (*Accepts)(Arguments) = nullptr;
    std::function<Base::Value(void* object, Arguments)> Call;
};

/// A callable value that calls by name hand round: a delegate.
struct Callable {
    std::string Name;
    std::vector<const std::type_info*> Parameters;
    /// void for one that gives no value.
    const std::type_info* Result = &typeid(void);
    std::function<Base::Value(Arguments)> Invoke;
};

/// Holds a parameter that is any value; a call by name accepts every argument for it.
using AnyValue = Base::Value;

/// Where a call by name collects what a method gives through an Out parameter.
struct OutSlot {
    Base::Value Value;
};

/// A parameter through which a method gives a second result. A caller by name passes an OutSlot object for it, or
/// null when it does not want the value.
template <class T>
class Out {
public:
    Out() noexcept = default;
    explicit Out(OutSlot* slot) noexcept : m_Slot(slot) {}
    void Set(const T& value) const;

private:
    OutSlot* m_Slot = nullptr;
};

template <template <class...> class G>
struct GenericDefinitionTag;

/// A parameter that takes an object of any registered instantiation of a generic definition, as the first parameter
/// of a generic extension method does: its type for a caller by name is the definition.
template <class Tag>
struct Instance {
    Base::AnyObject Object;
    /// The instantiation that the object is.
    const Type* Constructed = nullptr;
};

struct Enumerator {
    std::string Name;
    int64_t Number = 0;
};

/// A registered class or enumeration. Types live for the run, so their addresses identify them.
class Type {
public:
    [[nodiscard]] const std::string& FullName() const noexcept { return m_FullName; }
    /// The part after the last dot.
    [[nodiscard]] std::string_view Name() const noexcept;
    [[nodiscard]] const Module& GetModule() const noexcept { return *m_Module; }
    [[nodiscard]] const std::type_info& Info() const noexcept { return *m_Info; }
    [[nodiscard]] bool IsAbstract() const noexcept { return m_IsAbstract; }
    [[nodiscard]] bool IsEnum() const noexcept { return m_IsEnum; }
    /// A class that keeps items of its own and reports them through the container hook (Container.h): one made by
    /// name counts towards what its maker may keep, and its walks step the maker's clock.
    [[nodiscard]] bool IsContainer() const noexcept { return m_IsContainer; }

    /// A generic definition such as "List`1" takes type arguments; it has no members of its own.
    [[nodiscard]] bool IsGenericTypeDefinition() const noexcept { return m_GenericArity > 0; }
    [[nodiscard]] size_t GenericArity() const noexcept { return m_GenericArity; }
    /// For a constructed generic type such as "List`1[Int32]": its definition and its type arguments.
    [[nodiscard]] const Type* GenericDefinition() const noexcept { return m_GenericDefinition; }
    [[nodiscard]] const std::vector<const std::type_info*>& GenericArguments() const noexcept {
        return m_GenericArguments;
    }
    [[nodiscard]] bool IsConstructedGenericType() const noexcept { return m_GenericDefinition != nullptr; }
    /// A definition's instantiation for those arguments. C++ instantiates a template where it is compiled, so only
    /// those that a library or module registered exist: null for any other, as when constraints refuse them.
    [[nodiscard]] const Type* MakeGenericType(std::span<const std::type_info* const> arguments) const;
    /// A definition's instantiations, in the order of registration.
    [[nodiscard]] const std::vector<const Type*>& Instantiations() const noexcept { return m_Instantiations; }

    /// The direct bases and interfaces that are themselves registered, in the order they were named.
    [[nodiscard]] std::vector<const Type*> Bases() const;
    /// Whether this is that class or derives from it.
    [[nodiscard]] bool IsA(const std::type_info& base) const;
    [[nodiscard]] bool IsA(const Type& base) const { return IsA(base.Info()); }
    /// Turns a pointer to an object of exactly this class into one to its base; null when it has no such base.
    [[nodiscard]] void* Upcast(void* object, const std::type_info& base) const;

    /// This class's own members, in the order of registration.
    [[nodiscard]] const std::deque<Variable>& Variables() const noexcept { return m_Variables; }
    [[nodiscard]] const std::deque<Function>& Methods() const noexcept { return m_Methods; }
    [[nodiscard]] const std::deque<Function>& Constructors() const noexcept { return m_Constructors; }
    [[nodiscard]] const std::vector<Enumerator>& Enumerators() const noexcept { return m_Enumerators; }

    /// Own and inherited members, those of the bases first.
    [[nodiscard]] std::vector<const Variable*> AllVariables() const;
    /// These search this class, then its bases. Overloads come most derived first.
    [[nodiscard]] const Variable* FindVariable(std::string_view name) const;
    [[nodiscard]] std::vector<const Function*> FindMethods(std::string_view name) const;

    /// The annotation of class A on this class or, with `inherit`, on a base.
    template <class A>
    [[nodiscard]] const A* FindAttribute(bool inherit = true) const {
        return static_cast<const A*>(FindAttribute(typeid(A), inherit));
    }

    /// A new shared object, made by the first constructor that takes the arguments. Throws MissingMemberException.
    [[nodiscard]] Base::AnyObject Create(Arguments arguments = {}) const;

    /// A new default-constructed object for a single owner. Throws when this is no T or has no such constructor.
    template <class T>
    [[nodiscard]] std::unique_ptr<T> New() const {
        static_assert(std::has_virtual_destructor_v<T>);
        return std::unique_ptr<T>(static_cast<T*>(NewAs(typeid(T))));
    }

    /// Runs the object's `OnBeforeSerialize()`, if it has one, and gives its stored fields.
    [[nodiscard]] Base::ValueMap Save(void* object) const;
    /// Sets the stored fields that the map names, then runs `OnAfterDeserialize()`. Keys that begin with "$" are the
    /// caller's and are skipped. An unknown key or an unfit value throws InvalidDataException naming the field.
    void Load(void* object, const Base::ValueMap& fields) const;

private:
    template <class T>
    friend class Class;
    template <class E>
    friend class Enum;

    struct BaseLink {
        const std::type_info* Info;
        void* (*Cast)(void*);
    };

    friend void DeclareGenericDefinition(std::string fullName, const std::type_info& tag, size_t arity);

    /// The type of that name in the current module, emptied so that registering twice does no harm.
    static Type& Declare(std::string fullName, const std::type_info& info);
    /// Makes this the definition's instantiation for those arguments.
    void LinkInstantiation(const std::type_info& definition, std::vector<const std::type_info*> arguments);
    const void* FindAttribute(const std::type_info& attribute, bool inherit) const;
    void* NewAs(const std::type_info& base) const;

    std::string m_FullName;
    const Module* m_Module = nullptr;
    const std::type_info* m_Info = nullptr;
    bool m_IsAbstract = false;
    bool m_IsEnum = false;
    bool m_IsContainer = false;
    size_t m_GenericArity = 0;
    const Type* m_GenericDefinition = nullptr;
    std::vector<const std::type_info*> m_GenericArguments;
    std::vector<const Type*> m_Instantiations;
    std::vector<BaseLink> m_Bases;
    std::deque<Variable> m_Variables;
    std::deque<Function> m_Methods;
    std::deque<Function> m_Constructors;
    std::vector<Enumerator> m_Enumerators;
    std::vector<Base::AnyObject> m_Attributes;
    void* (*m_New)() = nullptr;
    void (*m_BeforeSave)(void*) = nullptr;
    void (*m_AfterLoad)(void*) = nullptr;
};

/// A library or a downloaded code module, as a named set of types. Two modules may use one type name.
struct Module {
    std::string Name;
    std::vector<const Type*> Types;

    [[nodiscard]] const Type* Find(std::string_view fullName) const;
};

/// Files the types that this thread registers during its life under a module. Without one they go to "Main".
class ModuleScope {
public:
    explicit ModuleScope(std::string_view name);
    ModuleScope(const ModuleScope&) = delete;
    ModuleScope& operator=(const ModuleScope&) = delete;
    ~ModuleScope();

    [[nodiscard]] const Module& Get() const noexcept { return *m_Module; }

private:
    Module* m_Module;
    Module* m_Outer;
};

/// Stands for a generic definition, which has no C++ type of its own: `typeid(GenericDefinitionTag<std::vector>)`.
template <template <class...> class G>
struct GenericDefinitionTag {};
template <template <class...> class G>
using AnyInstance = Instance<GenericDefinitionTag<G>>;

/// Registers a generic definition, before its instantiations: `DeclareGenericDefinition("List`1", tag, 1)`.
void DeclareGenericDefinition(std::string fullName, const std::type_info& tag, size_t arity);

/// Records that T is the nullable wrapper of U (in C++, std::optional<U>). Parameters of that type are recorded as
/// they are registered.
void RegisterNullable(const std::type_info& wrapper, const std::type_info& underlying);
/// The type a nullable wrapper holds, or null for a type that is no nullable wrapper.
[[nodiscard]] const std::type_info* NullableUnderlying(const std::type_info& type);

/// In the order of their first registration.
[[nodiscard]] std::vector<const Module*> Modules();
[[nodiscard]] const Module* FindModule(std::string_view name);

/// Null when there is none. Of several types with one name, the first registered is found.
[[nodiscard]] const Type* Find(std::string_view fullName);
[[nodiscard]] const Type* Find(const std::type_info& info);
/// Throws InvalidOperationException for a class that was never registered.
[[nodiscard]] const Type& Get(const std::type_info& info);

template <class T>
[[nodiscard]] const Type& TypeOf() {
    return Get(typeid(T));
}

/// Access by name, whatever the member's visibility. Each throws MissingMemberException naming type and member.
Base::Value Invoke(const Base::AnyObject& object, std::string_view method, Arguments arguments = {});
Base::Value InvokeStatic(const Type& type, std::string_view method, Arguments arguments = {});
[[nodiscard]] Base::Value GetMember(const Base::AnyObject& object, std::string_view name);
void SetMember(const Base::AnyObject& object, std::string_view name, const Base::Value& value);
[[nodiscard]] Base::Value GetStatic(const Type& type, std::string_view name);

/// The enumerator's name, or the number in decimal when it has none or the enumeration is not registered.
[[nodiscard]] std::string EnumName(const std::type_info& enumeration, int64_t number);
[[nodiscard]] std::optional<int64_t> EnumNumber(const std::type_info& enumeration, std::string_view name);

template <class E>
    requires std::is_enum_v<E>
[[nodiscard]] std::string EnumName(E value) {
    return EnumName(typeid(E), static_cast<int64_t>(value));
}

} // namespace Reflect
