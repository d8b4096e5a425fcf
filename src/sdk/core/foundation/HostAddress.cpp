#include "sdk/core/foundation/HostAddress.h"

#include "base/async/Task.h"
#include "base/text/Strings.h"
#include "platform/engine/web/WebRequest.h"
#include "sdk/core/SDKSettings.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>

namespace NYX::CommonUtil {
namespace {

/// The answer is one address near the top of the page: what lies further on is never read.
constexpr size_t HeadWindow = 4096;

bool IsIpLiteral(const std::string& text) {
    in6_addr address{};
    return text.find('\0') == std::string::npos &&
           (inet_pton(AF_INET, text.c_str(), &address) == 1 || inet_pton(AF_INET6, text.c_str(), &address) == 1);
}

/// The text of the page's first <h2> heading, when it closes within the first few KiB.
std::string FirstHeading(const Base::Bytes& page) {
    const std::string head = Base::DecodeText(Base::ByteView(page).first(std::min(page.size(), HeadWindow)));
    constexpr std::string_view Open = "<h2>";
    constexpr std::string_view Close = "</h2>";
    const size_t start = head.find(Open);
    if (start == std::string::npos) {
        return {};
    }
    const size_t end = head.find(Close, start + Open.size());
    if (end == std::string::npos) {
        return {};
    }
    return head.substr(start + Open.size(), end - start - Open.size());
}

} // namespace

std::string GetIP() {
    std::array<char, NI_MAXHOST> host{};
    addrinfo wanted{};
    wanted.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (gethostname(host.data(), host.size() - 1) != 0 || getaddrinfo(host.data(), nullptr, &wanted, &found) != 0) {
        return {};
    }
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> owned(found, freeaddrinfo);
    const int error =
        getnameinfo(found->ai_addr, found->ai_addrlen, host.data(), host.size(), nullptr, 0, NI_NUMERICHOST);
    return error == 0 ? host.data() : "";
}

Base::Task<std::string> GetCommunalIP() {
    // Only the country lookup of a web checkout asks, and a player waits on it.
    const SDKDeployment settings = SDKSettings::Current();
    const auto request =
        Engine::WebRequest::Create({.Url = settings.IpEchoUrl, .Timeout = settings.CountryLookupTimeout()});
    co_await request->Send();
    if (!request->Succeeded()) {
        co_return std::string();
    }
    // The page comes over plain HTTP, from anyone on the way: it is read off the frame loop, and only its head.
    co_return co_await Base::RunOnThreadPool([request] {
        // Callers paste the answer into addresses.
        const std::string heading = FirstHeading(request->Data());
        const std::string address(Base::Trim(heading));
        return IsIpLiteral(address) ? address : std::string();
    });
}

} // namespace NYX::CommonUtil
