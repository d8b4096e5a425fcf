// The whole answer of an HTTP server, status line and headers included, read through the engine's transfer over a
// real loopback connection. Whatever the server sends, the request ends once, and an answer it reports carries a
// status of three digits; a status of 400 or more is never a success, and a failure says why.
#include "../Fuzz.h"
#include "platform/engine/Log.h"
#include "platform/engine/web/WebRequest.h"

#include <fmt/format.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Engine::WebResult;
using Fuzz::Require;

/// Answers every connection with the current answer, whatever was asked, and closes it. Lives for the process.
class Server {
public:
    Server() {
        sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
        socklen_t size = sizeof address;
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        Require(bind(m_Listener, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(m_Listener, 16) == 0 &&
                getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &size) == 0);
        m_Url = fmt::format("http://127.0.0.1:{}/", ntohs(address.sin_port));
        std::thread([this] { Serve(); }).detach();
    }

    [[nodiscard]] const std::string& Url() const noexcept { return m_Url; }

    void SetAnswer(std::string answer) {
        const std::lock_guard lock(m_Mutex);
        m_Answer = std::move(answer);
    }

private:
    void Serve() {
        for (int peer; (peer = accept(m_Listener, nullptr, nullptr)) >= 0;) {
            const timeval patience{.tv_sec = 5};
            setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
            std::string request;
            char byte = 0;
            while (!request.ends_with("\r\n\r\n") && read(peer, &byte, 1) == 1) {
                request += byte;
            }
            std::string answer;
            {
                const std::lock_guard lock(m_Mutex);
                answer = m_Answer;
            }
            (void)!send(peer, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(peer);
        }
    }

    int m_Listener = -1;
    std::string m_Url;
    std::mutex m_Mutex;
    std::string m_Answer;
};

Server& TheServer() {
    static auto* const s_Server = new Server();
    return *s_Server;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace std::chrono_literals;
    Engine::Log::SetConsoleEnabled(false);
    Server& server = TheServer();
    server.SetAnswer(std::string(reinterpret_cast<const char*>(data), size));
    // The answer may ask to be followed: each of up to 16 redirects reaches this same server.
    const auto request = Engine::WebRequest::Create({.Url = server.Url(), .Timeout = 10s, .MemoryLimit = 1 << 20});
    request->Wait();
    const WebResult result = request->Result();
    // A body longer than the memory the request may keep is refused by its receiver.
    Require(result == WebResult::Success || result == WebResult::HttpError || result == WebResult::ConnectionError ||
            result == WebResult::TimedOut || result == WebResult::ReceiverError);
    const int status = request->ResponseCode();
    if (result == WebResult::Success) {
        Require(status >= 100 && status < 400);
        Require(request->Error().empty());
    }
    if (result == WebResult::HttpError) {
        Require(status >= 400 && status <= 599);
        Require(!request->Error().empty());
    }
    if (result == WebResult::ConnectionError || result == WebResult::ReceiverError) {
        Require(!request->Error().empty());
    }
    return 0;
}
