/*
 * Plays the browser for addresses the application asks to open. Open receives each request and
 * hands it to a worker, where Browse walks the redirects and notes every hop in a shared history
 * that BrowsedUrls copies out.
 */
#include "host/simulated/SystemBrowser.h"

#include "base/async/Threads.h"
#include "base/codec/Url.h"
#include "host/simulated/DeviceState.h"
#include "host/simulated/DeviceThreads.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/web/WebRequest.h"

#include <mutex>

namespace Simulated {
namespace {

// Hops count from 0 to 10, so up to eleven addresses are noted; a redirect from the eleventh only
// logs the warning.
constexpr int MaxRedirects = 10;

struct History {
    std::mutex Mutex;
    std::vector<std::string> Urls;
};

History& TheHistory() {
    static DeviceState<History> s_History;
    return *s_History;
}

void Note(const std::string& url) {
    const std::lock_guard lock(TheHistory().Mutex);
    TheHistory().Urls.push_back(url);
}

bool IsLoopback(const Base::Url& url) {
    return url.Host == "127.0.0.1" || url.Host == "localhost" || url.Host == "::1";
}

void Browse(std::string address) {
    for (int hop = 0; hop <= MaxRedirects; ++hop) {
        // Noted before parsing, so an address that cannot be parsed still shows in BrowsedUrls.
        Note(address);
        const auto url = Base::Url::TryParse(address);
        if (!url) {
            return;
        }
        if (!url->IsWeb()) {
            Base::MainThread::Post([address] { Engine::Application::NotifyDeepLink(address); });
            return;
        }
        if (!IsLoopback(*url)) {
            return;
        }
        // Redirects come back here unfollowed, so that each target is noted and checked for
        // another scheme or a host that is not loopback.
        const auto request = Engine::WebRequest::Create({.Url = address, .FollowRedirects = false});
        request->Wait();
        const auto location = request->Response().Header("Location");
        // 302 / 100 is 3 and goes on; a 200, or a 3xx without a Location, ends the walk.
        if (request->ResponseCode() / 100 != 3 || !location) {
            return;
        }
        address = *location;
    }
    Engine::Log::Warning("The browser stopped after too many redirects.");
}

void Open(const std::string& url) {
    DeviceThreads::PostToWorker([url] { Browse(url); });
}

} // namespace

void InstallSystemBrowser() {
    static std::once_flag s_Once;
    std::call_once(s_Once, [] { Engine::Application::OpenUrlRequested.Add(&Open); });
}

std::vector<std::string> BrowsedUrls() {
    const std::lock_guard lock(TheHistory().Mutex);
    return TheHistory().Urls;
}

} // namespace Simulated
