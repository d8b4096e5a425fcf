#include "sdk/core/foundation/HostAddress.h"

#include "base/text/Regex.h"
#include "base/text/Strings.h"
#include "platform/engine/web/WebRequest.h"
#include "sdk/core/SDKSettings.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <array>
#include <memory>

namespace NYX::CommonUtil {
namespace {

bool IsIpLiteral(const std::string& text) {
    in6_addr address{};
    return text.find('\0') == std::string::npos &&
           (inet_pton(AF_INET, text.c_str(), &address) == 1 || inet_pton(AF_INET6, text.c_str(), &address) == 1);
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
    const auto heading = request->Succeeded() ? Base::Regex("<h2>(.*?)</h2>").Match(request->Text()) : std::nullopt;
    // The page comes over plain HTTP, and callers paste the answer into addresses.
    const std::string address(heading ? Base::Trim(heading->Group(1).Text) : "");
    co_return IsIpLiteral(address) ? address : std::string();
}

} // namespace NYX::CommonUtil
