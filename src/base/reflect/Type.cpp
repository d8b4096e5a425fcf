/*
 * Keeps one registry for the run and answers lookups, calls by name and the saving and loading of
 * stored fields from it. Declare files a type under the thread's current module and indexes it by
 * name, by type_info address and by type_index, under the exclusive lock; the lookups take the
 * shared lock and give out plain pointers. Access by name finds the object's type, picks a member
 * there or in a base, and upcasts the address to the member's owner before using it. The mutex is
 * not recursive, so nothing that holds it may call Find or Modules.
 */
#include "base/reflect/Type.h"

#include "base/Immortal.h"
#include "base/TypeName.h"
#include "base/reflect/LenientLoad.h"
#include "base/text/Strings.h"

#include <fmt/format.h>

#include <shared_mutex>
#include <typeindex>

namespace Reflect {
namespace {

// A count, not a flag, so that scopes can nest: with two alive, the end of the inner one leaves 1
// and loading stays lenient.
thread_local int s_LenientLoads = 0;

// Where several stored fields differ only in case, the first in AllVariables order wins, so a
// base's field comes before a derived one.
const Variable* FindStoredIgnoringCase(const Type& type, std::string_view name) {
    for (const Variable* field : type.AllVariables()) {
        if (field->Save && Base::EqualsIgnoreCase(field->Name, name)) {
            return field;
        }
    }
    return nullptr;
}

struct Registry {
    std::shared_mutex Mutex;
    // Modules and types sit in deques because adding at the end leaves existing elements where
    // they are, and pointers to them are kept in the indexes and by callers.
    std::deque<Module> Modules;
    std::deque<Type> Types;
    Base::StringMap<const Type*> ByName;
    // Classes of one name in two code modules have equal type_info objects at different addresses.
    std::unordered_map<const std::type_info*, const Type*> ByAddress;
    std::unordered_map<std::type_index, const Type*> ByIndex;
    std::unordered_map<std::type_index, const std::type_info*> Nullables;

    // May add a module, so the caller must hold the exclusive lock.
    Module& ModuleNamed(std::string_view name) {
        const auto found = std::ranges::find(Modules, name, &Module::Name);
        return found != Modules.end() ? *found : Modules.emplace_back(Module{.Name = std::string(name)});
    }
};

Registry& TheRegistry() {
    static Base::Immortal<Registry> s_Registry;
    return *s_Registry;
}

// Set by ModuleScope for this thread alone; null sends a declaration to "Main".
thread_local Module* s_CurrentModule = nullptr;

[[noreturn]] void ThrowMissing(const Type& type, std::string_view what, std::string_view name) {
    throw Base::MissingMemberException(fmt::format("{} has no {} '{}'.", type.FullName(), what, name));
}

const Type& TypeOfObject(const Base::AnyObject& object, std::string_view member) {
    if (!object) {
        throw Base::NullReferenceException(fmt::format("'{}' was used on no object.", member));
    }
    if (const Type* type = Find(object.Type())) {
        return *type;
    }
    throw Base::MissingMemberException(
        fmt::format("{} is not registered, so it has no member '{}'.", Base::FullTypeName(object.Type()), member));
}

// Takes the first overload that accepts the arguments and does not rank them by how well they fit.
// Own methods come before inherited ones, and earlier registrations before later ones, so the
// order of registration decides between two that both accept.
const Function& Resolve(const Type& type, std::string_view name, bool isStatic, Arguments arguments) {
    for (const Function* method : type.FindMethods(name)) {
        if (method->IsStatic == isStatic && method->Accepts(arguments)) {
            return *method;
        }
    }
    ThrowMissing(type, isStatic ? "matching static method" : "matching method", name);
}

} // namespace

std::string_view Type::Name() const noexcept {
    // Without a dot, rfind gives npos and adding 1 wraps to 0, so the whole name is returned;
    // "Game.Unit" gives "Unit". The view points into m_FullName.
    return std::string_view(m_FullName).substr(m_FullName.rfind('.') + 1);
}

// Bases are looked up at each call rather than when they are linked, so one registered after this
// class appears from then on.
std::vector<const Type*> Type::Bases() const {
    std::vector<const Type*> bases;
    for (const BaseLink& link : m_Bases) {
        if (const Type* base = Find(*link.Info)) {
            bases.push_back(base);
        }
    }
    return bases;
}

bool Type::IsA(const std::type_info& base) const {
    return Info() == base || std::ranges::any_of(m_Bases, [&](const BaseLink& link) {
               const Type* direct = Find(*link.Info);
               // An unregistered base can still match as the direct base it is, but nothing above
               // it is known.
               return direct ? direct->IsA(base) : *link.Info == base;
           });
}

// Goes up one link at a time, because with several bases each part of the object may have its own
// address. For a D that derives from C, which derives from B, the pointer is cast from D to C here
// and from C to B in the recursive call.
void* Type::Upcast(void* object, const std::type_info& base) const {
    if (Info() == base) {
        return object;
    }
    for (const BaseLink& link : m_Bases) {
        if (*link.Info == base) {
            return link.Cast(object);
        }
        if (const Type* direct = Find(*link.Info)) {
            if (void* found = direct->Upcast(link.Cast(object), base)) {
                return found;
            }
        }
    }
    return nullptr;
}

std::vector<const Variable*> Type::AllVariables() const {
    std::vector<const Variable*> variables;
    for (const Type* base : Bases()) {
        std::ranges::copy(base->AllVariables(), std::back_inserter(variables));
    }
    for (const Variable& variable : m_Variables) {
        variables.push_back(&variable);
    }
    return variables;
}

// The nearest name hides the others: an own variable wins over an inherited one, and the first
// base is searched to its top before the second is tried.
const Variable* Type::FindVariable(std::string_view name) const {
    if (const auto own = std::ranges::find(m_Variables, name, &Variable::Name); own != m_Variables.end()) {
        return &*own;
    }
    for (const Type* base : Bases()) {
        if (const Variable* inherited = base->FindVariable(name)) {
            return inherited;
        }
    }
    return nullptr;
}

std::vector<const Function*> Type::FindMethods(std::string_view name) const {
    std::vector<const Function*> methods;
    for (const Function& method : m_Methods) {
        if (method.Name == name) {
            methods.push_back(&method);
        }
    }
    for (const Type* base : Bases()) {
        std::ranges::copy(base->FindMethods(name), std::back_inserter(methods));
    }
    return methods;
}

const void* Type::FindAttribute(const std::type_info& attribute, bool inherit) const {
    for (const Base::AnyObject& candidate : m_Attributes) {
        // The class must match exactly; an attribute of a class derived from the wanted one is not
        // found.
        if (candidate.Type() == attribute) {
            return candidate.Address();
        }
    }
    for (const Type* base : inherit ? Bases() : std::vector<const Type*>()) {
        if (const void* inherited = base->FindAttribute(attribute, true)) {
            return inherited;
        }
    }
    return nullptr;
}

Base::AnyObject Type::Create(Arguments arguments) const {
    for (const Function& constructor : m_Constructors) {
        if (constructor.Accepts(arguments)) {
            // A constructor runs on no object and gives the new one as its result.
            return constructor.Call(nullptr, arguments).AsObject();
        }
    }
    ThrowMissing(*this, "matching constructor", Name());
}

void* Type::NewAs(const std::type_info& base) const {
    // Checked before construction, so a wrong base is refused while there is no object yet to
    // free.
    if (!IsA(base)) {
        throw Base::InvalidCastException(fmt::format("{} is not a {}.", m_FullName, Base::FullTypeName(base)));
    }
    if (m_New == nullptr) {
        ThrowMissing(*this, "default constructor", Name());
    }
    // m_New gives the address of the whole object; the caller casts the result straight to the
    // base's type, so it has to be the address of that part.
    return Upcast(m_New(), base);
}

Base::ValueMap Type::Save(void* object) const {
    // Runs before any field is read, so what the hook writes into the object is saved too.
    if (m_BeforeSave) {
        m_BeforeSave(object);
    }
    Base::ValueMap fields;
    for (const Variable* field : AllVariables()) {
        if (field->Save) {
            // Save expects a pointer to the class that declares the field, which for an inherited
            // one is a base part of the object.
            fields.Set(field->Name, field->Save(Upcast(object, field->Owner->Info())));
        }
    }
    return fields;
}

LenientLoad::LenientLoad() noexcept {
    ++s_LenientLoads;
}

LenientLoad::~LenientLoad() {
    --s_LenientLoads;
}

// Fields are set one by one in the map's order, and those the map leaves out keep their values.
// When one throws, the fields set before it stay changed and the hook after loading does not run.
void Type::Load(void* object, const Base::ValueMap& fields) const {
    for (const auto& [name, value] : fields) {
        if (name.starts_with('$')) {
            continue;
        }
        const Variable* field = FindVariable(name);
        // The exact name goes first, so stored fields "Id" and "ID" each get their own key. An
        // exact match that is not stored, such as a property "health", does not stop the search
        // from finding a stored field "Health".
        if (s_LenientLoads > 0 && (field == nullptr || !field->Save)) {
            field = FindStoredIgnoringCase(*this, name);
            if (field == nullptr) {
                continue;
            }
        }
        if (field == nullptr || !field->Save) {
            throw Base::InvalidDataException(fmt::format("{} has no stored field '{}'.", m_FullName, name));
        }
        try {
            field->Set(Upcast(object, field->Owner->Info()), value);
        } catch (const Base::Exception& error) {
            // Each level puts its own type and field in front, so an error from a nested Load
            // reads as a path, as in "Unit.Place: Point.X: ...".
            throw Base::InvalidDataException(fmt::format("{}.{}: {}", Name(), name, error.Message()));
        }
    }
    if (m_AfterLoad) {
        m_AfterLoad(object);
    }
}

Type& Type::Declare(std::string fullName, const std::type_info& info) {
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.Mutex);
    Module& module = s_CurrentModule ? *s_CurrentModule : registry.ModuleNamed("Main");
    // Searches this module only, so another module may have a type of the same name. A type found
    // here is refilled in place, which keeps its address good for those who hold it. Module::Find
    // takes no lock and so can run under this one.
    auto* type = const_cast<Type*>(module.Find(fullName));
    if (type == nullptr) {
        type = &registry.Types.emplace_back();
        module.Types.push_back(type);
    }
    // emplace leaves an existing key alone: of two types with one name, the first stays the one
    // found by name, and the later is reached through its module or its type_info.
    registry.ByName.emplace(fullName, type);
    registry.ByAddress.emplace(&info, type);
    registry.ByIndex.emplace(info, type);

    // A definition registered again keeps the instantiations that other modules linked to it.
    std::vector<const Type*> instantiations = std::move(type->m_Instantiations);
    *type = Type();
    type->m_Instantiations = std::move(instantiations);
    // Moved only now, since the lookup and the name index above still needed the text.
    type->m_FullName = std::move(fullName);
    type->m_Module = &module;
    type->m_Info = &info;
    return *type;
}

void DeclareGenericDefinition(std::string fullName, const std::type_info& tag, size_t arity) {
    // An arity above 0 is what marks a type as a generic definition, so 0 would make one that does
    // not count as such.
    if (arity == 0) {
        throw Base::ArgumentException("A generic definition takes at least one type argument.");
    }
    Type::Declare(std::move(fullName), tag).m_GenericArity = arity;
}

void Type::LinkInstantiation(const std::type_info& definition, std::vector<const std::type_info*> arguments) {
    auto* generic = const_cast<Type*>(Find(definition));
    // The definition has to be declared first, and the counts must agree: one argument for a
    // definition of arity 2 is refused.
    if (generic == nullptr || generic->m_GenericArity != arguments.size()) {
        throw Base::InvalidOperationException(fmt::format(
            "{} is no instantiation of a registered definition with {} type arguments.", m_FullName, arguments.size()));
    }
    // Taken only after Find has returned, because Find locks the same mutex.
    const std::lock_guard lock(TheRegistry().Mutex);
    m_GenericDefinition = generic;
    m_GenericArguments = std::move(arguments);
    // A type declared again keeps its address and may already be listed; erasing it first leaves a
    // single entry, now at the end.
    std::erase(generic->m_Instantiations, this);
    generic->m_Instantiations.push_back(this);
}

const Type* Type::MakeGenericType(std::span<const std::type_info* const> arguments) const {
    const std::shared_lock lock(TheRegistry().Mutex);
    for (const Type* instance : m_Instantiations) {
        // Compares the type_info objects themselves, not their addresses, which can differ between
        // code modules for one type. A list of another length matches nothing.
        if (std::ranges::equal(instance->m_GenericArguments, arguments,
                               [](const std::type_info* a, const std::type_info* b) { return *a == *b; })) {
            return instance;
        }
    }
    return nullptr;
}

void RegisterNullable(const std::type_info& wrapper, const std::type_info& underlying) {
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.Mutex);
    registry.Nullables.emplace(wrapper, &underlying);
}

const std::type_info* NullableUnderlying(const std::type_info& type) {
    Registry& registry = TheRegistry();
    const std::shared_lock lock(registry.Mutex);
    const auto found = registry.Nullables.find(type);
    return found == registry.Nullables.end() ? nullptr : found->second;
}

const Type* Module::Find(std::string_view fullName) const {
    const auto found = std::ranges::find(Types, fullName, &Type::FullName);
    return found != Types.end() ? *found : nullptr;
}

ModuleScope::ModuleScope(std::string_view name) {
    const std::lock_guard lock(TheRegistry().Mutex);
    m_Module = &TheRegistry().ModuleNamed(name);
    // The module before is kept for the destructor to put back, so nested scopes on a thread must
    // end in the reverse order of their start.
    m_Outer = std::exchange(s_CurrentModule, m_Module);
}

ModuleScope::~ModuleScope() {
    s_CurrentModule = m_Outer;
}

std::vector<const Module*> Modules() {
    const std::shared_lock lock(TheRegistry().Mutex);
    std::vector<const Module*> modules;
    for (const Module& module : TheRegistry().Modules) {
        modules.push_back(&module);
    }
    return modules;
}

const Module* FindModule(std::string_view name) {
    // Searches a copied list of pointers, so the lock is already released here.
    const std::vector<const Module*> modules = Modules();
    const auto found = std::ranges::find(modules, name, &Module::Name);
    return found != modules.end() ? *found : nullptr;
}

const Type* Find(std::string_view fullName) {
    Registry& registry = TheRegistry();
    const std::shared_lock lock(registry.Mutex);
    const auto found = registry.ByName.find(fullName);
    return found != registry.ByName.end() ? found->second : nullptr;
}

const Type* Find(const std::type_info& info) {
    Registry& registry = TheRegistry();
    const std::shared_lock lock(registry.Mutex);
    // The address comes first because it tells apart equal type_info objects of two modules, each
    // of which gets its own type.
    if (const auto found = registry.ByAddress.find(&info); found != registry.ByAddress.end()) {
        return found->second;
    }
    // Reached with a type_info object that was not itself registered; an equal one finds the type
    // registered first.
    const auto found = registry.ByIndex.find(info);
    return found != registry.ByIndex.end() ? found->second : nullptr;
}

const Type& Get(const std::type_info& info) {
    if (const Type* type = Find(info)) {
        return *type;
    }
    throw Base::InvalidOperationException(fmt::format("The class {} is not registered.", Base::FullTypeName(info)));
}

Base::Value Invoke(const Base::AnyObject& object, std::string_view method, Arguments arguments) {
    const Type& type = TypeOfObject(object, method);
    const Function& found = Resolve(type, method, false, arguments);
    // The method may belong to a base, so the address is moved to that part of the object.
    return found.Call(type.Upcast(object.Address(), found.Owner->Info()), arguments);
}

Base::Value InvokeStatic(const Type& type, std::string_view method, Arguments arguments) {
    return Resolve(type, method, true, arguments).Call(nullptr, arguments);
}

Base::Value GetMember(const Base::AnyObject& object, std::string_view name) {
    const Type& type = TypeOfObject(object, name);
    const Variable* variable = type.FindVariable(name);
    if (variable == nullptr) {
        ThrowMissing(type, "field or property", name);
    }
    return variable->Get(type.Upcast(object.Address(), variable->Owner->Info()));
}

void SetMember(const Base::AnyObject& object, std::string_view name, const Base::Value& value) {
    const Type& type = TypeOfObject(object, name);
    const Variable* variable = type.FindVariable(name);
    // A read-only member is reported just like one that does not exist.
    if (variable == nullptr || !variable->Set) {
        ThrowMissing(type, "writable field or property", name);
    }
    variable->Set(type.Upcast(object.Address(), variable->Owner->Info()), value);
}

Base::Value GetStatic(const Type& type, std::string_view name) {
    const Variable* variable = type.FindVariable(name);
    // FindVariable stops at the nearest name, so an instance member hides a base's static one and
    // the call throws.
    if (variable == nullptr || !variable->IsStatic) {
        ThrowMissing(type, "static field or property", name);
    }
    return variable->Get(nullptr);
}

std::string EnumName(const std::type_info& enumeration, int64_t number) {
    if (const Type* type = Find(enumeration)) {
        // When several enumerators share a number, the first registered gives the name.
        const auto found = std::ranges::find(type->Enumerators(), number, &Enumerator::Number);
        if (found != type->Enumerators().end()) {
            return found->Name;
        }
    }
    return std::to_string(number);
}

// Matches the exact name, case included, and does not parse digits: "3" gives nothing unless an
// enumerator is called that.
std::optional<int64_t> EnumNumber(const std::type_info& enumeration, std::string_view name) {
    if (const Type* type = Find(enumeration)) {
        const auto found = std::ranges::find(type->Enumerators(), name, &Enumerator::Name);
        if (found != type->Enumerators().end()) {
            return found->Number;
        }
    }
    return std::nullopt;
}

} // namespace Reflect
