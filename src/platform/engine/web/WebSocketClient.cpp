/*
 * Runs one WebSocket over TLS on a thread of its own. Start queues the name lookup and launches
 * the thread; lookup, connection, TLS and WebSocket handshake then follow one another, each
 * handler starting the next step or ending in Fail. Once open, a loop of reads gathers messages,
 * while Send posts text to a queue that is written one message at a time. The queue and the read
 * state are touched only by handlers on that thread. Events leave through the poster, which
 * decides where they run.
 */
#include "platform/engine/web/WebSocketClient.h"

#include "base/async/Threads.h"
#include "platform/engine/web/TrustStore.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <future>
#include <stdexcept>
#include <thread>

namespace Engine {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

constexpr auto HandshakeTime = std::chrono::seconds(10);
// Long enough for a live server to answer the close; a dead one must not hold the caller.
constexpr auto CloseWait = std::chrono::milliseconds(200);
constexpr size_t ReadChunk = 64 * 1024;

} // namespace

/// The connection and the thread that runs it. Handlers capture `this`: the thread is joined before it dies.
struct WebSocketClient::Impl {
    Impl(WebSocketOptions options, WebSocketEvents events, Poster post)
        : m_Options(std::move(options)), m_Events(std::make_shared<WebSocketEvents>(std::move(events))),
          m_Post(std::move(post)), m_Host(m_Options.Host), m_Port(m_Options.Port), m_Tls(ssl::context::tls_client),
          m_Resolver(m_Io), m_Ws(m_Io, m_Tls) {
        // The stream's session took the context's settings when it was made, so the check is set on it.
        m_Ws.next_layer().set_verify_mode(ssl::verify_peer);
        // The system's bundle is read only for a chain that the trusted file does not end.
        Trust::AddSystemDefaults(SSL_CTX_get_cert_store(m_Tls.native_handle()));
        if (!m_Options.TrustedCertificateFile.empty()) {
            m_Tls.load_verify_file(m_Options.TrustedCertificateFile);
        }
        m_Ws.next_layer().set_verify_callback(ssl::host_name_verification(m_Host));
        // Names the host in the TLS greeting, so that a server with several hosts can choose the
        // matching certificate.
        if (!SSL_set_tlsext_host_name(m_Ws.next_layer().native_handle(), m_Host.c_str())) {
            throw std::runtime_error("The host name cannot be sent to the server.");
        }
        // A message over MaxFrameBytes is read to its end, whatever its length, keeping only its first and last few
        // KiB, and dropped: the request that it answers fails, and the connection stays. Closing it instead would bring
        // the same answer again after every reconnect.
        m_Ws.read_message_max(0);
    }

    ~Impl() { Stop(); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // To be called once: assigning over a thread that is still joinable terminates the program.
    void Start() {
        // Queued before the thread starts, because run() returns as soon as there is no work. From
        // here on, each pending operation keeps it going.
        m_Resolver.async_resolve(m_Host, std::to_string(m_Port),
                                 [this](beast::error_code error, const tcp::resolver::results_type& results) {
                                     OnResolved(error, results);
                                 });
        m_Thread = std::thread(Base::ThreadBody([this] { m_Io.run(); }));
    }

    [[nodiscard]] bool IsOpen() const noexcept { return m_Open; }

    void Send(std::string text) {
        net::post(m_Io, [this, text = std::move(text)]() mutable {
            m_Outbox.push_back(std::move(text));
            // The message being written stays at the front until it is done, so a size of 1 means
            // that no write is under way. The stream allows only one at a time.
            if (m_Outbox.size() == 1) {
                WriteNext();
            }
        });
    }

    /// Nothing more is reported, even of events already queued for the main thread.
    void Detach() { *m_Detached = true; }

    /// Says goodbye to the server, waiting a moment for it, then ends the thread.
    void Close() {
        if (!m_Thread.joinable()) {
            return;
        }
        // Shared with the handlers, which may still hold it after this call has stopped waiting.
        auto closed = std::make_shared<std::promise<void>>();
        std::future<void> done = closed->get_future();
        // The stream is not for use from several threads at once, so the close is started on its
        // own thread.
        net::post(m_Io, [this, closed] {
            if (!m_Open) {
                closed->set_value();
                return;
            }
            m_Open = false;
            m_Ws.async_close(websocket::close_code::normal, [closed](beast::error_code) { closed->set_value(); });
        });
        done.wait_for(CloseWait);
        Stop();
    }

    // Not to be called from a handler, since the thread cannot join itself. The running handler
    // finishes; those still queued are not called. A second call finds nothing to join.
    void Stop() {
        m_Open = false;
        m_Io.stop();
        if (m_Thread.joinable()) {
            m_Thread.join();
        }
    }

    template <class Report>
    void Deliver(Report report) {
        // Captures the events and the flag but not `this`, so a queued report may run after the
        // client is gone. The flag is read when the report runs, not when it is queued.
        m_Post([events = m_Events, detached = m_Detached, report = std::move(report)]() mutable {
            if (!*detached) {
                report(*events);
            }
        });
    }

    // Callers start nothing after this, and a failed write does not come here, so a connection
    // reports its end at most once: as Closed with the server's code and reason after a close, or
    // as Error otherwise.
    void Fail(const beast::error_code& error) {
        m_Open = false;
        if (error == websocket::error::closed) {
            const websocket::close_reason reason = m_Ws.reason();
            // The text is copied, since the reason belongs to the stream and the report runs
            // later.
            Deliver([code = static_cast<int>(reason.code),
                     text = std::string(reason.reason.data(), reason.reason.size())](WebSocketEvents& events) {
                events.Closed(code, text);
            });
        } else {
            Deliver([text = error.message()](WebSocketEvents& events) { events.Error(text); });
        }
    }

    void OnResolved(beast::error_code error, const tcp::resolver::results_type& results) {
        if (error) {
            return Fail(error);
        }
        // One deadline for both the connection and the TLS handshake, as it is not set anew
        // between them. The name lookup before it is not covered.
        beast::get_lowest_layer(m_Ws).expires_after(HandshakeTime);
        beast::get_lowest_layer(m_Ws).async_connect(results, [this](beast::error_code failure, const tcp::endpoint&) {
            if (failure) {
                return Fail(failure);
            }
            m_Ws.next_layer().async_handshake(ssl::stream_base::client,
                                              [this](beast::error_code tls) { OnTlsReady(tls); });
        });
    }

    void OnTlsReady(beast::error_code error) {
        if (error) {
            return Fail(error);
        }
        // The stream's own deadline must go before the WebSocket timeouts take over, or it would
        // cut the open connection once the 10 seconds had passed.
        beast::get_lowest_layer(m_Ws).expires_never();
        websocket::stream_base::timeout timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
        timeouts.handshake_timeout = HandshakeTime;
        // With pings on, half of this time in silence sends a ping and the whole of it ends the
        // connection: at 30 seconds, a ping after 15.
        timeouts.idle_timeout = m_Options.KeepAlive;
        timeouts.keep_alive_pings = true;
        m_Ws.set_option(timeouts);
        m_Ws.set_option(
            websocket::stream_base::decorator([headers = m_Options.Headers](websocket::request_type& request) {
                for (const auto& [name, value] : headers) {
                    // Replaces a field of the same name rather than adding a second.
                    request.set(name, value);
                }
            }));
        m_Ws.async_handshake(m_Host + ":" + std::to_string(m_Port), m_Options.Target,
                             [this](beast::error_code failure) {
                                 if (failure) {
                                     return Fail(failure);
                                 }
                                 // Raised before the event is queued, so whoever receives Open
                                 // finds IsOpen() true unless the connection has ended since.
                                 m_Open = true;
                                 Deliver([](WebSocketEvents& events) { events.Open(); });
                                 ReadNext();
                             });
    }

    // Each call reads one piece of at most 64 KiB, which may be only part of a message, and its
    // handler asks for the next. There is thus never more than one read under way.
    void ReadNext() {
        m_Ws.async_read_some(m_Buffer.prepare(ReadChunk), [this](beast::error_code error, size_t bytes) {
            if (error) {
                return Fail(error);
            }
            m_Buffer.commit(bytes);
            const auto data = m_Buffer.cdata();
            const std::string_view chunk(static_cast<const char*>(data.data()), data.size());
            if (!m_Oversize) {
                m_Frame.append(chunk);
                // A message of exactly the limit passes. With 100000, pieces of 65536 and 34464
                // bytes are delivered, and one byte more makes it oversized.
                if (m_Frame.size() > m_Options.MaxFrameBytes) {
                    m_Oversize = true;
                    m_Dropped.Limit = m_Options.MaxFrameBytes;
                    // Head and tail overlap when the text so far is shorter than both together;
                    // the min below keeps the start of the tail from wrapping.
                    m_Dropped.Head = m_Frame.substr(0, OversizedMessage::KeptBytes);
                    m_Dropped.Tail =
                        m_Frame.substr(m_Frame.size() - std::min(m_Frame.size(), OversizedMessage::KeptBytes));
                    // Frees the large buffer now, as the rest of the message may be long.
                    std::string().swap(m_Frame);
                }
            } else {
                m_Dropped.Tail.append(chunk);
                if (m_Dropped.Tail.size() > OversizedMessage::KeptBytes) {
                    // Keeps a sliding end: if 10 bytes were kept, a tail of 8 and a piece of 5
                    // would lose the first 3. Memory stays bounded however long the message runs.
                    m_Dropped.Tail.erase(0, m_Dropped.Tail.size() - OversizedMessage::KeptBytes);
                }
            }
            // Emptied on each pass, or the next one would append the same bytes again.
            m_Buffer.consume(m_Buffer.size());
            if (m_Ws.is_message_done()) {
                if (m_Oversize) {
                    // The exchange leaves an empty record for the next oversized message.
                    Deliver([dropped = std::exchange(m_Dropped, {})](WebSocketEvents& events) mutable {
                        events.Oversized(std::move(dropped));
                    });
                } else {
                    Deliver([text = std::move(m_Frame), binary = !m_Ws.got_text()](WebSocketEvents& events) mutable {
                        events.Message(std::move(text), binary);
                    });
                }
                // A string that was moved from has no certain content, so it is cleared before the
                // next message.
                m_Frame.clear();
                m_Oversize = false;
            }
            ReadNext();
        });
    }

    void WriteNext() {
        m_Ws.text(true);
        // The buffer only points at the queued string, which must stay in place until the handler
        // runs. Adding to the back of a deque does not move it.
        m_Ws.async_write(net::buffer(m_Outbox.front()), [this](beast::error_code error, size_t) {
            if (error) {
                // What is still queued is dropped without a report; events about the connection
                // come from the connecting and reading handlers.
                m_Outbox.clear();
                return;
            }
            m_Outbox.pop_front();
            if (!m_Outbox.empty()) {
                WriteNext();
            }
        });
    }

    // Members are built in this order and destroyed in reverse: the options come before the host
    // and port copied from them, and the io_context and TLS context before the resolver and stream
    // that use them.
    const WebSocketOptions m_Options;
    const std::shared_ptr<WebSocketEvents> m_Events;
    const Poster m_Post;
    // Shared with every queued report, so that it can still be read after this object has died.
    const std::shared_ptr<std::atomic<bool>> m_Detached = std::make_shared<std::atomic<bool>>(false);
    const std::string m_Host;
    const int32_t m_Port;
    net::io_context m_Io;
    ssl::context m_Tls;
    tcp::resolver m_Resolver;
    websocket::stream<ssl::stream<beast::tcp_stream>> m_Ws;
    beast::flat_buffer m_Buffer;
    std::string m_Frame;
    bool m_Oversize = false;
    OversizedMessage m_Dropped;
    std::deque<std::string> m_Outbox;
    std::atomic<bool> m_Open = false;
    std::thread m_Thread;
};

WebSocketClient::WebSocketClient(WebSocketOptions options, WebSocketEvents events, Poster post)
    : m_Impl(std::make_unique<Impl>(std::move(options), std::move(events), std::move(post))) {}

// Defined here because destroying the unique_ptr needs the complete Impl.
WebSocketClient::~WebSocketClient() = default;

void WebSocketClient::Start() {
    m_Impl->Start();
}

bool WebSocketClient::IsOpen() const noexcept {
    return m_Impl->IsOpen();
}

void WebSocketClient::Send(std::string text) {
    m_Impl->Send(std::move(text));
}

void WebSocketClient::Detach() {
    m_Impl->Detach();
}

void WebSocketClient::Close() {
    m_Impl->Close();
}

} // namespace Engine
