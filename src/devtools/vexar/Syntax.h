// The syntax of one evaluator expression: its token and node kinds, tokens, nodes and the tree that owns them.
#pragma once

#include "devtools/vexar/Records.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vexar::Syntax {

/// Token kinds and node kinds. Their names appear in syntax-error messages.
enum class SyntaxType : int32_t {
    Invalid,
    WhitespaceToken,
    PlusToken,
    MinusToken,
    MultiplyToken,
    DivideToken,
    CommaToken,
    SemicolonToken,
    DotToken,
    DollarToken,
    OpenParenthesisToken,
    CloseParenthesisToken,
    OpenAngleBracketToken,
    CloseAngleBracketToken,
    OpenSquareBracketToken,
    CloseSquareBracketToken,
    EqualsToken,
    EqualsEqualsToken,
    IdentifierToken,
    BackquoteToken,
    PipeToken,
    StringLiteral,
    IntLiteral,
    FloatLiteral,
    LongLiteral,
    NewKeyword,
    TrueKeyword,
    FalseKeyword,
    TypeOfKeyword,
    VarKeyword,
    NullKeyword,
    UsingKeyword,
    OutKeyword,
    Argument,
    ArgumentList,
    GenericArgumentList,
    IdentifierName,
    InvocationExpression,
    ConstructorExpression,
    GenericInvocationExpression,
    IndexAccessExpression,
    UnaryExpression,
    BinaryExpression,
    MemberAccessExpression,
    AssignmentExpression,
    TypeOfExpression,
    KeywordExpression,
    DeclarationExpression,
    UsingExpression,
    OutExpression,
    StringInterpolationExpression,
    EndOfFile,
};

[[nodiscard]] std::string_view NameOf(SyntaxType type);

/// Trees deeper than this are refused, so that hostile text cannot exhaust the stack of whoever walks them.
inline constexpr int MaxDepth = 256;
/// Texts of more tokens than this are refused before they are parsed, so that one cannot hold the evaluating thread.
inline constexpr size_t MaxTokens = 65536;

class SyntaxTree;

class SyntaxNode {
public:
    SyntaxNode(const SyntaxNode&) = delete;
    SyntaxNode& operator=(const SyntaxNode&) = delete;
    virtual ~SyntaxNode() = default;

    [[nodiscard]] virtual SyntaxType Type() const noexcept = 0;
    [[nodiscard]] virtual const Object& Value() const { return m_Value; }
    virtual void SetValue(Object value) { m_Value = std::move(value); }
    /// In source order; an absent child is a null entry.
    [[nodiscard]] virtual std::vector<SyntaxNode*> GetChildren() const = 0;

    [[nodiscard]] SyntaxTree& Tree() const noexcept { return *m_Tree; }
    /// Null for the root.
    [[nodiscard]] SyntaxNode* Parent() const;
    /// 1 for a token; one more than the deepest child for a node.
    [[nodiscard]] int Depth() const noexcept { return m_Depth; }

protected:
    explicit SyntaxNode(SyntaxTree& tree) noexcept : m_Tree(&tree) {}
    void SetDepth(int depth) noexcept { m_Depth = depth; }

private:
    friend class SyntaxTree;
    SyntaxTree* m_Tree;
    Object m_Value;
    int m_Depth = 1;
};

class SyntaxToken final : public SyntaxNode {
public:
    SyntaxToken(SyntaxTree& tree, SyntaxType type, int32_t position, std::string text, Object value)
        : SyntaxNode(tree), Position(position), Text(std::move(text)), m_Type(type), m_OwnValue(std::move(value)) {}

    [[nodiscard]] SyntaxType Type() const noexcept override { return m_Type; }
    [[nodiscard]] const Object& Value() const override { return m_OwnValue; }
    void SetValue(Object value) override { m_OwnValue = std::move(value); }
    [[nodiscard]] std::vector<SyntaxNode*> GetChildren() const override { return {}; }
    /// "(IdentifierToken, abc, ~)": kind, text, and the value or "~" for none.
    [[nodiscard]] std::string ToString() const;

    /// Of the first character, in UTF-16 units from the start of the text.
    int32_t Position;
    /// The source characters, quotes of a string literal included.
    std::string Text;

private:
    SyntaxType m_Type;
    Object m_OwnValue;
};

class ExpressionSyntax : public SyntaxNode {
public:
    /// The dotted name this expression spells, if it spells one.
    [[nodiscard]] virtual std::optional<std::string> Text() const { return std::nullopt; }

    /// What the evaluator found this expression to denote; null until then.
    std::shared_ptr<TypeOrNamespace> TypeOrNamespace;
    /// The variable or function the evaluator bound here.
    std::shared_ptr<Vexar::Symbol> Symbol;

protected:
    using SyntaxNode::SyntaxNode;
};

class ArgumentSyntax final : public SyntaxNode {
public:
    ArgumentSyntax(SyntaxTree& tree, ExpressionSyntax* expression);
    [[nodiscard]] SyntaxType Type() const noexcept override { return SyntaxType::Argument; }
    [[nodiscard]] std::vector<SyntaxNode*> GetChildren() const override { return {Expression}; }

    ExpressionSyntax* Expression;
};

/// Elements and separators alternate: element, comma, element, and so on, possibly ending with a comma.
template <class T>
class SeparatedSyntaxList {
public:
    SeparatedSyntaxList() = default;
    explicit SeparatedSyntaxList(std::vector<SyntaxNode*> nodes) : m_Nodes(std::move(nodes)) {}

    [[nodiscard]] size_t Count() const noexcept { return (m_Nodes.size() + 1) / 2; }
    [[nodiscard]] T* operator[](size_t index) const { return static_cast<T*>(m_Nodes.at(2 * index)); }
    [[nodiscard]] SyntaxToken* GetSeparator(size_t index) const {
        if (index + 1 >= Count()) {
            throw Base::ArgumentOutOfRangeException(
                "Specified argument was out of the range of valid values. (Parameter 'index')");
        }
        return static_cast<SyntaxToken*>(m_Nodes[2 * index + 1]);
    }
    [[nodiscard]] const std::vector<SyntaxNode*>& GetWithSeparators() const noexcept { return m_Nodes; }

private:
    std::vector<SyntaxNode*> m_Nodes;
};

class ArgumentListSyntax : public SyntaxNode {
public:
    [[nodiscard]] size_t Count() const noexcept { return Arguments.Count(); }
    /// The run-time type of each argument's value, null for a null value; valid once the arguments are evaluated.
    [[nodiscard]] virtual std::vector<TypeRef> GetArgumentTypes() const;
    [[nodiscard]] std::vector<SyntaxNode*> GetChildren() const override;

    SyntaxToken* OpenToken;
    SeparatedSyntaxList<ArgumentSyntax> Arguments;
    SyntaxToken* CloseToken;

    ArgumentListSyntax(SyntaxTree& tree, SyntaxToken* open, SeparatedSyntaxList<ArgumentSyntax> arguments,
                       SyntaxToken* close);
};

class ParenthesisedArgumentListSyntax final : public ArgumentListSyntax {
public:
    using ArgumentListSyntax::ArgumentListSyntax;
    [[nodiscard]] SyntaxType Type() const noexcept override { return SyntaxType::ArgumentList; }
};

class GenericArgumentListSyntax final : public ArgumentListSyntax {
public:
    using ArgumentListSyntax::ArgumentListSyntax;
    [[nodiscard]] SyntaxType Type() const noexcept override { return SyntaxType::GenericArgumentList; }
    /// The first type that each argument names; fails for an argument that names none.
    [[nodiscard]] std::vector<TypeRef> GetArgumentTypes() const override;
};

class IdentifierNameSyntax final : public ExpressionSyntax {
public:
    IdentifierNameSyntax(SyntaxTree& tree, SyntaxToken* identifier);
    [[nodiscard]] SyntaxType Type() const noexcept override { return SyntaxType::IdentifierName; }
    [[nodiscard]] std::vector<SyntaxNode*> GetChildren() const override { return {Identifier}; }
    [[nodiscard]] std::optional<std::string> Text() const override { return Identifier->Text; }
    void SetText(std::string text) { Identifier->Text = std::move(text); }

    SyntaxToken* Identifier;
};

class LiteralExpressionSyntax final : public ExpressionSyntax {
public:
    LiteralExpressionSyntax(SyntaxTree& tree, SyntaxToken* token);
    [[nodiscard]] SyntaxType Type() const noexcept override { return LiteralSyntaxToken->Type(); }
    [[nodiscard]] std::vector<SyntaxNode*> GetChildren() const override { return {LiteralSyntaxToken}; }
    /// Always the token's own value, whatever is written to this node.
    [[nodiscard]] const Object& Value() const override { return LiteralSyntaxToken->Value(); }

    SyntaxToken* LiteralSyntaxToken;
};

class KeywordExpressionSyntax final : public ExpressionSyntax {
public:
    KeywordExpressionSyntax(SyntaxTree& tree, SyntaxToken* keyword);
    [[nodiscard]] SyntaxType Type() const noexcept override { return SyntaxType::KeywordExpression; }
    [[nodiscard]] std::vector<SyntaxNode*> GetChildren() const override { return {KeywordToken}; }

    SyntaxToken* KeywordToken;
};

class UnaryExpressionSyntax final : public ExpressionSyntax {
public:
    UnaryExpressionSyntax(SyntaxTree& tree, SyntaxToken* op, ExpressionSyntax* operand);
    [[nodiscard]] SyntaxType Type() const noexcept override { return SyntaxType::UnaryExpression; }
    [[nodiscard]] std::vector<SyntaxNode*> GetChildren() const override { return {Operator, Operand}; }

    SyntaxToken* Operator;
    ExpressionSyntax* Operand;
};

class BinaryExpressionSyntax final : public ExpressionSyntax {
public:
    BinaryExpressionSyntax(SyntaxTree& tree, ExpressionSyntax* left, SyntaxToken* op, ExpressionSyntax* right);
    [[nodiscard]] SyntaxType Type() const noexcept override { return SyntaxType::BinaryExpression; }
    [[nodiscard]] std::vector<SyntaxNode*> GetChildren() const override { return {Left, Operator, Right}; }

    ExpressionSyntax* Left;
    SyntaxToken* Operator;
    ExpressionSyntax* Right;
};

class MemberAccessExpressionSyntax final : public ExpressionSyntax {
public:
    MemberAccessExpressionSyntax(SyntaxTree& tree, ExpressionSyntax* expression, SyntaxToken* dot,
                                 IdentifierNameSyntax* name);
    [[nodiscard]] SyntaxType Type() const noexcept override { return SyntaxType::MemberAccessExpression; }
    [[nodiscard]] std::vector<SyntaxNode*> GetChildren() const override { return {Expression, OperatorToken, Name}; }
    [[nodiscard]] std::optional<std::string> Text() const override;

    ExpressionSyntax* Expression;
    SyntaxToken* OperatorToken;
    IdentifierNameSyntax* Name;
};

class InvocationExpressionSyntax : public ExpressionSyntax {
public:
    InvocationExpressionSyntax(SyntaxTree& tree, ExpressionSyntax* expression,
                               ParenthesisedArgumentListSyntax* arguments);
    [[nodiscard]] SyntaxType Type() const noexcept override { return SyntaxType::InvocationExpression; }
    [[nodiscard]] std::vector<SyntaxNode*> GetChildren() const override {
        return {Expression, ParenthesisedArgumentList};
    }
    [[nodiscard]] std::vector<TypeRef> GetArgumentTypes() const {
        return ParenthesisedArgumentList->GetArgumentTypes();
    }

    ExpressionSyntax* Expression;
    ParenthesisedArgumentListSyntax* ParenthesisedArgumentList;
};

class GenericInvocationExpressionSyntax final : public InvocationExpressionSyntax {
public:
    GenericInvocationExpressionSyntax(SyntaxTree& tree, ExpressionSyntax* expression,
                                      GenericArgumentListSyntax* generic, ParenthesisedArgumentListSyntax* arguments);
    [[nodiscard]] SyntaxType Type() const noexcept override { return SyntaxType::GenericInvocationExpression; }
    [[nodiscard]] std::vector<SyntaxNode*> GetChildren() const override {
        return {Expression, GenericArgumentList, ParenthesisedArgumentList};
    }
    [[nodiscard]] std::vector<TypeRef> GetGenericArgumentTypes() const {
        return GenericArgumentList->GetArgumentTypes();
    }

    GenericArgumentListSyntax* GenericArgumentList;
};

class ConstructorExpressionSyntax final : public ExpressionSyntax {
public:
    ConstructorExpressionSyntax(SyntaxTree& tree, KeywordExpressionSyntax* keyword, InvocationExpressionSyntax* method);
    [[nodiscard]] SyntaxType Type() const noexcept override { return SyntaxType::ConstructorExpression; }
    [[nodiscard]] std::vector<SyntaxNode*> GetChildren() const override { return {New, MethodExpression}; }

    [[nodiscard]] ExpressionSyntax* TypeExpression() const { return MethodExpression->Expression; }
    [[nodiscard]] ParenthesisedArgumentListSyntax* ArgumentList() const {
        return MethodExpression->ParenthesisedArgumentList;
    }
    [[nodiscard]] GenericArgumentListSyntax* GenericArgumentList() const;
    [[nodiscard]] std::vector<TypeRef> GetArgumentTypes() const { return ArgumentList()->GetArgumentTypes(); }
    /// Renames the constructed type to its generic form: List with one type argument becomes List`1.
    void ResolveGenericTypeName();

    KeywordExpressionSyntax* New;
    /// Null when what follows `new` is no call.
    InvocationExpressionSyntax* MethodExpression;
};

class IndexAccessExpressionSyntax final : public ExpressionSyntax {
public:
    IndexAccessExpressionSyntax(SyntaxTree& tree, ExpressionSyntax* expression, SyntaxToken* open,
                                ExpressionSyntax* key, SyntaxToken* close);
    [[nodiscard]] SyntaxType Type() const noexcept override { return SyntaxType::IndexAccessExpression; }
    [[nodiscard]] std::vector<SyntaxNode*> GetChildren() const override {
        return {Expression, OpenSquareBracket, Key, CloseSquareBracket};
    }

    ExpressionSyntax* Expression;
    SyntaxToken* OpenSquareBracket;
    ExpressionSyntax* Key;
    SyntaxToken* CloseSquareBracket;
};

class AssignmentExpressionSyntax final : public ExpressionSyntax {
public:
    AssignmentExpressionSyntax(SyntaxTree& tree, ExpressionSyntax* left, SyntaxToken* equals, ExpressionSyntax* right);
    [[nodiscard]] SyntaxType Type() const noexcept override { return SyntaxType::AssignmentExpression; }
    [[nodiscard]] std::vector<SyntaxNode*> GetChildren() const override { return {Left, EqualsToken, Right}; }

    ExpressionSyntax* Left;
    SyntaxToken* EqualsToken;
    ExpressionSyntax* Right;
};

class TypeOfExpressionSyntax final : public ExpressionSyntax {
public:
    TypeOfExpressionSyntax(SyntaxTree& tree, KeywordExpressionSyntax* keyword, SyntaxToken* open,
                           ExpressionSyntax* type, SyntaxToken* close);
    [[nodiscard]] SyntaxType Type() const noexcept override { return SyntaxType::TypeOfExpression; }
    [[nodiscard]] std::vector<SyntaxNode*> GetChildren() const override {
        return {TypeOfKeywordToken, OpenParenthesisToken, TypeExpression, CloseParenthesisToken};
    }

    KeywordExpressionSyntax* TypeOfKeywordToken;
    SyntaxToken* OpenParenthesisToken;
    ExpressionSyntax* TypeExpression;
    SyntaxToken* CloseParenthesisToken;
};

class DeclarationExpressionSyntax final : public ExpressionSyntax {
public:
    DeclarationExpressionSyntax(SyntaxTree& tree, KeywordExpressionSyntax* keyword,
                                AssignmentExpressionSyntax* assignment);
    [[nodiscard]] SyntaxType Type() const noexcept override { return SyntaxType::DeclarationExpression; }
    [[nodiscard]] std::vector<SyntaxNode*> GetChildren() const override {
        return {VarKeywordToken, AssignmentExpression};
    }
    [[nodiscard]] std::optional<std::string> VariableName() const;

    KeywordExpressionSyntax* VarKeywordToken;
    /// Null when `var` is not followed by an assignment.
    AssignmentExpressionSyntax* AssignmentExpression;
};

class UsingExpressionSyntax final : public ExpressionSyntax {
public:
    UsingExpressionSyntax(SyntaxTree& tree, KeywordExpressionSyntax* keyword, ExpressionSyntax* name);
    [[nodiscard]] SyntaxType Type() const noexcept override { return SyntaxType::UsingExpression; }
    [[nodiscard]] std::vector<SyntaxNode*> GetChildren() const override { return {UsingKeywordToken, Expression}; }

    KeywordExpressionSyntax* UsingKeywordToken;
    ExpressionSyntax* Expression;
};

class OutExpressionSyntax final : public ExpressionSyntax {
public:
    OutExpressionSyntax(SyntaxTree& tree, KeywordExpressionSyntax* keyword, IdentifierNameSyntax* identifier);
    [[nodiscard]] SyntaxType Type() const noexcept override { return SyntaxType::OutExpression; }
    [[nodiscard]] std::vector<SyntaxNode*> GetChildren() const override { return {OutKeyword, Identifier}; }

    KeywordExpressionSyntax* OutKeyword;
    IdentifierNameSyntax* Identifier;
};

class StringInterpolationExpressionSyntax final : public ExpressionSyntax {
public:
    StringInterpolationExpressionSyntax(SyntaxTree& tree, SyntaxToken* dollar, LiteralExpressionSyntax* literal);
    [[nodiscard]] SyntaxType Type() const noexcept override { return SyntaxType::StringInterpolationExpression; }
    [[nodiscard]] std::vector<SyntaxNode*> GetChildren() const override { return {DollarToken, StringLiteral}; }

    SyntaxToken* DollarToken;
    /// Null when what follows the dollar is no literal.
    LiteralExpressionSyntax* StringLiteral;
};

/// The language's fixed tables.
struct SyntaxDefinition {
    [[nodiscard]] static std::optional<SyntaxType> TryGetKeywordSyntaxType(std::string_view text);
    /// "string", "int", "float", "long" and "double".
    [[nodiscard]] static TypeRef TryGetTypeKeyword(std::string_view text);
    /// 0 for a kind that is no binary operator.
    [[nodiscard]] static int GetBinaryOperatorPriority(SyntaxType type) noexcept;
};

/// Splits a text into tokens, one at a time.
class Lexer {
public:
    explicit Lexer(SyntaxTree& tree);
    /// After the end, every call gives another end-of-file token at the same place.
    SyntaxToken* NextToken();
    /// The UTF-16 unit at the position plus `offset`, or NUL past the end.
    [[nodiscard]] char16_t Peek(int offset) const noexcept;
    [[nodiscard]] char16_t Current() const noexcept { return Peek(0); }

private:
    void ReadToken();
    void ReadString();
    void ReadNumber();
    void ReadIdentifierOrKeyword();
    void SkipWhiteSpace();
    int32_t Advance(int32_t offset) noexcept;
    int32_t Advance(SyntaxType type) noexcept;

    SyntaxTree& m_Tree;
    std::u16string m_Text;
    int32_t m_Position = 0;
    SyntaxType m_Type = SyntaxType::Invalid;
    Object m_Value;
    std::u16string m_Builder;
};

class Parser {
public:
    explicit Parser(SyntaxTree& tree);
    [[nodiscard]] ExpressionSyntax* Parse();

    [[nodiscard]] const std::vector<SyntaxToken*>& Tokens() const noexcept { return m_Tokens; }
    [[nodiscard]] SyntaxToken* PeekToken(size_t offset) const noexcept;
    [[nodiscard]] SyntaxToken* CurrentToken() const noexcept { return PeekToken(0); }
    SyntaxToken* EatToken() noexcept;
    SyntaxToken* ExpectToken(SyntaxType type);

private:
    ExpressionSyntax* ParseExpression(int parentPriority);
    ExpressionSyntax* ParseTerm();
    ExpressionSyntax* ParsePostfixTerm();
    ExpressionSyntax* ParsePostfix(ExpressionSyntax* expression);
    template <class List>
    List* ParseArgumentList(SyntaxType open, SyntaxType close);

    std::vector<SyntaxToken*> m_Tokens;
    SyntaxTree& m_Tree;
    size_t m_Position = 0;
    int m_Recursion = 0;
};

/// One parsed expression. It owns its nodes; their `Tree()` points back here, so it never moves.
class SyntaxTree {
public:
    /// Throws SyntaxErrorException.
    [[nodiscard]] static std::unique_ptr<SyntaxTree> Parse(std::string text);
    explicit SyntaxTree(std::string text);
    SyntaxTree(const SyntaxTree&) = delete;
    SyntaxTree& operator=(const SyntaxTree&) = delete;

    [[nodiscard]] ExpressionSyntax* Root() const noexcept { return m_Root; }
    [[nodiscard]] const std::string& Text() const noexcept { return m_Text; }
    [[nodiscard]] const std::vector<SyntaxToken*>& Tokens() const noexcept { return m_Parser->Tokens(); }
    /// Null for the root; throws KeyNotFoundException for a node of another tree.
    [[nodiscard]] SyntaxNode* GetParent(const SyntaxNode& node);

    /// Makes a node owned by this tree. Throws SyntaxErrorException when it would be nested too deep.
    template <class T, class... Args>
    T* Make(Args&&... args) {
        auto node = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T* made = node.get();
        int depth = 0;
        for (const SyntaxNode* child : made->GetChildren()) {
            depth = child ? std::max(depth, child->Depth()) : depth;
        }
        made->SetDepth(depth + 1);
        if (depth + 1 > MaxDepth) {
            ThrowTooDeep();
        }
        m_Nodes.push_back(std::move(node));
        return made;
    }

    [[noreturn]] static void ThrowTooDeep();

    /// Empties the value slots the evaluator filled in its walk. A kept tree holds nothing but its text then: every
    /// node that named a long text would otherwise keep a copy of it, uncounted by the cap on what variables keep.
    void ForgetValues() noexcept;

private:
    std::string m_Text;
    std::deque<std::unique_ptr<SyntaxNode>> m_Nodes;
    std::unique_ptr<Parser> m_Parser;
    ExpressionSyntax* m_Root = nullptr;
    std::optional<std::unordered_map<const SyntaxNode*, SyntaxNode*>> m_Parents;
};

} // namespace Vexar::Syntax
