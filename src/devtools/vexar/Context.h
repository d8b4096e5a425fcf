// One evaluation context: the variables, built-in functions, imported modules and using namespaces that a sequence of
// evaluated expressions shares.
#pragma once

#include "base/OrderedMap.h"
#include "devtools/vexar/Records.h"

#include <chrono>
#include <future>
#include <limits>
#include <mutex>
#include <set>

namespace Reflect {
struct Module;
struct Variable;
struct Function;
} // namespace Reflect

namespace Vexar {

namespace Syntax {
class SyntaxTree;
}

using Assembly = const Reflect::Module*;
class Evaluator;

/// How names are bound to the program's types and members. Replaceable, for tests and for programs that hide some.
class IReflector {
public:
    virtual ~IReflector() = default;
    [[nodiscard]] virtual TypeRef GetType(Assembly assembly, std::string_view fullName) = 0;
    [[nodiscard]] virtual const Reflect::Variable* GetField(TypeRef type, std::string_view name, bool isStatic) = 0;
    [[nodiscard]] virtual const Reflect::Variable* GetProperty(TypeRef type, std::string_view name, bool isStatic) = 0;
    [[nodiscard]] virtual std::vector<const Reflect::Function*> GetMethods(TypeRef type, std::string_view name,
                                                                           bool isStatic) = 0;
};

/// The process-wide reflector that every context uses.
struct Reflector {
    [[nodiscard]] static IReflector& Instance();
    static void SetInstance(std::shared_ptr<IReflector> reflector);
};

/// Shows a value for `dump` and the backquote. `limit` is the longest text the evaluation may make: a dumper of large
/// values stops there (a longer text, or Base::Json::TooLongException, fails the evaluation with its budget's error).
using Dumper = std::function<std::string(const Object& value, size_t limit)>;

/// What one evaluation may spend before it fails: time on its thread, by the engine's clock, and the length of any
/// text it makes. A call into the program is not cut short, but the evaluation fails as soon as it returns; a walk
/// through a container that an expression made is stopped as it goes.
struct Budget {
    std::chrono::nanoseconds Time = std::chrono::nanoseconds::max();
    size_t TextBytes = std::numeric_limits<size_t>::max();
};

class Context {
public:
    static constexpr std::string_view LastAnswerVariableName = "ans";
    /// What the variables may keep between evaluations, in all: their texts, the items of their lists and maps and of
    /// the containers that expressions made, and a little for each. An assignment, or an addition to such a container,
    /// that would keep more fails, and the variable or container keeps what it had.
    static constexpr size_t MaxKeptBytes = size_t{16} << 20;

    /// With `main`, the main context, made on first use; otherwise the named one, made when absent.
    static Context& Create(std::string_view name, bool main);
    [[nodiscard]] static Context& Main();

    explicit Context(std::string name);
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context();

    /// Evaluates one expression. Never throws: every failure, an evaluation past its budget included, comes back as
    /// an error result, which leaves "ans" and the last tree as they were.
    EvaluationResult Evaluate(std::string_view text, const Budget& budget = {});

    Context& WithReferences(std::span<const Assembly> assemblies);
    Context& WithReference(Assembly assembly);
    /// Forgets everything, built-in functions included.
    void Clear();

    /// Process-wide: how `dump` and the backquote show a value.
    static void RegisterDumper(Dumper dumper);
    static void RegisterReflector(std::shared_ptr<IReflector> reflector);

    [[nodiscard]] std::shared_ptr<Symbol> GetSymbol(std::string_view name) const;
    /// Throws when the variables would keep more than MaxKeptBytes; "ans" is not counted, as the next line replaces it.
    std::shared_ptr<VariableSymbol> SetVariable(const std::string& name, Object value);
    /// Gives the variable the value on the same terms as SetVariable.
    void Keep(VariableSymbol& variable, Object value);
    /// What the variables keep now, as MaxKeptBytes counts it: a running count, with what the containers that
    /// expressions made keep as they change.
    [[nodiscard]] size_t KeptBytes() const;
    /// Throws the error of a store into `name` refused at MaxKeptBytes.
    [[noreturn]] static void RefuseToKeep(const std::string& name);
    std::shared_ptr<VariableSymbol> CreateVariable(const std::string& name) { return SetVariable(name, {}); }
    void UsingNameSpace(const std::string& name);
    [[nodiscard]] bool IsNamespace(const std::string& name);
    [[nodiscard]] bool TryLookupTypeOrNamespace(const std::string& name, std::optional<std::string>& nameSpace,
                                                std::vector<TypeRef>& types);
    [[nodiscard]] std::vector<TypeRef> LookupTypes(const std::string& fullName) const;
    void RegisterBuiltInFunction(const std::string& name, std::shared_ptr<FunctionSymbol> function);

    [[nodiscard]] const std::string& Name() const noexcept { return m_Name; }
    [[nodiscard]] const Syntax::SyntaxTree* SyntaxTree() const noexcept { return m_SyntaxTree.get(); }
    [[nodiscard]] std::vector<std::string> UsingNamespaces() const { return m_UsingNamespaces; }
    [[nodiscard]] std::vector<Assembly> ImportedAssemblies() const;
    /// Every variable but "ans", in the order of their creation.
    [[nodiscard]] std::vector<std::shared_ptr<VariableSymbol>> Variables() const;

private:
    void WaitForNamespaces();
    void AddNamespaces(std::span<const Assembly> assemblies);

    std::string m_Name;
    std::unique_ptr<Syntax::SyntaxTree> m_SyntaxTree;
    mutable std::mutex m_AssemblyMutex;
    std::vector<Assembly> m_ImportedAssemblies;
    std::mutex m_NamespaceMutex;
    std::set<std::string, std::less<>> m_VisitedNamespaces;
    /// Stores the symbol under the name, and counts what a variable there keeps in place of what was stored before.
    void Store(const std::string& name, std::shared_ptr<Symbol> symbol);

    Base::OrderedMap<std::string, std::shared_ptr<Symbol>> m_Symbols;
    /// What the variables stored in m_Symbols keep beside the containers, which count themselves.
    size_t m_VariableBytes = 0;
    std::vector<std::string> m_UsingNamespaces;
    std::future<void> m_NamespaceCacheTask;
    std::unique_ptr<Evaluator> m_Evaluator;
};

} // namespace Vexar
