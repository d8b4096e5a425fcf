/*
 * Checks the exact socket address built from a host, a port and three identifiers, and the shorter
 * target without scheme and host.
 */
#include "platform/vendors/ChatProxy.h"

#include <gtest/gtest.h>

namespace {

using namespace Vendors;

TEST(ChatProxy, ValuesGoInAsTheyStandButCannotAddParameters) {
    EXPECT_EQ(ChatProxy::SocketUrl("127.0.0.1", 7666, "com.kvn&x=1", "q9:1.2.3", "7#frag?a=b"),
              "wss://127.0.0.1:7666/nyx/cproxy/ws?bundle_id=com.kvn%26x%3d1&client_id=q9:1.2.3"
              "&protocl=json&character_id=7%23frag%3fa%3db");
    // Escapes are lower-case and made byte by byte, so the two-byte letter becomes %c3%a9.
    EXPECT_EQ(ChatProxy::SocketUrl("h", 1, "a.b-c_d~e", "g|1@x/y,z;(*)!$'", "1+2 3%4\x7f\xc3\xa9\t"),
              "wss://h:1/nyx/cproxy/ws?bundle_id=a.b-c_d~e&client_id=g|1@x/y,z;(*)!$'"
              "&protocl=json&character_id=1%2b2%203%254%7f%c3%a9%09");
    EXPECT_EQ(ChatProxy::SocketTarget("b", "g:1", "7"),
              "/nyx/cproxy/ws?bundle_id=b&client_id=g:1&protocl=json&character_id=7");
}

} // namespace
