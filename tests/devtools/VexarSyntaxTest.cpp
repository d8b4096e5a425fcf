#include "devtools/vexar/Syntax.h"

#include <gtest/gtest.h>

namespace {

using namespace Vexar;
using namespace Vexar::Syntax;

std::string SyntaxError(const std::string& text) {
    try {
        static_cast<void>(SyntaxTree::Parse(text));
    } catch (const SyntaxErrorException& error) {
        return error.Message();
    }
    return "no error";
}

std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> tokens;
    const SyntaxTree tree(text);
    for (const SyntaxToken* token : tree.Tokens()) {
        tokens.push_back(token->ToString() + "@" + std::to_string(token->Position));
    }
    return tokens;
}

/// The tree in prefix form, to show how it groups.
std::string Shape(const SyntaxNode* node) {
    if (node == nullptr) {
        return "_";
    }
    if (const auto* token = dynamic_cast<const SyntaxToken*>(node)) {
        return token->Text;
    }
    std::string text = "(" + std::string(NameOf(node->Type()));
    for (const SyntaxNode* child : node->GetChildren()) {
        text += " " + Shape(child);
    }
    return text + ")";
}

TEST(VexarLexer, SplitsTextIntoTokensWithUtf16Positions) {
    EXPECT_EQ(Tokens("a==b"), (std::vector<std::string>{"(IdentifierToken, a, ~)@0", "(EqualsEqualsToken, ==, ~)@1",
                                                        "(IdentifierToken, b, ~)@3", "(EndOfFile, , ~)@4"}));
    EXPECT_EQ(Tokens(" 12ab 1.2.3 "), (std::vector<std::string>{"(IntLiteral, 12, 12)@1", "(IdentifierToken, ab, ~)@3",
                                                                "(FloatLiteral, 1.2, 1.2)@6", "(DotToken, ., ~)@9",
                                                                "(IntLiteral, 3, 3)@10", "(EndOfFile, , ~)@12"}));
    EXPECT_EQ(Tokens("2147483647 2147483648 1. true True NULL"),
              (std::vector<std::string>{"(IntLiteral, 2147483647, 2147483647)@0",
                                        "(LongLiteral, 2147483648, 2147483648)@11", "(FloatLiteral, 1., 1)@22",
                                        "(TrueKeyword, true, True)@25", "(IdentifierToken, True, ~)@30",
                                        "(IdentifierToken, NULL, ~)@35", "(EndOfFile, , ~)@39"}));
    // A letter outside the basic plane is two UTF-16 units; a letter with an accent is one.
    EXPECT_EQ(Tokens("\"\xF0\x9F\x98\x80\" \xC3\xA9t\xC3\xA9"),
              (std::vector<std::string>{"(StringLiteral, \"\xF0\x9F\x98\x80\", \xF0\x9F\x98\x80)@0",
                                        "(IdentifierToken, \xC3\xA9t\xC3\xA9, ~)@5", "(EndOfFile, , ~)@8"}));
    EXPECT_EQ(Tokens(std::string("a\0b", 3)),
              (std::vector<std::string>{"(IdentifierToken, a, ~)@0", "(EndOfFile, , ~)@1"}));
    EXPECT_EQ(Tokens("-5"),
              (std::vector<std::string>{"(MinusToken, -, ~)@0", "(IntLiteral, 5, 5)@1", "(EndOfFile, , ~)@2"}));
}

TEST(VexarLexer, KeepsDoubledQuotesInTheTokenTextOnly) {
    const SyntaxTree tree(R"("a""b\c")");
    EXPECT_EQ(tree.Tokens()[0]->Text, R"("a""b\c")");
    EXPECT_EQ(*tree.Tokens()[0]->Value().Get<std::string>(), R"(a"b\c)");
}

TEST(VexarLexer, RefusesWhatItCannotRead) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"a;", "Illegal character: ;"},
        {"a\U0001F600", "Illegal character: \U0001F600"},
        {"\xED\xA0\xBD", "Illegal character: \uFFFD"},
        {"\"abc", "Syntax Error: illegal string abc"},
        {"\"ab\ncd\"", "Syntax Error: illegal string ab"},
        {"9223372036854775808", "Syntax Error: illegal number 9223372036854775808"},
        {"1" + std::string(50, '0') + ".5", "Syntax Error: illegal float number 1" + std::string(50, '0') + ".5"},
        {"\xD9\xA3", "Syntax Error: illegal number \xD9\xA3"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(SyntaxError(text), message) << text;
    }
}

TEST(VexarParser, GroupsEqualOperatorsToTheLeftAndAssignmentToTheRight) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"10 - 3 - 2", "(BinaryExpression (BinaryExpression (IntLiteral 10) - (IntLiteral 3)) - (IntLiteral 2))"},
        {"8 / 2 * 2", "(BinaryExpression (BinaryExpression (IntLiteral 8) / (IntLiteral 2)) * (IntLiteral 2))"},
        {"2 + 3 * 4", "(BinaryExpression (IntLiteral 2) + (BinaryExpression (IntLiteral 3) * (IntLiteral 4)))"},
        {"1 + 2 | 4", "(BinaryExpression (BinaryExpression (IntLiteral 1) + (IntLiteral 2)) | (IntLiteral 4))"},
        {"a = b = c", "(AssignmentExpression (IdentifierName a) = (AssignmentExpression (IdentifierName b) = "
                      "(IdentifierName c)))"},
        {"1 + x = 2", "(BinaryExpression (IntLiteral 1) + (AssignmentExpression (IdentifierName x) = (IntLiteral 2)))"},
        {"a == b", "(IdentifierName a)"},
        {"-a.b", "(UnaryExpression - (MemberAccessExpression (IdentifierName a) . (IdentifierName b)))"},
        {"f(1,)", "(InvocationExpression (IdentifierName f) (ArgumentList ( (Argument (IntLiteral 1)) , )))"},
        {"var x", "(DeclarationExpression (KeywordExpression var) _)"},
        {"$x", "(StringInterpolationExpression $ _)"},
        {"new T", "(ConstructorExpression (KeywordExpression new) _)"},
        {"g(out r)", "(InvocationExpression (IdentifierName g) (ArgumentList ( (Argument (OutExpression "
                     "(KeywordExpression out) (IdentifierName r))) )))"},
    };
    for (const auto& [text, shape] : cases) {
        EXPECT_EQ(Shape(SyntaxTree::Parse(text)->Root()), shape) << text;
    }
}

TEST(VexarParser, ReportsTheTokenItCouldNotTake) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"(1 + 2)", "Syntax Error: Unexpected token (OpenParenthesisToken, (, ~)"},
        {"  ", "Syntax Error: Unexpected token (EndOfFile, , ~)"},
        {"f(1 2)", "Syntax Error: unexpected token '2' while CloseParenthesisToken expected"},
        {"f(,)", "Syntax Error: Unexpected token (CommaToken, ,, ~)"},
        {"f(", "Syntax Error: unexpected token '' while CloseParenthesisToken expected"},
        {"a < b", "Syntax Error: unexpected token '' while CloseAngleBracketToken expected"},
        {"a[1", "Syntax Error: unexpected token '' while CloseSquareBracketToken expected"},
        {"a[i + 1]", "Syntax Error: unexpected token '+' while CloseSquareBracketToken expected"},
        {"out 1", "Syntax Error: unexpected token '1' while IdentifierToken expected"},
        {"typeof(List<int>)", "Syntax Error: unexpected token ')' while OpenParenthesisToken expected"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(SyntaxError(text), message) << text;
    }
}

TEST(VexarParser, RefusesTreesNestedDeeperThanTheLimit) {
    const std::string tooDeep = "Syntax Error: expression nested deeper than 256 levels";
    const auto repeat = [](std::string_view piece, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += piece;
        }
        return text;
    };
    for (const std::string& text :
         {repeat("-", 20000) + "1", repeat("f(", 20000), "a" + repeat(".a", 20000), "1" + repeat("+1", 20000),
          repeat("`", 300) + "x", repeat("a[", 300) + "1" + repeat("]", 300)}) {
        EXPECT_EQ(SyntaxError(text), tooDeep) << text.substr(0, 8);
    }
    EXPECT_EQ(SyntaxError("f(" + repeat("1,", 500000) + ")"), "Syntax Error: expression longer than 65536 tokens");
    EXPECT_EQ(SyntaxError("f(" + repeat("1,", 30000) + ")"), "no error");
    EXPECT_EQ(SyntaxError(repeat("-", 200) + "1"), "no error");
    EXPECT_EQ(SyntaxError("1" + repeat("+1", 200)), "no error");
    EXPECT_EQ(SyntaxError(repeat("f(", 60) + repeat(")", 60)), "no error");
}

TEST(VexarSyntax, GivesParentsNamesAndSeparators) {
    const auto tree = SyntaxTree::Parse("f(a.b.c, f().x,)");
    auto* call = dynamic_cast<InvocationExpressionSyntax*>(tree->Root());
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->Parent(), nullptr);
    const auto& arguments = call->ParenthesisedArgumentList->Arguments;
    EXPECT_EQ(arguments.Count(), 2U);
    EXPECT_EQ(arguments.GetSeparator(0)->Text, ",");
    EXPECT_THROW(static_cast<void>(arguments.GetSeparator(1)), Base::ArgumentOutOfRangeException);
    EXPECT_EQ(arguments[0]->Expression->Text(), "a.b.c");
    EXPECT_EQ(arguments[1]->Expression->Text(), ".x");
    EXPECT_EQ(arguments[0]->Expression->Parent(), arguments[0]);
    EXPECT_EQ(arguments[0]->Parent(), call->ParenthesisedArgumentList);

    const auto generic = SyntaxTree::Parse("new A.B.List<int>()");
    auto* constructor = dynamic_cast<ConstructorExpressionSyntax*>(generic->Root());
    ASSERT_NE(constructor, nullptr);
    constructor->ResolveGenericTypeName();
    EXPECT_EQ(constructor->TypeExpression()->Text(), "A.B.List`1");
}

} // namespace
