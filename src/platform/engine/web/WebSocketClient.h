#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

struct WebSocketOptions {
    std::string Host;
    int32_t Port = 443;
    /// The path and query.
    std::string Target = "/";
    std::vector<std::pair<std::string, std::string>> Headers;
    /// A PEM file whose certificates are trusted beside the system's; empty for the system's alone.
    std::string TrustedCertificateFile;
    /// A longer frame is read to its end and dropped, and the connection stays usable.
    size_t MaxFrameBytes = size_t{1} << 20;
    /// Pings the server after this much silence, and gives up after as much again.
    std::chrono::seconds KeepAlive = std::chrono::hours(24);
};

/// A message longer than WebSocketOptions::MaxFrameBytes, which was read to its end and dropped: its first and last
/// few KiB, by which a caller can tell what it answered.
struct OversizedMessage {
    static constexpr size_t KeptBytes = 4096;
    size_t Limit = 0;
    std::string Head;
    std::string Tail;
};

/// What a connection reports, each through the poster the client was given, in the order it happened.
struct WebSocketEvents {
    std::function<void()> Open;
    std::function<void(std::string text, bool binary)> Message;
    std::function<void(int code, std::string reason)> Closed;
    std::function<void(std::string message)> Error;
    std::function<void(OversizedMessage message)> Oversized;
};

/// One TLS WebSocket, run on a thread of its own. The server's certificate must chain to a trusted one and name the
/// host. Make, close and destroy it on one thread; Send and IsOpen serve any.
class WebSocketClient {
public:
    /// Hands an event to the thread that is to run it.
    using Poster = std::function<void(std::function<void()> event)>;

    WebSocketClient(WebSocketOptions options, WebSocketEvents events, Poster post);
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    void Start();
    [[nodiscard]] bool IsOpen() const noexcept;
    void Send(std::string text);
    /// Nothing more is reported, even of events already handed to the poster.
    void Detach();
    /// Says goodbye to the server, waiting a moment for it, then ends the thread.
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

} // namespace Engine
