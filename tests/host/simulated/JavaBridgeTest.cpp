#include "base/ScopeExit.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/Install.h"
#include "host/simulated/android/Activity.h"
#include "host/simulated/java/Library.h"
#include "host/simulated/java/Listeners.h"
#include "host/simulated/java/Script.h"
#include "platform/engine/Application.h"
#include "platform/java/Proxy.h"
#include "support/main/Folders.h"
#include "support/main/Process.h"

#include <future>

#include <openssl/err.h>

namespace {

using namespace Simulated;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::ThrowsMessage;

constexpr std::string_view Counter = "test.Counter";

void DefineCounter() {
    Define(Counter)
        .Constructor([](int& total, int start) { total = start; })
        .Method("add", [](int& total) { return ++total; })
        .Method("add", [](int& total, int amount) { return total += amount; })
        .Static("echo", [](const Base::Value& value) { return value; })
        .Field("label", "none")
        .StaticField("LIMIT", 9)
        .Singleton();
}

auto ThrowsJava(const char* text) {
    return ThrowsMessage<Java::JavaException>(HasSubstr(text));
}

TEST(JavaBridge, ReachesMembersByNameAndArgumentCount) {
    DefineCounter();
    const Java::Object counter = Java::New(Counter, 5);
    EXPECT_EQ(counter.Call<int>("add"), 6);
    EXPECT_EQ(counter.Call<int>("add", 4), 10);
    counter.Set("label", "mine");
    EXPECT_EQ(counter.Get<std::string>("label"), "mine");
    EXPECT_EQ(Java::New(Counter, 0).Get<std::string>("label"), "none");

    const Java::Class type(Counter);
    type.SetStatic("LIMIT", 11);
    EXPECT_EQ(counter.GetStatic<int>("LIMIT"), 11);
    EXPECT_EQ(type.CallStatic<Java::Object>("getInstance"), type.CallStatic<Java::Object>("getInstance"));
}

TEST(JavaBridge, CarriesEveryKindOfValueBothWays) {
    Install();
    DefineCounter();
    const Java::Class type(Counter);
    const auto survives = [&]<class T>(const T& value) { return type.CallStatic<T>("echo", value) == value; };
    EXPECT_TRUE(survives(true));
    EXPECT_TRUE(survives(int64_t{1} << 40));
    EXPECT_TRUE(survives(1.5f));
    EXPECT_TRUE(survives(Base::Bytes{0, 255}));
    EXPECT_TRUE(survives(std::vector<std::string>{"a", ""}));
    EXPECT_TRUE(survives(std::optional<std::string>()));
    EXPECT_TRUE(survives(std::vector<Java::Object>{Java::New(Counter, 1), nullptr}));
    EXPECT_EQ(type.CallStatic<std::string>("echo", nullptr), "");
    EXPECT_EQ(type.CallStatic<std::string>("echo", Java::New("java.lang.String", "boxed")), "boxed");
    EXPECT_EQ(type.CallStatic<Java::Object>("echo", "plain").Call<std::string>("toString"), "plain");
    EXPECT_THROW(type.CallStatic<int>("echo", "text"), Base::InvalidCastException);
}

TEST(JavaBridge, NamesWhatIsMissing) {
    DefineCounter();
    const Java::Object counter = Java::New(Counter, 0);
    EXPECT_THAT([] { Java::Class("no.Such"); }, ThrowsJava("ClassNotFoundException: no.Such"));
    {
        // A test before this one in the process may have installed the device, and its activity with it.
        const std::shared_ptr<Java::Peer> installed = Java::Registry::Activity();
        Java::Registry::SetActivity(nullptr);
        EXPECT_THAT([] { (void)Java::CurrentActivity(); }, ThrowsJava("no current activity"));
        Java::Registry::SetActivity(installed);
    }
    EXPECT_THAT([] { (void)Java::New(Counter); }, ThrowsJava("NoSuchMethodError"));
    EXPECT_THAT([&] { counter.Call("add", 1, 2); }, ThrowsJava("test.Counter.add"));
    EXPECT_THAT([&] { counter.CallStatic("add"); }, ThrowsJava("NoSuchMethodError"));
    EXPECT_THAT([&] { counter.Call("add", "one"); }, ThrowsJava("RuntimeException"));
    EXPECT_THAT([&] { counter.Set("size", 1); }, ThrowsJava("NoSuchFieldError"));
    EXPECT_THROW(Java::Object().Call("add"), Base::NullReferenceException);
}

TEST(JavaBridge, ProxyAnswersOnTheDeviceThreadAndOutlivesItsMaker) {
    StopRecordingCalls(); // a call log that an earlier test left on would keep the proxy alive
    static std::atomic<int> s_Reported;
    s_Reported = 0;
    // The engine's log takes unhandled errors again once this test ends.
    const Base::ScopeExit restore([previous = Base::SetUnhandledSink([](const std::exception_ptr&) { ++s_Reported; })] {
        Base::SetUnhandledSink(previous);
    });
    Define("test.Login").Static("login", [](const Java::Object& listener) {
        Notify(listener, "onFailed");
        Notify(listener, "onDone", 2000, "welcome");
    });
    std::string answer;
    auto proxy = std::make_shared<Java::Proxy>("test.Listener");
    proxy->On("onFailed", [] { throw Base::Exception("handler"); }).On("onDone", [&](int code, std::string text) {
        answer = fmt::format("{} {} {}", code, text, DeviceThreads::IsUiThread());
    });
    const std::weak_ptr<Java::Proxy> watch = proxy;
    Java::Class("test.Login").CallStatic("login", std::exchange(proxy, nullptr));

    ASSERT_TRUE(DeviceThreads::WaitUntilIdle());
    EXPECT_EQ(answer, "2000 welcome true");
    EXPECT_EQ(s_Reported, 1);
    EXPECT_TRUE(watch.expired());
}

TEST(SimulatedDevice, ScriptsAndLogsCalls) {
    DefineCounter();
    const Java::Object counter = Java::New(Counter, 0);
    RecordCalls();
    ScriptResult(Counter, "add", 42);
    EXPECT_EQ(counter.Call<int>("add", 7), 42);
    ScriptFailure(Counter, "add", "broken");
    EXPECT_THAT([&] { counter.Call("add"); }, ThrowsJava("broken"));
    Unscript(Counter, "add");
    EXPECT_EQ(counter.Call<int>("add"), 1);
    counter.CallStatic("echo", 1);

    const std::vector<JavaCall> calls = Calls(Counter, "add");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].Argument<int>(0), 7);
    EXPECT_EQ(Calls().size(), 4u);
}

// A listener's call kept back is made later, from the thread its stand-in used, and a wait for it says whether it came:
// false once the wait passed with none of them made (here the UI thread it needs is held), never a return as though it
// had been made.
TEST(SimulatedDevice, AKeptListenerCallIsMadeLaterAndAWaitForItSaysWhetherItWas) {
    Define("test.Pay").Static("pay", [](const Java::Object& listener) { Notify(listener, "onDone", 7); });
    WatchListeners(true);
    const Base::ScopeExit unwatch([] { WatchListeners(false); });
    const auto heard = std::make_shared<std::atomic<int>>(0);
    const auto pay = [&] {
        KeepBack("Pay.pay/onDone");
        Java::Class("test.Pay").CallStatic("pay", Java::Listener("test.PayListener", "onDone", [heard](int code) {
                                               *heard += code;
                                           }));
        ASSERT_TRUE(DeviceThreads::WaitUntilIdle());
        EXPECT_EQ(KeptBack("Pay.pay/onDone"), 1U);
    };
    pay();
    EXPECT_EQ(*heard, 0);
    EXPECT_TRUE(MakeKeptCalls(std::chrono::seconds(30)));
    EXPECT_EQ(*heard, 7);

    pay();
    const auto held = std::make_shared<std::promise<void>>();
    DeviceThreads::PostToUi([gate = held->get_future().share()] { gate.wait(); });
    EXPECT_FALSE(MakeKeptCalls(std::chrono::milliseconds(50)));
    EXPECT_EQ(*heard, 7);
    held->set_value();
    ASSERT_TRUE(DeviceThreads::WaitUntilIdle());
    EXPECT_EQ(*heard, 14) << "the call that the wait gave up on was lost";
    EXPECT_TRUE(MakeKeptCalls(std::chrono::milliseconds(1))) << "nothing kept is all made";
}

TEST(SimulatedDevice, SharesAnObjectBetweenWorkers) {
    DefineCounter();
    const Java::Object counter = Java::New(Counter, 0);
    for (int i = 0; i < 200; ++i) {
        DeviceThreads::PostToWorker([counter] { counter.Call("add"); });
    }
    std::shared_ptr<void> busy = DeviceThreads::Busy();
    EXPECT_FALSE(DeviceThreads::WaitUntilIdle(std::chrono::milliseconds(20)));
    busy.reset();
    ASSERT_TRUE(DeviceThreads::WaitUntilIdle());
    EXPECT_EQ(counter.Call<int>("add", 0), 200);
}

TEST(SimulatedDevice, ExitsPastABlockedJob) {
    if (Testing::ProcessRole().empty()) {
        EXPECT_EQ(Testing::RunInNewProcess("blocked"), 0);
        return;
    }
    const auto started = std::make_shared<std::promise<void>>();
    std::future<void> running = started->get_future();
    DeviceThreads::PostToUi([started] {
        started->set_value();
        std::this_thread::sleep_for(std::chrono::hours(1));
    });
    running.wait();
}

// The UI thread is never ended: once it runs dry it holds nothing of the crypto library's, so that nothing is held for
// it as the process exits. An error left on its queue of the library's errors stands for the rest.
TEST(SimulatedDevice, TheUiThreadLetsGoOfTheCryptoLibrarysStateForItOnceItRunsDry) {
    unsigned long left = 0;
    DeviceThreads::PostToUi([&left] {
        ERR_raise(ERR_LIB_USER, ERR_R_PASSED_INVALID_ARGUMENT);
        left = ERR_peek_error();
    });
    ASSERT_TRUE(DeviceThreads::WaitUntilIdle());
    ASSERT_NE(left, 0u) << "The job left no error: the test shows nothing.";
    DeviceThreads::PostToUi([&left] { left = ERR_peek_error(); });
    ASSERT_TRUE(DeviceThreads::WaitUntilIdle());
    EXPECT_EQ(left, 0u);
}

TEST(SimulatedDevice, HasAnActivity) {
    Engine::Application::Configure(
        {.PersistentDataPath = Testing::ScratchDir() / "data", .TemporaryCachePath = Testing::ScratchDir() / "cache"});
    Install();
    const Java::Object activity = Java::CurrentActivity();
    EXPECT_EQ(activity.Call<std::string>("getPackageName"), Engine::Application::Identifier());
    const auto files = activity.Call<Java::Object>("getFilesDir");
    EXPECT_THAT(files.Call<std::string>("getAbsolutePath"), testing::StartsWith(Testing::ScratchDir().string()));
    EXPECT_TRUE(files.Call<bool>("exists"));

    EXPECT_FALSE(activity.Call<Java::Object>("getSystemService", "usb"));
    SetSystemService("usb", files);
    // The device lives for the process: a later test, or this one again, finds no such service.
    const Base::ScopeExit forget([] { SetSystemService("usb", {}); });
    EXPECT_EQ(activity.Call<Java::Object>("getSystemService", "usb"), files);

    std::vector<int> order;
    activity.Call("runOnUiThread", Java::Runnable([&] {
                      activity.Call("runOnUiThread", Java::Runnable([&] { order.push_back(1); }));
                      order.push_back(2);
                  }));
    ASSERT_TRUE(DeviceThreads::WaitUntilIdle());
    EXPECT_THAT(order, ElementsAre(1, 2));
}

TEST(SimulatedDevice, HasCollections) {
    Install();
    const Java::Object list = MakeList({"a"});
    list.Call("add", Java::New("java.lang.String", "b"));
    EXPECT_EQ(ListItems(list), (Base::ValueList{"a", "b"}));
    EXPECT_THAT([&] { list.Call("get", 2); }, ThrowsJava("IndexOutOfBounds"));

    const Java::Object map = Java::New("java.util.HashMap");
    EXPECT_FALSE(map.Call<Java::Object>("put", "key", 1));
    EXPECT_EQ(map.Call<int>("put", "key", 2), 1);
    EXPECT_EQ(MapEntries(map)["key"], Base::Value(2));
}

} // namespace
