/*
 * Answers HTTP requests from registered routes and can spoil the answers on purpose. The listener
 * hands a request to State::Respond, which under the mutex logs it and picks its handler and
 * fault, then unlocks before running the handler. Faults come from a queue filled by Inject or the
 * hold control route, or else from a seeded random draw. Held answers wait on a condition variable
 * until a release or a stop. The Server methods are thin, locked access to that shared State and
 * may be called while requests are being answered.
 */
#include "devserver/Server.h"

#include "base/codec/Json.h"
#include "base/text/Parse.h"
#include "devserver/Listener.h"
#include "devserver/services/Content.h"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <fnmatch.h>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <unordered_map>

namespace DevServer {
namespace {

constexpr int BadRequest = 400;
constexpr int NotFound = 404;
constexpr int NotAllowed = 405;
constexpr std::string_view ControlPrefix = "/-/";
constexpr int InternalError = 500;
constexpr int Unavailable = 503;

// Sums the counts of the paths that match. The maps passed in are shared, so callers hold the
// mutex.
template <typename Counts>
size_t CountMatching(const Counts& counts, const std::string& pattern) {
    size_t total = 0;
    for (const auto& [path, count] : counts) {
        total += Server::Matches(pattern, path) ? count : 0;
    }
    return total;
}

// Called without the mutex, so a slow handler does not block other requests and a handler may
// itself call Server methods that lock. An empty handler, meaning no route matched, gives a 404.
Response Run(const Server::Handler& handler, const Request& request) {
    try {
        return handler ? handler(request) : Response::Text("Not found", NotFound);
    } catch (const std::exception& error) {
        // Said here too, since a client seldom shows the page.
        fmt::print(stderr, "kvn-devserver: {} {}: {}\n", request.Method, request.Path, error.what());
        return Response::Text(error.what(), InternalError);
    }
}

} // namespace

struct Server::State {
    // Count is how many more requests the fault will spoil; an entry at zero stays in the queue
    // but is passed over.
    struct PendingFault {
        std::string Pattern;
        Fault Spoil;
        int Count;
    };

    explicit State(Options options)
        : Settings(std::move(options)), Http(Settings, [this](const Request& request) { return Respond(request); }) {
        if (!Settings.AccessLog.empty()) {
            // Appending keeps the lines of earlier runs.
            AccessLog.open(Settings.AccessLog, std::ios::app);
            if (!AccessLog) {
                throw std::runtime_error("Cannot open the access log " + Settings.AccessLog.string());
            }
        }
        if (!Settings.OwnersLog.empty()) {
            OwnersLog.open(Settings.OwnersLog, std::ios::app);
            if (!OwnersLog) {
                throw std::runtime_error("Cannot open the owners log " + Settings.OwnersLog.string());
            }
        }
    }

    Reply Respond(const Request& request) {
        // This must return before the lock below is taken: Control locks the same mutex, which is
        // not recursive. Control requests therefore appear in no log and use up no fault.
        if (Settings.Control && request.Path.starts_with(ControlPrefix)) {
            return {.Answer = Control(request)};
        }
        std::unique_lock lock(Mutex);
        if (Settings.KeepLog) {
            // Logged before the handler runs, so WaitForRequests can return while the request is
            // still being answered.
            Log.push_back(request);
            Changed.notify_all();
        }
        if (AccessLog.is_open()) {
            const std::string range = request.Header("Range");
            AccessLog << request.Method << ' ' << request.Path << ' ' << (range.empty() ? "-" : range) << std::endl;
        }
        // Everything shared that the rest of this method needs is copied while locked, so later
        // changes to routes or settings do not touch a request in progress.
        const bool ignoreRanges = IgnoringRanges;
        const Handler handler = FindHandler(request.Path);
        const std::optional<Fault> injected = TakeFault(request.Path);
        // The release count is taken now, not when the wait begins, so a release that comes in
        // between still lets this request go.
        Reply reply{.Spoil = injected.value_or(Fault()),
                    .AwaitRelease = [this, seen = Releases, path = request.Path] { AwaitRelease(seen, path); }};
        // An injected fault takes precedence, and the random draw is then skipped without counting
        // the request in Seen.
        std::optional<std::mt19937_64> weather = injected ? std::nullopt : Weather(request);
        // Sharing ownership keeps the function alive through the unlocked call below, even if
        // TellOwners replaces it meanwhile.
        const std::shared_ptr<const Server::Owners> owners = OwnersLog.is_open() ? TokenOwners : nullptr;
        lock.unlock();

        // Whose the tokens are as the request came, before its route may revoke or replace them.
        if (owners) {
            if (const std::string whose = (*owners)(request); !whose.empty()) {
                // Locked again just for the write, so lines here may come in another order than in
                // the access log.
                const std::lock_guard written(Mutex);
                OwnersLog << request.Method << ' ' << request.Path << ' ' << whose << std::endl;
            }
        }

        const bool answered = weather && Spoil(*weather, handler, request, reply);
        // Applied after Spoil, which resets the whole fault and would wipe these out.
        reply.Spoil.IgnoreRange = reply.Spoil.IgnoreRange || ignoreRanges;
        if (Settings.BytesPerSecond > 0 && !reply.Spoil.BytesPerSecond) {
            reply.Spoil.BytesPerSecond = Settings.BytesPerSecond;
        }
        // Waits before the handler runs, so a stalled request has had no effect yet; HoldAnswer
        // below waits after it has.
        if (reply.Spoil.Stall) {
            reply.AwaitRelease();
        }
        // A request that is refused, or answered by something else, must not take effect; a 416 only needs the
        // content's length.
        const bool standIn = reply.Spoil.WrongType || reply.Spoil.Flood || reply.Spoil.Reply;
        if (!answered && !standIn && (reply.Spoil.Status == 0 || reply.Spoil.Status == 416)) {
            reply.Answer = Run(handler, request);
            if (!Reshape(reply)) {
                const std::lock_guard counted(Mutex);
                ++UnspoilableByPath[request.Path];
            }
        }
        if (reply.Spoil.HoldAnswer) {
            reply.AwaitRelease();
        }
        return reply;
    }

    /// A generator for a request whose answer is to be spoiled at random. Locked.
    std::optional<std::mt19937_64> Weather(const Request& request) {
        if (FaultPercent <= 0) {
            return std::nullopt;
        }
        const std::string key = request.Method + ' ' + request.Path;
        // The first request for a key sees 0, the second 1. The draw takes this number, the key's
        // hash and the seed, not the order in which requests for different paths arrive.
        const uint64_t seen = Seen[key]++;
        std::optional<std::mt19937_64> random = SpoilDraw(FaultPercent, FaultSeed, std::hash<std::string>()(key), seen);
        if (random) {
            ++SpoiledByPath[request.Path];
        }
        return random;
    }

    /// Replaces the reply's fault with one chosen at random, each kind as likely as another, and says whether it has
    /// worked out the answer already: a cut or a change is placed by the body's length.
    bool Spoil(std::mt19937_64& random, const Handler& handler, const Request& request, Reply& reply) {
        // The stall is drawn first whatever the kind, and a longest stall of 100 gives 0 to 100.
        // The order of draws matters: moving one changes what a given seed produces.
        const auto stall = std::chrono::milliseconds(random() % (Settings.LongestStall.count() + 1));
        reply.Spoil = {};
        // A random stall ends by itself after its time or when the server stops. It needs no
        // release and is not counted in Held.
        reply.AwaitRelease = [this, stall] { AwaitStop(stall); };
        Fault& fault = reply.Spoil;
        switch (const uint64_t kind = random() % 6) {
        case 0:
            fault.Status = random() % 2 == 0 ? InternalError : Unavailable;
            return false;
        case 1:
            fault.Stall = true;
            return false;
        default:
            // The handler has to run here to know the length; returning true keeps Respond from
            // running it a second time.
            reply.Answer = Run(handler, request);
            const Response& answer = reply.Answer;
            std::error_code missing;
            const uint64_t length =
                answer.File.empty() ? answer.Body.size() : std::filesystem::file_size(answer.File, missing);
            // Lies before the end: a length of 10 gives 0 to 9. An empty body, or a file whose
            // size cannot be read, gives 0.
            const uint64_t at = length > 0 && !missing ? random() % length : 0;
            (kind == 2   ? fault.StallAfter
             : kind == 3 ? fault.DropAfter
             : kind == 4 ? fault.TruncateTo
                         : fault.FlipByte) = at;
            if (kind == 3) {
                // Respond has already let go of the mutex, so the counter needs its own lock.
                const std::lock_guard lock(Mutex);
                ++CutByPath[request.Path];
            }
            return true;
        }
    }

    /// Works the faults that change the service's own answer into it, and says whether each found what it changes: a
    /// body, and for a change of its JSON, a JSON one (an object, for one that changes its members).
    static bool Reshape(Reply& reply) {
        Fault& fault = reply.Spoil;
        Response& answer = reply.Answer;
        bool spoilable = true;
        if (fault.InAList || fault.Retyped) {
            // An answer streamed from a file is not read, so it counts as having no JSON to
            // change.
            std::optional<Base::Value> json = answer.File.empty() ? Base::Json::TryParse(answer.Body) : std::nullopt;
            spoilable = json && (fault.InAList || json->IsMap());
            if (spoilable && fault.Retyped) {
                for (auto& [name, value] : json->AsMap()) {
                    // Text becomes a number and anything else becomes text: {"id": "a", "n": 3}
                    // turns into {"id": 7, "n": "7"}.
                    value = value.IsText() ? Base::Value(int64_t{7}) : Base::Value(std::string("7"));
                }
            }
            if (spoilable) {
                answer.Body = Base::Json::Write(fault.InAList ? Base::Value(Base::ValueList{std::move(*json)})
                                                              : std::move(*json));
            }
        }
        if (fault.DropHalfway || fault.Overlong) {
            std::error_code missing;
            // Measured after any JSON change above, so the halfway point is that of the rewritten
            // body.
            const uint64_t length =
                answer.File.empty() ? answer.Body.size() : std::filesystem::file_size(answer.File, missing);
            spoilable = spoilable && length > 0 && !missing;
            if (fault.DropHalfway) {
                // Rounds down: a body of 9 bytes is dropped after 4.
                fault.DropAfter = length / 2;
            }
        }
        return spoilable;
    }

    void AwaitStop(std::chrono::milliseconds limit) {
        std::unique_lock lock(Mutex);
        Changed.wait_for(lock, limit, [&] { return Stopping; });
    }

    // Searches from the newest route back, so a later route overrides an earlier one with an
    // overlapping pattern. Returns a copy that can be called once the mutex is released. Locked.
    Handler FindHandler(const std::string& path) const {
        const auto route =
            std::find_if(Routes.rbegin(), Routes.rend(), [&](const auto& entry) { return Matches(entry.first, path); });
        return route != Routes.rend() ? route->second : nullptr;
    }

    // Unlike routes, the oldest matching fault goes first. With counts of 2 and then 1 on one
    // path, requests one and two take the first fault, the third takes the second, and the fourth
    // none. Locked.
    std::optional<Fault> TakeFault(const std::string& path) {
        for (PendingFault& fault : Faults) {
            if (fault.Count > 0 && Matches(fault.Pattern, path)) {
                --fault.Count;
                return fault.Spoil;
            }
        }
        return std::nullopt;
    }

    void AwaitRelease(uint64_t seen, const std::string& path) {
        std::unique_lock lock(Mutex);
        ++Held[path];
        // Any change of the count since the request came ends the wait; a stop ends it too, so
        // that no thread stays blocked.
        Changed.wait(lock, [&] { return Stopping || Releases != seen; });
        if (--Held[path] == 0) {
            // Erased at zero so that the held route lists just the paths that are waiting now.
            Held.erase(path);
        }
    }

    /// The answer of a control route, made here, under no fault.
    Response Control(const Request& request) {
        const std::string_view action = std::string_view(request.Path).substr(ControlPrefix.size());
        const bool posted = request.Method == "POST";
        if (action == "hold" && posted) {
            const std::string route = request.Field("route");
            const std::string countText = request.Field("count");
            // A missing count means 1, while one that does not parse is left empty and refused
            // below.
            const std::optional<int> count = countText.empty() ? 1 : Base::TryParse<int>(countText);
            const std::string at = request.Field("at");
            if (route.empty() || !count || *count < 1 || (!at.empty() && at != "request" && at != "answer")) {
                return Response::Text("Hold needs a route, a count of 1 or more, and at=request (before the route "
                                      "runs, the default) or at=answer (after it): POST /-/hold?route=/path/*&count=1",
                                      BadRequest);
            }
            const std::lock_guard lock(Mutex);
            // Joins the same queue as Inject, so ClearFaults also removes holds that no request
            // has taken yet.
            Faults.push_back({route, at == "answer" ? Fault{.HoldAnswer = true} : Fault{.Stall = true}, *count});
            return Response::Object(
                {{"route", route}, {"count", static_cast<int64_t>(*count)}, {"at", at.empty() ? "request" : at}});
        }
        if (action == "release" && posted) {
            const std::lock_guard lock(Mutex);
            ++Releases;
            Changed.notify_all();
            // The waiting threads cannot leave Held until this lock is released, so the count
            // still includes those being let go.
            return Response::Object({{"released", HeldCount()}});
        }
        if (action == "held" && request.Method == "GET") {
            const std::lock_guard lock(Mutex);
            Base::ValueMap paths;
            for (const auto& [path, count] : Held) {
                paths.Set(path, static_cast<int64_t>(count));
            }
            return Response::Object({{"held", HeldCount()}, {"paths", std::move(paths)}});
        }
        // A known action with the wrong method gets 405, an unknown one 404.
        const bool known = action == "hold" || action == "release" || action == "held";
        return Response::Text(known ? "Hold and release are POST, held is GET." : "No such control route.",
                              known ? NotAllowed : NotFound);
    }

    /// How many answers wait for a release. Locked.
    [[nodiscard]] int64_t HeldCount() const {
        int64_t total = 0;
        for (const auto& entry : Held) {
            total += static_cast<int64_t>(entry.second);
        }
        return total;
    }

    // Declared first because the initializers of FaultPercent, FaultSeed and Http read it. It is
    // const, so it is read without the lock.
    const Options Settings;
    // Guards the mutable members below, apart from Http.
    std::mutex Mutex;
    // Shared by waits for a logged request, a release and a stop, so it is signalled with
    // notify_all: waking a single thread might pick one whose condition has not changed.
    std::condition_variable Changed;
    std::vector<std::pair<std::string, Handler>> Routes;
    std::vector<PendingFault> Faults;
    /// How many times each request has come, by method and path.
    std::unordered_map<std::string, uint64_t> Seen;
    int FaultPercent = Settings.FaultPercent;
    uint64_t FaultSeed = Settings.FaultSeed;
    /// How many answers the random faults spoiled, by path.
    std::unordered_map<std::string, size_t> SpoiledByPath;
    /// How many injected faults that change the service's own answer found nothing to change, by path.
    std::unordered_map<std::string, size_t> UnspoilableByPath;
    /// How many of those it cut after the handler had run, by path.
    std::unordered_map<std::string, size_t> CutByPath;
    bool IgnoringRanges = false;
    std::ofstream AccessLog;
    std::ofstream OwnersLog;
    std::shared_ptr<const Server::Owners> TokenOwners;
    std::vector<Request> Log;
    // A count rather than a flag, so a release frees the requests that came before it and not
    // those that come after.
    uint64_t Releases = 0;
    /// How many answers wait for a release, by path.
    std::map<std::string, size_t> Held;
    bool Stopping = false;
    // Declared last, so it is built after the members its callback uses and destroyed before them.
    Listener Http;
};

bool Server::Matches(const std::string& pattern, const std::string& path) {
    return pattern == path || fnmatch(pattern.c_str(), path.c_str(), 0) == 0;
}

Server::Server(Options options) : m_State(std::make_unique<State>(std::move(options))) {
    // Done during construction, so routes the caller adds later are searched before any that this
    // adds.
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
        // Set under the mutex so that a thread about to wait cannot miss the signal. The lock is
        // dropped before Http.Stop(), since waiting requests need it to finish.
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

// An empty function turns the owners log off. Without an owners log in the options the function is
// not called.
void Server::TellOwners(Owners owners) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->TokenOwners = owners ? std::make_shared<const Owners>(std::move(owners)) : nullptr;
}

void Server::Route(std::string pattern, Handler handler) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Routes.emplace_back(std::move(pattern), std::move(handler));
}

void Server::Serve(std::string pattern, Response response) {
    // FindHandler copies the handler for a request, and sharing keeps that copy cheap. The handler
    // still returns a fresh Response, so a fault that rewrites the body leaves the original
    // intact.
    const auto shared = std::make_shared<const Response>(std::move(response));
    Route(std::move(pattern), [shared](const Request&) { return *shared; });
}

void Server::Inject(std::string pattern, Fault fault, int count) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Faults.push_back({std::move(pattern), fault, count});
}

// Zero or less turns random faults off, and leaving out the seed keeps the current one. Seen is
// not reset, so numbering goes on from the requests already counted.
void Server::SpoilAnswers(int percent, std::optional<uint64_t> seed) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->FaultPercent = percent;
    m_State->FaultSeed = seed.value_or(m_State->FaultSeed);
}

size_t Server::Spoiled(const std::string& pattern) const {
    const std::lock_guard lock(m_State->Mutex);
    return CountMatching(m_State->SpoiledByPath, pattern);
}

size_t Server::Unspoilable(const std::string& pattern) const {
    const std::lock_guard lock(m_State->Mutex);
    return CountMatching(m_State->UnspoilableByPath, pattern);
}

size_t Server::Holding(const std::string& pattern) const {
    const std::lock_guard lock(m_State->Mutex);
    return CountMatching(m_State->Held, pattern);
}

size_t Server::Cut(const std::string& pattern) const {
    const std::lock_guard lock(m_State->Mutex);
    return CountMatching(m_State->CutByPath, pattern);
}

// Drops queued faults alone: random spoiling goes on, and requests already held still need a
// release.
void Server::ClearFaults() {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Faults.clear();
}

void Server::IgnoreRanges(bool ignore) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->IgnoringRanges = ignore;
}

void Server::Release() {
    const std::lock_guard lock(m_State->Mutex);
    ++m_State->Releases;
    m_State->Changed.notify_all();
}

// Returns copies in order of arrival, and nothing unless KeepLog is set.
std::vector<Request> Server::Requests(const std::string& pattern) const {
    const std::lock_guard lock(m_State->Mutex);
    std::vector<Request> requests;
    std::ranges::copy_if(m_State->Log, std::back_inserter(requests),
                         [&](const Request& request) { return Matches(pattern, request.Path); });
    return requests;
}

// Counts from the start of the log, not from this call: to await one more after 2 have matched,
// ask for 3. Returns false if the limit passes first.
bool Server::WaitForRequests(const std::string& pattern, size_t count, std::chrono::milliseconds limit) const {
    const auto matches = [&](const Request& request) { return Matches(pattern, request.Path); };
    std::unique_lock lock(m_State->Mutex);
    return m_State->Changed.wait_for(
        lock, limit, [&] { return static_cast<size_t>(std::ranges::count_if(m_State->Log, matches)) >= count; });
}

} // namespace DevServer
