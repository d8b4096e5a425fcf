/*
 * Drives the expression evaluator from text to reply over a set of C++ types registered under
 * invented names. Register() puts those types into several modules once per process, each test
 * gets a context that refers to these modules, and Run turns an evaluation into one comparable
 * string. The later tests bound what an evaluation may cost: the text it makes, the bytes its
 * variables keep and the time it runs. The main context, the dumper, the clock and the registered
 * types are shared by the process, so tests that change them must leave them usable for the next.
 */
#include "base/codec/Json.h"
#include "base/reflect/Class.h"
#include "base/text/Regex.h"
#include "core/RegisterTypes.h"
#include "core/containers/LinkedHashList.h"
#include "core/diagnostics/Dumper.h"
#include "devtools/vexar/Context.h"
#include "devtools/vexar/Evaluator.h"
#include "devtools/vexar/List.h"
#include "devtools/vexar/ObjDumper.h"
#include "devtools/vexar/Object.h"
#include "devtools/vexar/ReflectionUtilities.h"
#include "platform/engine/Time.h"
#include "support/main/Process.h"

#include <gtest/gtest.h>

#include <random>

namespace Fixture {

// The values are bits. Red | Blue is 3, which has no name and is shown as a number, while Red |
// Red is shown as Red.
enum class Flags { None = 0, Red = 1, Blue = 2 };

// Registered with addition and negation but without subtraction, so m - m is the case of a missing
// operator. A negative amount has no text: ToString() throws, and the reply shows the type's name
// instead.
struct Money {
    int64_t Cents = 0;
    static Money Add(const Money& a, const Money& b) { return {a.Cents + b.Cents}; }
    static Money Negate(const Money& a) { return {-a.Cents}; }
    [[nodiscard]] std::string ToString() const {
        if (Cents < 0) {
            throw std::runtime_error("no text for a debt");
        }
        return std::to_string(Cents) + "c";
    }
};

struct Base {
    virtual ~Base() = default;
    int m_Hidden = 7;
    int Shared = 1;
};

struct Unit : Base {
    std::string Name = "archer";
    int Level = 3;
    // Not registered itself. The property that reads it is registered as "Shared", the name of the
    // base's field: reading unit.Shared gives the field's 1 and not the property's 200, while
    // assigning to it meets the property, which has no setter.
    int Shared = 2;
    std::vector<int> Path{10, 20, 30};
    ::Base::Decimal Price = ::Base::Decimal::Parse("1.5");
    [[nodiscard]] int SharedProperty() const { return Shared * 100; }

    std::string Pick(int64_t) const { return "Int64"; }
    std::string Pick(int32_t) const { return "Int32"; }
    // The last two parameters are registered with the defaults 20 and 300, so Sum(1) is 1 + 20 +
    // 300 = 321 and Sum(1, 2) is 303.
    int Sum(int a, int b, int c) const { return a + b + c; }
    // Registered as get_Item, which is what lets an expression write unit[2].
    [[nodiscard]] int Get(int index) const { return Path.at(size_t(index)); }
    void Rename(std::string name) { Name = std::move(name); }
    [[nodiscard]] std::string Limit(std::optional<int64_t> limit) const {
        return limit ? std::to_string(*limit) : "none";
    }
    // Sets the out value on success alone. After a failed call the variable named in the
    // expression is null, and does not keep the 20 of an earlier call.
    bool TryStep(int index, Reflect::Out<int> step) const {
        if (index < 0 || index >= int(Path.size())) {
            return false;
        }
        step.Set(Path[size_t(index)]);
        return true;
    }

    static int s_Count;
    static std::shared_ptr<Unit> Make(std::string name) {
        auto unit = std::make_shared<Unit>();
        unit->Name = std::move(name);
        return unit;
    }
    // A property whose value can be called: unit.Doubler(5) reads the property and then invokes
    // the result, giving 10.
    [[nodiscard]] std::shared_ptr<Reflect::Callable> Doubler() const {
        return std::make_shared<Reflect::Callable>(
            Reflect::Callable{.Name = "Doubler",
                              .Parameters = {&typeid(int)},
                              .Result = &typeid(int),
                              .Invoke = [](Reflect::Arguments args) { return ::Base::Value(args[0].AsInt() * 2); }});
    }
};
int Unit::s_Count = 5;

struct Stats {
    int Power = 4;
};

/// A private member of a middle base, under the name of a public one further up.
struct Grand {
    int Rank = 1;
};
// HiddenRank is registered as a non-public "Rank", so the name exists twice in the chain: 2 on
// Middle itself, but 1 when asked of a Leaf, which passes over it to Grand's public field.
struct Middle : Grand {
    int HiddenRank = 2;
    int m_Mark = 3;
};
struct Leaf : Middle {};

/// Two modules register a class of one full name; only the first has the generic method.
struct FirstTwin {
    static std::string Make(std::span<const std::type_info* const> types, int count) {
        return std::to_string(count) + " of " + Vexar::FullNameOf(types[0]);
    }
};
struct LastTwin {};

/// A type whose short name is a namespace under another using, and one whose short name a type of Game has too.
struct ShopUnits {};
struct ShopMoney {};

struct UnitExtensions {
    static std::string Shout(const Unit& unit, int times) { return unit.Name + std::string(size_t(times), '!'); }
    // Registered as a generic method of Unit itself, unlike Shout, which is an extension. The type
    // arguments written in the call arrive in the span.
    static std::string Describe(Unit& unit, std::span<const std::type_info* const> types) {
        return unit.Name + " as " + Vexar::FullNameOf(types[0]);
    }
};

/// Extensions of every list, and one of lists of Int32 only.
struct ListExtensions {
    static std::string Kind(std::span<const std::type_info* const> types, Reflect::AnyInstance<Vexar::List> list) {
        // The two names can differ: Constructed is the list's real type, types[0] the argument of
        // the call. l.Kind<string>() on a list of Int32 gives "List`1[Int32] holds String".
        return list.Constructed->FullName() + " holds " + Vexar::FullNameOf(types[0]);
    }
    static int Plain(const Vexar::List<int32_t>& list) { return list.Count(); }
};

/// A generic type of the module's own.
template <class T>
struct Crate {
    T Content{};
};

// Registers everything once per process, through the initialiser of a static, so each test's
// constructor may call it. The names given here, and not the C++ ones, are what expressions use.
void Register() {
    [[maybe_unused]] static const bool s_Registered = [] {
        Vexar::RegisterValueTypes();
        KVN::Core::RegisterTypes();
        const Reflect::ModuleScope module("Fixture");
        // A module registers generic definitions of its own, and instantiations of the framework's.
        Reflect::DeclareGenericDefinition("Game.Crate`1", typeid(Reflect::GenericDefinitionTag<Crate>), 1);
        // The one instantiation of Crate there is: Game.Crate<int> can be made, and
        // Game.Crate<string> has no constructor to find.
        Reflect::Class<Crate<int32_t>>("Game.Crate`1[Int32]")
            .InstanceOf<Crate, int32_t>()
            .Field("Content", &Crate<int32_t>::Content);
        // Only Count is registered, so an expression can make such a list and count it but has no
        // method for adding to it.
        Reflect::Class<KVN::LinkedHashList<int64_t>>("KVN.LinkedHashList`1[Int64]")
            .InstanceOf<KVN::LinkedHashList, int64_t>()
            .Property("Count", &KVN::LinkedHashList<int64_t, int64_t>::Count);
        Reflect::Enum<Flags>("Game.Units.Flags").Values({"None", "Red"}).Value("Blue", Flags::Blue);
        Reflect::Class<Money>("Game.Money")
            .Field("Cents", &Money::Cents)
            .Method("op_Addition", &Money::Add)
            .Method("op_UnaryNegation", &Money::Negate)
            .Method("ToString", &Money::ToString);
        Reflect::Class<Base>("Game.Units.Base").Field("m_Hidden", &Base::m_Hidden).Field("Shared", &Base::Shared);
        Reflect::Class<Grand>("Game.Ranks.Grand").Field("Rank", &Grand::Rank);
        Reflect::Class<Middle>("Game.Ranks.Middle")
            .Base<Grand>()
            .Field("Rank", &Middle::HiddenRank)
            .NonPublic()
            .Field("m_Mark", &Middle::m_Mark);
        Reflect::Class<Leaf>("Game.Ranks.Leaf").Base<Middle>();
        // The order of the two Pick overloads matters. A call takes the first whose parameters
        // fit, not the closest: Pick(1) passes an Int32 and still answers "Int64". Pick(null)
        // settles on an overload too, and then fails on the value.
        Reflect::Class<Unit>("Game.Units.Unit")
            .Base<Base>()
            .Field("Name", &Unit::Name)
            .Field("Level", &Unit::Level)
            .Property("Shared", &Unit::SharedProperty)
            .Field("Path", &Unit::Path)
            .Field("Price", &Unit::Price)
            .StaticField("Count", &Unit::s_Count)
            .Method("Pick", static_cast<std::string (Unit::*)(int64_t) const>(&Unit::Pick))
            .Method("Pick", static_cast<std::string (Unit::*)(int32_t) const>(&Unit::Pick))
            .Method("Sum", &Unit::Sum)
            .Defaults({20, 300})
            .Method("get_Item", &Unit::Get)
            .Method("Rename", &Unit::Rename)
            .Method("Limit", &Unit::Limit)
            .Method("TryStep", &Unit::TryStep)
            .Method("Make", &Unit::Make)
            .Property("Doubler", &Unit::Doubler)
            .InstanceGenericMethod("Describe", 1, &UnitExtensions::Describe);
        Reflect::Class<Stats>("Game.Units.Unit.Stats").Field("Power", &Stats::Power);
        Reflect::Class<ShopUnits>("Shop.Units");
        Reflect::Class<ShopMoney>("Shop.Money");
        // An extension's first parameter is the object it is called on, so unit.Shout(2) passes
        // the unit and 2.
        Reflect::Class<UnitExtensions>("Game.Units.UnitExtensions").Extension("Shout", &UnitExtensions::Shout);
        Reflect::Class<ListExtensions>("Game.ListExtensions")
            .GenericExtension("Kind", 1, &ListExtensions::Kind)
            .Extension("Plain", &ListExtensions::Plain);
        {
            // The scope ends with its block, which puts the two classes named Game.Twin into
            // different modules.
            const Reflect::ModuleScope first("FixtureFirst");
            Reflect::Class<FirstTwin>("Game.Twin").GenericMethod("Make", 1, &FirstTwin::Make);
        }
        {
            const Reflect::ModuleScope last("FixtureLast");
            Reflect::Class<LastTwin>("Game.Twin");
        }
        return true;
    }();
}

} // namespace Fixture

namespace {

using namespace Vexar;

/// The error where a type is needed and none of that name is loaded.
std::string NotLoaded(const std::string& name) {
    return "error: Type '" + name +
           "' not found: no module loaded so far defines it. Check the name; a game's own types are there only once "
           "the client has loaded the game's code, after the login.";
}

// Each test has a context of its own, apart from the main one. The references list FixtureFirst
// before FixtureLast, and the calls on Game.Twin are tested with the modules in that order.
class VexarEvaluator : public testing::Test {
protected:
    VexarEvaluator() {
        Fixture::Register();
        m_Context.WithReferences(std::vector<Assembly>{
            Reflect::FindModule("Fixture"), Reflect::FindModule("FixtureFirst"), Reflect::FindModule("FixtureLast")});
    }

    /// The reply's text, or the error's message after "error: ".
    std::string Run(std::string_view text) {
        // A reply without a value is marked with "void ", so "void null" and "null" are different
        // results: a line that returned nothing, and one whose value is null.
        const EvaluationResult result = m_Context.Evaluate(text);
        if (result.HasError()) {
            return "error: " + result.ErrorMessage();
        }
        return (result.WithReturn ? "" : "void ") + result.ToString();
    }

    // Runs the lines in order in the same context, so a line sees the variables, usings and last
    // answer that the lines before it left.
    void Expect(const std::vector<std::pair<std::string, std::string>>& cases) {
        for (const auto& [text, reply] : cases) {
            EXPECT_EQ(Run(text), reply) << text;
        }
    }

    Context m_Context{"test"};
};

TEST_F(VexarEvaluator, ComputesNumbersByKindAndGroupsToTheLeft) {
    // Kinds that no literal in these expressions has can only come in as variables.
    m_Context.SetVariable("b", static_cast<uint8_t>(200));
    m_Context.SetVariable("sb", static_cast<int8_t>(1));
    m_Context.SetVariable("u", static_cast<uint32_t>(7));
    m_Context.SetVariable("s", static_cast<int16_t>(3));
    // Integers wrap at the width of their kind and give 0 when divided by zero, while 5.0 / 0 is
    // Infinity. u - 8 is 7 - 8 as UInt32, so 4294967295. In 0 - 1 + u the Int32 -1 would first
    // have to become a UInt32, and that is refused.
    Expect({
        {"10 - 3 - 2", "5"},
        {"8 / 2 * 2", "8"},
        {"2 * 3 + 4 * 5", "26"},
        {"2 * 3.5", "7"},
        {"7 / 2", "3"},
        {"7 / 2.0", "3.5"},
        {"1 + 2147483648", "2147483649"},
        {"2147483647 + 1", "-2147483648"},
        {"5 / 0", "0"},
        {"5.0 / 0", "Infinity"},
        {"0 - 2147483647 - 1 / 1", "-2147483648"},
        {"u + 1", "8"},
        {"b + b", "400"},
        {"1 + \"a\"", "\"1a\""},
        {"\"a\" + true", "\"aTrue\""},
        {"0.1 + 0.2", "0.3"},
        {"6 | 3", "7"},
        {"u - 8", "4294967295"},
        {"b + sb", "error: Value was either too large or too small for SByte."},
        {"0 - 1 + u", "error: Value was either too large or too small for UInt32."},
        {"1 | 2147483648", "error: Cannot apply bitwise or operation on different types Int32 and Int64"},
        {"s | s", "error: Operator or not supported for type Int16"},
        {"\"a\" + null", "error: Value cannot be null. (Parameter 'b')"},
        {"-s", "error: The type Int16 does not overload the 'op_UnaryNegation' operator."},
        {"-\"text\"", "error: The type String does not overload the 'op_UnaryNegation' operator."},
        {"-2147483648", "-2147483648"},
        {"true + true", "error: The type Boolean does not overload the 'op_Addition' operator."},
    });
    // The text of a number does not tell its kind, so the stored type is asked for. 1 + 2L is an
    // Int32 in spite of the suffix, while 2147483648 does not fit one and makes the sum an Int64.
    EXPECT_EQ(*m_Context.Evaluate("u + 1").Value.Get<uint32_t>(), 8U);
    EXPECT_NE(m_Context.Evaluate("1 + 2L").Value.Get<int32_t>(), nullptr);
    EXPECT_NE(m_Context.Evaluate("1 + 2147483648").Value.Get<int64_t>(), nullptr);
}

TEST_F(VexarEvaluator, ComputesDecimalsExactlyAboveEveryOtherKind) {
    // Brings the name Decimal into reach of the expressions.
    m_Context.WithReferences(std::vector<Assembly>{Reflect::FindModule("Vexar")});
    m_Context.SetVariable("unit", std::make_shared<Fixture::Unit>());
    // The largest UInt64. Adding 1.5 gives 18446744073709551616.5, which neither a UInt64 nor a
    // double could hold exactly.
    m_Context.SetVariable("big", static_cast<uint64_t>(18'446'744'073'709'551'615U));
    // A decimal keeps its number of places: 1.50 + 1 is 2.50, and 1.5 - 1.5 is 0.0. Unlike the
    // integers, it refuses a division by zero and an overflow.
    Expect({
        {"unit.Price + 2", "3.5"},
        {"2 + unit.Price", "3.5"},
        {"Decimal.Parse(\"1.50\") + 1", "2.50"},
        {"Decimal.Parse(\"0.1\") + Decimal.Parse(\"0.2\")", "0.3"},
        {"unit.Price * 2.5", "3.75"},
        {"new Decimal(10) / 4", "2.5"},
        {"new Decimal(1) / 3", "0.3333333333333333333333333333"},
        {"7 / new Decimal(2)", "3.5"},
        {"big + unit.Price", "18446744073709551616.5"},
        {"-unit.Price", "-1.5"},
        {"unit.Price - unit.Price", "0.0"},
        {"unit.Price + \"a\"", "\"1.5a\""},
        {"unit.Price / 0", "error: Attempted to divide by zero."},
        {"Decimal.Parse(\"79228162514264337593543950335\") + 1",
         "error: Value was either too large or too small for a Decimal."},
        {"unit.Price | unit.Price", "error: Cannot find bitwise or operator for type Decimal"},
        {"unit.Price = 2.25", "2.25"},
        {"unit.Price", "2.25"},
    });
    // With a decimal on either side the result is a decimal, even when the other operand is a
    // double.
    EXPECT_NE(m_Context.Evaluate("unit.Price + 2").Value.Get<::Base::Decimal>(), nullptr);
    EXPECT_NE(m_Context.Evaluate("1.5 + unit.Price").Value.Get<::Base::Decimal>(), nullptr);
    EXPECT_TRUE(TypeExtensions::CanImplicitlyConvert(&typeid(int32_t), &typeid(::Base::Decimal)));
    EXPECT_TRUE(TypeExtensions::CanImplicitlyConvert(&typeid(char16_t), &typeid(::Base::Decimal)));
    // The conversion rules are narrower than the operators: a float is no implicit decimal,
    // although the lines above add and multiply a decimal with fractional numbers.
    EXPECT_FALSE(TypeExtensions::CanImplicitlyConvert(&typeid(float), &typeid(::Base::Decimal)));
    EXPECT_FALSE(TypeExtensions::CanImplicitlyConvert(&typeid(::Base::Decimal), &typeid(double)));
}

TEST_F(VexarEvaluator, KeepsVariablesAndTheLastAnswer) {
    // A good line replaces ans, and so does an unknown name standing alone, which makes it null. A
    // line that fails leaves it: after the five errors that follow 7, ans is still 7.
    Expect({
        {"", "void null"},
        {"x = 5", "5"},
        {"x * 2", "10"},
        {"ans", "10"},
        {"var y = x", "5"},
        {"ans", "5"},
        {"a = b = 3", "3"},
        {"b", "3"},
        {"nothing", "void null"},
        {"ans", "null"},
        {"7", "7"},
        {"nothing.x", "error: Symbol 'nothing' not found"},
        {"nothing(1)", "error: Symbol 'nothing' not found"},
        {"typeof(nothing)", "error: Type 'nothing' not found"},
        {"new nothing()", "error: Method 'Constructor' not found"},
        {"var z", "error: The declaration's assignment has no value."},
        {"ans", "7"},
        {"\"ab\"", "\"ab\""},
        {"null", "null"},
        {"`\"ab\"", "\"ab\""},
    });
    std::vector<std::string> names;
    for (const auto& variable : m_Context.Variables()) {
        names.push_back(variable->Name);
    }
    // In a = b = 3 the right-hand assignment runs first, so b is listed before a. Neither ans nor
    // the z whose declaration failed is among the variables.
    EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "b", "a"}));
}

TEST_F(VexarEvaluator, ATypeThatNoLoadedModuleDefinesIsNamedWithWhatToDo) {
    // As a game's type reads before the game's code has loaded: the name goes on from a namespace that exists.
    Expect({
        {"Game.Later.Send(\"additem 1001 5\")", NotLoaded("Game.Later")},
        {"Game.Later.Count = 1", NotLoaded("Game.Later")},
        {"Game.Twin.Make<Game.Later>(3)", NotLoaded("Game.Later")},
    });
}

TEST_F(VexarEvaluator, RefusesAssignmentsItCannotMake) {
    m_Context.SetVariable("unit", std::make_shared<Fixture::Unit>());
    Expect({
        {"unit.Missing = 1", "error: Member 'Missing' not found"},
        {"Game.Units.Unit.Missing = 1", "error: Member 'Missing' not found"},
        {"unit.Path[0] = 1", "error: IndexAccessExpression evaluation not supported"},
        {"1 = 2", "error: IntLiteral evaluation not supported"},
        {"f() = 2", "error: InvocationExpression evaluation not supported"},
        {"unit.Level = 9", "9"},
        {"unit.Level", "9"},
        {"Game.Units.Unit.Count = 6", "6"},
        {"Game.Units.Unit.Count", "6"},
    });
    // The count is static and another test expects 5, so the 6 assigned above has to be undone.
    Fixture::Unit::s_Count = 5;
}

TEST_F(VexarEvaluator, AnInstanceReachesPrivateMembersOfItsBasesButABasesPrivateOneHidesNoPublicOneAbove) {
    m_Context.SetVariable("leaf", std::make_shared<Fixture::Leaf>());
    m_Context.SetVariable("middle", std::make_shared<Fixture::Middle>());
    // Middle's own Rank is non-public. It answers for a Middle, but seen from a Leaf the lookup
    // goes on to the public one in Grand. The mark has no public namesake, so the leaf reaches it.
    Expect({
        {"leaf.Rank", "1"},
        {"leaf.m_Mark", "3"},
        {"middle.Rank", "2"},
    });
}

TEST_F(VexarEvaluator, BindsMembersMethodsAndOperatorsOfRegisteredTypes) {
    m_Context.SetVariable("unit", std::make_shared<Fixture::Unit>());
    m_Context.SetVariable("m", std::make_shared<Fixture::Money>(Fixture::Money{250}));
    // The lines build on each other: step is made by the out argument, and Unit is a short name
    // only after the using. Where no method is found, the error lists the kinds of the arguments,
    // and a null one appears as Missing. The reply to -m is the type's name because a debt has no
    // text, yet n.Cents shows that the value is there.
    Expect({
        {"unit.Name", "\"archer\""},
        {"unit.m_Hidden", "7"},
        {"unit.Shared", "1"},
        {"unit.Shared = 3", "error: Property set method not found."},
        {"unit.Pick(null)", "error: Expected integer but found null."},
        {"unit.Path[1]", "20"},
        {"unit[2]", "30"},
        {"unit.Pick(1)", "\"Int64\""},
        {"unit.Sum(1)", "321"},
        {"unit.Sum(1, 2)", "303"},
        {"unit.Missing", "error: Member 'Missing' not found"},
        {"unit.Missing(1, \"a\", null)", "error: Method 'Missing(Int32, String, Missing)' not found"},
        {"unit.Shout(2)", "\"archer!!\""},
        {"unit.TryStep(1, out step)", "True"},
        {"step", "20"},
        {"unit.TryStep(5, out step)", "False"},
        {"step", "null"},
        {"unit.Rename(\"scout\")", "void null"},
        {"unit.Name", "\"scout\""},
        {"Game.Units", "void null"},
        {"Game.Units.Unit.Count", "5"},
        // A name on a type that binds nothing is left for a call to bind; alone it has no value.
        {"Game.Units.Unit.Nothing", "void null"},
        {"Game.Units.Unit.Nothing(1)", "error: Method 'Nothing(Int32)' not found"},
        {"Game.Units.Unit.Make(\"knight\").Name", "\"knight\""},
        {"using Game.Units", "void null"},
        {"Unit.Make(\"page\").Level", "3"},
        {"typeof(Unit)", "Game.Units.Unit"},
        {"typeof(Unit.Stats)", "Game.Units.Unit.Stats"},
        {"typeof(int)", "Int32"},
        {"new Unit().Level", "error: The constructor's argument list has no value."},
        {"u = new Unit()", "Game.Units.Unit"},
        {"u.Level", "3"},
        {"new Unit.Stats().Power", "error: The constructor's argument list has no value."},
        {"new Money(1)", "error: Method 'Constructor' not found"},
        {"m + m", "500c"},
        {"-m", "Game.Money"},
        {"(-m).Cents", "error: Syntax Error: Unexpected token (OpenParenthesisToken, (, ~)"},
        {"n = -m", "Game.Money"},
        {"n.Cents", "-250"},
        {"m - m", "error: The type Game.Money does not overload the 'op_Subtraction' operator."},
        {"Flags.Red | Flags.Blue", "3"},
        {"Flags.Red | Flags.Red", "Red"},
        {"null.x", "error: The left side of '.x' has no value."},
        {"n = null", "null"},
        {"n[0]", "error: The indexed value has no value."},
        {"-n", "error: The operand of the negation has no value."},
    });
}

TEST_F(VexarEvaluator, ResolvesAShortNameToATypeBeforeANamespaceAndByTheOrderOfUsings) {
    // Units is a namespace under Game and a type under Shop, and the type wins although Game was
    // named first. Money is a type under both, so there the earlier using decides.
    Expect({
        {"using Game", "void null"},
        {"using Shop", "void null"},
        {"using Nowhere.Else", "void null"},
        {"typeof(Units)", "Shop.Units"},
        {"typeof(Money)", "Game.Money"},
    });
    // A using of an unknown namespace gives no error, but it is not kept either.
    EXPECT_EQ(m_Context.UsingNamespaces(), (std::vector<std::string>{"Game", "Shop"}));
}

TEST_F(VexarEvaluator, BindsAStaticGenericCallOnTheFirstTypeThatHasTheMethod) {
    m_Context.SetVariable("unit", std::make_shared<Fixture::Unit>());
    // The type argument must be written out: Make(3) is not completed from its argument and finds
    // no method. The number of type arguments must match as well, which <int, int> shows.
    Expect({
        {"Game.Twin.Make<int>(3)", "\"3 of Int32\""},
        {"Game.Twin.Make<Game.Units.Unit>(1)", "\"1 of Game.Units.Unit\""},
        {"Game.Twin.Make<int, int>(3)", "error: Generic method 'Make' not found"},
        {"Game.Twin.Make(3)", "error: Method 'Make(Int32)' not found"},
        {"Game.Twin.Make<nothing>(3)", NotLoaded("nothing")},
        {"unit.Make<int>(3)", "error: Generic method 'Make' not found"},
    });
}

TEST_F(VexarEvaluator, ConstructsRegisteredGenericTypesAndBindsGenericMethodsOnObjects) {
    // References add up: the lines below still resolve Game.Units.Unit from the modules that the
    // fixture gave.
    m_Context.WithReferences(std::vector<Assembly>{Reflect::FindModule("Vexar")});
    m_Context.SetVariable("unit", std::make_shared<Fixture::Unit>());
    // An extension of every list takes its type argument from the list when the call names none.
    // The item kinds stay strict: a list of Int32 has no Add for a text, while a list of Decimal
    // takes the integer 2 and converts it.
    Expect({
        {"new List<int>()", "List`1[Int32]"},
        {"l = new List<int>()", "List`1[Int32]"},
        {"l.Add(3)", "void null"},
        {"l.Add(4)", "void null"},
        {"l.Count", "2"},
        {"l[1]", "4"},
        {"l.Contains(3)", "True"},
        {"l.Add(\"x\")", "error: Method 'Add(String)' not found"},
        {"l[2]", "error: Index was out of range. Must be non-negative and less than the size of the collection. "
                 "(Parameter 'index')"},
        {"s = new List<string>()", "List`1[String]"},
        {"s.Add(\"a\")", "void null"},
        {"s[0]", "\"a\""},
        {"d = new List<Decimal>()", "List`1[Decimal]"},
        {"d.Add(2)", "void null"},
        {"d[0] + Decimal.Parse(\"0.5\")", "2.5"},
        // Only the instantiations that were compiled exist, as if constraints refused the rest.
        {"new List<Game.Units.Unit>()", "error: Method 'Constructor' not found"},
        {"new List<int, int>()", "error: Method 'Constructor' not found"},
        // A generic method of the object, and generic extension methods of any list.
        {"unit.Describe<int>()", "\"archer as Int32\""},
        {"unit.Describe<Game.Units.Unit>()", "\"archer as Game.Units.Unit\""},
        {"unit.Describe<int, int>()", "error: Generic method 'Describe' not found"},
        {"unit.Describe()", "error: Method 'Describe()' not found"},
        {"l.Kind()", "\"List`1[Int32] holds Int32\""},
        {"s.Kind()", "\"List`1[String] holds String\""},
        {"l.Kind<string>()", "\"List`1[Int32] holds String\""},
        // On a generic target a non-generic extension is never found.
        {"l.Plain()", "error: Method 'Plain()' not found"},
        // A nullable parameter takes a narrower number, and null.
        {"unit.Limit(5)", "\"5\""},
        {"unit.Limit(null)", "\"none\""},
        {"unit.Limit(\"5\")", "error: Method 'Limit(String)' not found"},
    });
    // Converting to a nullable Int64 follows the rules for Int64 itself: an Int32 may widen, a
    // double may not. The other way round, a nullable Int64 passes for a double.
    const auto* nullable = &typeid(std::optional<int64_t>);
    EXPECT_EQ(Reflect::NullableUnderlying(*nullable), &typeid(int64_t));
    EXPECT_TRUE(TypeExtensions::CanImplicitlyConvert(&typeid(int32_t), nullable));
    EXPECT_TRUE(TypeExtensions::CanImplicitlyConvert(&typeid(int64_t), nullable));
    EXPECT_FALSE(TypeExtensions::CanImplicitlyConvert(&typeid(double), nullable));
    EXPECT_TRUE(TypeExtensions::CanImplicitlyConvert(nullable, &typeid(double)));
    // The definition and its instantiations are separate types. Making one from the definition has
    // to give the very object registered for List<int32_t>, since types are compared by address
    // here.
    const Reflect::Type& list = *Reflect::Find("List`1");
    EXPECT_TRUE(list.IsGenericTypeDefinition());
    const std::type_info* const integer[] = {&typeid(int32_t)};
    EXPECT_EQ(list.MakeGenericType(integer), Reflect::Find(typeid(Vexar::List<int32_t>)));
    // The open definition accepts a list of any item, while a list of texts does not pass for a
    // list of integers.
    EXPECT_TRUE(TypeExtensions::AreTypesCompatible(&list.Info(), &typeid(Vexar::List<std::string>)));
    EXPECT_FALSE(TypeExtensions::IsParameterCompatible(&typeid(Vexar::List<std::string>), &typeid(Vexar::List<int>)));
}

TEST_F(VexarEvaluator, ReadsAndMakesTheFrameworksGenericContainersAndAModulesOwn) {
    m_Context.WithReferences(std::vector<Assembly>{Reflect::FindModule(KVN::Core::ModuleName)});
    // Made in C++ and handed over, this list answers the same calls as one that an expression
    // constructs.
    const auto names = std::make_shared<KVN::LinkedHashList<std::string>>();
    names->AddLast("window");
    m_Context.SetVariable("names", names);
    Expect({
        {"names.PeekLast()", "\"window\""},
        {"n = new KVN.LinkedHashList<string>()", "KVN.LinkedHashList`1[String]"},
        {"n.AddLast(\"a\")", "void null"},
        {"n.AddFirst(\"b\")", "void null"},
        {"n.Count", "2"},
        {"n.PeekFirst()", "\"b\""},
        {"n.ContainsItem(\"a\")", "True"},
        {"k = new KVN.LinkedHashList<long>()", "KVN.LinkedHashList`1[Int64]"},
        {"k.Count", "0"},
        {"new KVN.LinkedHashList<double>()", "error: Method 'Constructor' not found"},
        {"c = new Game.Crate<int>()", "Game.Crate`1[Int32]"},
        {"c.Content = 5", "5"},
        {"new Game.Crate<string>()", "error: Method 'Constructor' not found"},
    });
    const Reflect::Type& definition = *Reflect::Find("KVN.LinkedHashList`1");
    const std::type_info* const text[] = {&typeid(std::string)};
    EXPECT_EQ(definition.MakeGenericType(text), Reflect::Find(typeid(KVN::LinkedHashList<std::string>)));
}

TEST_F(VexarEvaluator, RunsDelegatesOnlyByCallOrInvoke) {
    m_Context.SetVariable("unit", std::make_shared<Fixture::Unit>());
    // A delegate has no other members: any name but Invoke is looked up as a method and not found,
    // ToString included.
    Expect({
        {"d = unit.Doubler", "Delegate"},
        {"d(21)", "42"},
        {"d.Invoke(4)", "8"},
        {"d.ToString()", "error: Method 'ToString()' not found"},
        {"d.AnyName(4)", "error: Method 'AnyName(Int32)' not found"},
        {"unit.Doubler(5)", "10"},
    });
}

TEST_F(VexarEvaluator, ReportsFailingBuiltinsAsTheEvaluationsError) {
    const std::string help = Run("help()");
    EXPECT_TRUE(help.starts_with("Vexar.Core 1.4.0\nCopyright")) << help;
    EXPECT_NE(help.find("  help      \tDisplay the help messages.\n  dump      \t"), std::string::npos) << help;
    EXPECT_TRUE(help.ends_with("  copyright \tDisplay copyright information")) << help;
    // A failed line changes neither ans nor the variable it was to set, so x is still 1. A
    // placeholder needs at least one character between its braces: in {}d{1} it therefore runs
    // from the first brace to the last and holds }d{1, which is no expression, while the {} with
    // no further closing brace behind it stays as text. A variable may also take the name of a
    // builtin.
    Expect({
        {"version()", "Vexar.Core 1.4.0"},
        {"x = 1", "1"},
        {"help(1)", "error: Parameter count mismatch."},
        {"x = help(1)", "error: Parameter count mismatch."},
        {"ans", "1"},
        {"x", "1"},
        {"dump(null)", "null"},
        {"dump(\"t\")", "t"},
        {"$\"a{1 +}b\"", "error: Syntax Error: Unexpected token (EndOfFile, , ~)"},
        {"$\"{}d{1}\"", "error: Illegal character: }"},
        {"$\"a{1}b{x}c{}d\"", "\"a1b1c{}d\""},
        {"help = 2", "2"},
        {"help", "2"},
    });
    // Clearing takes the builtins away together with the variables.
    m_Context.Clear();
    EXPECT_EQ(Run("version()"), "error: Symbol 'version' not found");
}

TEST_F(VexarEvaluator, TheListingBuiltinsReportTheMainContextFromAnyContext) {
    // The modules and the main context's variables that earlier tests made stay for the process.
    if (!Testing::InFreshProcess()) {
        return;
    }
    Context& main = Context::Main();
    main.WithReferences(std::vector<Assembly>{Reflect::FindModule("Fixture")});
    for (const char* text : {"a = 1", "b = \"t\"", "n = null", "using Game.Units"}) {
        ASSERT_FALSE(main.Evaluate(text).HasError()) << text;
    }
    // Set in this context, so neither the variable nor the using may appear in the listings, which
    // tell of the main one.
    m_Context.SetVariable("mine", 2);
    m_Context.Evaluate("using Game");
    // The service's tests evaluate in the main context too, so it may hold variables of theirs.
    const std::string vars = Run("vars()");
    EXPECT_TRUE(vars.starts_with("Local Variables:\n")) << vars;
    EXPECT_NE(vars.find("a -> 1\nb -> t\nn -> "), std::string::npos) << vars;
    EXPECT_EQ(vars.find("mine"), std::string::npos) << vars;
    const std::string assemblies = Run("assemblies()");
    EXPECT_TRUE(assemblies.starts_with("Referenced Assemblies:\n")) << assemblies;
    // The added line break lets the search match the module's name also when it is on the last
    // line.
    EXPECT_NE((assemblies + "\n").find("\nFixture\n"), std::string::npos) << assemblies;
    Expect({
        {"usings()", "Using Namespaces:\nGame.Units"},

    });
    EXPECT_TRUE(Run("copyright()").ends_with(" Vexar.Core")) << Run("copyright()");
}

/// A value whose text is long, and counts how often it is made.
struct LongText {
    static int s_Made;
    [[nodiscard]] std::string ToString() const {
        ++s_Made;
        return std::string(5000, 'l');
    }
};
int LongText::s_Made = 0;

TEST_F(VexarEvaluator, AListingStopsAtTheTextBudgetAsItGrows) {
    [[maybe_unused]] static const bool s_Registered = [] {
        const Reflect::ModuleScope module("FixtureLong");
        Reflect::Class<LongText>("Game.LongText").Method("ToString", &LongText::ToString);
        return true;
    }();
    // The names the other listing test gives the main context, which it sets afresh.
    Context& main = Context::Main();
    for (const char* name : {"a", "b", "n"}) {
        main.SetVariable(name, std::make_shared<LongText>());
    }
    LongText::s_Made = 0;
    // The first text of 5000 bytes fits in 6000 and the second does not, so the third is never
    // made and the count stops at 2.
    const EvaluationResult listed = m_Context.Evaluate("vars()", {.TextBytes = 6000});
    EXPECT_EQ(listed.ErrorMessage(), "The evaluation was stopped: it made a text of more than 6000 bytes.");
    EXPECT_EQ(LongText::s_Made, 2) << "The listing went on past its budget.";
    EXPECT_FALSE(m_Context.Evaluate("vars()").HasError());
    // The main context outlives this test, so the long values are taken out of it again.
    for (const char* name : {"a", "b", "n"}) {
        main.SetVariable(name, {});
    }
}

/// Shown by the core's dumper through its property, which counts how often it is read.
struct Counted {
    static int s_Read;
    [[nodiscard]] std::string Text() const {
        ++s_Read;
        return std::string(100, 'c');
    }
};
int Counted::s_Read = 0;

TEST_F(VexarEvaluator, ADumpStopsAtTheTextBudgetAsItGrows) {
    [[maybe_unused]] static const bool s_Registered = [] {
        const Reflect::ModuleScope module("FixtureCounted");
        Reflect::Class<Counted>("Game.Counted").Property("Text", &Counted::Text);
        return true;
    }();
    // 20000 items of 100 characters make some two million bytes, far beyond the budget of 6000. A
    // dump that built its whole text before checking would read every one of them.
    constexpr int Items = 20000;
    auto objects = std::make_shared<ArrayObject>();
    auto texts = std::make_shared<ArrayObject>();
    for (int i = 0; i < Items; ++i) {
        objects->Items.emplace_back(std::make_shared<Counted>());
        texts->Items.emplace_back(std::string(100, 't'));
    }
    m_Context.SetVariable("objects", objects);
    m_Context.SetVariable("texts", texts);
    // As the game's boot registers it: indented JSON, and the core's dumper for values that JSON cannot hold. Beside
    // it, the dumper writes a record of its own that the limit is not for, longer than the limit.
    std::vector<size_t> records;
    Context::RegisterDumper([&records](const Object& value, size_t limit) {
        // Written without the limit: a JSON text of the dumper's own must not count towards the
        // evaluation's budget, even though it is longer than that budget.
        records.push_back(Base::Json::Write(Base::ValueList(100, Base::Value(std::string(100, 'r')))).size());
        const Base::Value plain = ToValue(value);
        // A Counted is no JSON value, so writing one throws and the core's dumper takes over. The
        // texts can be written as JSON and stay on the first path, which lets the two arrays test
        // both writers.
        try {
            return Base::Json::Write(plain, Base::Json::Style::Indented, limit);
        } catch (const Base::ArgumentException&) {
            return KVN::Dumper::DumpAsString(plain, {}, limit);
        }
    });
    const std::string stopped = "The evaluation was stopped: it made a text of more than 6000 bytes.";
    Counted::s_Read = 0;
    for (const char* text : {"dump(texts)", "`texts", "dump(objects)", "`objects"}) {
        EXPECT_EQ(m_Context.Evaluate(text, {.TextBytes = 6000}).ErrorMessage(), stopped) << text;
    }
    // Some 110 bytes shown for each object: the walk went no further than the budget, twice.
    EXPECT_LT(Counted::s_Read, 2 * 200) << "The dump went on past its budget.";
    // 100 texts of 102 bytes with their quotes, 99 commas and 2 brackets make 10301 bytes: the
    // record was written whole each time.
    EXPECT_THAT(records, testing::Each(10301u)) << "A write beside the dump was charged to it.";
    // Four lines were evaluated, and each called the dumper once.
    EXPECT_EQ(records.size(), 4u);
    // The core's dumper caught the budget's error to end its text with it; the dump fails all the same.
    Context::RegisterDumper(
        [](const Object& value, size_t limit) { return KVN::Dumper::DumpAsString(ToValue(value), {}, limit); });
    EXPECT_EQ(m_Context.Evaluate("dump(texts)", {.TextBytes = 6000}).ErrorMessage(), stopped);
    // Without a budget the dump is whole.
    const int read = Counted::s_Read;
    const EvaluationResult whole = m_Context.Evaluate("dump(objects)");
    EXPECT_FALSE(whole.HasError()) << whole.ErrorMessage();
    // The other side of the early stop: with no limit each of the 20000 properties is read exactly
    // once.
    EXPECT_EQ(Counted::s_Read, read + Items);
    // The dumper belongs to the process, so the default is put back; otherwise the tests after
    // this one would dump through the core's.
    Context::RegisterDumper([](const Object& value, size_t) { return ObjDumper::DefaultDump(value); });
    m_Context.SetVariable("objects", {});
    m_Context.SetVariable("texts", {});
}

TEST_F(VexarEvaluator, WhatTheVariablesKeepIsBoundedAndAFailedAssignmentKeepsTheOldValue) {
    // Half of the cap, 8388608 bytes. Two variables with this text reach the full 16777216 by
    // their text alone, and what else is counted for them takes them over it.
    const std::string half(Context::MaxKeptBytes / 2, 'h');
    m_Context.SetVariable("x", half);
    const std::string refused = "error: 'y' was not set: the variables would keep more than 16777216 bytes. Set some "
                                "that are no longer needed to null first.";
    // A text held by two variables counts twice, so y = x is refused and y does not come into
    // being. Once x has become small, its bytes are free again and y can be set.
    Expect({
        {"y = x", refused},
        {"y", "void null"},
        {"x = x + x", "error: 'x' was not set: the variables would keep more than 16777216 bytes. Set some that are "
                      "no longer needed to null first."},
        {"x = \"small\"", "\"small\""},
        {"y = 1", "1"},
    });
    EXPECT_LT(m_Context.KeptBytes(), 1024u);
    m_Context.SetVariable("x", half);
    // Setting a variable from C++ obeys the same cap, but reports it by throwing, and leaves no
    // symbol behind.
    EXPECT_THROW(m_Context.SetVariable("z", half), EvaluateException);
    EXPECT_EQ(m_Context.GetSymbol("z"), nullptr);
}

/// A clock that stands still but for a millisecond at each look while ticking: an evaluation's time is then counted
/// in the looks it takes at the clock, whatever the machine is doing.
class SteppedClock final : public Engine::Clock {
public:
    [[nodiscard]] std::chrono::nanoseconds Elapsed() const override {
        // fetch_add returns the count from before the look, so one is added to give the time after
        // it. The count is mutable because looking at a clock is a const call, and atomic so that
        // looks from several threads are all counted.
        return std::chrono::milliseconds(m_Ticking ? m_Ticks.fetch_add(1) + 1 : m_Ticks.load());
    }
    [[nodiscard]] std::chrono::system_clock::time_point UtcNow() const override {
        return std::chrono::system_clock::time_point(Elapsed());
    }
    void SetTicking(bool ticking) { m_Ticking = ticking; }

    /// Ticking for one evaluation, in place of the clock before it.
    static EvaluationResult Evaluate(Context& context, std::string_view text, std::chrono::milliseconds budget) {
        // Static, because the engine's time goes on using this clock after the call returns.
        // Between evaluations it stands still, and its count carries over from one to the next, so
        // time never runs backwards.
        static SteppedClock s_Clock;
        Engine::Time::SetClock(s_Clock);
        s_Clock.SetTicking(true);
        EvaluationResult result = context.Evaluate(text, {.Time = budget});
        s_Clock.SetTicking(false);
        return result;
    }

private:
    std::atomic<bool> m_Ticking = false;
    mutable std::atomic<int64_t> m_Ticks = 0;
};

// The bytes of text that the value slots under a node hold.
size_t TextHeldUnder(const Syntax::SyntaxNode* node) {
    if (node == nullptr) {
        return 0;
    }
    // Slots that hold something other than text add nothing. The children are added by recursion,
    // so the result covers the whole tree below the node.
    size_t held = node->Value().IsText() ? node->Value().Get<std::string>()->size() : 0;
    for (const Syntax::SyntaxNode* child : node->GetChildren()) {
        held += TextHeldUnder(child);
    }
    return held;
}

TEST_F(VexarEvaluator, TheLastLinesTreeKeepsNoCopyOfTheTextsItNamed) {
    m_Context.WithReferences(std::vector<Assembly>{Reflect::FindModule("Vexar")});
    m_Context.SetVariable("s", std::string(960'000, 's'));
    ASSERT_EQ(Run("L = new List<string>()"), "List`1[String]");
    // Ten references to a text of 960000 bytes, joined by nine additions: the argument alone comes
    // to 9.6 million bytes, and each addition makes a partial sum on the way.
    std::string line = "s";
    for (int reference = 1; reference < 10; ++reference) {
        line += " + s";
    }
    ASSERT_EQ(Run("L.Contains(" + line + ")"), "False");
    // Each name of s and each partial sum held a copy in the kept tree: 53 MB that the cap on what variables keep
    // never saw.
    ASSERT_NE(m_Context.SyntaxTree(), nullptr);
    EXPECT_EQ(TextHeldUnder(m_Context.SyntaxTree()->Root()), 0u);
    // A literal keeps its own value, which is the line's own text, in its node and in its token.
    ASSERT_EQ(Run("L.Contains(\"lit\")"), "False");
    EXPECT_EQ(TextHeldUnder(m_Context.SyntaxTree()->Root()), 2 * std::string_view("lit").size());
}

TEST_F(VexarEvaluator, AListTheEvaluatorMakesCountsAgainstTheCapAndAWalkThroughItAgainstTheTime) {
    const std::string refused =
        "error: The list was not changed: the variables would keep more than 16777216 bytes. Set "
        "some that are no longer needed to null first.";
    m_Context.WithReferences(std::vector<Assembly>{Reflect::FindModule("Vexar")});
    m_Context.SetVariable("s", std::string(960'000, 's'));
    ASSERT_EQ(Run("L = new List<string>()"), "List`1[String]");
    // Held by two variables, the list still keeps its items once.
    ASSERT_EQ(Run("M = L"), "List`1[String]");
    // The text s counts once and so does each item: 17 * 960000 = 16320000 bytes are within the
    // cap of 16777216, and an 18th copy would make 17280000. That leaves 16 additions out of the
    // 60.
    int added = 0;
    for (int line = 0; line < 60; ++line) {
        const std::string answer = Run("L.Add(s)");
        if (answer == refused) {
            continue;
        }
        ASSERT_EQ(answer, "void null") << line;
        ++added;
    }
    // What the list and the text keep stays within the cap, and the refusal left the list as it was.
    EXPECT_EQ(added, 16);
    EXPECT_EQ(Run("L.Count"), "16");
    EXPECT_LE(m_Context.KeptBytes(), Context::MaxKeptBytes);
    EXPECT_GT(m_Context.KeptBytes(), 16 * 960'000u);
    // The list's items count for an assignment as well, and a longer item in place of one for the list.
    EXPECT_EQ(m_Context.Evaluate("t = s").ErrorMessage(),
              "'t' was not set: the variables would keep more than 16777216 bytes. Set some that are no longer needed "
              "to null first.");
    // Replacing an item counts by the difference. Twice s in place of s would add another 960000
    // bytes and is refused; the short text gives bytes back and is taken.
    EXPECT_EQ(Run("L.set_Item(0, s + s)"), refused);
    EXPECT_EQ(Run("L.set_Item(0, \"short\")"), "void null");

    // Each look at the clock takes a millisecond: the walk through the list is stopped at its budget, before it
    // reaches the end.
    const EvaluationResult walked =
        SteppedClock::Evaluate(m_Context, "L.Contains(\"x\")", std::chrono::milliseconds(12));
    EXPECT_EQ(walked.ErrorMessage(),
              "The evaluation was stopped: it ran for more than 12 ms, and would hold up the game's frames.");
    // The same walk without a time budget reaches the end, so the stop did not harm the list.
    EXPECT_EQ(Run("L.Contains(\"x\")"), "False");
    // Emptying the list returns its bytes, which is why the assignment refused above succeeds
    // afterwards.
    EXPECT_EQ(Run("L.Clear()"), "void null");
    EXPECT_FALSE(m_Context.Evaluate("t = s").HasError());
    m_Context.SetVariable("t", {});
    m_Context.SetVariable("s", {});
    m_Context.SetVariable("L", {});
    m_Context.SetVariable("M", {});
}

TEST_F(VexarEvaluator, TextInAFieldOfAnObjectTheEvaluatorMadeCountsAgainstTheCapUntilTheObjectGoes) {
    const std::string refused = "error: 'Name' was not set: the variables would keep more than 16777216 bytes. Set "
                                "some that are no longer needed to null first.";
    // The text is kept in a field, or by a property's setter.
    const struct {
        const char* Made;
        const char* Type;
        const char* Name;
    } kinds[] = {
        {"new Unit()", "Game.Units.Unit", "\"archer\""},
        {"new Engine.Object()", "Engine.Object", "\"\""},
    };
    // As the evaluation service does, every module is in reach.
    m_Context.WithReferences(Reflect::Modules());
    ASSERT_EQ(Run("using Game.Units"), "void null");
    for (const auto& kind : kinds) {
        // Measured before the first object of this kind is made, as the mark to which the count of
        // live bytes has to return.
        const size_t live = Reflect::Container::LiveBytes();
        m_Context.SetVariable("s", std::string(960'000, 's'));
        // Each line makes an object and stores the text in it; the variable that holds the object keeps little itself.
        int stored = 0;
        int refusals = 0;
        // With s itself counted, 16 copies fit, so o0 to o15 take the text and o16 to o59 are
        // refused. Making the objects goes on working throughout, as they need little room.
        for (int line = 0; line < 60; ++line) {
            const std::string object = "o" + std::to_string(line);
            ASSERT_EQ(Run(object + " = " + kind.Made), kind.Type) << line;
            const std::string answer = Run(object + ".Name = s");
            if (answer == refused) {
                ++refusals;
                continue;
            }
            // An assignment that works answers with the text itself, all 960000 bytes of it, so
            // the answer is checked only for not being an error.
            ASSERT_FALSE(answer.starts_with("error")) << kind.Type << " " << line << ": " << answer;
            ++stored;
        }
        EXPECT_EQ(stored, 16) << kind.Type;
        EXPECT_EQ(refusals, 44) << kind.Type;
        EXPECT_LE(m_Context.KeptBytes(), Context::MaxKeptBytes) << kind.Type;
        EXPECT_GT(m_Context.KeptBytes(), 16 * 960'000u) << kind.Type;
        // A refused store left the text as it was, and the objects' texts count for an assignment as well.
        EXPECT_EQ(Run("o16.Name"), kind.Name) << kind.Type;
        EXPECT_EQ(Run("t = s"), "error: 't' was not set: the variables would keep more than 16777216 bytes. Set some "
                                "that are no longer needed to null first.")
            << kind.Type;
        // An object let go gives back what its text kept, and a shorter text the difference.
        const size_t full = m_Context.KeptBytes();
        // o1 is one of the objects that took the text, so letting it go must give back exactly its
        // 960000 bytes. The next store, into o16, then fits and brings the total back to what it
        // was.
        ASSERT_FALSE(m_Context.Evaluate("o1 = null").HasError()) << kind.Type;
        EXPECT_EQ(m_Context.KeptBytes(), full - 960'000) << kind.Type;
        EXPECT_FALSE(m_Context.Evaluate("o16.Name = s").HasError()) << kind.Type;
        EXPECT_EQ(m_Context.KeptBytes(), full) << kind.Type;
        // One byte replaces 960000, hence the total of full - 960000 + 1 below.
        EXPECT_EQ(Run("o0.Name = \"x\""), "\"x\"") << kind.Type;
        EXPECT_EQ(m_Context.KeptBytes(), full - 960'000 + 1) << kind.Type;

        for (int line = 0; line < 60; ++line) {
            m_Context.SetVariable("o" + std::to_string(line), {});
        }
        m_Context.SetVariable("s", {});
        // The last line's tree holds what it touched until the next line.
        ASSERT_EQ(Run("0"), "0");
        EXPECT_EQ(Reflect::Container::LiveBytes(), live) << kind.Type << ": what the objects kept was not given back.";
    }
}

/// How a test grows a container of each item type: the type's name in an expression (none when it has no name there),
/// the item a line adds (`L` is the container), an item it never holds, and the item C++ adds.
struct ItemKind {
    const std::type_info* Type;
    std::string Keyword;
    std::string Line;
    std::string Absent;
    std::function<Object(int)> Make;
};

const std::vector<ItemKind>& ItemKinds() {
    // The item for numbers is the current count, so each line adds a different value. The absent
    // item is one that no line adds, which forces a search to go through the whole container. A
    // bool has no name in expressions here, so its keyword is empty.
    static const std::vector<ItemKind> s_Kinds{
        {&typeid(int32_t), "int", "L.Count", "-1", [](int i) { return Object(int32_t{i}); }},
        {&typeid(int64_t), "long", "L.Count", "-1", [](int i) { return Object(int64_t{i}); }},
        {&typeid(float), "float", "L.Count", "-1", [](int i) { return Object(float(i)); }},
        {&typeid(double), "double", "L.Count", "-1", [](int i) { return Object(double(i)); }},
        {&typeid(bool), "", "true", "false", [](int) { return Object(true); }},
        {&typeid(::Base::Decimal), "Decimal", "new Decimal(L.Count)", "new Decimal(-1)",
         [](int i) { return Object(::Base::Decimal(int64_t{i})); }},
        // Each text differs, as a keyed list refuses a key twice.
        {&typeid(std::string), "string", "s + L.Count", "\"x\"", [](int i) { return Object(std::to_string(i)); }},
    };
    return s_Kinds;
}

/// The first of the methods of that type, or null when it has none of them.
const char* FirstMethod(const Reflect::Type& type, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (!type.FindMethods(name).empty()) {
            return name;
        }
    }
    return nullptr;
}

TEST_F(VexarEvaluator, EveryContainerAnExpressionMakesCountsAgainstTheCapAndItsWalksAgainstTheTime) {
    m_Context.WithReferences(
        std::vector<Assembly>{Reflect::FindModule("Vexar"), Reflect::FindModule(KVN::Core::ModuleName)});
    const std::string refused = "error: The list was not changed: the variables would keep more than 16777216 bytes. "
                                "Set some that are no longer needed to null first.";
    constexpr size_t TextItem = 960'000;
    // Room for a few numbers beside what the variables keep.
    constexpr size_t Headroom = 24;
    // Counts the containers that were really filled; without it the loop could find none and still
    // pass.
    int grown = 0;
    // Goes through every registered module, so a container type registered later is tested without
    // being named here. It fails below if the table has no item kind for it.
    for (const Reflect::Module* module : Reflect::Modules()) {
        for (const Reflect::Type* type : module->Types) {
            if (!type->IsContainer()) {
                continue;
            }
            SCOPED_TRACE(type->FullName());
            const char* grow = FirstMethod(*type, {"Add", "AddLast", "AddFirst"});
            if (grow == nullptr) {
                // One that no expression can grow: it has nothing that adds or replaces an item.
                EXPECT_EQ(FirstMethod(*type, {"set_Item", "Insert", "Push", "Enqueue"}), nullptr);
                continue;
            }
            ASSERT_EQ(type->GenericArguments().size(), 1u);
            // The containers tested here have one type argument, their item type, and it picks the
            // row of the table. Comparing the type_info objects by value works even if they have
            // different addresses.
            const auto kind = std::ranges::find_if(
                ItemKinds(), [&](const ItemKind& k) { return *k.Type == *type->GenericArguments()[0]; });
            ASSERT_NE(kind, ItemKinds().end()) << "no item kind for this container: add one to the table";
            const bool texts = *kind->Type == typeid(std::string);
            const size_t liveBefore = Reflect::Container::LiveBytes();
            const std::string& definition = type->GenericDefinition()->FullName();
            if (kind->Keyword.empty()) {
                // Made by name all the same, through its registered constructor.
                m_Context.SetVariable("L", type->Create());
            } else {
                ASSERT_EQ(Run("L = new " + definition.substr(0, definition.find('`')) + "<" + kind->Keyword + ">()"),
                          type->FullName());
            }
            if (texts) {
                m_Context.SetVariable("s", std::string(TextItem, 's'));
            } else {
                // Set empty first, so that what the variable costs besides its text is already in
                // KeptBytes() when the padding is measured. The text then fills the room down to
                // the last 24 bytes.
                m_Context.SetVariable("pad", std::string());
                m_Context.SetVariable("pad",
                                      std::string(Context::MaxKeptBytes - m_Context.KeptBytes() - Headroom, 'p'));
            }
            // 60 lines that grow it: refused at the cap, and each refusal leaves it as it was.
            const std::string line = "L." + std::string(grow) + "(" + kind->Line + ")";
            int added = 0;
            int refusals = 0;
            for (int i = 0; i < 60; ++i) {
                const std::string answer = Run(line);
                if (answer == refused) {
                    ++refusals;
                    continue;
                }
                ASSERT_EQ(answer, "void null") << line;
                // All lines add items of much the same size, so once one is refused no later one
                // may succeed; an addition after a refusal would mean that the refusal had changed
                // the count.
                ASSERT_EQ(refusals, 0) << "an addition was taken after one was refused";
                ++added;
            }
            EXPECT_GT(refusals, 0);
            EXPECT_LE(m_Context.KeptBytes(), Context::MaxKeptBytes);
            // Bounded by the container's own count too, whatever KeptBytes() says.
            EXPECT_EQ(Run("L.Count"), std::to_string(added));
            if (texts) {
                // Checked from the number of items rather than from KeptBytes(), so a container
                // that reported too little would still be caught: 17 texts of 960000 bytes are the
                // most that could pass.
                EXPECT_LE(added * TextItem, Context::MaxKeptBytes);
            } else {
                // An item takes at least one byte, so no more than 24 can fit in the room that was
                // left.
                EXPECT_LE(added, int(Headroom));
            }
            ++grown;

            // A long walk through it is stopped by the time budget as it goes: each look at the clock takes a
            // millisecond, and without looks during the walk it would take far fewer than 12.
            Run("L.Clear()");
            m_Context.SetVariable("pad", {});
            m_Context.SetVariable("s", {});
            // Fetches the container behind the variable, to fill it through reflection instead of
            // evaluating a line for each item.
            const auto variable = std::dynamic_pointer_cast<VariableSymbol>(m_Context.GetSymbol("L"));
            ASSERT_NE(variable, nullptr);
            const Base::AnyObject& list = *variable->Value.Get<Base::AnyObject>();
            // Sixteen steps' worth of items. If the walk looks at the clock once a step, that
            // makes about 16 looks of a millisecond each, more than the 12 that the budget allows.
            for (int i = 0; i < int(16 * Reflect::Container::WorkPerStep); ++i) {
                Reflect::Invoke(list, grow, std::vector<Base::Value>{ToValue(kind->Make(i))});
            }
            // The container types name their search differently, but one of the two must exist, as
            // a container without it could not be tested against the time budget.
            const char* walk = FirstMethod(*type, {"Contains", "ContainsItem"});
            ASSERT_NE(walk, nullptr);
            const EvaluationResult walked = SteppedClock::Evaluate(
                m_Context, "L." + std::string(walk) + "(" + kind->Absent + ")", std::chrono::milliseconds(12));
            EXPECT_EQ(walked.ErrorMessage(),
                      "The evaluation was stopped: it ran for more than 12 ms, and would hold up the game's frames.");
            m_Context.SetVariable("L", {});
            // The last good line's tree holds its values until the next good one.
            Run("0");
            // Compared with the count from before this container was made, so a type that failed
            // to give bytes back is named by the trace above.
            EXPECT_EQ(Reflect::Container::LiveBytes(), liveBefore) << "a container let go still counts";
        }
    }
    // Every list of the evaluator's own, and the framework's list of names.
    EXPECT_GE(grown, 8);
}

TEST_F(VexarEvaluator, CachesFoundExtensionMethodsButNotMisses) {
    // ScannedCount() only tells how often extensions were searched, so the test looks at whether
    // it moves. The second Shout passes another number but the same kinds, and is answered without
    // a search.
    m_Context.SetVariable("unit", std::make_shared<Fixture::Unit>());
    ASSERT_EQ(Run("unit.Shout(1)"), "\"archer!\"");
    const size_t afterFirst = ExtensionMethodCache::ScannedCount();
    ASSERT_EQ(Run("unit.Shout(3)"), "\"archer!!!\"");
    EXPECT_EQ(ExtensionMethodCache::ScannedCount(), afterFirst);
    // A miss is searched for each time. Were it remembered, an extension registered afterwards
    // would never be found.
    ASSERT_EQ(Run("unit.Whisper(1)"), "error: Method 'Whisper(Int32)' not found");
    const size_t afterMiss = ExtensionMethodCache::ScannedCount();
    EXPECT_GT(afterMiss, afterFirst);
    ASSERT_EQ(Run("unit.Whisper(1)"), "error: Method 'Whisper(Int32)' not found");
    EXPECT_GT(ExtensionMethodCache::ScannedCount(), afterMiss);
}

TEST(VexarInterpolation, FindsWhatTheRegexFindsReadingEachCharacterOnce) {
    // Every short text over the characters that matter, against the pattern that defines a placeholder.
    const Base::Regex pattern("{.+?}");
    // A fixed seed gives the same 3000 texts on every run, so a failure can be repeated.
    std::mt19937 random(35);
    // Both braces, the line break that ends a search, and one plain character. Texts of 0 to 11 of
    // these meet nested, empty and unclosed braces often.
    constexpr std::string_view Alphabet = "{}\na";
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 12, ' ');
        for (char& c : text) {
            c = Alphabet[random() % Alphabet.size()];
        }
        std::vector<Placeholder> expected;
        for (const Base::RegexMatch& match : pattern.Matches(text)) {
            // The match's end lies one past the closing brace, while a Placeholder holds the index
            // of the brace itself.
            expected.push_back({match.Index(), match.End() - 1});
        }
        const PlaceholderScan scan = FindPlaceholders(text);
        ASSERT_EQ(scan.Found, expected) << text;
        // No more looks than characters means that the scan never goes back over what it has read.
        EXPECT_LE(scan.Examined, text.size()) << text;
    }
    // The longest lines a client may send, shaped so that a search from every brace would read to the end.
    constexpr size_t Longest = 64 * 1024;
    // Braces that are never closed, a single open one before a long text, braces cut off by a line
    // break, and braces closed at the very end. A search restarted at each brace would take
    // quadratic time on the first and third of these.
    for (const std::string& text : {std::string(Longest, '{'), "{" + std::string(Longest - 1, 'x'),
                                    std::string(Longest - 1, '{') + "\n", std::string(Longest / 2, '{') + "}"}) {
        const PlaceholderScan scan = FindPlaceholders(text);
        EXPECT_LE(scan.Examined, text.size());
    }
    // A match starts at the leftmost brace, so the one placeholder goes from index 0 to the
    // closing brace at 32768 and takes in all the other braces.
    EXPECT_EQ(FindPlaceholders(std::string(Longest / 2, '{') + "}").Found,
              (std::vector<Placeholder>{{0, Longest / 2}}));
}

TEST_F(VexarEvaluator, InterpolatesALineOfOnlyBracesAsItStands) {
    // Without a closing brace there is no placeholder, so the text comes back unchanged and
    // nothing in it is evaluated.
    const std::string braces(65000, '{');
    const EvaluationResult result = m_Context.Evaluate("$\"" + braces + "\"");
    ASSERT_FALSE(result.HasError()) << result.ErrorMessage();
    EXPECT_EQ(ToText(result.Value), braces);
    std::string many;
    // 4000 placeholders with a digit in each: three characters become one, and the result has
    // 4000.
    for (int i = 0; i < 4000; ++i) {
        many += "{" + std::to_string(i % 10) + "}";
    }
    EXPECT_EQ(ToText(m_Context.Evaluate("$\"" + many + "\"").Value).size(), 4000U);
}

TEST(VexarContext, MakesTheMainContextAndRefusesUnnamedOthers) {
    // For the main context the name is ignored, even an empty one. Any other context is found
    // again by its name, so the second call for "tools" gives the same object.
    EXPECT_EQ(Context::Create("anything", true).Name(), "main");
    EXPECT_EQ(&Context::Create("", true), &Context::Main());
    EXPECT_EQ(&Context::Create("tools", false), &Context::Create("tools", false));
    // The exception is caught by hand to compare its whole message; FAIL() covers the case in
    // which nothing is thrown.
    try {
        static_cast<void>(Context::Create("", false));
        FAIL();
    } catch (const Base::ArgumentException& error) {
        EXPECT_STREQ(error.what(), "Must give a context name if you want create a not-mainly context");
    }
}

TEST(VexarRecords, PrintResultsAndNames) {
    // Text is quoted in a reply, and a missing value and a void result both print as null, so a
    // caller has to look at WithReturn to tell them apart.
    EXPECT_EQ(EvaluationResult::FromValue("abc").ToString(), "\"abc\"");
    EXPECT_EQ(EvaluationResult::FromValue({}).ToString(), "null");
    EXPECT_EQ(EvaluationResult::Void.ToString(), "null");
    EXPECT_EQ(EvaluationResult::FromValue(true).ToString(), "True");
    // This exception was wrapped without ever being thrown, so there is no stack trace to report.
    EXPECT_EQ(EvaluationResult::FromException(std::make_exception_ptr(SymbolNotFoundException("x"))).ErrorStackTrace(),
              "");
    EXPECT_EQ((TypeOrNamespace{.Namespace = "A.B"}).ToString(), "<Namespace: A.B>");
    EXPECT_EQ(TypeOrNamespace().ToString(), "Unknown");
}

} // namespace
