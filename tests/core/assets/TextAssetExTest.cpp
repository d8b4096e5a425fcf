/*
 * Follows a read-only stream over a text asset's bytes from seeking to closing, then counts how
 * often a stream reports that it lets go of its asset. The counting test needs no asset: it builds
 * streams over no data and hooks their release callback.
 */
#include "core/assets/TextAssetEx.h"

#include "platform/engine/assets/TextAsset.h"
#include "support/engine/EngineTest.h"

namespace KVN::Misc {
namespace {

using TextAssetStream = Testing::EngineTest;

TEST_F(TextAssetStream, ReadsInPlaceUntilItIsClosed) {
    const auto asset = Engine::Create<Engine::TextAsset>(std::string_view("ab\r\ncd"));
    const auto stream = TextAssetEx::GetStream(*asset);
    stream->SetPosition(2);
    // Equal addresses show that the stream reads the asset's own memory, not a copy.
    EXPECT_EQ(stream->PositionPointer(), asset->Bytes().data() + 2);
    EXPECT_EQ(stream->ReadToEnd(), Base::ToBytes("\r\ncd"));
    // The text has 6 bytes; seeking past them is accepted and leaves nothing to read.
    stream->SetPosition(100);
    EXPECT_TRUE(stream->Remaining().empty());
    EXPECT_THROW(stream->Write({}), Base::NotSupportedException);
    stream->Close();
    EXPECT_THROW((void)stream->ReadToEnd(), Base::ObjectDisposedException);
}

TEST_F(TextAssetStream, ReleasesItsAssetAtMostOnce) {
    const auto releases = [](auto use) {
        int count = 0;
        auto stream = std::make_unique<TextAssetExStream>(nullptr, 0);
        stream->OnDispoing = [&count] { ++count; };
        use(*stream);
        // Destroying the stream before the count is read lets a release made by the destructor
        // count too.
        stream.reset();
        return count;
    };
    EXPECT_EQ(releases([](auto& stream) {
                  stream.Close();
                  stream.Close();
              }),
              1);
    EXPECT_EQ(releases([](auto&) {}), 1);
    EXPECT_EQ(releases([](auto& stream) { stream.Dispose(false); }), 0);
    EXPECT_EQ(releases([](auto& stream) { stream.Detach(); }), 0);
    EXPECT_EQ(releases([](auto& stream) {
                  // Detaching holds back the release at destruction, but a later explicit close
                  // still reports it.
                  stream.Detach();
                  stream.Close();
              }),
              1);
}

} // namespace
} // namespace KVN::Misc
