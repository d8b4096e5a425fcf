/*
 * Runs WebRequest against loopback servers and local files and checks what each transfer reports:
 * result, status, error text, body and the number of requests sent. Ordinary answers and injected
 * faults come from the fixture's server, malformed ones from ScriptedAnswers, which writes raw
 * bytes. An injected fault is used up by one request, so it is set just before the request it is
 * meant for. Tests that need the finished outcome use Fetch or Wait; those that act during a
 * transfer stall the server, poll with BlockUntil, and then release it or cancel.
 */
#include "WebTest.h"

#include "support/main/Process.h"

#include <future>
#include <netinet/in.h>
#include <unistd.h>

namespace {

using namespace Engine;
using namespace std::chrono_literals;
using WebRequestTest = Testing::WebTest;

// Logs the length and completion calls in order and leaves each piece of data to OnData, whose
// return value decides whether the transfer goes on. OnData must be set before data arrives, since
// calling an empty std::function throws.
class Recorder : public ScriptedReceiver {
public:
    using ScriptedReceiver::ScriptedReceiver;

    std::function<bool(Base::ByteView)> OnData;
    std::vector<std::string> Events;

private:
    void ReceiveContentLengthHeader(uint64_t length) override { Events.push_back(fmt::format("length {}", length)); }
    void CompleteContent() override { Events.emplace_back("complete"); }
    bool ReceiveData(Base::ByteView bytes) override {
        EXPECT_TRUE(Base::MainThread::IsCurrent());
        return OnData(bytes);
    }
};

TEST_F(WebRequestTest, ResumesItsAwaiterOnTheMainThread) {
    // Nothing answers at this proxy, so the requests below succeed only if the variable is
    // ignored.
    setenv("http_proxy", "http://127.0.0.1:1", 1);
    m_Server.Serve("/moved", {.Status = 302, .Headers = {{"Location", "/file"}}, .Body = "see elsewhere"});
    // The URL is a parameter, not a capture: the coroutine frame keeps its own copy, whereas
    // captures would die with the temporary lambda at the end of this statement.
    const auto task = [](std::string url) -> Base::Task<std::string> {
        const auto request = WebRequest::Get(url);
        co_await request->Send();
        EXPECT_TRUE(Base::MainThread::IsCurrent());
        // The headers are those of the final answer; the Location of the redirect on the way is
        // gone.
        EXPECT_FALSE(request->Response().Header("Location"));
        co_return request->Text();
    }(m_Server.Url("/moved"));
    // The condition drains the main thread's queue itself, because the awaiter is resumed from
    // there and nothing else runs it during this wait.
    BlockUntil([&] { return Base::MainThread::Drain(), task.IsCompleted(); });
    EXPECT_EQ(task.Result(), Content);

    // A browser that follows redirects itself gets the redirect as the answer, also to another scheme.
    m_Server.Serve("/app", {.Status = 302, .Headers = {{"Location", "kvn-app://back?code=1"}}});
    for (const char* path : {"/moved", "/app"}) {
        const auto unfollowed = WebRequest::Create({.Url = m_Server.Url(path), .FollowRedirects = false});
        unfollowed->Wait();
        EXPECT_EQ(unfollowed->ResponseCode(), 302) << path;
        EXPECT_TRUE(unfollowed->Response().Header("Location")) << path;
    }
}

TEST_F(WebRequestTest, SendsAnyMethodWithItsBodyAndHeaders) {
    // The answer spells out what arrived, so a POST of "data" with X-Id 2 comes back as "POST 2
    // data".
    m_Server.Route("/echo", [](const DevServer::Request& request) {
        return DevServer::Response::Text(fmt::format("{} {} {}", request.Method, request.Header("X-Id"), request.Body));
    });
    // A 307 asks for the same method and body again, so each request below must survive being sent
    // twice.
    m_Server.Serve("/again", {.Status = 307, .Headers = {{"Location", "/echo"}}});
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE"}) {
        for (const char* body : {"", "data"}) {
            const auto request =
                WebRequest::Create({m_Server.Url("/again"), method, {{"x-id", "1"}}, Base::ToBytes(body)});
            // Header names match without regard to case: this replaces the "x-id" given above, and
            // the echo shows 2 rather than 1.
            request->SetHeader("X-Id", "2");
            request->Wait();
            EXPECT_EQ(request->Text(), fmt::format("{} 2 {}", method, body));
        }
    }
    const auto head = Fetch({m_Server.Url("/file"), "HEAD"});
    // A HEAD answer announces the ten bytes of the file but carries none of them.
    EXPECT_EQ(head->Response().ContentLength(), 10u);
    EXPECT_TRUE(head->Data().empty());
}

TEST_F(WebRequestTest, ARequestNotSafeToRepeatFollowsOneRedirectAtMostAndNeverToAnotherServer) {
    DevServer::Server other;
    m_Server.Route("/echo", [](const DevServer::Request& request) {
        return DevServer::Response::Text(request.Method + " " + request.Body);
    });
    m_Server.Serve("/loop", {.Status = 307, .Headers = {{"Location", "/loop"}}});
    m_Server.Serve("/once", {.Status = 308, .Headers = {{"Location", "/twice"}}});
    m_Server.Serve("/twice", {.Status = 307, .Headers = {{"Location", "/echo"}}});
    m_Server.Serve("/away", {.Status = 307, .Headers = {{"Location", other.Url("/echo")}}});
    m_Server.Serve("/seeother", {.Status = 303, .Headers = {{"Location", "/echo"}}});
    other.Route("/echo", [](const DevServer::Request&) { return DevServer::Response::Text("taken"); });
    // Status and Location describe the redirect at which the request stops, and Sent counts what
    // reaches m_Server. For "/once", the 308 is followed to "/twice", whose 307 to "/echo" is one
    // redirect too many: two requests, and an error naming "/echo". For "/away" the first redirect
    // already leads to another server, so one request goes out.
    const struct {
        const char* Path;
        int Status;
        std::string Location;
        size_t Sent;
    } cases[] = {
        {"/loop", 307, m_Server.Url("/loop"), 2},
        {"/once", 307, m_Server.Url("/echo"), 2},
        {"/away", 307, other.Url("/echo"), 1},
        // It would come back as a GET, without the form.
        {"/seeother", 303, m_Server.Url("/echo"), 1},
    };
    for (const char* method : {"POST", "PUT", "DELETE", "PATCH"}) {
        for (const auto& row : cases) {
            SCOPED_TRACE(std::string(method) + " " + row.Path);
            // The server's log keeps growing across the rows, so each row compares against the
            // count before it.
            const size_t before = m_Server.Requests().size();
            const auto request = WebRequest::Create({m_Server.Url(row.Path), method, {}, Base::ToBytes("form")});
            request->Wait();
            EXPECT_EQ(request->Result(), WebResult::HttpError);
            EXPECT_EQ(request->ResponseCode(), row.Status);
            EXPECT_THAT(request->Error(), testing::HasSubstr(std::to_string(row.Status)));
            EXPECT_THAT(request->Error(), testing::HasSubstr(row.Location));
            EXPECT_EQ(m_Server.Requests().size() - before, row.Sent);
            // Every row stops short of the page that would have acted on the form.
            EXPECT_TRUE(m_Server.Requests("/echo").empty());
        }
    }
    EXPECT_TRUE(other.Requests().empty());

    // The one redirect it follows sends the same method and form again, and its own page is no part of the answer.
    m_Server.Serve("/moved", {.Status = 308, .Headers = {{"Location", "/echo"}}, .Body = "moved"});
    for (const char* method : {"POST", "PUT", "DELETE", "PATCH"}) {
        SCOPED_TRACE(method);
        const size_t before = m_Server.Requests().size();
        const auto request = WebRequest::Create({m_Server.Url("/moved"), method, {}, Base::ToBytes("form")});
        request->Wait();
        EXPECT_EQ(request->Result(), WebResult::Success);
        EXPECT_EQ(request->ResponseCode(), 200);
        EXPECT_EQ(request->Text(), std::string(method) + " form");
        // One request to "/moved" and one to "/echo".
        EXPECT_EQ(m_Server.Requests().size() - before, 2u);
    }

    // A GET goes on following, to any server.
    const auto get = WebRequest::Get(m_Server.Url("/away"));
    get->Wait();
    EXPECT_EQ(get->Text(), "taken");
    // Without following, the redirect is the answer, whatever the method.
    const auto unfollowed =
        WebRequest::Create({.Url = m_Server.Url("/away"), .Method = "POST", .FollowRedirects = false});
    unfollowed->Wait();
    // With following turned off, a redirect counts as success rather than as an HTTP error.
    EXPECT_TRUE(unfollowed->Succeeded());
    EXPECT_EQ(unfollowed->ResponseCode(), 307);
}

TEST_F(WebRequestTest, StreamsAnUpload) {
    m_Server.Serve("/put", {});
    const auto upload = [&](std::optional<uint64_t> length) {
        // Yields one byte on each of three calls and then 0, which ends the upload. Each call of
        // upload makes a new source, so the count starts at 3 again.
        auto source = [left = 3](std::span<uint8_t> buffer) mutable { return buffer[0] = 'x', size_t{left-- > 0}; };
        return Fetch({.Url = m_Server.Url("/put"), .Method = "PUT", .Upload = source, .UploadLength = length});
    };
    // The same three bytes go out with their length announced and, for the empty optional, without
    // one.
    for (const std::optional<uint64_t> length : {std::optional<uint64_t>(3), {}}) {
        EXPECT_EQ(upload(length)->UploadedBytes(), 3u);
        EXPECT_EQ(m_Server.Requests().back().Body, "xxx");
    }
    // Four bytes are promised but the source ends after three, so the upload fails instead of
    // passing as complete.
    EXPECT_EQ(upload(4)->Result(), WebResult::ReceiverError);
}

TEST_F(WebRequestTest, TellsFailuresApart) {
    // For an HTTP error the text is the server's status line itself.
    EXPECT_EQ(Fetch({m_Server.Url("/none")})->Error(), "HTTP/1.1 404 Not Found");
    // A web server must not be able to turn a request into a read of a local file.
    m_Server.Serve("/steal", {.Status = 302, .Headers = {{"Location", "file://" + PathOf("file")}}});
    // In turn: a port where nothing listens, a scheme that is not accepted, the redirect to a
    // file, and a header value whose line break would start a second header. All of them end as
    // connection errors with a reason, without an HTTP status to report.
    const WebRequestOptions refused[] = {
        {"http://127.0.0.1:1/"},
        {"ftp://127.0.0.1/"},
        {m_Server.Url("/steal")},
        {.Url = m_Server.Url("/file"), .Headers = {{"A", "b\r\nC: d"}}},
    };
    for (const WebRequestOptions& options : refused) {
        const auto request = Fetch(options);
        EXPECT_EQ(request->Result(), WebResult::ConnectionError) << options.Url;
        EXPECT_NE(request->Error(), "");
    }
    // The server takes the request and then stays silent, so the overall timeout has to end it.
    m_Server.Inject("/file", {.Stall = true});
    EXPECT_EQ(Fetch({.Url = m_Server.Url("/file"), .Timeout = 1s})->Result(), WebResult::TimedOut);
}

// The socket listens but is not accepted from. The kernel still completes the TCP connection, so
// it is the TLS handshake that hangs, and the connect timeout has to cover that too.
TEST_F(WebRequestTest, TimesOutConnectingToAPeerThatNeverShakesHands) {
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the kernel pick a free one, which getsockname reads back below.
    sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(listen(silent, 1), 0);
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::string url = fmt::format("https://127.0.0.1:{}/", ntohs(address.sin_port));
    EXPECT_EQ(Fetch({.Url = url, .ConnectTimeout = 200ms})->Result(), WebResult::ConnectTimedOut);
    close(silent);
}

/// Answers each connection that comes in with `answer`, whatever was asked, and closes it.
class ScriptedAnswers {
public:
    // Binds to a free loopback port and throws if that fails, before there is a thread to join.
    // The thread starts last, once the members it reads are set.
    explicit ScriptedAnswers(std::string answer) : m_Answer(std::move(answer)) {
        sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
        socklen_t size = sizeof address;
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        if (bind(m_Listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(m_Listener, 4) != 0 ||
            getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            throw std::runtime_error("no loopback listener");
        }
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] {
            // The loop ends when accept fails, which the destructor brings about by shutting the
            // listener down.
            for (int peer; (peer = accept(m_Listener, nullptr, nullptr)) >= 0;) {
                const timeval patience{.tv_sec = 10};
                // A client that connects and sends nothing would otherwise hold this thread, and
                // the destructor waiting for it, without end.
                setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
                std::string request;
                char byte = 0;
                // Reads up to the blank line that ends the request's headers. A timeout or a
                // closed connection ends the loop as well, and the answer is written all the same.
                while (!request.ends_with("\r\n\r\n") && read(peer, &byte, 1) == 1) {
                    request += byte;
                }
                (void)!write(peer, m_Answer.data(), m_Answer.size());
                close(peer);
            }
        });
    }
    // The thread holds a pointer to this object, so it must not be duplicated.
    ScriptedAnswers(const ScriptedAnswers&) = delete;
    // Shutting down wakes the blocked accept, and the join waits for the thread to finish. The
    // descriptor is closed last, so that the thread cannot call accept on a number that has been
    // given out again.
    ~ScriptedAnswers() {
        shutdown(m_Listener, SHUT_RDWR);
        m_Thread.join();
        close(m_Listener);
    }

    [[nodiscard]] std::string Url() const { return fmt::format("http://127.0.0.1:{}/", m_Port); }

private:
    std::string m_Answer;
    int m_Listener = -1;
    int m_Port = 0;
    std::thread m_Thread;
};

TEST_F(WebRequestTest, AnOddStatusLineIsAFailureNeverASuccessWithAStatusMadeUp) {
    struct Case {
        const char* Line;
        int Status; // 0: the request fails as a connection error.
    };
    // A missing reason phrase and a doubled space are tolerated. The status itself must be three
    // plain digits: signs, letters, a leading zero, two or four digits, and values such as 600 are
    // refused.
    const Case cases[] = {
        {"HTTP/1.1 200 OK", 200},
        {"HTTP/1.1 404", 404},
        {"HTTP/1.1  200 OK", 200},
        {"HTTP/e", 0},
        {"HTTP/ 1.1 200 OK", 0},
        {"HTTP/1.1 2000 OK", 0},
        {"HTTP/1.1 +200 OK", 0},
        {"HTTP/1.1 -200 OK", 0},
        {"HTTP/1.1 0200 OK", 0},
        {"HTTP/1.1 020 OK", 0},
        {"HTTP/1.1 abc OK", 0},
        {"HTTP/1.1 2x0 OK", 0},
        {"HTTP/1.1 099 Low", 0},
        {"HTTP/1.1 600 High", 0},
        {"HTTP/1.1", 0},
        {"HTTP/1.1 20", 0},
        // libcurl takes a status line of another case as one, with a status of its own making: no answer.
        {"http/1.1 200 OK", 0},
        {"Http/1.1 503 Busy", 0},
        {"HTTP/1.1 100 Continue\r\n\r\nhttp/1.1 201 Made", 0},
    };
    for (const Case& c : cases) {
        // The line is placed ahead of a valid rest, with a two-byte body to match its length, so
        // the line alone decides the outcome. A line holding a blank line of its own makes an
        // interim answer followed by a final one.
        const ScriptedAnswers server(fmt::format("{}\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok", c.Line));
        const auto request = Fetch({.Url = server.Url(), .Timeout = 30s});
        if (c.Status == 0) {
            EXPECT_EQ(request->Result(), WebResult::ConnectionError) << c.Line;
            EXPECT_NE(request->Error(), "") << c.Line;
            // Where this side refused the line, its reason is told, not the failure that libcurl makes of it.
            EXPECT_THAT(request->Error(), testing::Not(testing::HasSubstr("Failed writing header"))) << c.Line;
            // The search is case-sensitive: "ttp/" occurs in the lines with a lower-case or
            // mixed-case protocol name, and not in "HTTP/".
            if (const std::string_view line = c.Line; line.find("ttp/") != std::string_view::npos) {
                EXPECT_THAT(request->Error(), testing::HasSubstr("no status line that reads")) << c.Line;
            }
        } else {
            EXPECT_EQ(request->ResponseCode(), c.Status) << c.Line;
            EXPECT_EQ(request->Result(), c.Status < 400 ? WebResult::Success : WebResult::HttpError) << c.Line;
        }
    }
}

TEST_F(WebRequestTest, AStatusLineIsReadOnlyAtTheHeadOfItsHeaders) {
    struct Case {
        const char* Head;    // The answer up to its blank line.
        bool Read;           // The answer is read, and keeps the header X.
        const char* Refusal; // The reason the answer is refused, where this side is the one to refuse it.
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nX: kept\r\nContent-Length: 2", true, ""},
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nX: kept\r\nContent-Length: 2", true, ""},
        // Sent again further down, the line would start the answer over and drop what came before it; libcurl
        // refuses this one itself, as a header without a colon.
        {"HTTP/1.1 200 OK\r\nX: kept\r\nHTTP/1.1 200 OK\r\nContent-Length: 2", false, ""},
        // Folded onto the header before it, it reaches this side as a line of its own.
        {"HTTP/1.1 200 OK\r\nX: kept\r\n HTTP/1.1 200 OK\r\nContent-Length: 2", false, "second status line"},
    };
    for (const Case& c : cases) {
        // Connection: close is appended after the head, so in the refused cases more headers
        // follow the repeated line.
        const ScriptedAnswers server(fmt::format("{}\r\nConnection: close\r\n\r\nok", c.Head));
        const auto request = Fetch({.Url = server.Url(), .Timeout = 30s});
        if (c.Read) {
            EXPECT_EQ(request->Result(), WebResult::Success) << c.Head << ": " << request->Error();
            EXPECT_EQ(request->Response().Header("X"), "kept") << c.Head;
        } else {
            EXPECT_EQ(request->Result(), WebResult::ConnectionError) << c.Head;
            // An empty Refusal matches any text, so where libcurl refuses the answer itself its
            // wording is left open.
            EXPECT_THAT(request->Error(), testing::HasSubstr(c.Refusal)) << c.Head;
        }
    }
}

TEST_F(WebRequestTest, AnAnswerCutBeforeItsHeadersEndIsAFailureNeverASuccessOfNoStatus) {
    // The cuts fall in the status line, after a header with or without its line end, and after an
    // interim 100 whose final answer is incomplete or absent.
    for (const char* answer : {
             "HTTP/1.1 200 OK",
             "HTTP/1.1 200 OK\r\nContent-Length: 2",
             "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n",
             "HtTP/1.1 2.0 OK\r\nConnection: close",
             "HTTP/1.1 2.0 OK\r\nContent-Length: 2\r999\nConnection: close",
             "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nX: y",
             "HTTP/1.1 100 Continue\r\n\r\n",
         }) {
        // The text is sent exactly as it stands and the connection closed, so the end of the
        // stream comes where the headers should go on.
        const ScriptedAnswers server(answer);
        const auto request = Fetch({.Url = server.Url(), .Timeout = 30s});
        EXPECT_EQ(request->Result(), WebResult::ConnectionError)
            << answer << " (status " << request->ResponseCode() << ")";
        EXPECT_NE(request->Error(), "") << answer;
    }
}

TEST_F(WebRequestTest, ReadsLocalFiles) {
    Base::File::WriteAtomic(PathOf("a b"), std::string_view("local"));
    // A plain path is taken literally, space included, while a file URL has its escapes decoded:
    // "a%20b" opens the same file.
    EXPECT_EQ(Fetch({PathOf("a b")})->Text(), "local");
    EXPECT_EQ(Fetch({"file://" + PathOf("a%20b")})->Text(), "local");
    // A missing local file is reported like a missing page, not like a failed connection.
    EXPECT_EQ(Fetch({PathOf("none")})->Result(), WebResult::HttpError);
}

TEST_F(WebRequestTest, VerifiesCertificatesUnlessTheHookVouches) {
    const DevServer::Server secure({.Content = Testing::ScratchDir(), .Tls = true});
    // Vouches for exactly this server's certificate, and only when ordinary verification has
    // refused it. Requiring that trusted is false also proves the hook is told the real verdict.
    const auto pinned = [&](Base::ByteView der, bool trusted) {
        return !trusted && std::ranges::equal(der, secure.Certificate());
    };
    const std::string url = secure.Url("/file");
    EXPECT_EQ(Fetch({.Url = url, .CertificateHook = pinned})->Text(), Content);
    EXPECT_EQ(Fetch({url})->Result(), WebResult::ConnectionError);
    // A hook that passes the verdict on unchanged leaves the certificate refused.
    EXPECT_FALSE(Fetch({.Url = url, .CertificateHook = [](auto, bool trusted) { return trusted; }})->Succeeded());
    // The same server and certificate under another host name: the hook's approval of the
    // certificate does not waive the check of the name.
    const std::string otherName = fmt::format("https://localhost:{}/file", secure.Port());
    EXPECT_FALSE(Fetch({.Url = otherName, .CertificateHook = pinned})->Succeeded());
}

TEST_F(WebRequestTest, ShowsProgressWithoutAFrameAndCallsBack) {
    // Holding the body back after four bytes gives the test a fixed point at which to look at a
    // running transfer.
    m_Server.Inject("/file", {.StallAfter = 4});
    std::promise<std::string> text;
    const auto request = WebRequest::Get(m_Server.Url("/file"));
    request->Send([&](WebRequest& done) { text.set_value(done.Text()); });
    BlockUntil([&] { return request->DownloadedBytes() == 4; });
    // Four of the ten announced bytes have arrived.
    EXPECT_FLOAT_EQ(request->DownloadProgress(), 0.4f);
    EXPECT_FALSE(request->IsDone());
    // Headers are closed to changes once the request has been sent.
    EXPECT_THROW(request->SetHeader("A", "b"), Base::InvalidOperationException);
    m_Server.Release();
    // This blocks the thread without draining its queue, so the callback has to arrive without the
    // main thread's help.
    EXPECT_EQ(text.get_future().get(), Content);
}

TEST_F(WebRequestTest, CancellingEndsTheRequestAtOnceAndKeepsThePartialFile) {
    m_Server.Inject("/file", {.StallAfter = 4});
    const Base::CancellationSource cancel;
    const auto request =
        WebRequest::Create({.Url = m_Server.Url("/file"), .Receiver = std::make_shared<FileReceiver>(PathOf("part"))});
    const Base::Task<> task = request->Send(cancel.Token());
    // Cancelling before the four bytes are in would leave the partial file's content to chance.
    BlockUntil([&] { return request->DownloadedBytes() == 4; });
    cancel.Cancel();
    // There is no wait between the cancel and these checks: the result and the task must be
    // settled when Cancel returns, though the server is still stalled.
    EXPECT_EQ(request->Result(), WebResult::Aborted);
    EXPECT_TRUE(task.IsCompleted());
    m_Server.Release();
    EXPECT_TRUE(Fetch({m_Server.Url("/file")})->Succeeded());
    EXPECT_EQ(Base::File::ReadText(PathOf("part")), "0123");
    // A token that is cancelled already yields a task that is complete from the start.
    EXPECT_TRUE(WebRequest::Get(m_Server.Url("/file"))->Send(cancel.Token()).IsCompleted());
}

TEST_F(WebRequestTest, AppendsOnlyWhatContinuesTheFile) {
    // The file holds "abc" before each row, so "bytes=3-" continues it and gives "abc3456789". If
    // the server ignores the range, the whole body replaces the file from offset 0. Error pages
    // are not written, a dropped transfer keeps the two bytes it got, and a body starting at 5 is
    // refused because bytes 3 and 4 would be missing.
    const struct {
        const char* Range;
        DevServer::Fault Fault;
        WebResult Result;
        uint64_t Offset;
        const char* File;
    } cases[] = {
        {"bytes=3-", {}, WebResult::Success, 3, "abc3456789"},
        {"bytes=3-", {.IgnoreRange = true}, WebResult::Success, 0, Content},
        {"bytes=3-", {.Status = 503}, WebResult::HttpError, 3, "abc"},
        {"bytes=3-", {.Status = 416}, WebResult::HttpError, 3, "abc"},
        {"bytes=3-", {.DropAfter = 2}, WebResult::ConnectionError, 3, "abc34"},
        {"bytes=5-", {}, WebResult::ReceiverError, 3, "abc"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        Base::File::WriteAtomic(PathOf("part"), std::string_view("abc"));
        m_Server.Inject("/file", row.Fault);
        const auto file = std::make_shared<FileReceiver>(PathOf("part"));
        const auto request = Fetch({.Url = m_Server.Url("/file"), .Headers = {{"Range", row.Range}}, .Receiver = file});
        EXPECT_EQ(request->Result(), row.Result);
        // Answers that state no total pass by the default; any that do must say 10.
        EXPECT_EQ(request->Response().RangeTotal().value_or(10), 10u);
        EXPECT_EQ(file->Offset(), row.Offset);
        EXPECT_EQ(Base::File::ReadText(PathOf("part")), row.File);
    }
}

// The file never grows past its limit, whether the body announces its length or not, and a refused body leaves the file
// as it was, for the next transfer to resume.
TEST_F(WebRequestTest, AFileReceiverRefusesABodyThatWouldPassItsLimit) {
    for (const bool announced : {true, false}) {
        // The file may hold more than the limit already, as from a transfer that had none.
        for (const uint64_t limit : {uint64_t{2}, uint64_t{9}, uint64_t{10}}) {
            SCOPED_TRACE(fmt::format("{}, limit {}", announced ? "announced" : "chunked", limit));
            Base::File::WriteAtomic(PathOf("part"), std::string_view("abc"));
            m_Server.Inject("/file", {.OmitLength = !announced});
            // The limit counts the whole file, not the new part: three bytes held plus seven
            // arriving make ten, so 9 refuses and 10 just fits. At 2 the existing file is over the
            // limit already and must still be left alone.
            const auto file = std::make_shared<FileReceiver>(PathOf("part"), FileReceiver::Resume, limit);
            const auto request =
                Fetch({.Url = m_Server.Url("/file"), .Headers = {{"Range", "bytes=3-"}}, .Receiver = file});
            EXPECT_EQ(request->Result(), limit == 10 ? WebResult::Success : WebResult::ReceiverError);
            EXPECT_EQ(Base::File::ReadText(PathOf("part")), limit == 10 ? "abc3456789" : "abc");
        }
    }
}

TEST_F(WebRequestTest, ReportsAFullDisk) {
    // On Linux every write to this device fails for lack of space, so no real disk has to be
    // filled.
    const auto request = Fetch({.Url = m_Server.Url("/file"), .Receiver = std::make_shared<FileReceiver>("/dev/full")});
    EXPECT_EQ(request->Result(), WebResult::ReceiverError);
    EXPECT_EQ(request->ErrorCode(), Base::ResultCode::DiskFull);
}

TEST_F(WebRequestTest, HoldsTheTransferBackForAScriptedReceiver) {
    // 24 MiB is far more than the receiver may queue, so a transfer that is not held back would
    // show.
    constexpr size_t Size = 24 << 20;
    Base::Bytes content(Size);
    // Marks every 1021st byte with the low byte of its position (0, 253, 250 and so on), so that
    // lost or reordered chunks change the content.
    for (size_t at = 0; at < Size; at += 1021) {
        content[at] = static_cast<uint8_t>(at);
    }
    Base::File::WriteAtomic(PathOf("big"), content);
    // Holding back has to work for a local file just as for a download.
    for (const std::string& url : {m_Server.Url("/big"), PathOf("big")}) {
        Base::Bytes received;
        const auto recorder = std::make_shared<Recorder>();
        recorder->OnData = [&](Base::ByteView bytes) {
            EXPECT_LE(bytes.size(), ScriptedReceiver::DefaultChunkSize);
            received.insert(received.end(), bytes.begin(), bytes.end());
            return true;
        };
        const auto request = WebRequest::Create({.Url = url, .Receiver = recorder});
        // Starts the transfer without waiting; its data stays queued until the main thread drains.
        request->Send().Forget();
        // The main thread is away for as long as the same download takes unhindered.
        EXPECT_EQ(Fetch({.Url = url, .MemoryLimit = Size})->Data().size(), Size);
        Base::MainThread::Drain();
        // One drain hands over what had been queued, which must be less than 6 of the 24 MiB.
        EXPECT_LT(received.size(), Size / 4);

        request->Wait();
        // Compared inside EXPECT_TRUE so that a failure does not print both buffers.
        EXPECT_TRUE(received == content);
        EXPECT_THAT(recorder->Events, testing::ElementsAre(fmt::format("length {}", Size), "complete"));
    }
}

TEST_F(WebRequestTest, AScriptedReceiverMayRefuseOrAbort) {
    for (const WebResult result : {WebResult::ReceiverError, WebResult::Aborted}) {
        // A chunk size of one byte leaves nine more pieces to come after the first, so a receiver
        // called once too often would be noticed.
        const auto recorder = std::make_shared<Recorder>(1);
        const auto request = WebRequest::Create({.Url = m_Server.Url("/file"), .Receiver = recorder});
        // Set after the request exists, since the callback aborts it, and before Wait starts the
        // transfer.
        recorder->OnData = [&](Base::ByteView bytes) {
            recorder->Events.emplace_back(Base::AsText(bytes));
            if (result == WebResult::Aborted) {
                request->Abort();
            }
            // Refusing returns false. After an abort the callback returns true, so the Aborted
            // result must come from Abort and not from the return value.
            return result == WebResult::Aborted;
        };
        request->Wait();
        EXPECT_EQ(request->Result(), result);
        // Neither a second byte nor "complete" may follow the first piece.
        EXPECT_THAT(recorder->Events, testing::ElementsAre("length 10", "0"));
    }
}

TEST_F(WebRequestTest, SendsARequestThatIsNotSafeToRepeatOnceWhenTheServerDropsItsKeptConnection) {
    // A server of its own, because the test depends on connections being kept open between
    // requests.
    DevServer::Server server({.KeepAlive = true});
    server.Serve("/act", DevServer::Response::Text("done"));
    struct Case {
        const char* Method;
        size_t Sent;
        WebResult Result;
    };
    // A GET may go out again on a new connection; the others fail, and their callers decide.
    for (const Case c : {Case{"GET", 2, WebResult::Success}, Case{"POST", 1, WebResult::ConnectionError},
                         Case{"PUT", 1, WebResult::ConnectionError}, Case{"DELETE", 1, WebResult::ConnectionError}}) {
        // The first request leaves a kept connection, on which the next goes out.
        ASSERT_TRUE(Fetch({.Url = server.Url("/act")})->Succeeded());
        // Counted after the warm-up request, so the difference holds just the attempts of the case
        // itself.
        const size_t before = server.Requests("/act").size();
        server.Inject("/act", {.Hangup = true});
        // The server's library reads no body after a GET, and what a GET left would spoil the next request.
        const bool get = std::string_view(c.Method) == "GET";
        const auto request =
            Fetch({.Url = server.Url("/act"), .Method = c.Method, .Body = get ? Base::Bytes() : Base::ToBytes("x")});
        EXPECT_EQ(request->Result(), c.Result) << c.Method;
        EXPECT_EQ(server.Requests("/act").size() - before, c.Sent) << c.Method;
    }
}

TEST_F(WebRequestTest, KeepsNoMoreOfABodyInMemoryThanItsLimit) {
    // Whether the body announces its length or streams without one, it fails at the limit and leaves nothing.
    for (const bool announced : {true, false}) {
        // 64 MiB is sixteen times the default limit of 4194304 bytes, with its length announced in
        // the first round and left out in the second.
        m_Server.Inject("/file", {.OmitLength = !announced, .Flood = 64 << 20});
        const auto request = Fetch({.Url = m_Server.Url("/file")});
        EXPECT_EQ(request->Result(), WebResult::ReceiverError) << announced;
        EXPECT_EQ(request->Error(), "The body is longer than the 4194304 bytes that may be kept in memory.");
        EXPECT_TRUE(request->Data().empty());
    }
    // The limit is inclusive: the ten-byte file fails at 9 and fits at 10.
    EXPECT_EQ(Fetch({.Url = m_Server.Url("/file"), .MemoryLimit = 9})->Result(), WebResult::ReceiverError);
    EXPECT_EQ(Fetch({.Url = m_Server.Url("/file"), .MemoryLimit = 10})->Text(), Content);
    // 5 MiB is over the default, so this passes only if the option can raise the limit as well as
    // lower it.
    m_Server.Inject("/file", {.Flood = 5 << 20});
    EXPECT_EQ(Fetch({.Url = m_Server.Url("/file"), .MemoryLimit = 8 << 20})->Data().size(), 5u << 20);
}

TEST_F(WebRequestTest, ExitsUnderAStalledTransfer) {
    // The test runs twice: the parent has no role and starts a new process, whose role is the URL
    // to fetch.
    if (const std::string url = Testing::ProcessRole(); !url.empty()) {
        const auto request = WebRequest::Get(url);
        request->Send().Forget();
        // Waits for the status, so that the process leaves with a transfer that is truly under way
        // and stalled in its body.
        BlockUntil([&] { return request->ResponseCode() == 200; });
        return;
    }
    m_Server.Inject("/file", {.StallAfter = 1});
    // An exit code of 0 shows that the unfinished request neither hangs nor crashes the process on
    // its way out.
    EXPECT_EQ(Testing::RunInNewProcess(m_Server.Url("/file")), 0);
}

} // namespace
