/*
 * Holds the state that a sequence of expressions shares, and the process-wide registry of contexts
 * and the reflector. Context::Evaluate hands a text to the context's Evaluator, which reads and
 * writes the state through the symbol and lookup methods, and a success becomes the new "ans".
 * WithReferences scans assemblies for namespaces on a pool thread, so code that reads or replaces
 * the outcome waits for that task first. What the stored variables keep is held as a running
 * count, which Keep and Store adjust, so that the limit can be checked without a walk over the
 * variables.
 */
#include "devtools/vexar/Context.h"

#include "base/Immortal.h"
#include "base/async/Threads.h"
#include "base/reflect/Type.h"
#include "base/text/Format.h"
#include "devtools/vexar/Builtins.h"
#include "devtools/vexar/DefaultReflector.h"
#include "devtools/vexar/Evaluator.h"
#include "devtools/vexar/List.h"
#include "devtools/vexar/ObjDumper.h"
#include "devtools/vexar/ReflectionUtilities.h"
#include "devtools/vexar/Syntax.h"

#include <map>

namespace Vexar {
namespace {

// Mutex guards the other three members. The contexts are held by pointer, so a reference that
// Create or Main returned stays good when more contexts are added.
struct Registry {
    std::mutex Mutex;
    std::unique_ptr<Context> Main;
    std::map<std::string, std::unique_ptr<Context>, std::less<>> Named;
    std::shared_ptr<IReflector> Reflector = std::make_shared<DefaultReflector>();
};

Registry& TheRegistry() {
    static Base::Immortal<Registry> s_Registry;
    return *s_Registry;
}

} // namespace

IReflector& Reflector::Instance() {
    std::shared_ptr<IReflector> reflector;
    {
        // The pointer is copied under this lock, which is released before s_KeptMutex is taken;
        // the two are not held together, so no order between them has to be kept.
        const std::lock_guard lock(TheRegistry().Mutex);
        reflector = TheRegistry().Reflector;
    }
    // Replaced reflectors are kept for the run, so the reference stays good.
    static std::mutex s_KeptMutex;
    static Base::Immortal<std::vector<std::shared_ptr<IReflector>>> s_Kept;
    const std::lock_guard lock(s_KeptMutex);
    // Searched first because this runs on each lookup: the list grows by one for each distinct
    // reflector and not for each call.
    if (std::ranges::find(*s_Kept, reflector) == s_Kept->end()) {
        s_Kept->push_back(reflector);
    }
    return *reflector;
}

void Reflector::SetInstance(std::shared_ptr<IReflector> reflector) {
    const std::lock_guard lock(TheRegistry().Mutex);
    TheRegistry().Reflector = std::move(reflector);
}

Context& Context::Create(std::string_view name, bool main) {
    if (main) {
        // The name is ignored here. Main takes the registry's mutex itself, so this has to return
        // before the lock below, as a std::mutex cannot be locked twice by one thread.
        return Main();
    }
    if (name.empty()) {
        throw Base::ArgumentException("Must give a context name if you want create a not-mainly context");
    }
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.Mutex);
    auto found = registry.Named.find(name);
    if (found == registry.Named.end()) {
        // The constructor runs while the registry is locked, so nothing in it may call Create,
        // Main or the Reflector functions. The main context is not in this map: the name "main"
        // without the flag makes a separate context.
        found = registry.Named.emplace(std::string(name), std::make_unique<Context>(std::string(name))).first;
    }
    return *found->second;
}

Context& Context::Main() {
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.Mutex);
    if (!registry.Main) {
        registry.Main = std::make_unique<Context>("main");
    }
    return *registry.Main;
}

// The evaluator is the last member, so the others exist when it is given this context; it stores
// the reference and must not use it yet.
Context::Context(std::string name) : m_Name(std::move(name)), m_Evaluator(std::make_unique<Evaluator>(*this)) {
    // Stored with a null value up front, so that "ans" is found as a variable on the first line
    // and is not looked up as a type or namespace.
    SetVariable(std::string(LastAnswerVariableName), {});
    for (const std::shared_ptr<FunctionSymbol>& function : BuiltinFunctions::GetAll()) {
        RegisterBuiltInFunction(function->Name, function);
    }
}

Context::~Context() {
    // The pool's task holds a bare pointer to this context, and a future that came from a promise
    // does not wait when it is destroyed, so without this the task could write into freed members.
    WaitForNamespaces();
}

EvaluationResult Context::Evaluate(std::string_view text, const Budget& budget) {
    try {
        std::unique_ptr<Syntax::SyntaxTree> tree;
        m_Evaluator->Begin(budget);
        EvaluationResult result = m_Evaluator->Evaluate(text, tree);
        // There is no tree after an empty text; the last tree is then replaced by null below.
        if (tree) {
            tree->ForgetValues();
        }
        // Until here the new tree is a local, so an exception above destroys it and leaves the old
        // one in place.
        m_SyntaxTree = std::move(tree);
        SetVariable(std::string(LastAnswerVariableName), result.Value);
        return result;
    } catch (...) {
        return EvaluationResult::FromException(std::current_exception());
    }
}

void Context::WaitForNamespaces() {
    // Waiting on a future without a state is undefined, and there is none before the first
    // WithReferences or after Clear. The call is wait and not get, so the future can be waited on
    // again and an error of the scan is not thrown here.
    if (m_NamespaceCacheTask.valid()) {
        m_NamespaceCacheTask.wait();
    }
}

void Context::AddNamespaces(std::span<const Assembly> assemblies) {
    const std::lock_guard lock(m_NamespaceMutex);
    for (const Assembly assembly : assemblies) {
        for (const Reflect::Type* type : assembly->Types) {
            // For a type A.B.C.T this adds A.B.C, A.B and A; a later A.B.D.U adds A.B.D and stops
            // at A.B. A type whose name has no dot adds nothing.
            const std::string& full = type->FullName();
            const size_t dot = full.rfind('.');
            std::string name = dot == std::string::npos ? std::string() : full.substr(0, dot);
            // Stops at the first prefix already known: its own prefixes are known too.
            while (!name.empty() && m_VisitedNamespaces.insert(name).second) {
                const size_t cut = name.rfind('.');
                name = cut == std::string::npos ? std::string() : name.substr(0, cut);
            }
        }
    }
}

Context& Context::WithReferences(std::span<const Assembly> assemblies) {
    std::vector<Assembly> snapshot;
    {
        const std::lock_guard lock(m_AssemblyMutex);
        for (const Assembly assembly : assemblies) {
            if (assembly != nullptr &&
                std::ranges::find(m_ImportedAssemblies, assembly) == m_ImportedAssemblies.end()) {
                m_ImportedAssemblies.push_back(assembly);
            }
        }
        // The task gets a copy of the whole list, so it needs no lock on it and later imports do
        // not change what it walks.
        snapshot = m_ImportedAssemblies;
    }
    // The future is overwritten below, and the destructor waits for the latest one alone, so an
    // earlier task has to end before its future is lost.
    WaitForNamespaces();
    // On the framework's pool, whose threads outlive the program: a context that is never asked for a name leaves
    // no thread of its own behind.
    auto done = std::make_shared<std::promise<void>>();
    m_NamespaceCacheTask = done->get_future();
    Base::ThreadPool::Post([this, done, snapshot = std::move(snapshot)] {
        try {
            AddNamespaces(snapshot);
            done->set_value();
        } catch (...) {
            // The error goes into the future instead of leaving on the pool's thread, and ends a
            // wait just as success does.
            done->set_exception(std::current_exception());
        }
    });
    return *this;
}

// Imports one assembly and scans it on the calling thread, so its namespaces are known on return.
// A null or already imported assembly changes nothing and does not wait.
Context& Context::WithReference(Assembly assembly) {
    {
        const std::lock_guard lock(m_AssemblyMutex);
        if (assembly == nullptr || std::ranges::find(m_ImportedAssemblies, assembly) != m_ImportedAssemblies.end()) {
            return *this;
        }
        m_ImportedAssemblies.push_back(assembly);
    }
    WaitForNamespaces();
    AddNamespaces(std::span(&assembly, 1));
    return *this;
}

void Context::Clear() {
    // A task still running would put names back into the set after it was emptied, so the wait
    // comes before everything else.
    WaitForNamespaces();
    m_NamespaceCacheTask = {};
    m_SyntaxTree.reset();
    {
        const std::lock_guard lock(m_AssemblyMutex);
        m_ImportedAssemblies.clear();
    }
    {
        const std::lock_guard lock(m_NamespaceMutex);
        m_VisitedNamespaces.clear();
    }
    // "ans" goes with the rest, and the next successful Evaluate stores it anew. The count has to
    // be reset along with the symbols, because Store and Keep adjust it by differences.
    m_Symbols = {};
    m_VariableBytes = 0;
    m_UsingNamespaces.clear();
}

void Context::RegisterDumper(Dumper dumper) {
    if (!dumper) {
        throw Base::ArgumentNullException("Value cannot be null. (Parameter 'dumper')");
    }
    ObjDumper::SetDumper(std::move(dumper));
}

void Context::RegisterReflector(std::shared_ptr<IReflector> reflector) {
    if (!reflector) {
        throw Base::ArgumentNullException("Value cannot be null. (Parameter 'reflector')");
    }
    Reflector::SetInstance(std::move(reflector));
}

std::shared_ptr<Symbol> Context::GetSymbol(std::string_view name) const {
    const std::shared_ptr<Symbol>* found = m_Symbols.Find(name);
    return found ? *found : nullptr;
}

namespace {

/// A variable's own cost, whatever it holds.
constexpr size_t BytesPerVariable = 64;
/// Lists may hold themselves: what lies deeper is counted as the list's own cost.
constexpr int MaxCountedDepth = 16;

/// What a value keeps beside the containers it holds, which count as they change: arrays and maps are made whole and
/// never change, so what one keeps is counted once, when a variable takes it.
size_t KeptBytesOf(const Object& value, int depth) {
    // A text counts as its characters alone, at whatever depth it is met; a number or null counts
    // as one Object. An array of "ab" and a number thus comes to two Objects and 2 bytes.
    if (const auto* text = value.Get<std::string>()) {
        return text->size();
    }
    size_t bytes = sizeof(Object);
    if (depth >= MaxCountedDepth) {
        return bytes;
    }
    if (const auto* array = value.As<ArrayObject>()) {
        for (const Object& item : array->Items) {
            bytes += KeptBytesOf(item, depth + 1);
        }
    } else if (const auto* map = value.As<MapObject>()) {
        for (const auto& [key, item] : map->Entries) {
            bytes += key.size() + KeptBytesOf(item, depth + 1);
        }
    }
    return bytes;
}

// A variable "abc" that holds "hello" counts as 64 + 3 + 5 = 72 bytes.
size_t KeptBytesOf(const std::string& name, const Object& value) {
    return BytesPerVariable + name.size() + KeptBytesOf(value, 0);
}

/// What a symbol stored under the name counts for; the last answer counts for nothing, as the next line replaces it.
size_t KeptBytesOf(const std::string& name, const Symbol* symbol) {
    const auto* variable = dynamic_cast<const VariableSymbol*>(symbol);
    // A null symbol and a function fail the cast and count for nothing either.
    return variable == nullptr || name == Context::LastAnswerVariableName ? 0 : KeptBytesOf(name, variable->Value);
}

} // namespace

// An existing variable keeps its symbol and gets a new value, so whoever holds the symbol sees the
// change. A name that holds a function, or nothing, gets a new symbol in its place.
std::shared_ptr<VariableSymbol> Context::SetVariable(const std::string& name, Object value) {
    if (auto variable = std::dynamic_pointer_cast<VariableSymbol>(GetSymbol(name))) {
        Keep(*variable, std::move(value));
        return variable;
    }
    auto variable = std::make_shared<VariableSymbol>(name);
    // Comes before Store, so a value refused for its size throws while the symbol table is still
    // unchanged.
    Keep(*variable, std::move(value));
    Store(name, variable);
    return variable;
}

void Context::Keep(VariableSymbol& variable, Object value) {
    if (variable.Name == LastAnswerVariableName) {
        variable.Value = std::move(value);
        return;
    }
    const std::shared_ptr<Symbol>* stored = m_Symbols.Find(variable.Name);
    // A variable may be new, or may have been replaced or cleared while something still held it.
    // Its value is then not in the running count, so nothing is subtracted for it and the count is
    // left alone; for a new one Store adds the bytes.
    const bool known = stored != nullptr && stored->get() == &variable;
    const size_t before = known ? KeptBytesOf(variable.Name, variable.Value) : 0;
    const size_t after = KeptBytesOf(variable.Name, value);
    // A value that is no larger than the old one passes even when the total is over the limit, so
    // variables can still be set to null to make room. With 1000 bytes kept, a value of 100
    // replaced by one of 300 is tested as 1200.
    if (after > before && KeptBytes() - before + after > MaxKeptBytes) {
        RefuseToKeep(variable.Name);
    }
    variable.Value = std::move(value);
    if (known) {
        m_VariableBytes = m_VariableBytes - before + after;
    }
}

void Context::Store(const std::string& name, std::shared_ptr<Symbol> symbol) {
    const std::shared_ptr<Symbol>* replaced = m_Symbols.Find(name);
    // The replaced symbol is weighed before Set, which overwrites the place that the pointer
    // refers to.
    m_VariableBytes -= replaced != nullptr ? KeptBytesOf(name, replaced->get()) : 0;
    m_VariableBytes += KeptBytesOf(name, symbol.get());
    m_Symbols.Set(name, std::move(symbol));
}

void Context::RefuseToKeep(const std::string& name) {
    throw EvaluateException(Base::Format(
        "'{0}' was not set: the variables would keep more than {1} bytes. Set some that are no longer needed to null "
        "first.",
        name, MaxKeptBytes));
}

size_t Context::KeptBytes() const {
    return m_VariableBytes + Reflect::Container::LiveBytes();
}

void Context::UsingNameSpace(const std::string& name) {
    // Names are kept once and in the order they were added, which is the order
    // TryLookupTypeOrNamespace tries them in.
    if (std::ranges::find(m_UsingNamespaces, name) == m_UsingNamespaces.end()) {
        m_UsingNamespaces.push_back(name);
    }
}

bool Context::IsNamespace(const std::string& name) {
    // Waits before it locks: the task takes the same mutex in AddNamespaces, so a wait with the
    // mutex held would not end.
    WaitForNamespaces();
    const std::lock_guard lock(m_NamespaceMutex);
    return m_VisitedNamespaces.contains(name);
}

// Tries a type keyword, then a type under each using namespace, then a namespace under each. All
// the types come before the namespaces: with A and B in use, where A.X is a namespace and B.X a
// type, X means the type B.X. The name as it stands is not tried here; EvaluateIdentifierName does
// that when this returns false.
bool Context::TryLookupTypeOrNamespace(const std::string& name, std::optional<std::string>& nameSpace,
                                       std::vector<TypeRef>& types) {
    if (const TypeRef keyword = Syntax::SyntaxDefinition::TryGetTypeKeyword(name)) {
        nameSpace = "";
        types = {keyword};
        return true;
    }
    for (const std::string& used : m_UsingNamespaces) {
        if (std::vector<TypeRef> found = LookupTypes(used + "." + name); !found.empty()) {
            nameSpace = used;
            types = std::move(found);
            return true;
        }
    }
    for (const std::string& used : m_UsingNamespaces) {
        if (IsNamespace(used + "." + name)) {
            nameSpace = used + "." + name;
            types.clear();
            return true;
        }
    }
    nameSpace.reset();
    types.clear();
    return false;
}

// Gives one type for each imported assembly that has the name, in the order of import, so one full
// name may stand for several types.
std::vector<TypeRef> Context::LookupTypes(const std::string& fullName) const {
    std::vector<TypeRef> types;
    IReflector& reflector = Reflector::Instance();
    for (const Assembly assembly : ImportedAssemblies()) {
        if (const TypeRef type = reflector.GetType(assembly, fullName)) {
            types.push_back(type);
        }
    }
    return types;
}

void Context::RegisterBuiltInFunction(const std::string& name, std::shared_ptr<FunctionSymbol> function) {
    Store(name, std::move(function));
}

std::vector<Assembly> Context::ImportedAssemblies() const {
    const std::lock_guard lock(m_AssemblyMutex);
    return m_ImportedAssemblies;
}

std::vector<std::shared_ptr<VariableSymbol>> Context::Variables() const {
    std::vector<std::shared_ptr<VariableSymbol>> variables;
    for (const auto& [name, symbol] : m_Symbols) {
        if (auto variable = std::dynamic_pointer_cast<VariableSymbol>(symbol);
            variable && name != LastAnswerVariableName) {
            variables.push_back(std::move(variable));
        }
    }
    return variables;
}

} // namespace Vexar
