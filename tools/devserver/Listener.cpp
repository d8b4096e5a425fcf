#include "devserver/Listener.h"

#include "base/Exception.h"
#include "base/async/Threads.h"

#include <fmt/format.h>
#include <httplib.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <optional>
#include <thread>

namespace DevServer {
namespace {

constexpr size_t ThreadCount = 32;
constexpr uint64_t BlockSize = 256 << 10;
constexpr std::chrono::minutes Patience{10};
constexpr long CertificateSeconds = 24 * 60 * 60;
constexpr int Ok = 200;
constexpr int PartialContent = 206;
constexpr int RangeNotSatisfiable = 416;
constexpr size_t KeptRequests = 100;
constexpr time_t KeptSeconds = 10;

std::unique_ptr<httplib::Server> MakeTlsServer(Base::Bytes& der) {
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    const std::unique_ptr<X509, decltype(&X509_free)> owner(X509_new(), X509_free);
    X509* certificate = owner.get();
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, Base::AsBytes(Host).data(), -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), CertificateSeconds);
    X509_set_pubkey(certificate, key.get());
    if (X509_sign(certificate, key.get(), EVP_sha256()) <= 0) {
        throw Base::CryptographicException("Cannot make a certificate.");
    }
    der.resize(static_cast<size_t>(i2d_X509(certificate, nullptr)));
    uint8_t* out = der.data();
    i2d_X509(certificate, &out);
    return std::make_unique<httplib::SSLServer>(certificate, key.get());
}

// The library keeps its accepted sockets to itself, so they are found among the process's by their address: every
// one on the port, or the one from a peer's port. With `reset`, each is left to send a reset as the library closes it,
// in place of being shut down now.
void CutConnections(int port, std::optional<int> peerPort = std::nullopt, bool reset = false) {
    const auto portOf = [](int descriptor, auto name) {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        const bool found =
            name(descriptor, reinterpret_cast<sockaddr*>(&address), &size) == 0 && address.sin_family == AF_INET;
        return found ? ntohs(address.sin_port) : -1;
    };
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int descriptor = std::stoi(entry.path().filename());
        if (portOf(descriptor, getsockname) != port || (peerPort && portOf(descriptor, getpeername) != *peerPort)) {
            continue;
        }
        if (reset) {
            const linger abort{.l_onoff = 1, .l_linger = 0};
            setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        } else {
            shutdown(descriptor, SHUT_RDWR);
        }
    }
}

Request Convert(const httplib::Request& in) {
    Request request{in.method, in.path, in.target, {in.headers.begin(), in.headers.end()}, in.params, {}, in.body};
    for (const auto& [name, part] : in.files) {
        request.Parts.emplace(name, FormPart{part.filename, part.content_type, part.content});
    }
    return request;
}

/// Writes one reply.
class Sender : public std::enable_shared_from_this<Sender> {
public:
    /// `reset` makes the connection that the reply goes out on send a reset as it closes.
    Sender(Reply reply, std::function<void(std::chrono::microseconds)> pause, std::function<void()> reset)
        : m_Reply(std::move(reply)), m_Pause(std::move(pause)), m_Reset(std::move(reset)) {
        m_Length = m_Answer.Body.size();
        if (!m_Answer.File.empty()) {
            m_File.open(m_Answer.File, std::ios::binary);
            m_Length = std::filesystem::file_size(m_Answer.File);
        }
        m_Length = std::min(m_Length, m_Fault.TruncateTo.value_or(m_Length));
    }

    void Send(const httplib::Ranges& ranges, httplib::Response& out) {
        if (m_Fault.Status != 0) {
            Refuse(m_Fault.Status);
        } else if (m_Fault.WrongType) {
            m_Answer = Response::Text("<html><body><p>You are offline.</p></body></html>");
            m_Answer.ContentType = "text/html; charset=utf-8";
            m_Length = m_Answer.Body.size();
        } else if (m_Fault.Flood) {
            m_Answer = Response::Json("");
            m_Length = *m_Fault.Flood;
        } else if (m_Fault.Reply) {
            m_Answer = Response::Json(*m_Fault.Reply);
            m_Length = m_Answer.Body.size();
        } else if (ranges.size() == 1 && m_Answer.Status == Ok && !m_Fault.IgnoreRange) {
            m_Fault.RangeFromStart ? Narrow(0, -1) : Narrow(ranges[0].first, ranges[0].second);
        }
        out.status = m_Answer.Status;
        out.headers.insert(m_Answer.Headers.begin(), m_Answer.Headers.end());
        auto provider = [self = shared_from_this()](size_t, httplib::DataSink& sink) { return self->Write(sink); };
        if (m_Fault.OmitLength) {
            out.set_chunked_content_provider(m_Answer.ContentType, provider);
        } else if (m_Length > 0 || m_Fault.ResetAfterHeaders) {
            // A reset after the headers needs a body under way, however short the answer's own.
            m_Length = std::max<uint64_t>(m_Length, m_Fault.ResetAfterHeaders ? 1 : 0);
            if (m_Answer.File.empty() && m_Answer.Body.size() < m_Length) {
                m_Answer.Body.resize(m_Length, ' ');
            }
            out.set_content_provider(m_Length, m_Answer.ContentType,
                                     [provider](size_t at, size_t, auto& sink) { return provider(at, sink); });
        }
    }

private:
    void Refuse(int status) {
        m_Answer = Response::Text(fmt::format("<html><body>Error {}</body></html>", status), status);
        if (status == RangeNotSatisfiable) {
            m_Answer.Headers.emplace_back("Content-Range", fmt::format("bytes */{}", m_Length));
        }
        if (m_Fault.Location) {
            m_Answer.Headers.emplace_back("Location", *m_Fault.Location);
        }
        m_Length = m_Answer.Body.size();
    }

    // An end that the request leaves out is -1; without a first, `last` counts the final bytes.
    void Narrow(int64_t first, int64_t last) {
        const auto total = static_cast<int64_t>(m_Length);
        if (first < 0) {
            first = std::max<int64_t>(total - std::exchange(last, -1), 0);
        }
        last = last < 0 ? total - 1 : std::min(last, total - 1);
        if (first > last) {
            Refuse(RangeNotSatisfiable);
            return;
        }
        m_Answer.Status = PartialContent;
        m_Answer.Headers.emplace_back("Content-Range", fmt::format("bytes {}-{}/{}", first, last, total));
        m_Start = static_cast<uint64_t>(first);
        m_Length = static_cast<uint64_t>(last - first + 1);
    }

    bool Write(httplib::DataSink& sink) {
        if (m_Fault.StallAfter == m_Sent) {
            m_Reply.AwaitRelease();
            m_Fault.StallAfter.reset();
        }
        if (m_Fault.ResetAfterHeaders) {
            m_Reset();
            return false;
        }
        if (m_Fault.DropAfter == m_Sent) {
            return false;
        }
        if (m_Sent == m_Length) {
            sink.done();
            return true;
        }
        const uint64_t end = std::min({m_Length, m_Sent + BlockSize, m_Fault.StallAfter.value_or(m_Length),
                                       m_Fault.DropAfter.value_or(m_Length)});
        const uint64_t start = std::exchange(m_Sent, end);
        if (m_Fault.BytesPerSecond > 0U) {
            const std::chrono::microseconds pause((end - start) * 1000000 / *m_Fault.BytesPerSecond);
            if (m_Pause) {
                m_Pause(pause);
            } else {
                std::this_thread::sleep_for(pause);
            }
        }
        if (!Read(m_Start + start, end - start)) {
            return false;
        }
        if (end == m_Length && m_Fault.Overlong) {
            // Whatever comes past the length is no part of the answer: JSON-looking, so that a reader that takes it
            // along reads on.
            for (uint64_t i = 0; i < *m_Fault.Overlong; ++i) {
                m_Block.push_back(i % 2 == 0 ? ',' : '0');
            }
        }
        return sink.write(m_Block.data(), m_Block.size());
    }

    bool Read(uint64_t position, uint64_t count) {
        m_Block.resize(count);
        if (m_Fault.Flood) {
            // "[0,0,0,…": an array that never ends.
            for (uint64_t i = 0; i < count; ++i) {
                const uint64_t at = position + i;
                m_Block[i] = at == 0 ? '[' : at % 2 == 1 ? '0' : ',';
            }
        } else if (m_Answer.File.empty()) {
            m_Answer.Body.copy(m_Block.data(), count, position);
        } else if (!m_File.seekg(position).read(m_Block.data(), count)) {
            return false;
        }
        if (m_Fault.FlipByte >= position && m_Fault.FlipByte < position + count) {
            m_Block[*m_Fault.FlipByte - position] ^= '\xFF';
        }
        return true;
    }

    Reply m_Reply;
    std::function<void(std::chrono::microseconds)> m_Pause;
    std::function<void()> m_Reset;
    Response& m_Answer = m_Reply.Answer;
    Fault& m_Fault = m_Reply.Spoil;
    std::ifstream m_File;
    std::string m_Block;
    uint64_t m_Start = 0;
    uint64_t m_Length = 0;
    uint64_t m_Sent = 0;
};

} // namespace

Listener::Listener(const Options& options, std::function<Reply(Request)> respond)
    : m_Http(options.Tls ? MakeTlsServer(m_Certificate) : std::make_unique<httplib::Server>()) {
    const httplib::Server::Handler handler = [this, respond, pause = options.Pause](const httplib::Request& in,
                                                                                    httplib::Response& out) {
        // Taken away so that the library does not apply the range a second time.
        const httplib::Ranges ranges = std::exchange(const_cast<httplib::Request&>(in).ranges, {});
        Reply reply = respond(Convert(in));
        if (reply.Spoil.Hangup) {
            // What the library then writes goes nowhere.
            CutConnections(m_Port, in.remote_port);
            return;
        }
        const int peer = in.remote_port;
        std::make_shared<Sender>(std::move(reply), pause, [this, peer] {
            CutConnections(m_Port, peer, true);
        })->Send(ranges, out);
    };
    const std::string any = ".*";
    m_Http->Get(any, handler).Post(any, handler).Put(any, handler);
    m_Http->Patch(any, handler).Delete(any, handler).Options(any, handler);
    // An idle connection holds a thread.
    m_Http->set_keep_alive_max_count(options.KeepAlive ? KeptRequests : 1).set_keep_alive_timeout(KeptSeconds);
    m_Http->set_tcp_nodelay(true);
    m_Http->set_read_timeout(Patience).set_write_timeout(Patience);
    m_Http->new_task_queue = [] { return new httplib::ThreadPool(ThreadCount); };
    Bind(options.Port);

    m_Thread = std::thread(Base::ThreadBody([this] {
        // A peer that hangs up, or a cut, must not end the process when a server thread then writes; the library's
        // threads start here and take this mask.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        m_Http->listen_after_bind();
    }));
    // Until then a stop would be lost.
    while (!m_Http->is_running()) {
        std::this_thread::yield();
    }
}

Listener::~Listener() {
    Stop();
}

void Listener::Bind(int port) {
    int listening = -1;
    // The library's own options would let two servers share a port.
    m_Http->set_socket_options([&listening](int descriptor) {
        const int on = 1;
        setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        listening = descriptor;
    });
    m_Port = port == 0 ? m_Http->bind_to_any_port(Host) : m_Http->bind_to_port(Host, port) ? port : -1;
    m_Http->set_socket_options(nullptr);
    // Its backlog of five would make a burst of downloads wait a second for a retry.
    if (m_Port < 0 || listen(listening, SOMAXCONN) != 0) {
        throw Base::IOException(fmt::format("Cannot listen on {}:{}.", Host, port));
    }
}

void Listener::Cut() {
    std::call_once(m_Cut, [this] {
        m_Http->stop();
        CutConnections(m_Port);
    });
}

void Listener::Stop() {
    Cut();
    if (m_Thread.joinable()) {
        m_Thread.join();
    }
}

} // namespace DevServer
