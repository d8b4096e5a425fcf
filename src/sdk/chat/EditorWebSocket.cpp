#include "sdk/chat/EditorWebSocket.h"

#include "base/codec/Url.h"
#include "sdk/chat/ChatJson.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/V3SDKManager.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <deque>
#include <future>
#include <thread>

namespace NYX::Chat {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

constexpr auto HandshakeTime = std::chrono::seconds(10);
// Long enough for a live server to answer the close; a dead one must not hold the frame loop.
constexpr auto CloseWait = std::chrono::milliseconds(200);
constexpr size_t ReadChunk = 64 * 1024;
// A frame this long closes the connection; one between ChatLimits::MaxFrameBytes and this is read to its end and
// dropped, so that the connection stays usable.
constexpr uint64_t MaxMessageBytes = uint64_t{64} << 20;

/// What the socket's thread reports, run on the main thread unless the socket was let go first.
struct SocketEvents {
    std::function<void()> Open;
    std::function<void(std::string text, bool binary)> Message;
    std::function<void(int code, std::string reason)> Closed;
    std::function<void(std::string message)> Error;
};

const char* Bool(bool value) {
    return value ? "True" : "False";
}

} // namespace

/// One connection and the thread that runs it. Only the main thread makes, stops and destroys it.
class EditorWebSocket::Socket {
public:
    Socket(SocketEvents events, std::string host, int32_t port, std::string target, std::string token)
        : m_Events(std::make_shared<SocketEvents>(std::move(events))), m_Host(std::move(host)), m_Port(port),
          m_Target(std::move(target)), m_Token(std::move(token)), m_Tls(ssl::context::tls_client), m_Resolver(m_Io),
          m_Ws(m_Io, m_Tls) {
        // The stream's session took the context's settings when it was made, so the check is set on it.
        m_Ws.next_layer().set_verify_mode(ssl::verify_peer);
        m_Tls.set_default_verify_paths();
        if (const std::string trusted = SDKSettings::Current().ChatTrustedCertificateFile; !trusted.empty()) {
            NYX_LOG("NyxWebSocketCore trusts the certificates in " + trusted);
            m_Tls.load_verify_file(trusted);
        }
        m_Ws.next_layer().set_verify_callback(ssl::host_name_verification(m_Host));
        if (!SSL_set_tlsext_host_name(m_Ws.next_layer().native_handle(), m_Host.c_str())) {
            throw std::runtime_error("The chat host name cannot be sent to the server.");
        }
        m_Ws.read_message_max(MaxMessageBytes);
    }

    ~Socket() { Stop(); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    void Start() {
        m_Resolver.async_resolve(m_Host, std::to_string(m_Port),
                                 [this](beast::error_code error, const tcp::resolver::results_type& results) {
                                     OnResolved(error, results);
                                 });
        m_Thread = std::thread([this] { m_Io.run(); });
    }

    [[nodiscard]] bool IsOpen() const noexcept { return m_Open; }

    void Send(std::string text) {
        net::post(m_Io, [this, text = std::move(text)]() mutable {
            m_Outbox.push_back(std::move(text));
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
        auto closed = std::make_shared<std::promise<void>>();
        std::future<void> done = closed->get_future();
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

private:
    void Stop() {
        m_Open = false;
        m_Io.stop();
        if (m_Thread.joinable()) {
            m_Thread.join();
        }
    }

    template <class Report>
    void Deliver(Report report) {
        NyxThreadMgr::RunInMainThread([events = m_Events, detached = m_Detached, report = std::move(report)]() mutable {
            if (!*detached) {
                report(*events);
            }
        });
    }

    void Fail(const beast::error_code& error) {
        m_Open = false;
        if (error == websocket::error::closed) {
            const websocket::close_reason reason = m_Ws.reason();
            Deliver([code = static_cast<int>(reason.code),
                     text = std::string(reason.reason.data(), reason.reason.size())](SocketEvents& events) {
                events.Closed(code, text);
            });
        } else {
            Deliver([text = error.message()](SocketEvents& events) { events.Error(text); });
        }
    }

    void OnResolved(beast::error_code error, const tcp::resolver::results_type& results) {
        if (error) {
            return Fail(error);
        }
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
        beast::get_lowest_layer(m_Ws).expires_never();
        websocket::stream_base::timeout timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
        timeouts.handshake_timeout = HandshakeTime;
        timeouts.idle_timeout = std::chrono::seconds(KeepAliveSeconds);
        timeouts.keep_alive_pings = true;
        m_Ws.set_option(timeouts);
        m_Ws.set_option(websocket::stream_base::decorator([token = m_Token](websocket::request_type& request) {
            request.set(beast::http::field::authorization, "Bearer " + token);
        }));
        m_Ws.async_handshake(m_Host + ":" + std::to_string(m_Port), m_Target, [this](beast::error_code failure) {
            if (failure) {
                return Fail(failure);
            }
            m_Open = true;
            Deliver([](SocketEvents& events) { events.Open(); });
            ReadNext();
        });
    }

    void ReadNext() {
        m_Ws.async_read_some(m_Buffer.prepare(ReadChunk), [this](beast::error_code error, size_t bytes) {
            if (error) {
                return Fail(error);
            }
            m_Buffer.commit(bytes);
            if (!m_Oversize) {
                const auto data = m_Buffer.cdata();
                m_Frame.append(static_cast<const char*>(data.data()), data.size());
                if (m_Frame.size() > ChatLimits::MaxFrameBytes) {
                    m_Oversize = true;
                    std::string().swap(m_Frame);
                }
            }
            m_Buffer.consume(m_Buffer.size());
            if (m_Ws.is_message_done()) {
                if (m_Oversize) {
                    NYX_ERROR(Base::Format("NyxWebSocketCore dropped a frame longer than {0} bytes",
                                           ChatLimits::MaxFrameBytes));
                } else {
                    Deliver([text = std::move(m_Frame), binary = !m_Ws.got_text()](SocketEvents& events) mutable {
                        events.Message(std::move(text), binary);
                    });
                }
                m_Frame.clear();
                m_Oversize = false;
            }
            ReadNext();
        });
    }

    void WriteNext() {
        m_Ws.text(true);
        m_Ws.async_write(net::buffer(m_Outbox.front()), [this](beast::error_code error, size_t) {
            if (error) {
                NYX_LOG("NyxWebSocketCore sendMsgStr exception :" + error.message());
                m_Outbox.clear();
                return;
            }
            m_Outbox.pop_front();
            if (!m_Outbox.empty()) {
                WriteNext();
            }
        });
    }

    const std::shared_ptr<SocketEvents> m_Events;
    const std::shared_ptr<std::atomic<bool>> m_Detached = std::make_shared<std::atomic<bool>>(false);
    const std::string m_Host;
    const int32_t m_Port;
    const std::string m_Target;
    const std::string m_Token;
    net::io_context m_Io;
    ssl::context m_Tls;
    tcp::resolver m_Resolver;
    websocket::stream<ssl::stream<beast::tcp_stream>> m_Ws;
    beast::flat_buffer m_Buffer;
    std::string m_Frame;
    bool m_Oversize = false;
    std::deque<std::string> m_Outbox;
    std::atomic<bool> m_Open = false;
    std::thread m_Thread;
};

std::shared_ptr<EditorWebSocket> EditorWebSocket::Shared() {
    static const auto s_Instance = std::make_shared<EditorWebSocket>();
    return s_Instance;
}

EditorWebSocket::EditorWebSocket() = default;

EditorWebSocket::~EditorWebSocket() {
    const std::lock_guard lock(m_SocketLock);
    if (m_WebSocket) {
        m_WebSocket->Detach();
        m_WebSocket.reset();
    }
}

void EditorWebSocket::Init(std::shared_ptr<IChatCoreListener> listener) {
    m_Listener = std::move(listener);
    const auto& app = V3SDKManager::Instance().appInfo;
    m_ClientID = app ? app->ClientId() : std::string();
}

std::string EditorWebSocket::BuildUrl(const std::string& host, int32_t port, const std::string& bundleId,
                                      const std::string& clientId, const std::string& characterId) {
    return "wss://" + host + ":" + std::to_string(port) + "/nyx/cproxy/ws?bundle_id=" + Base::Url::Escape(bundleId) +
           "&client_id=" + Base::Url::Escape(clientId) + "&protocl=json&character_id=" + Base::Url::Escape(characterId);
}

void EditorWebSocket::Login(const std::string& /*clientID*/, const std::string& characterId,
                            const std::string& password, const std::string& serverUrl, int32_t serverPort,
                            int32_t loginTimeout) {
    const bool sameUser = m_CharacterId && *m_CharacterId == characterId;
    m_CharacterId = characterId;
    m_Password = password;
    m_ServerUrl = serverUrl;
    m_ServerPort = serverPort;
    m_LoginTimeout = loginTimeout;
    NYX_LOG(Base::Format("NyxWebSocketCore Login clientID:{0} characterId:{1} serverUrl:{2} serverPort:{3} timeout:{4}",
                         m_ClientID, characterId, serverUrl, serverPort, loginTimeout));
    Connect(ReconnectType::Login, false, sameUser);
}

void EditorWebSocket::Connect(ReconnectType type, bool autoReconnect, bool isSameUserConnect) {
    NYX_LOG("NyxWebSocketCore Connect.");
    m_LoginType = type;
    if (IsOnline() && (isSameUserConnect || autoReconnect)) {
        Later([autoReconnect](EditorWebSocket& self) { self.Report(true, autoReconnect); });
        return;
    }
    NyxThreadMgr::RunInMainThread(
        [this, autoReconnect] {
            try {
                CreateWebSocket();
            } catch (const std::exception& error) {
                NYX_ERROR(std::string("NyxWebSocketCore Connect Error:") + error.what());
                Later([autoReconnect](EditorWebSocket& self) { self.Report(false, autoReconnect); });
            }
        },
        true);
}

void EditorWebSocket::Later(std::function<void(EditorWebSocket&)> action) {
    NyxThreadMgr::RunInMainThread([self = weak_from_this(), action = std::move(action)] {
        if (const auto alive = self.lock()) {
            action(*alive);
        }
    });
}

void EditorWebSocket::Report(bool success, bool autoReconnect) {
    if (!m_Listener) {
        return;
    }
    if (success) {
        m_Listener->OnLoginSuccess(autoReconnect, m_LoginType);
    } else {
        m_Listener->OnLoginFail(autoReconnect, m_LoginType);
    }
}

void EditorWebSocket::CreateWebSocket() {
    NYX_LOG("CreateWebSocket");
    ReleaseWebSocket();
    const std::string url =
        BuildUrl(m_ServerUrl, m_ServerPort, GlobalUtil::sBundleId, m_ClientID, m_CharacterId.value_or(""));
    NYX_LOG("NyxWebSocketCore url:" + url);
    const std::string target = url.substr(url.find('/', std::string_view("wss://").size()));
    SocketEvents events{
        .Open = [this] { OnOpen(); },
        .Message = [this](std::string text, bool binary) { OnMessage(text, binary); },
        .Closed = [this](int code, std::string reason) { OnClosed(code, reason); },
        .Error = [this](std::string message) { OnError(message); },
    };
    const std::lock_guard lock(m_SocketLock);
    m_WebSocket =
        std::make_shared<Socket>(std::move(events), m_ServerUrl, m_ServerPort, target, m_Password.value_or(""));
    m_WebSocket->Start();
}

void EditorWebSocket::OnOpen() {
    NYX_LOG("NyxWebSocketCore onOpen.");
    Later([](EditorWebSocket& self) { self.Report(true, false); });
}

void EditorWebSocket::OnMessage(const std::string& text, bool binary) {
    if (binary) {
        NYX_ERROR("NyxWebSocketCore OnMessageReceived IsBinary.");
        return;
    }
    NYX_LOG(Base::Format("NyxWebSocketCore OnMessageReceived isText: {0}, message={1}", Bool(true), text));
    if (m_Listener) {
        m_Listener->onMessageReceived(text);
    }
}

void EditorWebSocket::OnClosed(int code, const std::string& reason) {
    NYX_LOG(Base::Format("NyxWebSocketCore OnClosed code:{0}, message:{1}", code, reason));
    ReleaseWebSocket();
    Later([](EditorWebSocket& self) { self.Report(false, true); });
}

void EditorWebSocket::OnError(const std::string& message) {
    NYX_LOG("NyxWebSocketCore onError :" + message);
    ReleaseWebSocket();
    Later([](EditorWebSocket& self) { self.Report(false, true); });
}

void EditorWebSocket::SendMessage(const std::string& msg) {
    const bool online = IsOnline();
    NYX_LOG(Base::Format("NyxWebSocketCore isOnline:{0} sendMsgStr:{1}", Bool(online), msg));
    if (!online) {
        Later([](EditorWebSocket& self) { self.Report(false, true); });
        return;
    }
    if (msg.empty()) {
        return;
    }
    const std::lock_guard lock(m_SocketLock);
    if (m_WebSocket) {
        m_WebSocket->Send(msg);
    }
}

bool EditorWebSocket::IsOnline() {
    const std::lock_guard lock(m_SocketLock);
    return m_WebSocket && m_WebSocket->IsOpen();
}

void EditorWebSocket::Disconnect() {
    ReleaseWebSocket();
}

void EditorWebSocket::ReleaseWebSocket() {
    NYX_LOG("ReleaseWebSocket");
    std::shared_ptr<Socket> socket;
    {
        const std::lock_guard lock(m_SocketLock);
        socket = std::move(m_WebSocket);
    }
    if (!socket) {
        return;
    }
    NYX_LOG("ReleaseWebSocket...if");
    try {
        socket->Detach();
        socket->Close();
    } catch (const std::exception& error) {
        NYX_LOG(std::string("NyxWebSocketCore close websocket exception:") + error.what());
    }
}

} // namespace NYX::Chat
