#include "devtools/vexar/Syntax.h"

#include "base/text/Utf.h"

#include <unicode/uchar.h>

#include <array>
#include <charconv>
#include <cmath>

namespace Vexar::Syntax {
namespace {

constexpr std::array<std::string_view, 52> Names{"Invalid",
                                                 "WhitespaceToken",
                                                 "PlusToken",
                                                 "MinusToken",
                                                 "MultiplyToken",
                                                 "DivideToken",
                                                 "CommaToken",
                                                 "SemicolonToken",
                                                 "DotToken",
                                                 "DollarToken",
                                                 "OpenParenthesisToken",
                                                 "CloseParenthesisToken",
                                                 "OpenAngleBracketToken",
                                                 "CloseAngleBracketToken",
                                                 "OpenSquareBracketToken",
                                                 "CloseSquareBracketToken",
                                                 "EqualsToken",
                                                 "EqualsEqualsToken",
                                                 "IdentifierToken",
                                                 "BackquoteToken",
                                                 "PipeToken",
                                                 "StringLiteral",
                                                 "IntLiteral",
                                                 "FloatLiteral",
                                                 "LongLiteral",
                                                 "NewKeyword",
                                                 "TrueKeyword",
                                                 "FalseKeyword",
                                                 "TypeOfKeyword",
                                                 "VarKeyword",
                                                 "NullKeyword",
                                                 "UsingKeyword",
                                                 "OutKeyword",
                                                 "Argument",
                                                 "ArgumentList",
                                                 "GenericArgumentList",
                                                 "IdentifierName",
                                                 "InvocationExpression",
                                                 "ConstructorExpression",
                                                 "GenericInvocationExpression",
                                                 "IndexAccessExpression",
                                                 "UnaryExpression",
                                                 "BinaryExpression",
                                                 "MemberAccessExpression",
                                                 "AssignmentExpression",
                                                 "TypeOfExpression",
                                                 "KeywordExpression",
                                                 "DeclarationExpression",
                                                 "UsingExpression",
                                                 "OutExpression",
                                                 "StringInterpolationExpression",
                                                 "EndOfFile"};

[[noreturn]] void Fail(std::string message) {
    throw SyntaxErrorException(std::move(message));
}

// Text is read in UTF-16 units, so that positions count them and a lone surrogate is no letter.
bool IsWhiteSpace(char16_t unit) {
    return u_isUWhiteSpace(unit) || unit == 0x85;
}
bool IsLetter(char16_t unit) {
    return u_isalpha(unit) && !(unit >= 0xD800 && unit <= 0xDFFF);
}
bool IsDigit(char16_t unit) {
    return u_isdigit(unit) && !(unit >= 0xD800 && unit <= 0xDFFF);
}

template <class T>
std::optional<T> ParseAscii(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? std::optional<T>(value) : std::nullopt;
}

} // namespace

std::string_view NameOf(SyntaxType type) {
    const auto index = static_cast<size_t>(type);
    return index < Names.size() ? Names[index] : std::string_view("Invalid");
}

SyntaxNode* SyntaxNode::Parent() const {
    return m_Tree->GetParent(*this);
}

std::string SyntaxToken::ToString() const {
    std::string value = "~";
    if (!Value().IsNull()) {
        value = ToText(Value());
    }
    return "(" + std::string(NameOf(m_Type)) + ", " + Text + ", " + value + ")";
}

ArgumentSyntax::ArgumentSyntax(SyntaxTree& tree, ExpressionSyntax* expression)
    : SyntaxNode(tree), Expression(expression) {}

ArgumentListSyntax::ArgumentListSyntax(SyntaxTree& tree, SyntaxToken* open,
                                       SeparatedSyntaxList<ArgumentSyntax> arguments, SyntaxToken* close)
    : SyntaxNode(tree), OpenToken(open), Arguments(std::move(arguments)), CloseToken(close) {}

std::vector<SyntaxNode*> ArgumentListSyntax::GetChildren() const {
    std::vector<SyntaxNode*> children{OpenToken};
    std::ranges::copy(Arguments.GetWithSeparators(), std::back_inserter(children));
    children.push_back(CloseToken);
    return children;
}

std::vector<TypeRef> ArgumentListSyntax::GetArgumentTypes() const {
    std::vector<TypeRef> types;
    for (size_t i = 0; i < Count(); ++i) {
        types.push_back(Arguments[i]->Expression->Value().GetType());
    }
    return types;
}

std::vector<TypeRef> GenericArgumentListSyntax::GetArgumentTypes() const {
    std::vector<TypeRef> types;
    for (size_t i = 0; i < Count(); ++i) {
        const auto& record = Arguments[i]->Expression->TypeOrNamespace;
        if (!record || record->Types.empty()) {
            throw NoLoadedTypeException(Arguments[i]->Expression->Text().value_or(""));
        }
        types.push_back(record->Types.front());
    }
    return types;
}

IdentifierNameSyntax::IdentifierNameSyntax(SyntaxTree& tree, SyntaxToken* identifier)
    : ExpressionSyntax(tree), Identifier(identifier) {}

LiteralExpressionSyntax::LiteralExpressionSyntax(SyntaxTree& tree, SyntaxToken* token)
    : ExpressionSyntax(tree), LiteralSyntaxToken(token) {}

KeywordExpressionSyntax::KeywordExpressionSyntax(SyntaxTree& tree, SyntaxToken* keyword)
    : ExpressionSyntax(tree), KeywordToken(keyword) {}

UnaryExpressionSyntax::UnaryExpressionSyntax(SyntaxTree& tree, SyntaxToken* op, ExpressionSyntax* operand)
    : ExpressionSyntax(tree), Operator(op), Operand(operand) {}

BinaryExpressionSyntax::BinaryExpressionSyntax(SyntaxTree& tree, ExpressionSyntax* left, SyntaxToken* op,
                                               ExpressionSyntax* right)
    : ExpressionSyntax(tree), Left(left), Operator(op), Right(right) {}

MemberAccessExpressionSyntax::MemberAccessExpressionSyntax(SyntaxTree& tree, ExpressionSyntax* expression,
                                                           SyntaxToken* dot, IdentifierNameSyntax* name)
    : ExpressionSyntax(tree), Expression(expression), OperatorToken(dot), Name(name) {}

std::optional<std::string> MemberAccessExpressionSyntax::Text() const {
    return Expression->Text().value_or("") + "." + Name->Text().value_or("");
}

InvocationExpressionSyntax::InvocationExpressionSyntax(SyntaxTree& tree, ExpressionSyntax* expression,
                                                       ParenthesisedArgumentListSyntax* arguments)
    : ExpressionSyntax(tree), Expression(expression), ParenthesisedArgumentList(arguments) {}

GenericInvocationExpressionSyntax::GenericInvocationExpressionSyntax(SyntaxTree& tree, ExpressionSyntax* expression,
                                                                     GenericArgumentListSyntax* generic,
                                                                     ParenthesisedArgumentListSyntax* arguments)
    : InvocationExpressionSyntax(tree, expression, arguments), GenericArgumentList(generic) {}

ConstructorExpressionSyntax::ConstructorExpressionSyntax(SyntaxTree& tree, KeywordExpressionSyntax* keyword,
                                                         InvocationExpressionSyntax* method)
    : ExpressionSyntax(tree), New(keyword), MethodExpression(method) {}

GenericArgumentListSyntax* ConstructorExpressionSyntax::GenericArgumentList() const {
    const auto* generic = dynamic_cast<const GenericInvocationExpressionSyntax*>(MethodExpression);
    return generic ? generic->GenericArgumentList : nullptr;
}

void ConstructorExpressionSyntax::ResolveGenericTypeName() {
    IdentifierNameSyntax* name = dynamic_cast<IdentifierNameSyntax*>(TypeExpression());
    if (auto* member = dynamic_cast<MemberAccessExpressionSyntax*>(TypeExpression())) {
        name = member->Name;
    }
    if (name != nullptr && GenericArgumentList() != nullptr) {
        name->SetText(name->Text().value_or("") + "`" + std::to_string(GenericArgumentList()->Count()));
    }
}

IndexAccessExpressionSyntax::IndexAccessExpressionSyntax(SyntaxTree& tree, ExpressionSyntax* expression,
                                                         SyntaxToken* open, ExpressionSyntax* key, SyntaxToken* close)
    : ExpressionSyntax(tree), Expression(expression), OpenSquareBracket(open), Key(key), CloseSquareBracket(close) {}

AssignmentExpressionSyntax::AssignmentExpressionSyntax(SyntaxTree& tree, ExpressionSyntax* left, SyntaxToken* equals,
                                                       ExpressionSyntax* right)
    : ExpressionSyntax(tree), Left(left), EqualsToken(equals), Right(right) {}

TypeOfExpressionSyntax::TypeOfExpressionSyntax(SyntaxTree& tree, KeywordExpressionSyntax* keyword, SyntaxToken* open,
                                               ExpressionSyntax* type, SyntaxToken* close)
    : ExpressionSyntax(tree), TypeOfKeywordToken(keyword), OpenParenthesisToken(open), TypeExpression(type),
      CloseParenthesisToken(close) {}

DeclarationExpressionSyntax::DeclarationExpressionSyntax(SyntaxTree& tree, KeywordExpressionSyntax* keyword,
                                                         AssignmentExpressionSyntax* assignment)
    : ExpressionSyntax(tree), VarKeywordToken(keyword), AssignmentExpression(assignment) {}

std::optional<std::string> DeclarationExpressionSyntax::VariableName() const {
    return AssignmentExpression ? AssignmentExpression->Left->Text() : std::nullopt;
}

UsingExpressionSyntax::UsingExpressionSyntax(SyntaxTree& tree, KeywordExpressionSyntax* keyword, ExpressionSyntax* name)
    : ExpressionSyntax(tree), UsingKeywordToken(keyword), Expression(name) {}

OutExpressionSyntax::OutExpressionSyntax(SyntaxTree& tree, KeywordExpressionSyntax* keyword,
                                         IdentifierNameSyntax* identifier)
    : ExpressionSyntax(tree), OutKeyword(keyword), Identifier(identifier) {}

StringInterpolationExpressionSyntax::StringInterpolationExpressionSyntax(SyntaxTree& tree, SyntaxToken* dollar,
                                                                         LiteralExpressionSyntax* literal)
    : ExpressionSyntax(tree), DollarToken(dollar), StringLiteral(literal) {}

std::optional<SyntaxType> SyntaxDefinition::TryGetKeywordSyntaxType(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, SyntaxType>, 8> Keywords{{
        {"new", SyntaxType::NewKeyword},
        {"true", SyntaxType::TrueKeyword},
        {"false", SyntaxType::FalseKeyword},
        {"typeof", SyntaxType::TypeOfKeyword},
        {"null", SyntaxType::NullKeyword},
        {"var", SyntaxType::VarKeyword},
        {"using", SyntaxType::UsingKeyword},
        {"out", SyntaxType::OutKeyword},
    }};
    for (const auto& [keyword, type] : Keywords) {
        if (keyword == text) {
            return type;
        }
    }
    return std::nullopt;
}

TypeRef SyntaxDefinition::TryGetTypeKeyword(std::string_view text) {
    if (text == "string") {
        return &typeid(std::string);
    }
    if (text == "int") {
        return &typeid(int32_t);
    }
    if (text == "float") {
        return &typeid(float);
    }
    if (text == "long") {
        return &typeid(int64_t);
    }
    if (text == "double") {
        return &typeid(double);
    }
    return nullptr;
}

int SyntaxDefinition::GetBinaryOperatorPriority(SyntaxType type) noexcept {
    switch (type) {
    case SyntaxType::DotToken:
        return 6;
    case SyntaxType::MultiplyToken:
    case SyntaxType::DivideToken:
        return 5;
    case SyntaxType::PlusToken:
    case SyntaxType::MinusToken:
        return 4;
    case SyntaxType::PipeToken:
        return 3;
    default:
        return 0;
    }
}

Lexer::Lexer(SyntaxTree& tree) : m_Tree(tree), m_Text(Base::ToUtf16(tree.Text())) {}

char16_t Lexer::Peek(int offset) const noexcept {
    const int64_t index = int64_t(m_Position) + offset;
    return index >= 0 && index < int64_t(m_Text.size()) ? m_Text[size_t(index)] : u'\0';
}

int32_t Lexer::Advance(int32_t offset) noexcept {
    return std::exchange(m_Position, m_Position + offset);
}

int32_t Lexer::Advance(SyntaxType type) noexcept {
    m_Type = type;
    return Advance(1);
}

void Lexer::SkipWhiteSpace() {
    while (Current() != u'\0' && IsWhiteSpace(Current())) {
        Advance(1);
    }
}

SyntaxToken* Lexer::NextToken() {
    SkipWhiteSpace();
    const int32_t start = m_Position;
    ReadToken();
    std::string text = Base::ToUtf8(std::u16string_view(m_Text).substr(size_t(start), size_t(m_Position - start)));
    SkipWhiteSpace();
    return m_Tree.Make<SyntaxToken>(m_Type, start, std::move(text), std::move(m_Value));
}

void Lexer::ReadToken() {
    m_Type = SyntaxType::Invalid;
    m_Value = {};
    const char16_t current = Current();
    switch (current) {
    case u'\0':
        m_Type = SyntaxType::EndOfFile;
        return;
    case u'"':
        ReadString();
        return;
    case u'$':
        Advance(SyntaxType::DollarToken);
        return;
    case u'(':
        Advance(SyntaxType::OpenParenthesisToken);
        return;
    case u')':
        Advance(SyntaxType::CloseParenthesisToken);
        return;
    case u'*':
        Advance(SyntaxType::MultiplyToken);
        return;
    case u'+':
        Advance(SyntaxType::PlusToken);
        return;
    case u',':
        Advance(SyntaxType::CommaToken);
        return;
    case u'-':
        Advance(SyntaxType::MinusToken);
        return;
    case u'.':
        Advance(SyntaxType::DotToken);
        return;
    case u'/':
        Advance(SyntaxType::DivideToken);
        return;
    case u'<':
        Advance(SyntaxType::OpenAngleBracketToken);
        return;
    case u'>':
        Advance(SyntaxType::CloseAngleBracketToken);
        return;
    case u'[':
        Advance(SyntaxType::OpenSquareBracketToken);
        return;
    case u']':
        Advance(SyntaxType::CloseSquareBracketToken);
        return;
    case u'`':
        Advance(SyntaxType::BackquoteToken);
        return;
    case u'|':
        Advance(SyntaxType::PipeToken);
        return;
    case u'=':
        if (Peek(1) == u'=') {
            m_Type = SyntaxType::EqualsEqualsToken;
            Advance(2);
        } else {
            Advance(SyntaxType::EqualsToken);
        }
        return;
    default:
        break;
    }
    if (IsDigit(current)) {
        ReadNumber();
    } else if (current == u'_' || IsLetter(current)) {
        ReadIdentifierOrKeyword();
    } else {
        // The whole character, also when it takes two units, so that the message stays valid UTF-8 for the remote
        // tool that shows it.
        size_t next = size_t(m_Position);
        const char32_t character = Base::NextCodePoint(m_Text, next);
        std::string text;
        Base::AppendUtf8(text, Base::IsHighSurrogate(character) || Base::IsLowSurrogate(character)
                                   ? Base::ReplacementCharacter
                                   : character);
        Fail("Illegal character: " + text);
    }
}

void Lexer::ReadString() {
    Advance(1);
    m_Builder.clear();
    while (true) {
        const char16_t current = Current();
        if (current == u'\0' || current == u'\n' || current == u'\r') {
            Fail("Syntax Error: illegal string " + Base::ToUtf8(m_Builder));
        }
        if (current == u'"' && Peek(1) == u'"') {
            m_Builder.push_back(u'"');
            Advance(2);
        } else if (current == u'"') {
            Advance(1);
            m_Type = SyntaxType::StringLiteral;
            m_Value = Base::ToUtf8(m_Builder);
            return;
        } else {
            m_Builder.push_back(current);
            Advance(1);
        }
    }
}

void Lexer::ReadNumber() {
    const int32_t start = m_Position;
    bool point = false;
    while (IsDigit(Current()) || (Current() == u'.' && !point)) {
        point = point || Current() == u'.';
        Advance(1);
    }
    const std::string text =
        Base::ToUtf8(std::u16string_view(m_Text).substr(size_t(start), size_t(m_Position - start)));
    if (point) {
        // Read as a double first: a float beyond its range is an error, not an infinity.
        const std::optional<double> number = ParseAscii<double>(text.ends_with('.') ? text + "0" : text);
        if (!number || std::abs(*number) > double(std::numeric_limits<float>::max())) {
            Fail("Syntax Error: illegal float number " + text);
        }
        m_Type = SyntaxType::FloatLiteral;
        m_Value = static_cast<float>(*number);
    } else if (const auto small = ParseAscii<int32_t>(text)) {
        m_Type = SyntaxType::IntLiteral;
        m_Value = *small;
    } else if (const auto large = ParseAscii<int64_t>(text)) {
        m_Type = SyntaxType::LongLiteral;
        m_Value = *large;
    } else {
        Fail("Syntax Error: illegal number " + text);
    }
}

void Lexer::ReadIdentifierOrKeyword() {
    const int32_t start = m_Position;
    while (Current() == u'_' || IsLetter(Current()) || IsDigit(Current())) {
        Advance(1);
    }
    const std::string text =
        Base::ToUtf8(std::u16string_view(m_Text).substr(size_t(start), size_t(m_Position - start)));
    if (const auto keyword = SyntaxDefinition::TryGetKeywordSyntaxType(text)) {
        m_Type = *keyword;
        if (*keyword == SyntaxType::TrueKeyword || *keyword == SyntaxType::FalseKeyword) {
            m_Value = *keyword == SyntaxType::TrueKeyword;
        }
    } else {
        m_Type = SyntaxType::IdentifierToken;
    }
}

Parser::Parser(SyntaxTree& tree) : m_Tree(tree) {
    Lexer lexer(tree);
    while (true) {
        SyntaxToken* token = lexer.NextToken();
        if (token->Type() != SyntaxType::Invalid) {
            m_Tokens.push_back(token);
        }
        if (m_Tokens.size() > MaxTokens) {
            Fail("Syntax Error: expression longer than " + std::to_string(MaxTokens) + " tokens");
        }
        if (token->Type() == SyntaxType::EndOfFile) {
            break;
        }
    }
}

SyntaxToken* Parser::PeekToken(size_t offset) const noexcept {
    const size_t index = m_Position + offset;
    return index < m_Tokens.size() ? m_Tokens[index] : m_Tokens.back();
}

SyntaxToken* Parser::EatToken() noexcept {
    SyntaxToken* token = CurrentToken();
    ++m_Position;
    return token;
}

SyntaxToken* Parser::ExpectToken(SyntaxType type) {
    if (CurrentToken()->Type() == type) {
        return EatToken();
    }
    Fail("Syntax Error: unexpected token '" + CurrentToken()->Text + "' while " + std::string(NameOf(type)) +
         " expected");
}

ExpressionSyntax* Parser::Parse() {
    return ParseExpression(0);
}

namespace {

/// Counts the parser's own recursion, which can run ahead of the depth of the nodes it has made.
class RecursionGuard {
public:
    explicit RecursionGuard(int& depth) : m_Depth(depth) {
        if (++m_Depth > 2 * MaxDepth) {
            --m_Depth;
            SyntaxTree::ThrowTooDeep();
        }
    }
    RecursionGuard(const RecursionGuard&) = delete;
    RecursionGuard& operator=(const RecursionGuard&) = delete;
    ~RecursionGuard() { --m_Depth; }

private:
    int& m_Depth;
};

} // namespace

ExpressionSyntax* Parser::ParseExpression(int parentPriority) {
    const RecursionGuard guard(m_Recursion);
    ExpressionSyntax* left = ParsePostfixTerm();
    while (true) {
        const int priority = SyntaxDefinition::GetBinaryOperatorPriority(CurrentToken()->Type());
        // Equal operators group to the left: the right side takes only tighter ones.
        if (priority == 0 || priority <= parentPriority) {
            return left;
        }
        SyntaxToken* op = EatToken();
        ExpressionSyntax* right = ParseExpression(priority);
        left = m_Tree.Make<BinaryExpressionSyntax>(left, op, right);
    }
}

ExpressionSyntax* Parser::ParsePostfixTerm() {
    const RecursionGuard guard(m_Recursion);
    return ParsePostfix(ParseTerm());
}

ExpressionSyntax* Parser::ParseTerm() {
    switch (CurrentToken()->Type()) {
    case SyntaxType::MinusToken:
    case SyntaxType::BackquoteToken: {
        SyntaxToken* op = EatToken();
        return m_Tree.Make<UnaryExpressionSyntax>(op, ParsePostfixTerm());
    }
    case SyntaxType::DollarToken: {
        SyntaxToken* dollar = EatToken();
        return m_Tree.Make<StringInterpolationExpressionSyntax>(
            dollar, dynamic_cast<LiteralExpressionSyntax*>(ParsePostfixTerm()));
    }
    case SyntaxType::IdentifierToken:
        return m_Tree.Make<IdentifierNameSyntax>(EatToken());
    case SyntaxType::StringLiteral:
    case SyntaxType::IntLiteral:
    case SyntaxType::FloatLiteral:
    case SyntaxType::LongLiteral:
    case SyntaxType::TrueKeyword:
    case SyntaxType::FalseKeyword:
    case SyntaxType::NullKeyword:
        return m_Tree.Make<LiteralExpressionSyntax>(EatToken());
    case SyntaxType::NewKeyword:
    case SyntaxType::TypeOfKeyword:
    case SyntaxType::VarKeyword:
    case SyntaxType::UsingKeyword:
        return m_Tree.Make<KeywordExpressionSyntax>(EatToken());
    case SyntaxType::OutKeyword: {
        auto* keyword = m_Tree.Make<KeywordExpressionSyntax>(EatToken());
        auto* name = m_Tree.Make<IdentifierNameSyntax>(ExpectToken(SyntaxType::IdentifierToken));
        return m_Tree.Make<OutExpressionSyntax>(keyword, name);
    }
    default:
        Fail("Syntax Error: Unexpected token " + CurrentToken()->ToString());
    }
}

ExpressionSyntax* Parser::ParsePostfix(ExpressionSyntax* expression) {
    while (true) {
        if (auto* keyword = dynamic_cast<KeywordExpressionSyntax*>(expression)) {
            switch (keyword->KeywordToken->Type()) {
            case SyntaxType::NewKeyword:
                expression = m_Tree.Make<ConstructorExpressionSyntax>(
                    keyword, dynamic_cast<InvocationExpressionSyntax*>(ParsePostfixTerm()));
                break;
            case SyntaxType::TypeOfKeyword: {
                SyntaxToken* open = ExpectToken(SyntaxType::OpenParenthesisToken);
                ExpressionSyntax* type = ParsePostfixTerm();
                SyntaxToken* close = ExpectToken(SyntaxType::CloseParenthesisToken);
                expression = m_Tree.Make<TypeOfExpressionSyntax>(keyword, open, type, close);
                break;
            }
            case SyntaxType::VarKeyword:
                expression = m_Tree.Make<DeclarationExpressionSyntax>(
                    keyword, dynamic_cast<AssignmentExpressionSyntax*>(ParsePostfixTerm()));
                break;
            default:
                expression = m_Tree.Make<UsingExpressionSyntax>(keyword, ParsePostfixTerm());
                break;
            }
        }
        switch (CurrentToken()->Type()) {
        case SyntaxType::DotToken: {
            SyntaxToken* dot = EatToken();
            auto* name = m_Tree.Make<IdentifierNameSyntax>(ExpectToken(SyntaxType::IdentifierToken));
            expression = m_Tree.Make<MemberAccessExpressionSyntax>(expression, dot, name);
            break;
        }
        case SyntaxType::OpenParenthesisToken: {
            auto* arguments = ParseArgumentList<ParenthesisedArgumentListSyntax>(SyntaxType::OpenParenthesisToken,
                                                                                 SyntaxType::CloseParenthesisToken);
            expression = m_Tree.Make<InvocationExpressionSyntax>(expression, arguments);
            break;
        }
        case SyntaxType::OpenAngleBracketToken: {
            auto* generic = ParseArgumentList<GenericArgumentListSyntax>(SyntaxType::OpenAngleBracketToken,
                                                                         SyntaxType::CloseAngleBracketToken);
            auto* arguments = ParseArgumentList<ParenthesisedArgumentListSyntax>(SyntaxType::OpenParenthesisToken,
                                                                                 SyntaxType::CloseParenthesisToken);
            expression = m_Tree.Make<GenericInvocationExpressionSyntax>(expression, generic, arguments);
            break;
        }
        case SyntaxType::OpenSquareBracketToken: {
            SyntaxToken* open = EatToken();
            ExpressionSyntax* key = ParsePostfixTerm();
            SyntaxToken* close = ExpectToken(SyntaxType::CloseSquareBracketToken);
            expression = m_Tree.Make<IndexAccessExpressionSyntax>(expression, open, key, close);
            break;
        }
        case SyntaxType::EqualsToken: {
            SyntaxToken* equals = EatToken();
            // Assignment groups to the right: its right side is a whole expression.
            expression = m_Tree.Make<AssignmentExpressionSyntax>(expression, equals, ParseExpression(0));
            break;
        }
        default:
            return expression;
        }
    }
}

template <class List>
List* Parser::ParseArgumentList(SyntaxType open, SyntaxType close) {
    const RecursionGuard guard(m_Recursion);
    SyntaxToken* openToken = ExpectToken(open);
    std::vector<SyntaxNode*> nodes;
    while (CurrentToken()->Type() != close && CurrentToken()->Type() != SyntaxType::EndOfFile) {
        nodes.push_back(m_Tree.Make<ArgumentSyntax>(ParseExpression(0)));
        if (CurrentToken()->Type() != SyntaxType::CommaToken) {
            break;
        }
        nodes.push_back(EatToken());
    }
    SyntaxToken* closeToken = ExpectToken(close);
    return m_Tree.Make<List>(openToken, SeparatedSyntaxList<ArgumentSyntax>(std::move(nodes)), closeToken);
}

std::unique_ptr<SyntaxTree> SyntaxTree::Parse(std::string text) {
    return std::make_unique<SyntaxTree>(std::move(text));
}

SyntaxTree::SyntaxTree(std::string text) : m_Text(std::move(text)) {
    m_Parser = std::make_unique<Parser>(*this);
    m_Root = m_Parser->Parse();
}

void SyntaxTree::ThrowTooDeep() {
    Fail("Syntax Error: expression nested deeper than " + std::to_string(MaxDepth) + " levels");
}

void SyntaxTree::ForgetValues() noexcept {
    for (const std::unique_ptr<SyntaxNode>& node : m_Nodes) {
        node->m_Value = Object();
    }
}

SyntaxNode* SyntaxTree::GetParent(const SyntaxNode& node) {
    if (!m_Parents) {
        m_Parents.emplace();
        std::vector<SyntaxNode*> pending{m_Root};
        (*m_Parents)[m_Root] = nullptr;
        while (!pending.empty()) {
            SyntaxNode* parent = pending.back();
            pending.pop_back();
            for (SyntaxNode* child : parent->GetChildren()) {
                if (child != nullptr) {
                    (*m_Parents)[child] = parent;
                    pending.push_back(child);
                }
            }
        }
    }
    const auto found = m_Parents->find(&node);
    if (found == m_Parents->end()) {
        throw Base::KeyNotFoundException("The node is not part of this tree.");
    }
    return found->second;
}

} // namespace Vexar::Syntax
