/*
 * Checks how the serializable maps and the typed value cells are stored as JSON and read back,
 * above all for repeated keys and for key and value lists of different lengths. Load and Saved go
 * through the reflection converters, and the expected texts fix both the key names and the order
 * of the entries. The map kinds differ in their answers, so a change to one must not be carried
 * over to another.
 */
#include "base/codec/Json.h"
#include "core/RegisterTypes.h"
#include "core/values/SerializableDictionary.h"
#include "core/values/StringMixedDictionary.h"
#include "support/engine/EngineTest.h"

namespace KVN {
namespace {

using testing::ElementsAre;
using testing::Key;
using testing::Pair;
using Values = Testing::EngineTest;

// Loads into an existing target, so a test can see what earlier content survives.
template <class T>
void Load(T& target, std::string_view json) {
    Reflect::Converter<T>::Load(Base::Json::Parse(json), target);
}

template <class T>
std::string Saved(const T& source) {
    return Base::Json::Write(Reflect::Save(source));
}

TEST_F(Values, AHashMapKeepsTheLastOfARepeatedKeyAndIgnoresUnevenLists) {
    // Passed as the derived class, so loading and saving have to work for a type that only
    // inherits from the map.
    struct Limits : SerializableDictionary<std::string, int> {
    } map;
    // The key b keeps its first place and takes its last value, 3. The uneven lists and the empty
    // object that follow leave this content alone.
    Load(map, R"({"m_keys":["b","a","b"],"m_values":[1,2,3]})");
    Load(map, R"({"m_keys":["x","y"],"m_values":[1]})");
    Load(map, "{}");
    EXPECT_THROW(Load(map, R"({"troops":5})"), Base::InvalidDataException);
    EXPECT_EQ(Saved(map), R"({"m_keys":["b","a"],"m_values":[3,2]})");

    // Wraps each value in an object with a "data" member; in memory the values are still plain
    // integers.
    SerializableDictionary<std::string, int, SerializableDictionaryBase::Storage<int>> records{{"old", 1}};
    records.CopyFrom(map);
    EXPECT_EQ(Saved(records), R"({"m_keys":["b","a"],"m_values":[{"data":3},{"data":2}]})");
    Load(records, R"({"m_keys":["c"],"m_values":[{"data":4}]})");
    EXPECT_THAT(records, ElementsAre(Pair("c", 4)));
}

TEST_F(Values, ASortedMapPairsUpToTheShorterListAndRefusesARepeatedKey) {
    SerializabledSortedDictionary<int, std::string> map;
    // Pairs 3 with x and 1 with y, drops the key 2 that has no value, and sorts by key.
    Load(map, R"({"keys":[3,1,2],"values":["x","y"]})");
    EXPECT_EQ(Saved(map), R"({"keys":[1,3],"values":["y","x"]})");
    EXPECT_THROW(Load(map, R"({"keys":[5,5],"values":["x","y"]})"), Base::ArgumentException);
    // The old content is gone, and the pair read before the repeated key remains.
    EXPECT_THAT(map, ElementsAre(Pair(5, "x")));
}

TEST_F(Values, ListMapsRefuseARepeatedKeyAndSurviveUnevenLists) {
    IntValues lists;
    Load(lists, R"({"Keys":["a","b","c"],"Values":[1,2]})");
    lists.Add("a", 9);
    EXPECT_THAT(Errors(), ElementsAre("Key already exists: a"));
    // The key c has no value beside it, and removing it must leave the values of the others in
    // place.
    lists.Remove("c");
    lists.Remove("a");
    auto pairs = lists.GetEnumerator();
    ASSERT_TRUE(pairs.MoveNext());
    EXPECT_THAT(pairs.CheckedCurrent(), Pair("b", 2));
    EXPECT_FALSE(pairs.MoveNext());
    EXPECT_THROW((void)pairs.CheckedCurrent(), Base::InvalidOperationException);
}

TEST_F(Values, ACellAnswersOnlyToItsOwnType) {
    MixedValueMap map;
    map.SetValue("hp", 5);
    // Replaces the Int32 cell by a float one, so asking for an int now gives the caller's default,
    // 1.
    map.SetValue("hp", 2.5f);
    EXPECT_EQ(map.GetValue("hp", 1), 1);
    EXPECT_EQ(map.GetValue("hp", 1.0f), 2.5f);
    const auto cell = MixedValue::New(5);
    EXPECT_THROW(map.SetValue("hp", cell), Base::ArgumentException);
    // Under the taken key the cell was refused. Under a new key the map holds the cell itself, so
    // setting it to 6 shows through the map.
    map.SetValue("shared", cell);
    cell->SetValue(6);
    EXPECT_EQ(map.GetValue<int>("shared"), 6);
    // With true a type mismatch gives 0 silently; without it the same answer comes with a logged
    // error.
    EXPECT_EQ(cell->GetValue<double>(true), 0);
    EXPECT_EQ(cell->GetValue<float>(), 0);
    EXPECT_THAT(Errors(), ElementsAre("MixedValue类型是int，期望float"));
}

TEST_F(Values, StoredCellsComeBackGroupedByType) {
    Core::RegisterTypes();
    const Engine::Ref<Engine::Object> object = Engine::SceneObject::Create();
    StringMixedDictionary cells;
    cells.Add("object", MixedValue::New(object));
    cells.Add("flag", MixedValue::New(true));
    cells.Add("turn", MixedValue::New(Engine::Quaternion()));
    cells.Add("text", MixedValue::New<std::string>("x"));
    cells.Add("count", MixedValue::New(1));
    auto loaded = Reflect::Load<StringMixedDictionary>(Reflect::Save(cells));
    // The order is by type, not by insertion, and the quaternion "turn" is missing after the round
    // trip.
    EXPECT_THAT(loaded, ElementsAre(Key("count"), Key("text"), Key("flag"), Key("object")));
    EXPECT_TRUE(loaded.At("object")->GetValue<Engine::Ref<Engine::Object>>() == object);

    EXPECT_THROW(
        Load(loaded, R"({"intValues":{"Keys":["k"],"Values":[1]},"boolValues":{"Keys":["k"],"Values":[true]}})"),
        Base::ArgumentException);
    // The integers are read before the booleans, so the first k is in the map when the second one
    // throws.
    EXPECT_THAT(loaded, ElementsAre(Key("k")));
}

} // namespace
} // namespace KVN
