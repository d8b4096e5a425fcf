#pragma once

#include "base/Bytes.h"
#include "devserver/Fault.h"
#include "devserver/Message.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace DevServer {

struct Options {
    /// 0 takes a free one.
    int Port = 0;
    /// Served at the root, with ranges, when set.
    std::filesystem::path Content;
    /// Speaks HTTPS under a new self-signed certificate.
    bool Tls = false;
    /// The log keeps every request whole, so a long-running server turns it off.
    bool KeepLog = true;
    /// The share of answers, in percent, that a fault chosen at random spoils: an error status, a dropped
    /// connection, a stall of a few seconds, a short body or a changed byte. Injected faults go first.
    int FaultPercent = 0;
    /// The same seed spoils the same answers of the same requests, whatever order the threads take them in.
    uint64_t FaultSeed = 0;
    /// A stall that the random faults draw lasts up to this long.
    std::chrono::milliseconds LongestStall{4000};
    /// Sends every body at about this many bytes a second, so that a large one takes a while; 0 for full speed.
    uint64_t BytesPerSecond = 0;
    /// What a paced body waits before each block it sends, for as long as the block takes at its rate; a sleep when
    /// not set. Server threads call it, side by side.
    std::function<void(std::chrono::microseconds)> Pause;
    /// Appends a line for each request to this file, when set: the method, the path and the range asked, or "-".
    std::filesystem::path AccessLog;
    /// Appends a line for each request that bears a token of the services to this file, when set and once the server
    /// is told whose tokens are (TellOwners): the method, the path, and whose each token is. Never a token itself.
    std::filesystem::path OwnersLog;
    /// Keeps a connection open for further requests, as most servers do; an idle one holds a server thread for a few
    /// seconds. Off, every answer closes its connection.
    bool KeepAlive = false;
    /// Answers the control routes under "/-/" itself, so that a script can hold the answer of any route and let it go,
    /// as Inject with a stall and Release do: "POST /-/hold?route=PATTERN&count=N" holds the next N answers (1 by
    /// default) of the requests that match, each before its route runs, or after it with "&at=answer"; "GET /-/held"
    /// tells how many wait now, by path; "POST /-/release" lets every one go. The control requests themselves are never
    /// logged, held or spoiled.
    bool Control = false;
};

/// The local services: HTTP on loopback, from construction until it is stopped. Any thread.
///
/// A `pattern` is a path, in which `*` stands for any run of characters.
class Server {
public:
    /// Runs on a server thread, side by side with others. What it throws becomes a 500.
    using Handler = std::function<Response(const Request&)>;
    static constexpr int Always = INT_MAX;

    /// Whether `path` matches `pattern`, as the routes, faults and logs match them.
    [[nodiscard]] static bool Matches(const std::string& pattern, const std::string& path);

    /// Throws IOException when the port is taken.
    explicit Server(Options options = {});
    ~Server();

    /// Cuts every connection; waits only for handlers that are running.
    void Stop();

    [[nodiscard]] int Port() const noexcept;
    /// The server's address followed by `path`.
    [[nodiscard]] std::string Url(std::string_view path = {}) const;
    /// In DER; empty without TLS.
    [[nodiscard]] const Base::Bytes& Certificate() const noexcept;

    /// Whose each token that a request bears is, in words without the token ("account-token=12"), or empty for a
    /// request that bears none of the services' tokens. Runs on server threads, side by side, before the route does.
    using Owners = std::function<std::string(const Request&)>;
    /// Writes the owners log (Options::OwnersLog) from now on, with what `owners` says of each request.
    void TellOwners(Owners owners);

    /// For every method. The matching route that was added last answers.
    void Route(std::string pattern, Handler handler);
    /// A route with one answer.
    void Serve(std::string pattern, Response response);

    /// Spoils the next `count` matching requests. Faults wait their turn, one to a request.
    void Inject(std::string pattern, Fault fault, int count = 1);
    void ClearFaults();
    /// Changes the share of answers that random faults spoil, as Options::FaultPercent, and their seed when given.
    void SpoilAnswers(int percent, std::optional<uint64_t> seed = std::nullopt);
    /// How many answers to matching requests the random faults have spoiled so far.
    [[nodiscard]] size_t Spoiled(const std::string& pattern = "*") const;
    /// How many injected faults that change the service's own answer (Fault::InAList, Retyped, DropHalfway, Overlong)
    /// met an answer that they could not change: no body, or none of JSON, or for Retyped none of a JSON object.
    [[nodiscard]] size_t Unspoilable(const std::string& pattern = "*") const;
    /// How many of those the random faults cut after the handler had run: the request took effect, and the client
    /// cannot know it did.
    [[nodiscard]] size_t Cut(const std::string& pattern = "*") const;
    /// Answers every range with the whole content from now on, as a server without range support does.
    void IgnoreRanges(bool ignore);
    /// Lets go every request that has drawn a stalling fault so far.
    void Release();
    /// How many answers to matching requests wait for a release now.
    [[nodiscard]] size_t Holding(const std::string& pattern = "*") const;

    /// The requests so far, oldest first; each is entered before it is answered.
    [[nodiscard]] std::vector<Request> Requests(const std::string& pattern = "*") const;
    /// Blocks until the log holds that many, or the time is up, and says whether it does.
    bool WaitForRequests(const std::string& pattern, size_t count = 1,
                         std::chrono::milliseconds limit = std::chrono::seconds(60)) const;

private:
    struct State;
    std::unique_ptr<State> m_State;
};

} // namespace DevServer
