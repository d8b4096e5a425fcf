#include "devserver/Server.h"

#include "devserver/Listener.h"
#include "devserver/services/Content.h"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <fnmatch.h>
#include <mutex>

namespace DevServer {
namespace {

constexpr int NotFound = 404;
constexpr int InternalError = 500;

bool Matches(const std::string& pattern, const std::string& path) {
    return pattern == path || fnmatch(pattern.c_str(), path.c_str(), 0) == 0;
}

Response Run(const Server::Handler& handler, const Request& request) {
    try {
        return handler ? handler(request) : Response::Text("Not found", NotFound);
    } catch (const std::exception& error) {
        return Response::Text(error.what(), InternalError);
    }
}

} // namespace

struct Server::State {
    struct PendingFault {
        std::string Pattern;
        Fault Spoil;
        int Count;
    };

    explicit State(Options options)
        : Settings(std::move(options)), Http(Settings, [this](const Request& request) { return Respond(request); }) {}

    Reply Respond(const Request& request) {
        std::unique_lock lock(Mutex);
        if (Settings.KeepLog) {
            Log.push_back(request);
            Changed.notify_all();
        }
        const Handler handler = FindHandler(request.Path);
        Reply reply{.Spoil = TakeFault(request.Path), .AwaitRelease = [this, seen = Releases] { AwaitRelease(seen); }};
        lock.unlock();

        if (reply.Spoil.Stall) {
            reply.AwaitRelease();
        }
        // A request that is refused must not take effect; a 416 only needs the content's length.
        if (reply.Spoil.Status == 0 || reply.Spoil.Status == 416) {
            reply.Answer = Run(handler, request);
        }
        return reply;
    }

    Handler FindHandler(const std::string& path) const {
        const auto route =
            std::find_if(Routes.rbegin(), Routes.rend(), [&](const auto& entry) { return Matches(entry.first, path); });
        return route != Routes.rend() ? route->second : nullptr;
    }

    Fault TakeFault(const std::string& path) {
        for (PendingFault& fault : Faults) {
            if (fault.Count > 0 && Matches(fault.Pattern, path)) {
                --fault.Count;
                return fault.Spoil;
            }
        }
        return {};
    }

    void AwaitRelease(uint64_t seen) {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [&] { return Stopping || Releases != seen; });
    }

    const Options Settings;
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<std::pair<std::string, Handler>> Routes;
    std::vector<PendingFault> Faults;
    std::vector<Request> Log;
    uint64_t Releases = 0;
    bool Stopping = false;
    Listener Http;
};

Server::Server(Options options) : m_State(std::make_unique<State>(std::move(options))) {
    if (!m_State->Settings.Content.empty()) {
        ServeContent(*this, "/", m_State->Settings.Content);
    }
}

Server::~Server() {
    Stop();
}

void Server::Stop() {
    // Stalled requests are let go only once their connections are cut, or they would complete after all.
    m_State->Http.Cut();
    {
        const std::lock_guard lock(m_State->Mutex);
        m_State->Stopping = true;
        m_State->Changed.notify_all();
    }
    m_State->Http.Stop();
}

int Server::Port() const noexcept {
    return m_State->Http.Port();
}

std::string Server::Url(std::string_view path) const {
    return fmt::format("{}://{}:{}{}", m_State->Settings.Tls ? "https" : "http", Host, Port(), path);
}

const Base::Bytes& Server::Certificate() const noexcept {
    return m_State->Http.Certificate();
}

void Server::Route(std::string pattern, Handler handler) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Routes.emplace_back(std::move(pattern), std::move(handler));
}

void Server::Serve(std::string pattern, Response response) {
    const auto shared = std::make_shared<const Response>(std::move(response));
    Route(std::move(pattern), [shared](const Request&) { return *shared; });
}

void Server::Inject(std::string pattern, Fault fault, int count) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Faults.push_back({std::move(pattern), fault, count});
}

void Server::ClearFaults() {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Faults.clear();
}

void Server::Release() {
    const std::lock_guard lock(m_State->Mutex);
    ++m_State->Releases;
    m_State->Changed.notify_all();
}

std::vector<Request> Server::Requests(const std::string& pattern) const {
    const std::lock_guard lock(m_State->Mutex);
    std::vector<Request> requests;
    std::ranges::copy_if(m_State->Log, std::back_inserter(requests),
                         [&](const Request& request) { return Matches(pattern, request.Path); });
    return requests;
}

bool Server::WaitForRequests(const std::string& pattern, size_t count, std::chrono::milliseconds limit) const {
    const auto matches = [&](const Request& request) { return Matches(pattern, request.Path); };
    std::unique_lock lock(m_State->Mutex);
    return m_State->Changed.wait_for(
        lock, limit, [&] { return static_cast<size_t>(std::ranges::count_if(m_State->Log, matches)) >= count; });
}

} // namespace DevServer
