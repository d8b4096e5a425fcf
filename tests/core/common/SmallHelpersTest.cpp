/*
 * Tests small helpers that share no state: an object dumper, a bit map, a distinct filter, a
 * lightning effect and a guarded invoker. The dumper walks registered types and has to stop on
 * cycles, deep chains and long output, which takes up most of the checks. The lightning test steps
 * frames and counts the points of the line, and the invoker is judged by the captured error log.
 */
#include "base/reflect/Class.h"
#include "core/common/CommonUtils.h"
#include "core/containers/BitMap.h"
#include "core/diagnostics/Dumper.h"
#include "core/diagnostics/SafeExecutor.h"
#include "core/scene/SceneUtilities.h"
#include "platform/render/Renderer.h"
#include "support/engine/EngineTest.h"

namespace {

using namespace KVN;
using SmallHelpers = Testing::EngineTest;

struct Move {
    float Speed = 0.1f;
    std::vector<int> Tags{1, 2};
    Move* Next = nullptr;

    [[nodiscard]] int Broken() const { throw Base::InvalidOperationException(); }
};

TEST_F(SmallHelpers, ADumpMarksFailingPropertiesAndShowsAnObjectMetAgainByItsPath) {
    // Kept out of "Main", whose absence another test looks for.
    const Reflect::ModuleScope module("Tests");
    // The order of registration is the order of the dump, and the getter that throws is replaced
    // by a marker while the fields after it still appear.
    Reflect::Class<Move>()
        .Field("Speed", &Move::Speed)
        .Field("Tags", &Move::Tags)
        .Property("Broken", &Move::Broken)
        .Field("Next", &Move::Next);
    const auto move = std::make_shared<Move>();
    EXPECT_EQ(Dumper::DumpAsString(move, "Send: "),
              "Send: <Move>{Speed:0.1, Tags:[1, 2, ]Broken:找不到值(属性),Next:null,}");
    // An object met again is shown by the path where it was shown first, however it is met: its own reference, a
    // cycle through others, a second way to it.
    move->Next = move.get();
    // The dollar sign is the path of the root, which here is its own Next.
    EXPECT_EQ(Dumper::DumpAsString(move), "<Move>{Speed:0.1, Tags:[1, 2, ]Broken:找不到值(属性),Next:<Move>@$}");
    Move second, third;
    // The root leads to second, third and back to second. Since second was first shown under Next,
    // that path closes the cycle.
    move->Next = &second;
    second.Next = &third;
    third.Next = &second;
    EXPECT_THAT(Dumper::DumpAsString(move), testing::EndsWith("Next:<Move>@Next}}}"));
    EXPECT_THAT(Dumper::DumpAsString(Base::ValueList{Base::Value(move), Base::Value(move)}),
                testing::EndsWith("}<Move>@[0]]"));
    // A chain of distinct objects still ends at the depth limit.
    std::vector<Move> chain(100);
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        chain[i].Next = &chain[i + 1];
    }
    EXPECT_THAT(Dumper::DumpAsString(Base::Value(Base::AnyObject::Borrow(&chain[0]))),
                testing::EndsWith("Dump Failed: The object graph is too deep."));
    // A limit stops the walk soon after the text passes it.
    const std::string limited = Dumper::DumpAsString(Base::Value(Base::AnyObject::Borrow(&chain[0])), {}, 40);
    EXPECT_THAT(limited, testing::EndsWith("Dump Failed: The text would be longer than 40 bytes."));
    EXPECT_LT(limited.size(), 200u);
}

TEST_F(SmallHelpers, AFullBitMapStillAnswersAndCanBeCleared) {
    BitMap bits(10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(bits.CheckMax());
        bits.Set(i, true);
        // Setting a bit twice must count once. Otherwise five rounds would already reach ten and
        // CheckMax would answer too early.
        bits.Set(i, true);
    }
    // A full map gives up its storage and answers reads without it.
    EXPECT_TRUE(bits.CheckMax() && !bits.Map && bits.Get(9));
    EXPECT_EQ(bits.ToString(), "255,3,");
    // Clearing one bit brings the storage back with the other nine still set: 255 becomes 254.
    bits.Set(0, false);
    EXPECT_EQ(bits.ToString(), "254,3,");
    // Ten bits occupy two bytes, and 16 is the first index beyond them.
    EXPECT_THROW((void)bits.Get(16), Base::IndexOutOfRangeException);
}

TEST_F(SmallHelpers, DistinctByStartsAfreshOnEachPass) {
    // The source is a temporary, so the result has to own the words to be walked twice. Both
    // passes drop ac, whose first letter ab has already used.
    auto words = CommonUtils::DistinctBy(std::vector<std::string>{"ab", "ac", "b"}, [](const auto& w) { return w[0]; });
    std::string seen;
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::string& word : words) {
            seen += word;
        }
    }
    EXPECT_EQ(seen, "abbabb");
}

TEST_F(SmallHelpers, LightningIsHalvedDownToItsDetailOrTheLimit) {
    const auto chain = Spawn<KVN::Utils::LightningChain>();
    Step(2);
    // Four halvings of one segment give 16 pieces and so 17 points. With a detail of 0 the limit
    // ends it at 4096 pieces.
    EXPECT_EQ(chain->GetComponent<Engine::LineRenderer>()->PositionCount(), 17);
    chain->detail = 0;
    Step();
    EXPECT_EQ(chain->GetComponent<Engine::LineRenderer>()->PositionCount(), 4097);
}

TEST_F(SmallHelpers, SafeInvokeLogsWhatIsThrown) {
    // An empty function is skipped silently; the log below holds just the later exception.
    SafeExecutor::SafeInvoke(std::function<void()>());
    SafeExecutor::SafeInvoke([](std::string text) { throw Base::Exception(text); }, "boom");
    EXPECT_THAT(Errors(), testing::ElementsAre(testing::HasSubstr("boom")));
}

} // namespace
