#include "eval/Inbox.h"
#include "net/tcp/MemoryStreamPool.h"

#include <gtest/gtest.h>

#include <future>

namespace {

Net::Common::PooledStreamPtr Frame(std::string_view text) {
    Net::Common::PooledStreamPtr stream = Net::Common::MemoryStreamPool::Get();
    stream->Write(Base::AsBytes(text));
    return stream;
}

TEST(EvalInbox, AFrameThatAnswersNoMessageEndsTheWaitForTheNextAnswerOnceTheAnswersComeAreHandedOut) {
    Eval::Inbox inbox;
    // Its answer, and then a frame more that no message asked for.
    inbox.Send("1+1");
    inbox.Handle(Frame("2"));
    inbox.Handle(Frame("forged"));
    EXPECT_TRUE(inbox.Unasked());
    const std::optional<Base::Bytes> answer = inbox.Next(std::chrono::seconds(0));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(Base::AsText(*answer), "2");
    // The next message's wait ends at once, rather than when its answer or the time-out comes: no answer after the
    // frame unasked could be told from the one before it.
    inbox.Send("2+2");
    auto next = std::async(std::launch::async, [&] { return inbox.Next(std::chrono::hours(1)); });
    const bool ended = next.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    // Ends a wait that went on, so that the test ends.
    inbox.HandleClose();
    EXPECT_TRUE(ended);
    EXPECT_EQ(next.get(), std::nullopt);
}

} // namespace
