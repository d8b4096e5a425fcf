/*
 * Maps values to a stored object graph and back. The first test reads a fixed byte sample, so it
 * pins the reader independently of the writer, while the second makes a round trip through both.
 */
#include "base/codec/Encoding.h"
#include "core/data/ObjectGraphMapping.h"
#include "core/values/SerializableDictionary.h"

namespace {

TEST(ObjectGraph, ReadsAMapWithInlinePairsASharedLayoutAndASharedText) {
    using Map = std::map<std::string, std::string>;
    const auto graph = KVN::ObjectGraph::Read(Base::FromHex(
        "0001000000ffffffff01000000000000000401000000034d6170040000000756657273696f6e08436f6d7061726572084861"
        "736853697a650d4b657956616c75655061697273000300030801430803505b5d020000000902000000030000000903000000"
        "0402000000014300000000070300000000010000000200000003015004fcffffff015002000000036b65790576616c756501"
        "01060500000004656e2f410606000000014101f9fffffffcffffff0608000000047a682f4109060000000b"));
    // Mapping yields a pointer, so the comparison looks through it at the map's contents.
    EXPECT_THAT(KVN::GraphMapping::FromGraph<Map>(graph), testing::Pointee(Map{{"en/A", "A"}, {"zh/A", "A"}}));
}

TEST(ObjectGraph, AStorableDictionaryComesBackInItsOrder) {
    using Map = KVN::SerializableDictionary<std::string, int>;
    // The z goes in before a on purpose: a container sorted by key would swap them, and the
    // ordered comparison below would fail.
    const auto graph = KVN::GraphMapping::ToGraph(Map{{"z", 1}, {"a", 2}});
    EXPECT_THAT(KVN::GraphMapping::FromGraph<Map>(graph),
                testing::Pointee(testing::ElementsAre(testing::Pair("z", 1), testing::Pair("a", 2))));
}

} // namespace
