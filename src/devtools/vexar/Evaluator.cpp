/*
 * Evaluates an expression by parsing it into a tree and walking that tree: EvaluateExpression
 * picks the method for a node, and that method evaluates the child nodes the same way. A node
 * hands up its value and, on the node itself, a symbol or a TypeOrNamespace record that tells what
 * a name without a value stands for, so a child must be evaluated before its record is read. Begin
 * starts the budget, and t_Current lets code without an evaluator at hand charge it. Failures
 * leave as exceptions, which Context::Evaluate turns into results.
 */
#include "devtools/vexar/Evaluator.h"

#include "base/reflect/Container.h"
#include "base/reflect/Type.h"
#include "base/text/Format.h"
#include "devtools/vexar/Context.h"
#include "devtools/vexar/List.h"
#include "devtools/vexar/ObjDumper.h"
#include "devtools/vexar/ReflectionUtilities.h"
#include "platform/engine/Time.h"

#include <limits>
#include <mutex>

namespace Vexar {

using namespace Syntax;

namespace {

/// Nested interpolations evaluate texts of their own; together they may nest no deeper than one tree.
constexpr int MaxEvaluationDepth = 2 * MaxDepth;

// A missing node and a node without text both give an empty string.
std::string TextOf(const ExpressionSyntax* node) {
    return node ? node->Text().value_or("") : std::string();
}

std::shared_ptr<TypeOrNamespace> RecordOf(TypeRef type) {
    auto record = std::make_shared<TypeOrNamespace>();
    record->Namespace = NamespaceOf(type);
    record->Types = {type};
    return record;
}

bool IsCall(const SyntaxNode* node) {
    return node != nullptr && (node->Type() == SyntaxType::InvocationExpression ||
                               node->Type() == SyntaxType::GenericInvocationExpression);
}

EvaluationResult ResultOf(const Reflect::Function& method, Object value) {
    // The declared result type decides and not the value, so a method that returns null still
    // counts as having given a value.
    return *method.Result == typeid(void) ? EvaluationResult::Void : EvaluationResult::FromValue(std::move(value));
}

EvaluationResult InvokeDelegate(const Reflect::Callable& callable, const ObjectList& arguments) {
    std::vector<Base::Value> values;
    values.reserve(arguments.size());
    for (const Object& argument : arguments) {
        values.push_back(ToValue(argument));
    }
    Base::Value result = callable.Invoke(values);
    if (*callable.Result == typeid(void)) {
        return EvaluationResult::Void;
    }
    return EvaluationResult::FromValue(FromValue(result, callable.Result));
}

/// A field or property of that name whose value is a delegate.
std::shared_ptr<Reflect::Callable> TryGetMemberDelegate(TypeRef type, const std::string& name, const Object* target) {
    Object value;
    if (type == nullptr || !ReflectionUtilities::TryGetMemberValue(type, name, value, target)) {
        return nullptr;
    }
    const auto* object = value.Get<Base::AnyObject>();
    return object ? object->Share<Reflect::Callable>() : nullptr;
}

/// The variables that a call's arguments name for its out parameters, by position.
using OutArguments = std::vector<std::pair<size_t, std::shared_ptr<VariableSymbol>>>;

/// Takes the out variables out of the arguments, leaving their places empty for the method's slots.
OutArguments TakeOutArguments(ObjectList& arguments) {
    OutArguments outs;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (const auto* object = arguments[i].Get<Base::AnyObject>()) {
            // An out argument is known by its value being a variable's symbol, which EvaluateOut
            // returns in place of the variable's content.
            if (auto variable = object->Share<VariableSymbol>()) {
                outs.emplace_back(i, std::move(variable));
                // The place is emptied and not removed, so the other arguments keep their
                // positions: f(1, out x) leaves the arguments 1 and null, and the pair of position
                // 1 and x.
                arguments[i] = {};
            }
        }
    }
    return outs;
}

/// The type whose method a call binds to: the target's, or for a call without one the first type that the called
/// expression names.
TypeRef CalleeType(const Object& target, const TypeOrNamespace* record, const ExpressionSyntax* called) {
    // A value binds by its own type. Without one the record decides: an empty record is an unknown
    // name, and one without types is a namespace or a type that is not loaded.
    if (!target.IsNull()) {
        return target.GetType();
    }
    if (!record) {
        ThrowNull("The called expression");
    }
    if (record->IsEmpty()) {
        throw SymbolNotFoundException(TextOf(called));
    }
    if (record->Types.empty()) {
        // The error names what stands before the method: for A.B.Run() it reports A.B.
        const auto* member = dynamic_cast<const MemberAccessExpressionSyntax*>(called);
        throw NoLoadedTypeException(TextOf(member ? member->Expression : called));
    }
    // When several modules have the name, the type from the first imported one is taken.
    return record->Types.front();
}

/// Gives each out variable what the method wrote into its slot, `shift` places on; nothing when it wrote none.
void StoreOutArguments(Context& context, const OutArguments& outs, const ObjectList& arguments,
                       const Reflect::Function& method, size_t shift) {
    for (const auto& [position, variable] : outs) {
        // For the extension call t.F(out y) the position is 0 as written, but the slot is at 1,
        // because the target was put in front.
        const auto* slot = arguments.at(position + shift).As<Reflect::OutSlot>();
        // Written to the symbol itself and not by name, and under the limit on kept bytes, so this
        // may throw after the method has run.
        context.Keep(*variable, slot ? FromValue(slot->Value, method.PlainParameters[position + shift]) : Object());
    }
}

std::chrono::nanoseconds Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(Engine::Time::RealTimeAsDouble()));
}

/// The length of the text a value holds, as a text or as a built-in's answer; 0 for any other value.
size_t TextLength(const Object& value) {
    if (const auto* text = value.Get<std::string>()) {
        return text->size();
    }
    const auto* object = value.Get<Base::AnyObject>();
    if (object == nullptr || object->Type() != typeid(BuiltinFunctionResult)) {
        return 0;
    }
    const auto* builtin = object->As<BuiltinFunctionResult>();
    const auto* text = builtin ? builtin->Value.Get<std::string>() : nullptr;
    return text ? text->size() : 0;
}

} // namespace

// Finds each stretch from an opening to a closing brace on one line with at least one character
// between them. The first opening brace wins: "{a{b}" is one placeholder from 0 to 4. Open and
// Close are the positions of the braces themselves.
PlaceholderScan FindPlaceholders(std::string_view text) {
    PlaceholderScan scan;
    const size_t size = text.size();
    size_t at = 0;
    // One pass: a search for the closing brace that meets a line break or the end also settles every opening brace
    // it passed, so no character is read twice.
    while (at < size) {
        ++scan.Examined;
        if (text[at] != '{') {
            ++at;
            continue;
        }
        if (at + 1 >= size) {
            break;
        }
        ++scan.Examined;
        // A line break cannot be content, so neither character can start or belong to a
        // placeholder.
        if (text[at + 1] == '\n') {
            at += 2;
            continue;
        }
        // The character after the opening brace is taken as content whatever it is, so the search
        // starts one further on: "{}" alone holds no placeholder.
        size_t close = at + 2;
        while (close < size && text[close] != '}' && text[close] != '\n') {
            ++scan.Examined;
            ++close;
        }
        // The rest of the text has neither a closing brace nor a line break, so no later opening
        // brace can be closed either.
        if (close >= size) {
            break;
        }
        ++scan.Examined;
        if (text[close] == '}') {
            scan.Found.push_back({at, close});
        }
        // Goes on behind the closing brace or the line break. In "{a\n{b}" the first search ends
        // at the break at 2, and the next one finds the placeholder from 3 to 5.
        at = close + 1;
    }
    return scan;
}

// Context::Evaluate calls this once for each line. The nested Evaluate calls of an interpolation
// do not, so they run on the same clock and limits as the line they belong to.
void Evaluator::Begin(const Budget& budget) {
    m_Budget = budget;
    // The clock is not read when there is no time limit; Spend tests for the same value and then
    // leaves m_Began alone.
    m_Began = budget.Time == std::chrono::nanoseconds::max() ? std::chrono::nanoseconds{} : Now();
}

void Evaluator::Spend(size_t textBytes) const {
    // Lengths are compared and not added up: under a limit of 100, two texts of 60 bytes pass and
    // one of 101 fails. A caller that builds a text in steps has to pass its length so far.
    if (textBytes > m_Budget.TextBytes) {
        throw BudgetExceededException(
            Base::Format("The evaluation was stopped: it made a text of more than {0} bytes.", m_Budget.TextBytes));
    }
    if (m_Budget.Time != std::chrono::nanoseconds::max() && Now() - m_Began > m_Budget.Time) {
        throw BudgetExceededException(Base::Format(
            "The evaluation was stopped: it ran for more than {0} ms, and would hold up the game's frames.",
            std::chrono::duration_cast<std::chrono::milliseconds>(m_Budget.Time).count()));
    }
}

namespace {

/// The evaluation under way on this thread, innermost first.
thread_local const Evaluator* t_Current = nullptr;

/// Bounds what the containers that expressions make keep, and their walks, as the evaluation under way is bounded.
class ExpressionGuard final : public Reflect::ContainerGuard {
public:
    void Admit(size_t kept, size_t added) const override { Evaluator::AdmitToContainer(kept, added); }
    // A length of 0 cannot pass the text limit, so a step checks the time alone.
    void Step() const override { Evaluator::SpendText(0); }
    void AdmitField(const std::string& name, size_t kept, size_t added) const override {
        Evaluator::AdmitToField(name, kept, added);
    }
};

} // namespace

Evaluator::Evaluator(Context& context) : m_Context(context) {
    // Never destroyed: a framework container may still walk while the process ends.
    static const ExpressionGuard* const s_Guard = new ExpressionGuard;
    // Each evaluator sets the same object, as the static is made once.
    Reflect::SetContainerGuard(s_Guard);
}

void Evaluator::SpendText(size_t textBytes) {
    // Outside an evaluation there is no budget to charge, so nothing is checked.
    if (t_Current != nullptr) {
        t_Current->Spend(textBytes);
    }
}

size_t Evaluator::TextLimit() noexcept {
    return t_Current != nullptr ? t_Current->m_Budget.TextBytes : std::numeric_limits<size_t>::max();
}

void Evaluator::AdmitToContainer(size_t kept, size_t added) {
    // Counted against what the variables keep, wherever the container itself is held, as an assignment is.
    const size_t all = t_Current != nullptr ? t_Current->m_Context.KeptBytes() : Reflect::Container::LiveBytes();
    // The larger of the two counts is what the addition is measured against: with 10 MiB kept in
    // all and 12 MiB given for the container, 5 MiB more makes 17 and is refused at 16.
    if (std::max(all, kept) + added > Context::MaxKeptBytes) {
        throw EvaluateException(Base::Format(
            "The list was not changed: the variables would keep more than {0} bytes. Set some that are no longer "
            "needed to null first.",
            Context::MaxKeptBytes));
    }
}

void Evaluator::AdmitToField(const std::string& name, size_t kept, size_t added) {
    // An object an expression made keeps its fields' texts wherever it is held, as a list keeps its items.
    const size_t all = t_Current != nullptr ? t_Current->m_Context.KeptBytes() : Reflect::Container::LiveBytes();
    if (std::max(all, kept) + added > Context::MaxKeptBytes) {
        Context::RefuseToKeep(name);
    }
}

EvaluationResult Evaluator::Evaluate(std::string_view text, std::unique_ptr<SyntaxTree>& tree) {
    struct Current {
        // The evaluation that was under way is put back when this one ends, by an exception too.
        // This matters for interpolations, which evaluate inside another evaluation, and leaves
        // null after the outermost one.
        const Evaluator* Outer;
        ~Current() { t_Current = Outer; }
    } current{std::exchange(t_Current, this)};
    tree.reset();
    if (text.empty()) {
        // An empty text is no error, and leaves the caller without a tree.
        return EvaluationResult::Void;
    }
    // The tree belongs to the caller before the walk begins, so the nodes outlive this call and
    // whatever the result refers to in them.
    tree = SyntaxTree::Parse(std::string(text));
    return EvaluateExpression(tree->Root());
}

EvaluationResult Evaluator::EvaluateExpression(ExpressionSyntax* node) {
    if (node == nullptr) {
        ThrowNull("The expression");
    }
    if (m_Depth >= MaxEvaluationDepth) {
        SyntaxTree::ThrowTooDeep();
    }
    // The count goes across nested Evaluate calls, because an interpolation runs on the same
    // evaluator.
    ++m_Depth;
    struct Leave {
        int& Depth;
        // Counts down on an exception as well. The evaluator lives as long as its context, so a
        // count left behind by a failed line would take depth away from the lines after it.
        ~Leave() { --Depth; }
    } leave{m_Depth};
    EvaluationResult result = Dispatch(node);
    // Charged once the node is done and before its parent sees the value, so a call into the
    // program that ran too long is noticed here.
    Spend(TextLength(result.Value));
    node->SetValue(result.Value);
    return result;
}

EvaluationResult Evaluator::Dispatch(ExpressionSyntax* node) {
    switch (node->Type()) {
    case SyntaxType::StringLiteral:
    case SyntaxType::IntLiteral:
    case SyntaxType::FloatLiteral:
    case SyntaxType::LongLiteral:
    case SyntaxType::TrueKeyword:
    case SyntaxType::FalseKeyword:
    case SyntaxType::NullKeyword:
        // A literal already carries its value when the walk reaches it.
        return EvaluationResult::FromValue(node->Value());
    case SyntaxType::IdentifierName:
        // The casts here are unchecked and rely on the node's type to name its class, so a case
        // and its cast must be changed together.
        return EvaluateIdentifierName(static_cast<IdentifierNameSyntax&>(*node));
    case SyntaxType::InvocationExpression:
        return EvaluateInvocation(static_cast<InvocationExpressionSyntax&>(*node));
    case SyntaxType::ConstructorExpression:
        return EvaluateConstructor(static_cast<ConstructorExpressionSyntax&>(*node));
    case SyntaxType::GenericInvocationExpression:
        return EvaluateGenericInvocation(static_cast<GenericInvocationExpressionSyntax&>(*node));
    case SyntaxType::IndexAccessExpression:
        return EvaluateIndexAccess(static_cast<IndexAccessExpressionSyntax&>(*node));
    case SyntaxType::UnaryExpression:
        return EvaluateUnary(static_cast<UnaryExpressionSyntax&>(*node));
    case SyntaxType::BinaryExpression:
        return EvaluateBinary(static_cast<BinaryExpressionSyntax&>(*node));
    case SyntaxType::MemberAccessExpression:
        return EvaluateMemberAccess(static_cast<MemberAccessExpressionSyntax&>(*node));
    case SyntaxType::AssignmentExpression:
        return EvaluateAssignment(static_cast<AssignmentExpressionSyntax&>(*node));
    case SyntaxType::TypeOfExpression:
        return EvaluateTypeOf(static_cast<TypeOfExpressionSyntax&>(*node));
    case SyntaxType::DeclarationExpression:
        return EvaluateDeclaration(static_cast<DeclarationExpressionSyntax&>(*node));
    case SyntaxType::UsingExpression:
        return EvaluateUsing(static_cast<UsingExpressionSyntax&>(*node));
    case SyntaxType::OutExpression:
        return EvaluateOut(static_cast<OutExpressionSyntax&>(*node));
    case SyntaxType::StringInterpolationExpression:
        return EvaluateStringInterpolation(static_cast<StringInterpolationExpressionSyntax&>(*node));
    default:
        // A new kind of expression that gets no case above fails here when it is evaluated, not
        // when the program is built.
        throw Base::NotSupportedException(std::string(NameOf(node->Type())) + " evaluation not supported");
    }
}

ObjectList Evaluator::EvaluateArgumentList(const ArgumentListSyntax& list) {
    ObjectList values;
    values.reserve(list.Count());
    for (size_t i = 0; i < list.Count(); ++i) {
        // Goes from left to right, so what one argument assigns is seen by the next. Evaluating
        // also fills in the nodes, which is all that EvaluateGenericInvocation needs from its
        // generic arguments.
        values.push_back(EvaluateExpression(list.Arguments[i]->Expression).Value);
    }
    return values;
}

EvaluationResult Evaluator::EvaluateIdentifierName(IdentifierNameSyntax& node) {
    const std::string name = TextOf(&node);
    // Symbols come first, so a variable or function hides a type or namespace of the same name.
    if (std::shared_ptr<Symbol> symbol = m_Context.GetSymbol(name)) {
        node.Symbol = symbol;
        if (auto variable = std::dynamic_pointer_cast<VariableSymbol>(symbol)) {
            // A variable that holds null leaves no record, so a member access on it ends in the
            // error for a null left side and not in a search for a type.
            if (!variable->Value.IsNull()) {
                node.TypeOrNamespace = RecordOf(variable->Value.GetType());
            }
            return EvaluationResult::FromValue(variable->Value);
        }
        return EvaluationResult::FromValue(Object(std::static_pointer_cast<FunctionSymbol>(symbol)));
    }
    auto record = std::make_shared<TypeOrNamespace>();
    // The name is tried as a short one under the using namespaces first, and then as a full name
    // of its own.
    if (!m_Context.TryLookupTypeOrNamespace(name, record->Namespace, record->Types)) {
        record->Namespace = m_Context.IsNamespace(name) ? std::optional<std::string>(name) : std::nullopt;
        record->Types = m_Context.LookupTypes(name);
    }
    // The record is left on the node even when nothing was found, and the node above turns an
    // empty one into an error where it needs a type.
    node.TypeOrNamespace = record;
    return EvaluationResult::Void;
}

EvaluationResult Evaluator::EvaluateMemberAccess(MemberAccessExpressionSyntax& node) {
    const Object target = EvaluateExpression(node.Expression).Value;
    const std::string name = TextOf(node.Name);
    auto record = std::make_shared<TypeOrNamespace>();
    record->ToBindName = name;
    if (!target.IsNull()) {
        node.TypeOrNamespace = record;
        // Under a call the name may be a method's, so the member is not read: the target itself
        // goes up as the value, and ToBindName tells the call what to look for.
        if (IsCall(node.Parent())) {
            record->Namespace = NamespaceOf(target.GetType());
            record->Types = {target.GetType()};
            return EvaluationResult::FromValue(target);
        }
        Object value;
        if (!ReflectionUtilities::TryGetMemberValue(target, name, value)) {
            throw MemberNotFoundException(name);
        }
        if (!value.IsNull()) {
            record->Namespace = NamespaceOf(value.GetType());
            record->Types = {value.GetType()};
        }
        return EvaluationResult::FromValue(value);
    }
    // Without a value the left side is a name or a null. Names leave a record and a null value
    // leaves none, which is what separates the errors below.
    const std::shared_ptr<TypeOrNamespace> left = node.Expression->TypeOrNamespace;
    if (!left) {
        ThrowNull("The left side of '." + name + "'");
    }
    if (left->IsEmpty()) {
        throw SymbolNotFoundException(TextOf(node.Expression));
    }
    const std::string full = left->Namespace.value_or("") + "." + name;
    std::vector<TypeRef> candidates = m_Context.LookupTypes(full);
    if (left->Types.empty()) {
        // With a namespace A on the left and the name B, A.B may be a namespace, the name of some
        // types, or both. If it is no known namespace, A stays in the record.
        record->Namespace = m_Context.IsNamespace(full) ? full : left->Namespace;
        record->Types = std::move(candidates);
        node.TypeOrNamespace = record;
        return EvaluationResult::Void;
    }
    for (const TypeRef type : left->Types) {
        Object value;
        // Each type that the left side names is tried in turn, for a static member first and then
        // for a nested type.
        if (ReflectionUtilities::TryGetMemberValue(type, name, value, nullptr)) {
            // A member that holds null leaves the node without a record, so a further access on it
            // fails as a null left side.
            if (!value.IsNull()) {
                record->Namespace = NamespaceOf(value.GetType());
                record->Types = {value.GetType()};
                node.TypeOrNamespace = record;
            }
            return EvaluationResult::FromValue(value);
        }
        if (const Reflect::Type* nested = Reflect::Find(FullNameOf(type) + "." + name)) {
            record->Namespace = NamespaceOf(&nested->Info());
            record->Types = {&nested->Info()};
            node.TypeOrNamespace = record;
            return EvaluationResult::Void;
        }
    }
    // Nothing was bound, which is the usual case for T.Run(): the types of T stay in the record
    // beside ToBindName, and the call above looks for a static Run on them.
    record->Types = candidates.empty() ? left->Types : std::move(candidates);
    record->Namespace = left->Namespace;
    node.TypeOrNamespace = record;
    return EvaluationResult::Void;
}

EvaluationResult Evaluator::EvaluateInvocation(InvocationExpressionSyntax& node) {
    // The arguments run before the called expression, so a variable that one of them sets has its
    // new value when the target is evaluated.
    ObjectList arguments = EvaluateArgumentList(*node.ParenthesisedArgumentList);
    const Object target = EvaluateExpression(node.Expression).Value;
    // EvaluateIdentifierName sets this symbol, so a function is run when it is called by its bare
    // name.
    if (auto function = std::dynamic_pointer_cast<FunctionSymbol>(node.Expression->Symbol)) {
        // A failing built-in fails the whole evaluation, like any other call.
        if (arguments.size() != function->ParameterCount) {
            throw Base::ArgumentException("Parameter count mismatch.");
        }
        return EvaluationResult::FromValue(function->MethodInfo(arguments));
    }
    // Only `d(x)` and `d.Invoke(x)` run a delegate; any other member name binds as a method.
    const auto* member = dynamic_cast<const MemberAccessExpressionSyntax*>(node.Expression);
    if (const auto* callable = target.As<Reflect::Callable>();
        callable && (!member || TextOf(member->Name) == "Invoke")) {
        return InvokeDelegate(*callable, arguments);
    }

    // Taken out before the types are read, so that an out argument does not take part in the match
    // as a variable's symbol.
    const OutArguments outs = TakeOutArguments(arguments);
    const std::shared_ptr<TypeOrNamespace> record = node.Expression->TypeOrNamespace;
    const bool hasTarget = !target.IsNull();
    const TypeRef type = CalleeType(target, record.get(), node.Expression);
    const std::string name = record ? record->ToBindName.value_or("") : std::string();
    const std::vector<TypeRef> argTypes = TypesOf(arguments);
    // A call without a target looks for static methods and one with a target for instance methods.
    const Reflect::Function* method = TypeExtensions::GetMethod(type, name, !hasTarget, argTypes);
    bool extension = false;
    std::vector<TypeRef> typeArguments;
    // Extension methods are tried after the type's own and need a target. If that is a constructed
    // generic type, its type arguments are passed on, so a method over List<T> can get its T from
    // the target.
    if (method == nullptr && hasTarget) {
        const Reflect::Type* registered = RegisteredType(type);
        if (registered != nullptr && registered->IsConstructedGenericType()) {
            typeArguments = registered->GenericArguments();
            method = ExtensionMethodCache::FindExtensionMethods(name, type, typeArguments, argTypes);
        } else {
            method = ExtensionMethodCache::FindExtensionMethod(type, name, argTypes);
        }
        if (method != nullptr) {
            // An extension method is static and takes the target as its first parameter, so Invoke
            // below gets an empty object as its target.
            arguments.insert(arguments.begin(), target);
            extension = true;
        }
    }
    if (method == nullptr) {
        // A field or property that holds a delegate is the last choice, so a method of the same
        // name wins over it.
        if (const auto callable = TryGetMemberDelegate(type, name, hasTarget ? &target : nullptr)) {
            return InvokeDelegate(*callable, arguments);
        }
        throw MethodNotFoundException(TypeExtensions::FormatMethodName(name, arguments));
    }
    // An out argument is a slot that the method writes, through an extension method one place further on.
    const size_t shift = extension ? 1 : 0;
    for (const auto& [position, variable] : outs) {
        // A place that is no out parameter of the method stays null, and its variable then ends as
        // null too.
        if (position + shift < method->OutParameters.size() && method->OutParameters[position + shift]) {
            arguments.at(position + shift) = std::make_shared<Reflect::OutSlot>();
        }
    }
    Object value = method->GenericArity > 0
                       ? TypeExtensions::InvokeGeneric(*method, typeArguments, Object(), arguments)
                       : TypeExtensions::Invoke(*method, extension ? Object() : target, arguments, true);
    // The slots are read after the call, and from the list that was passed to it, where they still
    // stand.
    StoreOutArguments(m_Context, outs, arguments, *method, shift);
    return ResultOf(*method, std::move(value));
}

EvaluationResult Evaluator::EvaluateGenericInvocation(GenericInvocationExpressionSyntax& node) {
    // The values are dropped: the generic arguments are evaluated for what it leaves on their
    // nodes, so this has to come before their types are asked for.
    EvaluateArgumentList(*node.GenericArgumentList);
    const std::vector<TypeRef> genericTypes = node.GetGenericArgumentTypes();
    ObjectList arguments = EvaluateArgumentList(*node.ParenthesisedArgumentList);
    const Object target = EvaluateExpression(node.Expression).Value;
    const std::shared_ptr<TypeOrNamespace> record = node.Expression->TypeOrNamespace;
    const std::string name = record ? record->ToBindName.value_or("") : std::string();
    const std::vector<TypeRef> argTypes = TypesOf(arguments);
    const Reflect::Function* method = nullptr;
    if (!target.IsNull()) {
        method = TypeExtensions::GetGenericMethod(target.GetType(), name, false, genericTypes, argTypes);
        if (method == nullptr) {
            // The type's own generic method is preferred, and an extension method is looked for
            // when there is none.
            method = ExtensionMethodCache::FindExtensionMethods(name, target.GetType(), genericTypes, argTypes);
            if (method != nullptr) {
                arguments.insert(arguments.begin(), target);
            }
        }
    } else if (record) {
        // One full name may denote types of several modules: the first that has the method wins.
        for (const TypeRef type : record->Types) {
            method = TypeExtensions::GetGenericMethod(type, name, true, genericTypes, argTypes);
            if (method != nullptr) {
                break;
            }
        }
    }
    if (method == nullptr) {
        throw GenericMethodNotFoundException(name);
    }
    // Only a generic extension method comes without a target of its own: the target went in front of the arguments.
    const Object& self = method->IsStatic ? Object() : target;
    // The method found may take no type arguments itself, and is then invoked like a plain one.
    if (method->GenericArity == 0) {
        return ResultOf(*method, TypeExtensions::Invoke(*method, self, arguments, true));
    }
    return ResultOf(*method, TypeExtensions::InvokeGeneric(*method, genericTypes, self, arguments));
}

EvaluationResult Evaluator::EvaluateConstructor(ConstructorExpressionSyntax& node) {
    if (node.MethodExpression == nullptr) {
        ThrowNull("The constructor's argument list");
    }
    if (node.GenericArgumentList() != nullptr) {
        EvaluateArgumentList(*node.GenericArgumentList());
        node.ResolveGenericTypeName();
    }
    ObjectList arguments = EvaluateArgumentList(*node.ArgumentList());
    // Evaluated for its record; the value is not used.
    EvaluateExpression(node.TypeExpression());
    const std::shared_ptr<TypeOrNamespace> record = node.TypeExpression()->TypeOrNamespace;
    if (!record) {
        ThrowNull("The constructed type");
    }
    const std::vector<TypeRef> argTypes = TypesOf(arguments);
    // A null argument has no type to match with a parameter, so it is refused before a constructor
    // is tried.
    if (std::ranges::find(argTypes, nullptr) != argTypes.end()) {
        throw Base::ArgumentNullException("Value cannot be null. (Parameter 'types')");
    }
    const std::vector<TypeRef> genericTypes =
        node.GenericArgumentList() != nullptr ? node.GenericArgumentList()->GetArgumentTypes() : std::vector<TypeRef>();
    for (const TypeRef type : record->Types) {
        const Reflect::Type* registered = RegisteredType(type);
        if (registered != nullptr && node.GenericArgumentList() != nullptr) {
            // With generic arguments the type has to be a generic definition, which is closed over
            // them; another type of that name is passed over.
            registered = registered->IsGenericTypeDefinition() ? registered->MakeGenericType(genericTypes) : nullptr;
        }
        if (registered == nullptr) {
            continue;
        }
        for (const Reflect::Function& constructor : registered->Constructors()) {
            // The first public constructor that fits is taken, in the order of the types and then
            // of their constructors; later ones that fit as well are not compared.
            if (constructor.IsPublic && TypeExtensions::MatchArgumentAndParameterTypes(constructor, argTypes)) {
                node.TypeOrNamespace = record;
                return EvaluationResult::FromValue(TypeExtensions::Invoke(constructor, {}, arguments, true));
            }
        }
    }
    throw MethodNotFoundException("Constructor");
}

EvaluationResult Evaluator::EvaluateIndexAccess(IndexAccessExpressionSyntax& node) {
    const Object target = EvaluateExpression(node.Expression).Value;
    if (target.IsNull()) {
        ThrowNull("The indexed value");
    }
    const Object key = EvaluateExpression(node.Key).Value;
    if (const auto* array = target.As<ArrayObject>()) {
        // The test relies on the order of NumericKind: kinds after UInt64 are refused as an index.
        if (!key.IsNumeric() || key.Kind() > NumericKind::UInt64) {
            throw Base::ArgumentException("Object of type '" + FullNameOf(key.GetType()) +
                                          "' cannot be converted to type 'Int32'.");
        }
        // Converted to a signed number, so that a negative index is seen as such and does not wrap
        // to a large one. With 3 items, 0 to 2 pass, and -1 and 3 fail.
        const int64_t index = *ConvertNumeric(key, NumericKind::Int64).Get<int64_t>();
        if (index < 0 || std::cmp_greater_equal(index, array->Items.size())) {
            throw Base::IndexOutOfRangeException("Index was outside the bounds of the array.");
        }
        return EvaluationResult::FromValue(array->Items[size_t(index)]);
    }
    if (const auto* map = target.As<MapObject>()) {
        // A map's entries are named by texts, so a key of another type is looked up by its text.
        const std::string text = ToText(key);
        for (const auto& [name, value] : map->Entries) {
            if (name == text) {
                return EvaluationResult::FromValue(value);
            }
        }
        throw Base::KeyNotFoundException("The given key '" + text + "' was not present in the dictionary.");
    }
    // Other values are read through the getter of their indexer, chosen by the type of the key.
    const Reflect::Function* getter = TypeExtensions::GetMethod(target.GetType(), "get_Item", false, {key.GetType()});
    if (getter == nullptr) {
        throw Base::MissingMemberException("Method '" + FullNameOf(target.GetType()) + ".get_Item' not found.");
    }
    ObjectList arguments{key};
    return EvaluationResult::FromValue(TypeExtensions::Invoke(*getter, target, arguments, true));
}

EvaluationResult Evaluator::EvaluateAssignment(AssignmentExpressionSyntax& node) {
    // The right side runs first, so if it fails nothing has been written, and it still sees the
    // old value of the variable that is assigned.
    const Object value = EvaluateExpression(node.Right).Value;
    if (auto* member = dynamic_cast<MemberAccessExpressionSyntax*>(node.Left)) {
        const Object target = EvaluateExpression(member->Expression).Value;
        const std::string name = TextOf(member->Name);
        bool written = false;
        if (!target.IsNull()) {
            written = ReflectionUtilities::SetValue(target.GetType(), name, value, &target);
        } else {
            const std::shared_ptr<TypeOrNamespace> record = member->Expression->TypeOrNamespace;
            if (!record) {
                ThrowNull("The left side of '." + name + "'");
            }
            if (record->IsEmpty()) {
                throw SymbolNotFoundException(TextOf(member->Expression));
            }
            if (record->Types.empty()) {
                throw NoLoadedTypeException(TextOf(member->Expression));
            }
            // Without a value on the left this writes a static member, on the first type that the
            // name stands for.
            written = ReflectionUtilities::SetValue(record->Types.front(), name, value, nullptr);
        }
        if (!written) {
            throw MemberNotFoundException(name);
        }
    } else if (node.Left->Type() == SyntaxType::IdentifierName) {
        // The name on the left is not evaluated, so one that does not exist yet becomes a variable
        // here.
        m_Context.SetVariable(TextOf(node.Left), value);
    } else {
        throw Base::NotSupportedException(std::string(NameOf(node.Left->Type())) + " evaluation not supported");
    }
    return EvaluationResult::FromValue(value);
}

EvaluationResult Evaluator::EvaluateDeclaration(DeclarationExpressionSyntax& node) {
    if (node.AssignmentExpression == nullptr) {
        ThrowNull("The declaration's assignment");
    }
    if (const auto name = node.VariableName();
        name && node.AssignmentExpression->Left->Type() == SyntaxType::IdentifierName) {
        // Created before the assignment runs, so the right side already finds the name, with null
        // in it, whatever it held before.
        m_Context.CreateVariable(*name);
    }
    // The assigned value, so that "ans" holds it too.
    return EvaluationResult::FromValue(EvaluateExpression(node.AssignmentExpression).Value);
}

EvaluationResult Evaluator::EvaluateTypeOf(TypeOfExpressionSyntax& node) {
    // Evaluated for its record, so a variable as operand gives the type of the value it holds.
    EvaluateExpression(node.TypeExpression);
    const std::shared_ptr<TypeOrNamespace> record = node.TypeExpression->TypeOrNamespace;
    if (!record) {
        ThrowNull("The operand of typeof");
    }
    if (record->Types.empty()) {
        throw TypeNotFoundException(TextOf(node.TypeExpression));
    }
    return EvaluationResult::FromValue(std::make_shared<TypeObject>(TypeObject{record->Types.front()}));
}

EvaluationResult Evaluator::EvaluateUsing(UsingExpressionSyntax& node) {
    // The name is read as text and not evaluated. One that is no known namespace changes nothing
    // and is no error.
    const std::string text = TextOf(node.Expression);
    if (!text.empty() && m_Context.IsNamespace(text)) {
        m_Context.UsingNameSpace(text);
    }
    return EvaluationResult::Void;
}

EvaluationResult Evaluator::EvaluateOut(OutExpressionSyntax& node) {
    // The value is the variable's symbol and not its content, and that is how TakeOutArguments
    // knows it. The variable holds null until StoreOutArguments fills it after the call.
    return EvaluationResult::FromValue(m_Context.SetVariable(TextOf(node.Identifier), {}));
}

EvaluationResult Evaluator::EvaluateUnary(UnaryExpressionSyntax& node) {
    switch (node.Operator->Type()) {
    case SyntaxType::MinusToken:
        return EvaluationResult::FromValue(ReflectionUtilities::Negate(EvaluateExpression(node.Operand).Value));
    case SyntaxType::BackquoteToken:
        // Shows the value as dump does, but gives a plain text, which further expressions can use.
        return EvaluationResult::FromValue(ObjDumper::Dump(EvaluateExpression(node.Operand).Value));
    default:
        throw Base::NotSupportedException("Unary expression for " + std::string(NameOf(node.Operator->Type())));
    }
}

EvaluationResult Evaluator::EvaluateBinary(BinaryExpressionSyntax& node) {
    // Both sides are evaluated, the left one first, before the operator is looked at.
    const Object left = EvaluateExpression(node.Left).Value;
    const Object right = EvaluateExpression(node.Right).Value;
    switch (node.Operator->Type()) {
    case SyntaxType::PlusToken:
        return EvaluationResult::FromValue(ReflectionUtilities::OperatorAdd(left, right));
    case SyntaxType::MinusToken:
        return EvaluationResult::FromValue(ReflectionUtilities::OperatorSubtraction(left, right));
    case SyntaxType::MultiplyToken:
        return EvaluationResult::FromValue(ReflectionUtilities::OperatorMultiply(left, right));
    case SyntaxType::DivideToken:
        return EvaluationResult::FromValue(ReflectionUtilities::OperatorDivision(left, right));
    case SyntaxType::PipeToken:
        return EvaluationResult::FromValue(ReflectionUtilities::BitwiseOr(left, right));
    default:
        throw Base::NotSupportedException(std::string(NameOf(node.Type())) + " evaluation not supported");
    }
}

EvaluationResult Evaluator::EvaluateStringInterpolation(StringInterpolationExpressionSyntax& node) {
    if (node.StringLiteral == nullptr || !node.StringLiteral->Value().IsText()) {
        ThrowNull("The interpolated text");
    }
    // The reference points into the literal's node, which the nested evaluations leave alone, as
    // each parses a tree of its own.
    const std::string& text = *node.StringLiteral->Value().Get<std::string>();
    std::string output;
    size_t copied = 0;
    for (const Placeholder& placeholder : FindPlaceholders(text).Found) {
        // In "a{b}c" the braces are at 1 and 3: this copies "a", the 1 character from position 2
        // is evaluated, copying goes on at 4, and "c" is added after the loop.
        output.append(text, copied, placeholder.Open - copied);
        std::unique_ptr<SyntaxTree> tree;
        const size_t first = placeholder.Open + 1;
        // Runs in the same context, so the inner text sees and may set its variables, but "ans" is
        // not touched, as Context::Evaluate sets it for the whole line.
        const EvaluationResult inner = Evaluate(std::string_view(text).substr(first, placeholder.Close - first), tree);
        // An inner expression that gives null or no value leaves nothing in its place.
        if (inner.WithReturn && !inner.Value.IsNull()) {
            output += ToText(inner.Value);
        }
        // Charged with the whole output so far, so that many short insertions cannot pass the
        // limit unseen; the tail is charged with the finished value in EvaluateExpression.
        Spend(output.size());
        copied = placeholder.Close + 1;
    }
    output.append(text, copied);
    return EvaluationResult::FromValue(std::move(output));
}

} // namespace Vexar
