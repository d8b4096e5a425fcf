/*
 * Checks which handlers a raise reaches once subscriptions have been matched, changed or orphaned.
 * Handlers are built from an object and a method, from a lambda, or from an object pointer with a
 * lambda, and their effect is read from totals, a string of calls or the returned value.
 */
#include "base/Event.h"

namespace Base {
namespace {

struct Counter : std::enable_shared_from_this<Counter> {
    int Total = 0;
    void Add(int amount) { Total += amount; }
    void Subtract(int amount) { Total -= amount; }
};

TEST(Event, RemovesByObjectAndMethod) {
    Counter a, b;
    Event<int> event;
    event.Add({&a, &Counter::Add});
    // An equal handler is already there, so this adds nothing: a gets 2, then 1, making 3, where a
    // second entry would make 5.
    event.AddOnce({&a, &Counter::Add});
    event.Add({&b, &Counter::Add});
    event.Remove({&a, &Counter::Subtract});
    event.Raise(2);
    event.Remove({&b, &Counter::Add});
    event.Raise(1);
    EXPECT_EQ(a.Total, 3);
    EXPECT_EQ(b.Total, 2);
}

TEST(Event, RaisesOverASnapshotWhileHandlersUnsubscribeAndDestroyIt) {
    auto event = std::make_unique<Event<>>();
    std::string calls;
    Event<>::Handler first = [&, tag = std::string(40, 'a')] {
        // Drops both the subscription and the variable's copy, so the tag read below lives only if
        // the running raise holds its own copy.
        event->Remove(std::exchange(first, nullptr));
        event->Add([&] { calls += "late"; });
        calls += tag.front();
    };
    event->Add(first);
    event->Add([&] { event.reset(); });
    event->Add([&] { calls += 'c'; });
    event->Raise();
    EXPECT_EQ(calls, "ac");
}

TEST(Event, SkipsHandlersWhoseSharedOwnerIsGone) {
    auto owner = std::make_shared<Counter>();
    Multicast<int()> event;
    event.Add([] { return 1; });
    event.Add({owner.get(), [counter = owner.get()] { return counter->Total + 2; }});
    // The last handler's result is the one returned.
    EXPECT_EQ(event.Raise(), 2);
    owner.reset();
    EXPECT_EQ(event.Raise(), 1);
}

TEST(Delegate, AnEmptyFunctionMakesAnEmptyDelegateThatThrows) {
    const Delegate<void()> delegate = std::function<void()>();
    EXPECT_FALSE(delegate);
    EXPECT_THROW(delegate(), NullReferenceException);
}

} // namespace
} // namespace Base
