/*
 * Checks that the customer service hands the device id and version to the Java class, and that an
 * unread count sent back through the registered listener reaches subscribers.
 */
#include "integrations/hub/CustomerService.h"

#include "host/simulated/java/Script.h"
#include "host/simulated/studio/Features.h"
#include "support/integrations/HubTest.h"

namespace {

using CustomerService = Testing::HubTest;

TEST_F(CustomerService, HandsOverTheDeviceAndStoresEachUnreadCountBeforeAnnouncingIt) {
    const auto callsOf = [](const char* method) { return Simulated::Calls(Simulated::CustomerServiceClass, method); };
    StartHub();
    Simulated::RecordCalls();
    KVN::ICustomerService& service = KVN::CustomerServices::Instance();
    service.Init(*Provider());
    EXPECT_EQ(callsOf("initWithGameId").at(0).Argument<std::string>(2), "device-1");
    EXPECT_EQ(callsOf("initWithGameId").at(0).Argument<std::string>(6), "1.2.3");
    Settle();

    std::vector<int> seen;
    // Reads the stored count inside the handler: had it been stored after the announcement, the
    // second element would not be 3.
    service.MessageReceived().Add([&](int count) { seen = {count, service.UnreadMsgCount()}; });
    // Plays the Java side, calling the listener that Init handed over.
    callsOf("setUnreadMessageListener").at(0).Argument<Java::Object>(1).Call("onResult", 3);
    Settle();
    EXPECT_THAT(seen, testing::ElementsAre(3, 3));

    service.ShowFaqs(99);
    EXPECT_EQ(callsOf("openAiCustomService").size(), 1U);
}

} // namespace
