#pragma once

#include "devserver/Server.h"

#include <mutex>
#include <thread>

namespace httplib {
class Server;
}

namespace DevServer {

/// An answer, and how to spoil it on its way out.
struct Reply {
    Response Answer;
    Fault Spoil;
    /// Blocks for as long as the fault stalls.
    std::function<void()> AwaitRelease;
};

/// The HTTP side of a Server: the socket, TLS, ranges and the writing of bodies.
class Listener {
public:
    Listener(const Options& options, std::function<Reply(Request)> respond);
    ~Listener();

    [[nodiscard]] int Port() const noexcept { return m_Port; }
    [[nodiscard]] const Base::Bytes& Certificate() const noexcept { return m_Certificate; }
    /// Closes the socket and every connection.
    void Cut();
    /// Cuts, and waits for the threads.
    void Stop();

private:
    void Bind(int port);

    Base::Bytes m_Certificate;
    std::unique_ptr<httplib::Server> m_Http;
    int m_Port = 0;
    std::once_flag m_Cut;
    std::thread m_Thread;
};

inline constexpr const char* Host = "127.0.0.1";

} // namespace DevServer
