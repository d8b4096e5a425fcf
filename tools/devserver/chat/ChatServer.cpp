/*
 * Runs a chat server as a websocket over TLS on loopback, with one io thread that does all socket
 * work. A connection passes from the TLS handshake to the HTTP upgrade and its token check, gets a
 * "login" frame, and then has its frames read one at a time. Handle takes each frame under the
 * state's Mutex, counts it, may spoil or hold it, and lets Dispatch answer it. What goes out runs
 * through Send and Outgoing into the session's outbox, which writes one frame after another. The
 * public methods change or read the same state from other threads under the same Mutex, so a new
 * setting counts from the next frame handled.
 */
#include "devserver/chat/ChatServer.h"

#include "base/Value.h"
#include "base/async/Threads.h"
#include "base/codec/Json.h"
#include "base/codec/Url.h"
#include "base/text/Strings.h"
#include "devserver/Fault.h"

#include <fnmatch.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace DevServer {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

constexpr std::string_view SocketPath = "/nyx/cproxy/ws";
// 4 << 20 is 4,194,304 bytes. A longer message fails the read, which ends the session.
constexpr size_t MaxFrameBytes = size_t{4} << 20;

// One deleter for three OpenSSL types: the overload is chosen by the pointer's type, so each
// unique_ptr calls the matching free function.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(X509* certificate) const { X509_free(certificate); }
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertificatePtr = std::unique_ptr<X509, KeyFree>;

// Throws instead of returning a failure, so that the owners in MakeCertificate free what was built
// so far and the server's constructor fails as a whole.
void Require(bool condition, const char* what) {
    if (!condition) {
        throw std::runtime_error(std::string("The chat server's certificate cannot be made: ") + what);
    }
}

void AddExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is given as both issuer and subject, as it signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    // X509_add_ext stores a copy, so the extension made here still has to be freed below. Position
    // -1 appends it after those already there.
    Require(extension && X509_add_ext(certificate, extension, -1), "extension");
    X509_EXTENSION_free(extension);
}

// A fresh key and a certificate for loopback that is its own issuer, valid for a day.
std::pair<KeyPtr, CertificatePtr> MakeCertificate() {
    KeyPtr key(EVP_EC_gen("P-256"));
    Require(key != nullptr, "key");
    CertificatePtr certificate(X509_new());
    // The version field counts from zero: 2 means X.509 version 3, the one that may carry
    // extensions.
    Require(certificate && X509_set_version(certificate.get(), 2), "version");
    // The low 31 bits of the clock keep the serial number from being negative and within a long on
    // every platform, while two runs are unlikely to share one.
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()),
                     static_cast<long>(std::chrono::system_clock::now().time_since_epoch().count() & 0x7FFFFFFF));
    // Validity begins an hour ago, so that a clock slightly behind does not find the certificate
    // not yet valid. Both bounds are offsets in seconds from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("kvn-devserver chat"),
                               -1, -1, 0);
    // The issuer is set to the subject's own name, which is what makes the certificate its own
    // issuer. The name must be complete before it is copied here.
    Require(X509_set_issuer_name(certificate.get(), name) && X509_set_pubkey(certificate.get(), key.get()), "name");
    AddExtension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(certificate.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    // Clients compare the host they connect to with these names, so both the address and
    // "localhost" have to be listed.
    AddExtension(certificate.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    // Signing comes last because the signature covers every field and extension set above; a
    // change after it would make the signature wrong. X509_sign returns the signature's size, and
    // 0 when it fails.
    Require(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "signature");
    return {std::move(key), std::move(certificate)};
}

std::string ToPem(X509* certificate) {
    std::unique_ptr<BIO, KeyFree> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), certificate);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The data pointer leads into memory that the BIO owns, so the text is copied out before the
    // BIO is freed on return.
    return std::string(data, static_cast<size_t>(size));
}

int64_t NowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The part of a jid before "@", which names a user whatever the domain.
std::string UserOf(std::string_view jid) {
    // Without an "@", find gives npos and the minimum turns that into the full length, so a bare
    // user comes back whole: "u|1@host/desktop" and "u|1" both give "u|1".
    return std::string(jid.substr(0, std::min(jid.find('@'), jid.size())));
}

// A value that is no map, a missing key and a value of another type all read as empty text, so
// callers need no checks of their own but cannot tell these cases from a text that is empty.
std::string Text(const Base::Value& map, std::string_view key) {
    const Base::Value* value = map.IsMap() ? map.Find(key) : nullptr;
    return value && value->IsText() ? value->AsText() : std::string();
}

// Takes integers alone: a number written as text, such as "20", gives the fallback just as a
// missing key does.
int64_t Number(const Base::Value& map, std::string_view key, int64_t fallback = 0) {
    const Base::Value* value = map.IsMap() ? map.Find(key) : nullptr;
    return value && value->IsInt() ? value->AsInt() : fallback;
}

// The pairs of "a=1&b=2" as they are written, escapes and all, as a server that does not undo them reads them.
Base::QueryPairs RawQuery(std::string_view query) {
    // An empty piece still makes a pair, and a name without "=" gets an empty value: "a=1&&b"
    // gives ("a", "1"), ("", "") and ("b", "").
    Base::QueryPairs pairs;
    while (!query.empty()) {
        const std::string_view pair = query.substr(0, query.find('&'));
        // The extra one removes the "&". The last pair has none after it, so the minimum keeps the
        // cut within what is left, and the loop ends.
        query.remove_prefix(std::min(query.size(), pair.size() + 1));
        const size_t equals = pair.find('=');
        pairs.emplace_back(std::string(pair.substr(0, equals)),
                           equals == std::string_view::npos ? std::string() : std::string(pair.substr(equals + 1)));
    }
    return pairs;
}

// Builds the envelope that answers and pushes share. Keys that do not apply are still written, as
// null, so that a client finds the same set of keys in every frame.
std::string Frame(std::string_view type, std::string_view msgId, const Base::Value& result, bool success = true,
                  int errorCode = 0, std::string_view errorMessage = {}) {
    Base::ValueMap frame;
    frame.Set("game_id", nullptr);
    frame.Set("type", std::string(type));
    frame.Set("msg_id", std::string(msgId));
    frame.Set("content", nullptr);
    // A structured result travels as JSON text inside the JSON frame, so a client parses twice:
    // the map {"jid": "a"} goes out as the string "{\"jid\":\"a\"}". Null and text go as they are.
    frame.Set("result", result.IsNull() || result.IsText() ? result : Base::Value(Base::Json::Write(result)));
    frame.Set("success", success);
    frame.Set("err_code", errorCode);
    frame.Set("err_msg", errorMessage.empty() ? Base::Value() : Base::Value(std::string(errorMessage)));
    return Base::Json::Write(frame);
}

// The frame as SpoilSent's spoiling makes it: what goes in its place, none, one or two frames.
std::vector<std::string> SpoiledFrame(std::string frame, FrameSpoiling spoiling, size_t overCap) {
    // Only the cases that break out of the switch use the parsed form, and they are written anew
    // at the end. The others work on the raw text and return at once, so they also apply to a
    // frame that does not parse.
    std::optional<Base::Value> json = Base::Json::TryParse(frame);
    switch (spoiling) {
    case FrameSpoiling::Empty:
        return {std::string()};
    case FrameSpoiling::Half:
        return {frame.substr(0, frame.size() / 2)};
    case FrameSpoiling::InAList:
        return {"[" + frame + "]"};
    case FrameSpoiling::Twice:
        return {frame, frame};
    case FrameSpoiling::Retyped:
        if (json && json->IsMap()) {
            for (auto& [name, value] : json->AsMap()) {
                // Each top-level value changes its type but its key stays: the text "chat" becomes
                // the number 7, while true, null and numbers become the text "7". The frame is
                // still valid JSON.
                value = value.IsText() ? Base::Value(int64_t{7}) : Base::Value(std::string("7"));
            }
        }
        break;
    case FrameSpoiling::UnknownKind:
        if (json && json->IsMap()) {
            json->AsMap().Set("type", std::string("no_such_kind"));
        }
        break;
    case FrameSpoiling::OverCap:
        // The padding comes last, so that the frame's head still names its type and id.
        if (json && json->IsMap()) {
            // The padding alone is as long as the cap, so the frame exceeds it: with a cap of 1000
            // and a frame of 300 bytes, 1000 are added. A cap below the frame's own size adds as
            // many bytes as the frame has.
            json->AsMap().Set("padding", std::string(std::max(overCap, frame.size()), 'x'));
        }
        break;
    }
    return {json ? Base::Json::Write(*json) : frame};
}

} // namespace

// All that the server knows, shared by the io thread and the callers of the public methods.
// Members are built in the order they are declared, and Acceptor is built from Io, so Io has to
// stay above it. Sessions point back here with a plain pointer, so the io thread must have ended
// before this goes.
struct ChatServer::State {
    explicit State(ChatOptions options) : Options(std::move(options)), Tls(ssl::context::tls_server), Acceptor(Io) {}

    const ChatOptions Options;
    net::io_context Io;
    ssl::context Tls;
    tcp::acceptor Acceptor;
    std::string CertificatePem;
    std::thread Thread;

    // Guards the members from here down to SentMutex, and each session's Open and Capture when
    // they change. Where both locks are needed, this one is taken first and SentMutex inside it;
    // taking them the other way round could deadlock.
    mutable std::mutex Mutex;
    // When set, it decides alone, and Tokens is not looked at.
    TokenCheck Check;
    std::map<std::string, std::string> Tokens;
    std::set<std::string> Muted;
    bool AnswerPings = true;
    bool AcknowledgeMuted = true;
    bool RefuseLogins = false;
    bool HoldLogins = false;
    // Weak, so that waiting for its login does not keep a closed connection alive.
    std::vector<std::weak_ptr<Session>> HeldLogins;
    // Null stands for the session's own jid. It is a Value and not a text so that a login can also
    // carry a jid of another type.
    Base::Value LoginJid;
    bool NameRefusedRooms = true;
    bool QueriesAsTheyStand = false;
    int SpoilPercent = 0;
    uint64_t SpoilSeed = 0;
    bool AnswerTwice = false;
    // May hold sessions that have closed; Live removes them the next time it runs.
    std::vector<std::weak_ptr<Session>> Sessions;
    // Counts the upgrades accepted so far, and does not fall when a client leaves.
    size_t Opened = 0;
    // How many frames of each type came in, with those that do not parse or name no type under the
    // empty text. Survives also uses the count to tell one frame of a type from the next.
    std::map<std::string, size_t> ReceivedTypes;
    // By room jid, the members as users without their domain.
    std::map<std::string, std::set<std::string>> Rooms;
    // Under a room's jid, or for a private conversation under its two users joined by "+" in
    // sorted order, so that "a" to "b" and "b" to "a" share the key "a+b". Messages are appended
    // as they come.
    std::map<std::string, std::vector<Base::ValueMap>> History;
    // By the user who blocks, the users blocked, without their domain.
    std::map<std::string, std::set<std::string>> BlackLists;
    std::map<std::string, bool> StrangerSwitch;
    std::map<std::string, Base::ValueMap> Sticky;
    // Raised before each use, so the first number given is 1001. Chat messages and sticky
    // announcements draw from the same sequence.
    int64_t NextDbid = 1000;
    // Per user: the private sessions a client offered, and those it deleted.
    std::map<std::string, std::set<std::string>> OfferedSessions;
    // Holds the user part alone, while OfferedSessions keeps each jid as the client wrote it.
    std::map<std::string, std::set<std::string>> DeletedSessions;
    // Sync pages still to answer (-1: all), and the requests held beyond them.
    int64_t SyncAllowance = -1;
    // The whole frame is kept, as the late answer needs both its id and its content.
    std::vector<std::pair<std::weak_ptr<Session>, Base::Value>> HeldSyncs;
    // The frame types whose next answers are held, with how many more of each, and the answers held so far.
    std::vector<std::pair<std::string, int>> HoldRules;
    // One handled frame and all that its handling sent to its own sender. Frames is empty when the
    // handling sent nothing back, and the entry is counted all the same.
    struct HeldAnswer {
        std::weak_ptr<Session> To;
        std::string Type;
        std::vector<std::string> Frames;
    };
    std::vector<HeldAnswer> HeldAnswers;
    std::vector<std::string> TypesSeen;
    // What goes to clients: the types sent so far, and SpoilSent's spoiling while it waits for its frame. Frames go
    // from under the state's lock and from timers, so these have a lock of their own.
    mutable std::mutex SentMutex;
    std::vector<std::string> TypesSent;
    struct SentSpoiling {
        std::string Type;
        FrameSpoiling Spoiling;
        size_t OverCap;
    };
    std::optional<SentSpoiling> SpoilNextSent;
    size_t SpoiledSent = 0;

    // The frames that go in the place of one about to be sent: itself, or what SpoilSent makes of it.
    std::vector<std::string> Outgoing(std::string frame);

    // Whether the answer to a frame of this type is to be held, counting it against its rule.
    bool TakeHold(const std::string& type);

    void Accept();
    std::vector<std::shared_ptr<Session>> Live();
    void SendTo(const std::string& user, const std::string& frame);
    void Handle(Session& session, const std::string& text);
    void AnswerSync(Session& session, const std::string& id, const Base::Value& request);

    // A frame being handled: who sent it, its type, id and parsed content, and the delay its answer takes.
    struct Incoming {
        // Type, Request and From are references to what Handle has on its stack or was given, so
        // an Incoming must not outlive that call or be captured by a timer.
        Session& From;
        const std::string& Type;
        std::string Id;
        const Base::Value& Request;
        // Set by Survives. It applies to what goes through Answer; handlers that call the
        // session's Reply or Send themselves are not delayed.
        std::chrono::milliseconds Delay{0};

        void Answer(const Base::Value& result, bool success = true, int code = 0, std::string_view error = {}) const;
    };
    bool Survives(Session& session, const std::string& type, std::chrono::milliseconds& delay);
    void Dispatch(const Incoming& in, Session& session, const Base::Value& frame);
    void EnterOrLeave(const Incoming& in);
    void Deliver(const Incoming& in);
    void AnswerRecords(const Incoming& in);
    void EditBlackList(const Incoming& in);
    void AnswerPrivateSessions(const Incoming& in);
    void EditPrivateSessions(const Incoming& in);
};

// One client connection. Each asynchronous operation holds a shared pointer to the session, and
// the state's lists hold weak ones, so the session lives as long as an operation is pending and
// goes after the last one ends. The stream and the outbox are touched on the io thread alone,
// which is why Send and Drop post their work there.
class ChatServer::Session : public std::enable_shared_from_this<Session> {
public:
    Session(State* state, tcp::socket socket) : m_State(state), m_Ws(std::move(socket), m_State->Tls) {}

    void Start() {
        m_Ws.next_layer().async_handshake(ssl::stream_base::server,
                                          [self = shared_from_this()](beast::error_code error) {
                                              if (!error) {
                                                  self->ReadUpgrade();
                                              }
                                          });
    }

    void Send(std::string frame) {
        // A captured frame skips Outgoing, so it neither enters the types sent nor uses up a
        // waiting spoiling. Both happen when ReleaseAnswers passes it through Send again.
        if (Capture) {
            Capture->push_back(std::move(frame));
            return;
        }
        for (std::string& each : m_State->Outgoing(std::move(frame))) {
            net::post(m_Ws.get_executor(), [self = shared_from_this(), frame = std::move(each)]() mutable {
                self->m_Outbox.push_back(std::move(frame));
                // The stream allows one write at a time. A size of one means that nothing was
                // waiting or being written, so this frame starts the chain; otherwise the running
                // write goes on to it when it finishes.
                if (self->m_Outbox.size() == 1) {
                    self->WriteNext();
                }
            });
        }
    }

    /// The "login" frame, as the settings say now. Under the state's lock.
    void SendLogin() {
        const State& state = *m_State;
        // A refused login is an answer with code 401 and leaves the connection open, so the client
        // can go on sending frames.
        const Base::Value jid = state.LoginJid.IsNull() ? Base::Value(FullJid) : state.LoginJid;
        Reply(state.RefuseLogins ? Frame("login", "login", nullptr, false, 401, "login refused")
                                 : Frame("login", "login", Base::ValueMap{{"jid", jid}}));
    }

    /// An answer to the client, sent twice while the settings say so. Under the state's lock.
    void Reply(std::string frame, std::chrono::milliseconds delay = {}) {
        // Each copy goes through Send by itself, so a spoiling that waits for this type hits the
        // first copy and leaves the second whole.
        for (int copy = m_State->AnswerTwice ? 2 : 1; copy > 0; --copy) {
            if (delay.count() > 0) {
                SendLater(frame, delay);
            } else {
                Send(frame);
            }
        }
    }

    /// Sends after a delay, in order with later delayed frames of the same delay at least.
    void SendLater(std::string frame, std::chrono::milliseconds delay) {
        // The handler holds the timer, since destroying the timer on return from here would cancel
        // the wait and the frame would not go out.
        auto timer = std::make_shared<net::steady_timer>(m_Ws.get_executor(), delay);
        timer->async_wait(
            [self = shared_from_this(), timer, frame = std::move(frame)](beast::error_code error) mutable {
                if (!error) {
                    self->Send(std::move(frame));
                }
            });
    }

    void Drop() {
        // Cuts the TCP connection under TLS and the websocket, with no close message from either,
        // so the client sees a link that broke. The pending read then fails and clears Open.
        net::post(m_Ws.get_executor(), [self = shared_from_this()] {
            beast::error_code ignored;
            beast::get_lowest_layer(self->m_Ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
            beast::get_lowest_layer(self->m_Ws).close();
        });
    }

    // This and the two fields below are set in Upgrade before the session enters the state's list,
    // and do not change afterwards.
    std::string User;
    std::string FullJid;
    std::string CharacterId;
    // True from the accepted upgrade until a read fails. Live leaves out sessions that are not
    // open.
    bool Open = false;
    /// Set by a spoiled frame: this connection's pings go unanswered, as on a half-dead link.
    bool PingsSilenced = false;
    /// While a frame whose answer is held is handled, what is sent on this connection is kept here instead. Under the
    /// state's lock.
    std::vector<std::string>* Capture = nullptr;

private:
    void ReadUpgrade() {
        http::async_read(m_Ws.next_layer(), m_Buffer, m_Request,
                         [self = shared_from_this()](beast::error_code error, size_t) {
                             if (!error) {
                                 self->Upgrade();
                             }
                         });
    }

    void Refuse(http::status status) {
        // Shared with the completion handler because the write refers to the response until it is
        // done, long after this function has returned.
        auto response = std::make_shared<http::response<http::string_body>>(status, m_Request.version());
        response->body() = "refused";
        response->prepare_payload();
        http::async_write(
            m_Ws.next_layer(), *response, [self = shared_from_this(), response](beast::error_code, size_t) {
                beast::error_code ignored;
                beast::get_lowest_layer(self->m_Ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
            });
    }

    void Upgrade() {
        const std::string target(m_Request.target());
        const size_t query = target.find('?');
        const std::string path = target.substr(0, query);
        bool asTheyStand = false;
        {
            // The lock is held for the setting alone; the request belongs to this session and is
            // parsed without it.
            const std::lock_guard lock(m_State->Mutex);
            asTheyStand = m_State->QueriesAsTheyStand;
        }
        Base::QueryPairs pairs;
        if (query != std::string::npos) {
            pairs = asTheyStand ? RawQuery(target.substr(query + 1)) : Base::Url::ParseQuery(target.substr(query + 1));
        }
        std::map<std::string, std::vector<std::string>> values;
        for (auto& [name, value] : pairs) {
            values[name].push_back(value);
        }
        // A parameter given twice counts as missing: "character_id=1&character_id=2" reads as
        // empty, and the upgrade is refused with 400.
        const auto single = [&](const char* name) {
            const auto found = values.find(name);
            return found != values.end() && found->second.size() == 1 ? found->second.front() : std::string();
        };
        CharacterId = single("character_id");
        const std::string clientId = single("client_id");
        const std::string authorization(m_Request[http::field::authorization]);
        // 7 is the length of "Bearer " with its space. Any other scheme leaves the token empty.
        const std::string token = authorization.starts_with("Bearer ") ? authorization.substr(7) : std::string();
        // The form of the request is checked before the token, so a request that is wrong in both
        // ways gets 400 and not 401. The query names are compared exactly as spelled here.
        if (path != SocketPath || !websocket::is_upgrade(m_Request) || CharacterId.empty() || clientId.empty() ||
            single("protocl") != "json") {
            return Refuse(http::status::bad_request);
        }
        bool allowed = false;
        {
            const std::lock_guard lock(m_State->Mutex);
            // The check runs on the io thread with the lock held. It must not call a method of
            // this server that takes the same lock, which would deadlock, and while it runs no
            // other client is served.
            if (m_State->Check) {
                allowed = m_State->Check(CharacterId, token);
            } else {
                const auto found = m_State->Tokens.find(CharacterId);
                // An empty token is turned away even if an empty one was stored for the character.
                allowed = found != m_State->Tokens.end() && !token.empty() && found->second == token;
            }
        }
        if (!allowed) {
            return Refuse(http::status::unauthorized);
        }
        // Client "c1" with character "42" becomes the user "gateway2|c1|42", and the full jid adds
        // the domain and "/desktop". The client id is part of the user, so the same character
        // under another client is another user.
        User = "gateway2|" + clientId + "|" + CharacterId;
        FullJid = User + "@" + m_State->Options.Domain + "/desktop";
        m_Ws.read_message_max(MaxFrameBytes);
        m_Ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        // The upgrade request has been read already, so it is handed over; otherwise the stream
        // would wait for a second one.
        m_Ws.async_accept(m_Request, [self = shared_from_this()](beast::error_code error) {
            if (error) {
                return;
            }
            {
                // The session is listed and its login queued under one lock, so that a push from
                // another thread cannot come between them and reach the client before a login that
                // is not held.
                const std::lock_guard lock(self->m_State->Mutex);
                self->m_State->Sessions.push_back(self);
                ++self->m_State->Opened;
                self->Open = true;
                State& state = *self->m_State;
                if (std::ranges::find(state.TypesSeen, "login") == state.TypesSeen.end()) {
                    state.TypesSeen.emplace_back("login");
                }
                // A general hold comes before the rules of HoldAnswers, so a login held this way
                // does not use up a rule for "login".
                if (state.HoldLogins) {
                    state.HeldLogins.push_back(self);
                } else if (state.TakeHold("login")) {
                    State::HeldAnswer held{self, "login", {}};
                    self->Capture = &held.Frames;
                    self->SendLogin();
                    self->Capture = nullptr;
                    state.HeldAnswers.push_back(std::move(held));
                } else {
                    self->SendLogin();
                }
            }
            // Reading begins even while the login is held, so a client's frames are handled before
            // it has been told that it is logged in.
            self->ReadNext();
        });
    }

    void ReadNext() {
        m_Ws.async_read(m_Frame, [self = shared_from_this()](beast::error_code error, size_t) {
            if (error) {
                const std::lock_guard lock(self->m_State->Mutex);
                // Open is read by other threads through Live, so it changes under the lock. No
                // further read is started, and the session ends once its other operations do.
                self->Open = false;
                return;
            }
            const std::string text = beast::buffers_to_string(self->m_Frame.data());
            // The buffer keeps what it was given, so without this the next message would be
            // appended to the last one.
            self->m_Frame.consume(self->m_Frame.size());
            // Handled to the end before the next read starts, so a client's frames take effect in
            // the order they were sent.
            self->m_State->Handle(*self, text);
            self->ReadNext();
        });
    }

    void WriteNext() {
        m_Ws.text(true);
        // The write refers to the string at the front of the outbox, so that one stays there until
        // the handler removes it. Frames added at the back meanwhile do not move it, as a deque
        // keeps references valid when it grows at an end.
        m_Ws.async_write(net::buffer(m_Outbox.front()), [self = shared_from_this()](beast::error_code error, size_t) {
            if (error) {
                self->m_Outbox.clear();
                return;
            }
            self->m_Outbox.pop_front();
            if (!self->m_Outbox.empty()) {
                self->WriteNext();
            }
        });
    }

    State* const m_State;
    websocket::stream<ssl::stream<beast::tcp_stream>> m_Ws;
    beast::flat_buffer m_Buffer;
    beast::flat_buffer m_Frame;
    http::request<http::string_body> m_Request;
    std::deque<std::string> m_Outbox;
};

void ChatServer::State::Accept() {
    // Each accepted connection starts the next accept, so one is pending at a time. The new
    // session is held by nothing but its handshake, so a client that fails it leaves no trace
    // here.
    Acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
        if (error) {
            return;
        }
        std::make_shared<Session>(this, std::move(socket))->Start();
        Accept();
    });
}

std::vector<std::shared_ptr<ChatServer::Session>> ChatServer::State::Live() {
    // Call it under the lock: it also removes closed sessions from the list. It returns strong
    // pointers, so that a session cannot vanish while the caller works with it.
    std::vector<std::shared_ptr<Session>> live;
    std::erase_if(Sessions, [&](const std::weak_ptr<Session>& weak) {
        auto session = weak.lock();
        if (!session || !session->Open) {
            return true;
        }
        live.push_back(std::move(session));
        return false;
    });
    return live;
}

void ChatServer::State::SendTo(const std::string& user, const std::string& frame) {
    // Reaches every open connection of the user, and does nothing when there is none. The
    // comparison is with the user part, so a full jid would match nobody.
    for (const auto& session : Live()) {
        if (session->User == user) {
            session->Send(frame);
        }
    }
}

// Whether a frame survives the spoiling of a bad link, and the delay its answer then takes. A spoiled frame is lost,
// stalled, silences the connection's pings or drops the connection.
bool ChatServer::State::Survives(Session& session, const std::string& type, std::chrono::milliseconds& delay) {
    // The draw is given the seed, the type and how many frames of that type have come, this one
    // included, and not when the frame came or how types were interleaved.
    std::optional<std::mt19937_64> random =
        SpoilDraw(SpoilPercent, SpoilSeed, std::hash<std::string>()(type), ReceivedTypes[type]);
    if (!random) {
        return true;
    }
    // Four outcomes, about equally likely: the frame is lost, its answer is late, the connection's
    // pings go silent, or the connection drops. Silenced pings still let this frame be handled,
    // unless it is a ping itself.
    switch ((*random)() % 4) {
    case 0:
        return false;
    case 1:
        // The added one makes the longest stall itself possible; a remainder of 0 answers at once.
        delay = std::chrono::milliseconds((*random)() % (LongestStall.count() + 1));
        return true;
    case 2:
        session.PingsSilenced = true;
        return true;
    default:
        session.Drop();
        return false;
    }
}

void ChatServer::State::Incoming::Answer(const Base::Value& result, bool success, int code,
                                         std::string_view error) const {
    From.Reply(Frame(Type, Id, result, success, code, error), Delay);
}

// One frame from a client; the lock is held throughout, as the io thread is the only one that sends.
void ChatServer::State::Handle(Session& session, const std::string& text) {
    const std::lock_guard lock(Mutex);
    const std::optional<Base::Value> frame = Base::Json::TryParse(text);
    const std::string type = frame ? Text(*frame, "type") : std::string();
    // Counted before Survives runs, so a lost frame counts as received too, and the first of its
    // type draws with 1.
    ++ReceivedTypes[type];
    // The content is JSON text within the JSON frame and needs a parse of its own. If it is
    // missing, no text or unreadable, the handlers get a null request, which Text and Number read
    // as empty and as the fallback.
    const std::optional<Base::Value> content =
        frame && frame->IsMap() && frame->Find("content") && (*frame)["content"].IsText()
            ? Base::Json::TryParse((*frame)["content"].AsText())
            : std::nullopt;
    if (std::ranges::find(TypesSeen, type) == TypesSeen.end()) {
        TypesSeen.push_back(type);
    }
    // Has to be a named local, since the Incoming keeps a reference to it when there is no
    // content.
    const Base::Value none;
    Incoming in{session, type, frame ? Text(*frame, "msg_id") : std::string(), content ? *content : none};
    if (!Survives(session, type, in.Delay)) {
        return;
    }
    // Asked after the spoiling, so a frame that was lost does not use up a hold.
    if (!TakeHold(type)) {
        Dispatch(in, session, frame ? *frame : none);
        return;
    }
    HeldAnswer held{session.weak_from_this(), type, {}};
    // Only what this session is sent is caught. The other members of a room get a held message at
    // once, as their sessions have no Capture set.
    session.Capture = &held.Frames;
    Dispatch(in, session, frame ? *frame : none);
    // Reset before the held answer is moved into the list, as the pointer leads into a local that
    // is about to go.
    session.Capture = nullptr;
    HeldAnswers.push_back(std::move(held));
}

std::vector<std::string> ChatServer::State::Outgoing(std::string frame) {
    const std::optional<Base::Value> json = Base::Json::TryParse(frame);
    const std::string type = json ? Text(*json, "type") : std::string();
    const std::lock_guard lock(SentMutex);
    if (std::ranges::find(TypesSent, type) == TypesSent.end()) {
        TypesSent.push_back(type);
    }
    if (!SpoilNextSent || SpoilNextSent->Type != type) {
        return {std::move(frame)};
    }
    // Taken out as it is used, so it spoils a single frame, the first of its type to be sent.
    const SentSpoiling spoiling = *std::exchange(SpoilNextSent, std::nullopt);
    ++SpoiledSent;
    return SpoiledFrame(std::move(frame), spoiling.Spoiling, spoiling.OverCap);
}

bool ChatServer::State::TakeHold(const std::string& type) {
    // Rules are tried in the order they were added, and those that are used up are passed over.
    // Two rules of 2 for the same type therefore hold its next 4 answers.
    for (auto& [pattern, count] : HoldRules) {
        if (count > 0 && (pattern == type || fnmatch(pattern.c_str(), type.c_str(), 0) == 0)) {
            --count;
            return true;
        }
    }
    return false;
}

// What a frame does, and the answers it makes.
void ChatServer::State::Dispatch(const Incoming& in, Session& session, const Base::Value& frame) {
    const std::string& type = in.Type;
    if (type == "ping") {
        if (AnswerPings && !session.PingsSilenced) {
            in.Answer("");
        }
    } else if (type == "presence" || type == "unpresence") {
        EnterOrLeave(in);
    } else if (type == "chat") {
        Deliver(in);
    } else if (type == "muc_history" || type == "chat_reply") {
        AnswerRecords(in);
    } else if (type == "get_topping_notice") {
        const std::string room = Text(in.Request, "muc_jid");
        const auto found = Sticky.find(room);
        // A room without an announcement is answered too, with "exist" false and a null
        // "body_content".
        Base::ValueMap result{{"muc_jid", room}, {"exist", found != Sticky.end()}, {"bodytype", "text"}};
        result.Set("body_content",
                   found == Sticky.end() ? Base::Value() : Base::Value(Base::Json::Write(found->second)));
        in.Answer(result);
    } else if (type == "get_black_list") {
        Base::ValueList entries;
        for (const std::string& user : BlackLists[session.User]) {
            entries.push_back(user + "@" + Options.Domain);
        }
        in.Answer(Base::ValueMap{{"black_list", std::move(entries)}});
    } else if (type == "add_black_list" || type == "remove_black_list") {
        EditBlackList(in);
    } else if (type == "get_receive_stranger_chat_message_switch") {
        in.Answer(Base::ValueMap{
            {"receive_stranger_chat_message", StrangerSwitch.try_emplace(session.User, true).first->second}});
    } else if (type == "set_receive_stranger_chat_message_switch") {
        const Base::Value* value = in.Request.IsMap() ? in.Request.Find("switch_value") : nullptr;
        // Anything but the boolean true turns the switch off, a missing or mistyped value
        // included.
        StrangerSwitch[session.User] = value && value->IsBool() && value->AsBool();
        in.Answer("");
    } else if (type == "private_session") {
        AnswerPrivateSessions(in);
    } else if (type == "sync_private_session" || type == "delete_private_session") {
        EditPrivateSessions(in);
    } else if (type == "sync_private_chat") {
        // At 0 the page waits for AnswerSyncPages. An allowance of 2 answers two pages, going to 1
        // and then 0, and holds the third; -1 is not counted down, so it answers all.
        if (SyncAllowance == 0) {
            HeldSyncs.emplace_back(session.weak_from_this(), frame);
            return;
        }
        SyncAllowance -= SyncAllowance > 0 ? 1 : 0;
        AnswerSync(session, in.Id, in.Request);
    } else if (type == "clear_private_chat_notify_ack") {
        // Counted above; it asks for no answer.
    } else {
        in.Answer(nullptr, false, 400, "unknown frame type");
    }
}

// Only the reserved rooms exist; entering one makes the user a member that the room's messages reach.
void ChatServer::State::EnterOrLeave(const Incoming& in) {
    // Rooms are known by the start of their jid and need not be made first. Entering twice or
    // leaving a room one is not in changes nothing, as members are a set, and is answered as a
    // success.
    const std::string room = Text(in.Request, "muc_jid");
    const bool known = room.starts_with("reserved");
    if (known && in.Type == "presence") {
        Rooms[room].insert(in.From.User);
    } else if (known) {
        Rooms[room].erase(in.From.User);
    }
    // The answer to a refused room carries code 404 either way; NameRefusedRooms settles whether
    // it also says which room was meant.
    const Base::Value result =
        known || NameRefusedRooms ? Base::Value(Base::ValueMap{{"muc_jid", room}, {"affiliation", "member"}}) : nullptr;
    in.Answer(result, known, known ? 0 : 404, known ? "" : "no such room");
}

// A message to a room the sender is in, or to a peer who has not blocked the sender; the sender gets its own private
// message back, and an acknowledgement with the message's dbid.
void ChatServer::State::Deliver(const Incoming& in) {
    Session& session = in.From;
    // Comes before anything is stored, so a muted message takes no dbid and does not enter the
    // history. The sender gets an answer of type "chat" and, if so set, an acknowledgement with
    // the same id.
    if (Muted.contains(session.CharacterId)) {
        in.Answer(nullptr, false, 405, "you are muted");
        if (AcknowledgeMuted) {
            session.Reply(Frame("chat_ack", in.Id, nullptr, false, 405, "you are muted"));
        }
        return;
    }
    Base::ValueMap message = in.Request.IsMap() ? in.Request.AsMap() : Base::ValueMap();
    // The number, time and sender are the server's own and replace whatever the client wrote under
    // those names. The number is taken before the room check, so a refused message leaves a gap in
    // the sequence.
    message.Set("dbid", ++NextDbid);
    message.Set("message_publish_time", NowMillis());
    message.Set("sender_jid", session.FullJid);
    const std::string receiver = Text(message, "receiver_jid");
    const bool room = Text(message, "chat_type") == "groupchat";
    const std::string pushed = Frame("chat", in.Id, Base::Value(message));
    if (room) {
        if (!Rooms[receiver].contains(session.User)) {
            session.Reply(Frame("chat_ack", in.Id, nullptr, false, 403, "not in the room"));
            return;
        }
        History[receiver].push_back(message);
        // The sender is a member as well and gets its own message back this way, so the room
        // branch has no separate send to it.
        for (const std::string& member : Rooms[receiver]) {
            SendTo(member, pushed);
        }
    } else {
        const std::string peer = UserOf(receiver);
        const auto& blocked = BlackLists[peer];
        // The set sorts the two users, so both directions share one key. A message to oneself
        // leaves one element, which is then both first and last: "a+a".
        std::set<std::string> pair{session.User, peer};
        History[*pair.begin() + "+" + *pair.rbegin()].push_back(message);
        // A blocked message is withheld from the peer but still kept, echoed and acknowledged, so
        // nothing in the answers tells the sender of the block.
        if (!blocked.contains(session.User)) {
            SendTo(peer, pushed);
        }
        session.Send(pushed);
    }
    // The dbid goes as text here, while the message itself carries it as a number.
    session.Reply(Frame("chat_ack", in.Id, std::to_string(NextDbid)));
}

// A room's messages before or after a time, or one page of a private conversation's replies to a thread.
void ChatServer::State::AnswerRecords(const Incoming& in) {
    const Base::Value& request = in.Request;
    const std::string with = Text(request, "jid");
    std::set<std::string> pair{in.From.User, UserOf(with)};
    const auto found = History.find(with.starts_with("reserved") ? with : *pair.begin() + "+" + *pair.rbegin());
    const std::vector<Base::ValueMap> empty;
    const std::vector<Base::ValueMap>& all = found == History.end() ? empty : found->second;
    // A missing count means 20 and a negative one 0, so that the conversion to an unsigned size
    // cannot turn it into a huge number.
    const auto count = static_cast<size_t>(std::max<int64_t>(0, Number(request, "count", 20)));
    std::vector<Base::ValueMap> chosen;
    if (in.Type == "muc_history") {
        const int64_t time = Number(request, "timestamp");
        const bool after = Text(request, "direction") == "after";
        for (const Base::ValueMap& message : all) {
            const int64_t published = message.Find("message_publish_time")->AsInt();
            // Both comparisons are strict, so a message published at the very time asked for is in
            // neither direction, and paging by the last time seen does not repeat it.
            if (after ? published > time : published < time) {
                chosen.push_back(message);
            }
        }
        // Going back, the newest messages before the time are wanted, so the surplus is cut from
        // the front. With times 10, 20 and 30 and a count of 1, "before" 30 gives 20, and so does
        // "after" 10. The records stay oldest first either way.
        if (!after && chosen.size() > count) {
            chosen.erase(chosen.begin(), chosen.end() - static_cast<ptrdiff_t>(count));
        }
        chosen.resize(std::min(chosen.size(), count));
    } else {
        const std::string thread = Text(request, "tid");
        for (const Base::ValueMap& message : all) {
            const Base::Value* tid = message.Find("tid");
            // The thread comes as text in the request and as a number in the messages. A message
            // whose "tid" is no integer belongs to no thread.
            if (tid && tid->IsInt() && std::to_string(tid->AsInt()) == thread) {
                chosen.push_back(message);
            }
        }
        // Pages count from 0. With 45 replies and 20 a page, page 1 skips 20, page 2 skips 40 and
        // gives the last 5, and page 3 is held to a skip of 45 and gives none.
        const size_t skip =
            std::min(chosen.size(), static_cast<size_t>(std::max<int64_t>(0, Number(request, "page"))) * count);
        chosen.erase(chosen.begin(), chosen.begin() + static_cast<ptrdiff_t>(skip));
        chosen.resize(std::min(chosen.size(), count));
    }
    Base::ValueList records(chosen.begin(), chosen.end());
    in.Answer(Base::ValueMap{{"jid", with}, {"chat_record", std::move(records)}});
}

void ChatServer::State::EditBlackList(const Incoming& in) {
    const bool adding = in.Type == "add_black_list";
    // The list's key depends on the type: "black_list" when adding, "remove_black_list" when
    // removing. Without a list nothing changes and the answer is a 400; entries that are not text
    // are passed over.
    const Base::Value* list =
        in.Request.IsMap() ? in.Request.Find(adding ? "black_list" : "remove_black_list") : nullptr;
    if (!list || !list->IsList()) {
        in.Answer("", false, 400, "no list");
        return;
    }
    for (const Base::Value& entry : list->AsList()) {
        if (entry.IsText() && adding) {
            BlackLists[in.From.User].insert(UserOf(entry.AsText()));
        } else if (entry.IsText()) {
            BlackLists[in.From.User].erase(UserOf(entry.AsText()));
        }
    }
    in.Answer("");
}

// The peers the user has private messages with or offered a session to, less those the user deleted.
void ChatServer::State::AnswerPrivateSessions(const Incoming& in) {
    const std::string& user = in.From.User;
    Base::ValueList peers;
    for (const auto& [key, messages] : History) {
        // A key without "+" is a room's. In the others, the side that is not the user is the peer.
        const size_t plus = key.find('+');
        if (plus == std::string::npos) {
            continue;
        }
        const std::string first = key.substr(0, plus);
        const std::string second = key.substr(plus + 1);
        if (first == user || second == user) {
            peers.push_back((first == user ? second : first) + "@" + Options.Domain);
        }
    }
    for (const std::string& offered : OfferedSessions[user]) {
        // The jids are compared as whole texts, so an offered peer is left out only if it is
        // spelled like one found in the history.
        if (std::ranges::find(peers, Base::Value(offered)) == peers.end()) {
            peers.push_back(offered);
        }
    }
    // A deletion hides the peer but keeps the messages. New messages do not bring the peer back; a
    // "sync_private_session" that names it does.
    std::erase_if(peers,
                  [&](const Base::Value& peer) { return DeletedSessions[user].contains(UserOf(peer.AsText())); });
    in.Answer(Base::ValueMap{{"private_session_list", std::move(peers)}});
}

void ChatServer::State::EditPrivateSessions(const Incoming& in) {
    const std::string& user = in.From.User;
    // The list stands under a key that equals the frame's own type. A missing list changes nothing
    // and is answered as a success.
    const Base::Value* list = in.Request.IsMap() ? in.Request.Find(in.Type) : nullptr;
    for (const Base::Value& entry : list && list->IsList() ? list->AsList() : Base::ValueList()) {
        if (!entry.IsText()) {
            continue;
        }
        if (in.Type == "sync_private_session") {
            // Offering and deleting undo each other: each adds to its own set and removes from the
            // other, so the latest frame about a peer decides.
            OfferedSessions[user].insert(entry.AsText());
            DeletedSessions[user].erase(UserOf(entry.AsText()));
        } else {
            OfferedSessions[user].erase(entry.AsText());
            DeletedSessions[user].insert(UserOf(entry.AsText()));
        }
    }
    in.Answer("");
}

// The user's private messages after "start" in dbid order, "count" of them, and whether that was the last of them.
void ChatServer::State::AnswerSync(Session& session, const std::string& id, const Base::Value& request) {
    const int64_t start = Number(request, "start");
    // At least 1, since a page without records would give the client no new "start" and it would
    // ask for the same page for ever.
    const auto count = static_cast<size_t>(std::max<int64_t>(1, Number(request, "count", 20)));
    std::vector<const Base::ValueMap*> mine;
    for (const auto& [key, messages] : History) {
        const size_t plus = key.find('+');
        if (plus == std::string::npos ||
            (key.substr(0, plus) != session.User && key.substr(plus + 1) != session.User)) {
            continue;
        }
        for (const Base::ValueMap& message : messages) {
            if (message.Find("dbid")->AsInt() > start) {
                mine.push_back(&message);
            }
        }
    }
    // The history is kept per conversation, so messages from several peers have to be merged by
    // dbid before a page is cut. The pointers lead into the history and are good while the caller
    // holds the lock.
    std::ranges::sort(mine, {}, [](const Base::ValueMap* message) { return message->Find("dbid")->AsInt(); });
    // With 45 messages and a count of 20, the client gets 20, 20 and 5 by passing the last dbid it
    // saw as "start", and the third page is finished. Exactly 20 left is finished too.
    const bool finished = mine.size() <= count;
    Base::ValueList records;
    for (size_t index = 0; index < std::min(count, mine.size()); ++index) {
        records.push_back(*mine[index]);
    }
    session.Reply(
        Frame("sync_private_chat", id, Base::ValueMap{{"chat_record", std::move(records)}, {"finished", finished}}));
}

ChatServer::ChatServer(ChatOptions options) : m_State(std::make_shared<State>(std::move(options))) {
    State& state = *m_State;
    auto [key, certificate] = MakeCertificate();
    state.CertificatePem = ToPem(certificate.get());
    SSL_CTX* context = state.Tls.native_handle();
    // OpenSSL takes its own references to both, so they may be freed when the constructor returns.
    // The certificate goes in first, and the key is then checked against it.
    if (SSL_CTX_use_certificate(context, certificate.get()) != 1 || SSL_CTX_use_PrivateKey(context, key.get()) != 1) {
        throw std::runtime_error("The chat server cannot use its certificate.");
    }
    const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(state.Options.Port));
    state.Acceptor.open(endpoint.protocol());
    // Lets the server take a fixed port again soon after an earlier run, while old connections
    // still linger in the system.
    state.Acceptor.set_option(net::socket_base::reuse_address(true));
    state.Acceptor.bind(endpoint);
    state.Acceptor.listen();
    // Has to come before the thread starts: run returns as soon as there is no work, and the
    // pending accept is what keeps it going.
    state.Accept();
    state.Thread = std::thread(Base::ThreadBody([&state] { state.Io.run(); }));
}

ChatServer::~ChatServer() {
    // Stop makes run return after the handler in progress, and the join waits for that. Only then
    // may the state go, since handlers and sessions use it through plain pointers.
    m_State->Io.stop();
    if (m_State->Thread.joinable()) {
        m_State->Thread.join();
    }
}

int ChatServer::Port() const {
    // Asks the socket and not the options, so it gives the real port when the system chose one.
    return m_State->Acceptor.local_endpoint().port();
}

std::string ChatServer::CertificatePem() const {
    // Needs no lock, as the text is written in the constructor before the io thread starts.
    return m_State->CertificatePem;
}

// An empty check hands the decision back to the tokens of AllowToken.
void ChatServer::SetTokenCheck(TokenCheck check) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Check = std::move(check);
}

// A character has one token, so a new one replaces the old. Connections already open stay, as the
// token is looked at during the upgrade alone.
void ChatServer::AllowToken(const std::string& characterId, const std::string& token) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Tokens[characterId] = token;
}

void ChatServer::Mute(const std::string& characterId, bool muted) {
    const std::lock_guard lock(m_State->Mutex);
    if (muted) {
        m_State->Muted.insert(characterId);
    } else {
        m_State->Muted.erase(characterId);
    }
}

void ChatServer::AcknowledgeMutedSends(bool acknowledge) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->AcknowledgeMuted = acknowledge;
}

void ChatServer::RefuseLogins(bool refuse) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->RefuseLogins = refuse;
}

void ChatServer::HoldLogins(bool hold) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->HoldLogins = hold;
    if (hold) {
        return;
    }
    // Each login is made now and not when it was held, so a refusal or a jid set in the meantime
    // shows in it.
    for (const std::weak_ptr<Session>& held : std::exchange(m_State->HeldLogins, {})) {
        if (const std::shared_ptr<Session> session = held.lock()) {
            session->SendLogin();
        }
    }
}

void ChatServer::SetLoginJid(Base::Value jid) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->LoginJid = std::move(jid);
}

void ChatServer::NameRefusedRooms(bool name) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->NameRefusedRooms = name;
}

void ChatServer::ReadQueriesAsTheyStand(bool asTheyStand) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->QueriesAsTheyStand = asTheyStand;
}

void ChatServer::AnswerPings(bool answer) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->AnswerPings = answer;
}

void ChatServer::AnswerTwice(bool twice) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->AnswerTwice = twice;
}

// The counts of received frames go on from where they are, so the same seed set later does not
// repeat the earlier draws.
void ChatServer::SpoilFrames(int percent, uint64_t seed) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->SpoilPercent = percent;
    m_State->SpoilSeed = seed;
}

void ChatServer::SetStickyAnnouncement(const std::string& room, const std::string& payloadJson) {
    const std::lock_guard lock(m_State->Mutex);
    Base::ValueMap body{{"dbid", std::to_string(++m_State->NextDbid)},
                        {"message_speaker", "gateway2|system|0"},
                        {"timestamp", NowMillis()},
                        {"body", payloadJson}};
    m_State->Sticky[room] = body;
    Base::ValueMap result{
        {"muc_jid", room}, {"exist", true}, {"body_content", Base::Json::Write(body)}, {"bodytype", "text"}};
    const std::string frame = Frame("topping_notice_changed", "", Base::Value(result));
    // Members hear of the change at once; whoever enters later learns of it by asking with
    // "get_topping_notice".
    for (const std::string& member : m_State->Rooms[room]) {
        m_State->SendTo(member, frame);
    }
}

// An empty character id reaches every client. The text is sent as given, so it need not be a valid
// frame.
void ChatServer::Push(const std::string& characterId, const std::string& frame) {
    const std::lock_guard lock(m_State->Mutex);
    for (const auto& session : m_State->Live()) {
        if (characterId.empty() || session->CharacterId == characterId) {
            session->Send(frame);
        }
    }
}

void ChatServer::PushMailNotice(const std::string& characterId, const Base::Value& notice) {
    MailNoticeSink()(characterId, notice);
}

std::function<void(const std::string&, const Base::Value&)> ChatServer::MailNoticeSink() const {
    // Holds the state weakly, so the function may be kept longer than the server and then does
    // nothing. While it runs, its strong pointer keeps the state from being destroyed under it.
    return [weak = std::weak_ptr<State>(m_State)](const std::string& characterId, const Base::Value& notice) {
        const std::shared_ptr<State> state = weak.lock();
        if (!state || !notice.IsMap()) {
            return;
        }
        // The mail notice rides in a chat body of the mail kind, as the chat's own text.
        Base::ValueMap mail{
            {"payloadTypeInString", "mail"}, {"payloadTypeInEnum", int64_t{5}}, {"message_type", "NewMailToUser"}};
        for (const char* list : {"new_mails", "lost_mails"}) {
            if (const Base::Value* mails = notice.Find(list); mails && mails->IsList()) {
                mail.Set(list, *mails);
            }
        }
        const Base::ValueMap body{{"payloadTypeInString", "mail"},
                                  {"payloadTypeInEnum", int64_t{5}},
                                  {"mailAnnouncePayloadValue", mail},
                                  {"source", "system"}};
        // The body is JSON text within the result, which Frame turns into JSON text again, so a
        // client parses three times to reach the mail lists.
        const Base::ValueMap result{
            {"from", "gateway2|system|0"}, {"to", characterId}, {"body", Base::Json::Write(body)}};
        const std::string frame = Frame("notify", "", Base::Value(result));
        // Taken after the frame is built, so that the writing of JSON does not hold up the io
        // thread.
        const std::lock_guard lock(state->Mutex);
        for (const auto& session : state->Live()) {
            if (session->CharacterId == characterId) {
                session->Send(frame);
            }
        }
    };
}

size_t ChatServer::ClientCount() const {
    const std::lock_guard lock(m_State->Mutex);
    return m_State->Live().size();
}

size_t ChatServer::Connections() const {
    const std::lock_guard lock(m_State->Mutex);
    return m_State->Opened;
}

std::vector<std::pair<int64_t, std::string>> ChatServer::Kept(const std::string& room) const {
    const std::lock_guard lock(m_State->Mutex);
    std::vector<std::pair<int64_t, std::string>> kept;
    if (const auto found = m_State->History.find(room); found != m_State->History.end()) {
        for (const Base::ValueMap& message : found->second) {
            kept.emplace_back(message.Find("dbid")->AsInt(), Text(Base::Value(message), "body"));
        }
    }
    return kept;
}

std::vector<std::pair<int64_t, std::string>> ChatServer::Kept(const std::string& clientId, const std::string& character,
                                                              const std::string& peer) const {
    const std::string prefix = "gateway2|" + clientId + "|";
    const std::set<std::string> pair{prefix + character, prefix + peer};
    // The other overload takes the lock, so none may be held here. Both characters are taken to
    // use the same client id, and sorting them gives the key that Deliver stores under.
    return Kept(*pair.begin() + "+" + *pair.rbegin());
}

ChatServer::KeptHistory ChatServer::Keep() const {
    const std::lock_guard lock(m_State->Mutex);
    return {m_State->History};
}

void ChatServer::Restore(KeptHistory kept) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->History = std::move(kept.Messages);
}

size_t ChatServer::Received(const std::string& type) const {
    const std::lock_guard lock(m_State->Mutex);
    // Looked up with find, so that asking about a type does not make an entry for it.
    const auto found = m_State->ReceivedTypes.find(type);
    return found == m_State->ReceivedTypes.end() ? 0 : found->second;
}

void ChatServer::AnswerSyncPages(int64_t pages) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->SyncAllowance = pages;
    // Oldest first, until the new allowance is spent or nothing waits. With 3 requests held and 2
    // pages allowed, two are answered and the third waits; -1 answers all and lets later ones
    // through.
    while (m_State->SyncAllowance != 0 && !m_State->HeldSyncs.empty()) {
        auto [session, frame] = std::move(m_State->HeldSyncs.front());
        m_State->HeldSyncs.erase(m_State->HeldSyncs.begin());
        m_State->SyncAllowance -= m_State->SyncAllowance > 0 ? 1 : 0;
        if (const auto live = session.lock()) {
            // The answer is made from the history as it is now, so it includes messages that came
            // while the request was held.
            const std::optional<Base::Value> content = Base::Json::TryParse(Text(frame, "content"));
            m_State->AnswerSync(*live, Text(frame, "msg_id"), content ? *content : Base::Value());
        }
    }
}

void ChatServer::HoldAnswers(std::string type, int count) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->HoldRules.emplace_back(std::move(type), count);
}

size_t ChatServer::HoldingAnswers(const std::string& type) const {
    const std::lock_guard lock(m_State->Mutex);
    return static_cast<size_t>(std::ranges::count_if(m_State->HeldAnswers, [&](const State::HeldAnswer& held) {
        // The argument may be a pattern, where "*" counts all. An answer counts once, however many
        // frames it holds.
        return held.Type == type || fnmatch(type.c_str(), held.Type.c_str(), 0) == 0;
    }));
}

void ChatServer::ReleaseAnswers() {
    const std::lock_guard lock(m_State->Mutex);
    // Unused holds end here as well, so later answers go out at once until HoldAnswers is called
    // again.
    m_State->HoldRules.clear();
    for (State::HeldAnswer& held : std::exchange(m_State->HeldAnswers, {})) {
        const std::shared_ptr<Session> session = held.To.lock();
        for (std::string& frame : held.Frames) {
            // Frames for a client that has gone are dropped. The others keep the order they were
            // made in.
            if (session && session->Open) {
                session->Send(std::move(frame));
            }
        }
    }
}

void ChatServer::SpoilSent(std::string type, FrameSpoiling spoiling, size_t overCap) {
    // Takes SentMutex alone, like the three methods below. One spoiling waits at a time, so a
    // second call replaces one that has not met its frame yet.
    const std::lock_guard lock(m_State->SentMutex);
    m_State->SpoilNextSent = State::SentSpoiling{std::move(type), spoiling, overCap};
}

void ChatServer::StopSpoilingSent() {
    const std::lock_guard lock(m_State->SentMutex);
    m_State->SpoilNextSent.reset();
}

size_t ChatServer::SpoiledSent() const {
    const std::lock_guard lock(m_State->SentMutex);
    return m_State->SpoiledSent;
}

std::vector<std::string> ChatServer::SentTypes() const {
    const std::lock_guard lock(m_State->SentMutex);
    return m_State->TypesSent;
}

std::vector<std::string> ChatServer::ReceivedTypes() const {
    const std::lock_guard lock(m_State->Mutex);
    return m_State->TypesSeen;
}

void ChatServer::ClearPrivateChat(const std::string& characterId) {
    // Push takes the lock itself. This only tells the client to clear its chat; the server's
    // history stays as it is.
    Push(characterId, Frame("clear_private_chat_notify", "", ""));
}

void ChatServer::DropClients() {
    const std::lock_guard lock(m_State->Mutex);
    for (const auto& session : m_State->Live()) {
        // Drop posts the cut to the io thread, so the clients may still count as connected for a
        // moment after this returns.
        session->Drop();
    }
}

} // namespace DevServer
