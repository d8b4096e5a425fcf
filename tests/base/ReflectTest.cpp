/*
 * Registers a few small types with the reflection layer, then creates, calls, loads and saves them
 * by name. The Reflection fixture registers its types under the module "Heroes", and its tests
 * find them there; the generic test declares modules of its own.
 */
#include "base/reflect/Class.h"

namespace Reflect {
namespace {

using Base::AnyObject;
using Base::Value;
using Base::ValueList;
using Base::ValueMap;
using testing::HasSubstr;

enum class Side { Left, Right };

struct Slot {
    Side Where = Side::Left;
    uint8_t Count = 0;
    // Not registered as a field, so it is neither stored nor loaded: on loading, only the hook
    // below sets it.
    bool Loaded = false;
    void OnAfterDeserialize() { Loaded = true; }
};

struct Named {
    virtual ~Named() = default;
    std::string m_Name;
    [[nodiscard]] std::string Greet(std::string_view greeting) const noexcept { return std::string(greeting) + m_Name; }
};

// Comes first among Hero's bases, so that Named lies at an offset inside Hero and a pointer to it
// must be adjusted.
struct Padding {
    virtual ~Padding() = default;
    int Unused = 0;
};

struct Hero : Padding, Named {
    Hero() = default;
    explicit Hero(std::string name) { m_Name = std::move(name); }
    std::vector<Slot> Slots;
    [[nodiscard]] size_t SlotCount() const { return Slots.size(); }
    static int Describe(int) { return 1; }
    static int DescribeNamed(const Named&) { return 2; }
};

struct Reflection : testing::Test {
    // Runs anew for each test of the fixture, so registering the same types again in one process
    // must do no harm.
    Reflection() {
        const ModuleScope scope("Heroes");
        Enum<Side>().Values({"Left", "Right"});
        Class<Slot>().Field("Where", &Slot::Where).Field("Count", &Slot::Count);
        Class<Hero>("Game.Hero")
            .Base<Named>()
            .Constructor<std::string>()
            .Field("Slots", &Hero::Slots)
            .Property("SlotCount", &Hero::SlotCount)
            .Method("Describe", &Hero::Describe)
            .Method("Describe", &Hero::DescribeNamed);
        // Registered after Hero, which has already named it as its base: the link must hold all
        // the same.
        Class<Named>().Field("m_Name", &Named::m_Name).Method("Greet", &Named::Greet);
    }
};

TEST_F(Reflection, ConstructsAndCallsByNameThroughASecondBase) {
    const Type& type = *FindModule("Heroes")->Find("Game.Hero");
    const AnyObject hero = type.Create(ValueList{"Ada"});
    EXPECT_EQ(Invoke(hero, "Greet", ValueList{"Hi "}), Value("Hi Ada"));
    EXPECT_EQ(GetMember(hero, "SlotCount"), Value(0));
    // Two overloads share the name and the argument picks one: 7 goes to the int, a Hero to the
    // Named reference.
    EXPECT_EQ(InvokeStatic(type, "Describe", ValueList{7}), Value(1));
    EXPECT_EQ(InvokeStatic(type, "Describe", ValueList{hero}), Value(2));
    EXPECT_EQ(hero.As<Padding>(), hero.As<Hero>());
    EXPECT_EQ(hero.As<Slot>(), nullptr);
    EXPECT_NE(dynamic_cast<Hero*>(type.New<Named>().get()), nullptr);
    // A number is not turned into text to suit the parameter, so no overload fits.
    EXPECT_THROW(Invoke(hero, "Greet", ValueList{1}), Base::MissingMemberException);
    // Registered with a getter alone, so there is nothing to write through.
    EXPECT_THROW(SetMember(hero, "SlotCount", 1), Base::MissingMemberException);
}

template <class T>
struct Box {
    T Item{};
};

TEST(GenericTypes, ADefinitionRegisteredAgainKeepsTheInstantiationsOfOtherModules) {
    const auto declare = [] {
        const ModuleScope scope("Boxes");
        DeclareGenericDefinition("Boxes.Box`1", typeid(GenericDefinitionTag<Box>), 1);
    };
    declare();
    {
        const ModuleScope scope("BoxUser");
        Class<Box<int>>("Boxes.Box`1[Int32]").InstanceOf<Box, int>().Field("Item", &Box<int>::Item);
    }
    // By now BoxUser has added Box<int>; the definition must still find it by its type argument.
    declare();
    const std::type_info* const integer[] = {&typeid(int)};
    const Type* constructed = Find("Boxes.Box`1")->MakeGenericType(integer);
    ASSERT_NE(constructed, nullptr);
    EXPECT_EQ(constructed, Find(typeid(Box<int>)));
    EXPECT_EQ(constructed->GenericDefinition(), Find("Boxes.Box`1"));
}

TEST_F(Reflection, StoredFieldsRoundTripAndRunHooks) {
    const ValueMap stored{{"m_Name", "Ada"}, {"Slots", ValueList{ValueMap{{"Where", "Right"}, {"Count", 3}}}}};
    const auto hero = Load<Hero>(stored);
    EXPECT_TRUE(hero.Slots.at(0).Loaded);
    EXPECT_EQ(Save(hero), Value(stored));
}

TEST_F(Reflection, ABadStoredFieldIsNamedInTheError) {
    // 256 is one past the largest uint8_t. Its message gives the path from the outer field
    // inwards.
    const std::pair<ValueMap, const char*> cases[] = {
        {{{"Count", 256}}, "Hero.Slots: Slot.Count: Cannot convert 256"},
        {{{"Where", "Up"}}, "Slot.Where: Cannot convert 'Up'"},
        {{{"Colour", 1}}, "no stored field 'Colour'"},
    };
    for (const auto& [slot, message] : cases) {
        EXPECT_THAT([&] { (void)Load<Hero>(ValueMap{{"Slots", ValueList{slot}}}); },
                    testing::ThrowsMessage<Base::InvalidDataException>(HasSubstr(message)));
    }
}

} // namespace
} // namespace Reflect
