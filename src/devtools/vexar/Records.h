// The small records that the syntax layer, the evaluator and its callers pass between them.
#pragma once

#include "base/Exception.h"
#include "devtools/vexar/Object.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace Vexar {

enum class SymbolType { Variable = 0, Function = 1 };

class Symbol {
public:
    explicit Symbol(std::string name) : Name(std::move(name)) {}
    virtual ~Symbol() = default;
    [[nodiscard]] virtual SymbolType Type() const noexcept = 0;

    std::string Name;
};

class VariableSymbol final : public Symbol {
public:
    using Symbol::Symbol;
    [[nodiscard]] SymbolType Type() const noexcept override { return SymbolType::Variable; }

    Object Value;
};

/// What a built-in function gives; shown as its value's text, without the quotes of a text result.
struct BuiltinFunctionResult {
    Object Value;
};

/// A built-in function: a name that is called like a method.
class FunctionSymbol final : public Symbol {
public:
    using Method = std::function<Object(const ObjectList&)>;

    FunctionSymbol(std::string name, size_t parameterCount, Method method)
        : Symbol(std::move(name)), ParameterCount(parameterCount), MethodInfo(std::move(method)) {}
    [[nodiscard]] SymbolType Type() const noexcept override { return SymbolType::Function; }

    size_t ParameterCount;
    Method MethodInfo;
};

/// The outcome of one evaluation; a small value, copied.
struct EvaluationResult {
    /// Whether the evaluation produced a value, also when that value is null.
    bool WithReturn = false;
    Object Value;
    /// The error the evaluation failed with, or none.
    std::exception_ptr Exception;

    static const EvaluationResult Void;
    [[nodiscard]] static EvaluationResult FromValue(Object value) { return {true, std::move(value), nullptr}; }
    [[nodiscard]] static EvaluationResult FromException(std::exception_ptr error) { return {false, {}, error}; }

    [[nodiscard]] bool HasError() const noexcept { return static_cast<bool>(Exception); }
    /// Empty without an error.
    [[nodiscard]] std::string ErrorMessage() const;
    /// Empty without an error, and for the evaluator's own errors, which carry none.
    [[nodiscard]] std::string ErrorStackTrace() const;
    /// "null" for a null value, a text in double quotes, anything else by its own text. Never throws.
    [[nodiscard]] std::string ToString() const;
};

/// What a name denotes while a member chain is resolved.
struct TypeOrNamespace {
    /// The namespace denoted, or that of the denoted type or value.
    std::optional<std::string> Namespace;
    /// One full name can be registered by several modules, hence a list.
    std::vector<TypeRef> Types;
    /// A member name still to be bound by an enclosing call.
    std::optional<std::string> ToBindName;

    [[nodiscard]] bool IsEmpty() const noexcept;
    [[nodiscard]] std::string ToString() const;
};

/// The evaluator's own errors: fixed texts and no stack trace, so replies carry none.
class NonStackTraceException : public Base::Exception {
public:
    using Exception::Exception;
};

// clang-format off
struct SyntaxErrorException : NonStackTraceException { using NonStackTraceException::NonStackTraceException; };
struct EvaluateException : NonStackTraceException { using NonStackTraceException::NonStackTraceException; };
// clang-format on

/// An evaluation stopped for spending more than its budget.
struct BudgetExceededException : NonStackTraceException {
    using NonStackTraceException::NonStackTraceException;
};
struct SymbolNotFoundException : NonStackTraceException {
    explicit SymbolNotFoundException(const std::string& name)
        : NonStackTraceException("Symbol '" + name + "' not found") {}
};
struct MemberNotFoundException : NonStackTraceException {
    explicit MemberNotFoundException(const std::string& name)
        : NonStackTraceException("Member '" + name + "' not found") {}
};
struct MethodNotFoundException : NonStackTraceException {
    explicit MethodNotFoundException(const std::string& description)
        : NonStackTraceException("Method '" + description + "' not found") {}
};
struct GenericMethodNotFoundException : NonStackTraceException {
    explicit GenericMethodNotFoundException(const std::string& name)
        : NonStackTraceException("Generic method '" + name + "' not found") {}
};
struct TypeNotFoundException : NonStackTraceException {
    explicit TypeNotFoundException(const std::string& text) : NonStackTraceException("Type '" + text + "' not found") {}
};

/// A type is needed where a name stands for a namespace alone: most often a type of the game, asked for before the
/// game's code has loaded.
struct NoLoadedTypeException : NonStackTraceException {
    explicit NoLoadedTypeException(const std::string& name);
};

/// The errors of the evaluator that have no fixed text of their own: a null value where one is needed.
[[noreturn]] void ThrowNull(std::string_view what);

} // namespace Vexar
