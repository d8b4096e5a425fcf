// Gives a parsed expression its meaning against the running program.
#pragma once

#include "devtools/vexar/Context.h"
#include "devtools/vexar/Syntax.h"

namespace Vexar {

class Context;

/// A "{...}" of an interpolated text: an opening brace, at least one character other than a line break, and the first
/// closing brace after that, as offsets of the two braces.
struct Placeholder {
    size_t Open = 0;
    size_t Close = 0;

    friend bool operator==(const Placeholder&, const Placeholder&) = default;
};

struct PlaceholderScan {
    /// Left to right, none overlapping.
    std::vector<Placeholder> Found;
    /// How many characters the scan read: never more than the text has, whatever braces it holds.
    size_t Examined = 0;
};

[[nodiscard]] PlaceholderScan FindPlaceholders(std::string_view text);

class Evaluator {
public:
    /// Also installs the bound of the containers that expressions make, for the run.
    explicit Evaluator(Context& context);

    /// Starts the budget of the next evaluation, which its nested evaluations share.
    void Begin(const Budget& budget);

    /// For work that builds a text in steps, such as the built-ins: throws once the evaluation under way on this
    /// thread has spent its time, or once the text has grown past its budget. Nothing without one.
    static void SpendText(size_t textBytes);
    /// The longest text that the evaluation under way on this thread may make; no bound without one.
    [[nodiscard]] static size_t TextLimit() noexcept;
    /// Throws when a container that keeps `kept` may not keep `added` more: when that would take what the variables of
    /// the evaluation under way keep (or, without one, what every such container keeps), or the container alone, past
    /// the cap.
    static void AdmitToContainer(size_t kept, size_t added);
    /// The same for a field `name` of an object an expression made, whose fields keep `kept`.
    static void AdmitToField(const std::string& name, size_t kept, size_t added);

    /// Parses and evaluates; an empty text gives Void and no tree. Throws whatever the evaluation raises.
    EvaluationResult Evaluate(std::string_view text, std::unique_ptr<Syntax::SyntaxTree>& tree);
    EvaluationResult EvaluateExpression(Syntax::ExpressionSyntax* node);

private:
    /// Throws once the evaluation has spent its time, or made a text longer than its budget allows.
    void Spend(size_t textBytes) const;
    EvaluationResult Dispatch(Syntax::ExpressionSyntax* node);
    ObjectList EvaluateArgumentList(const Syntax::ArgumentListSyntax& list);
    EvaluationResult EvaluateIdentifierName(Syntax::IdentifierNameSyntax& node);
    EvaluationResult EvaluateMemberAccess(Syntax::MemberAccessExpressionSyntax& node);
    EvaluationResult EvaluateInvocation(Syntax::InvocationExpressionSyntax& node);
    EvaluationResult EvaluateGenericInvocation(Syntax::GenericInvocationExpressionSyntax& node);
    EvaluationResult EvaluateConstructor(Syntax::ConstructorExpressionSyntax& node);
    EvaluationResult EvaluateIndexAccess(Syntax::IndexAccessExpressionSyntax& node);
    EvaluationResult EvaluateAssignment(Syntax::AssignmentExpressionSyntax& node);
    EvaluationResult EvaluateDeclaration(Syntax::DeclarationExpressionSyntax& node);
    EvaluationResult EvaluateTypeOf(Syntax::TypeOfExpressionSyntax& node);
    EvaluationResult EvaluateUsing(Syntax::UsingExpressionSyntax& node);
    EvaluationResult EvaluateOut(Syntax::OutExpressionSyntax& node);
    EvaluationResult EvaluateUnary(Syntax::UnaryExpressionSyntax& node);
    EvaluationResult EvaluateBinary(Syntax::BinaryExpressionSyntax& node);
    EvaluationResult EvaluateStringInterpolation(Syntax::StringInterpolationExpressionSyntax& node);

    Context& m_Context;
    int m_Depth = 0;
    Budget m_Budget;
    /// On the engine's clock, since the application started.
    std::chrono::nanoseconds m_Began{};
};

} // namespace Vexar
