#include "platform/engine/web/WebExchange.h"

#include "base/Immortal.h"
#include "base/async/Threads.h"
#include "base/text/Strings.h"
#include "platform/engine/Time.h"
#include "platform/engine/web/TrustStore.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <thread>

namespace Engine {
namespace {

using Outcome = WebExchange::Outcome;

constexpr long MaxRedirects = 16;
constexpr int TemporaryRedirect = 307;
constexpr int PermanentRedirect = 308;
constexpr long ReceiveBufferSize = 256 << 10;
constexpr int PollMilliseconds = 10'000;
// How soon a stall is noticed once it has lasted its time.
constexpr int StallPollMilliseconds = 250;
constexpr std::chrono::seconds ExitGrace{1};

std::string ProxyExceptions() {
    const char* configured = std::getenv("no_proxy");
    configured = configured != nullptr ? configured : std::getenv("NO_PROXY");
    const std::string_view list = configured != nullptr ? configured : "";
    return list == "*" ? "*" : fmt::format("localhost,127.0.0.0/8,::1,{}", list);
}

/// One libcurl handle. It lives on the transfer thread.
class HttpTransfer {
public:
    explicit HttpTransfer(std::shared_ptr<WebExchange> exchange)
        : m_Exchange(std::move(exchange)), m_Options(m_Exchange->Options) {
        SetUpConnection();
        SetUpBody();
        SetUpHeaders();
    }
    HttpTransfer(const HttpTransfer&) = delete;
    ~HttpTransfer() {
        curl_easy_cleanup(m_Handle);
        curl_slist_free_all(m_Headers);
    }

    [[nodiscard]] CURL* Handle() const noexcept { return m_Handle; }
    [[nodiscard]] bool IsDone() const noexcept { return m_Exchange->IsDone(); }

    /// Unpausing delivers what libcurl held back, which can fail.
    [[nodiscard]] CURLcode ResumeIfThereIsRoom() {
        if (!m_Paused || !m_Exchange->HasRoom()) {
            return CURLE_OK;
        }
        m_Paused = false;
        return curl_easy_pause(m_Handle, CURLPAUSE_CONT);
    }

    [[nodiscard]] bool WatchesForStalls() const noexcept { return m_Options.StallTimeout.count() > 0; }

    /// Whether no byte has come for the stall time, and if so ends the transfer as timed out. Time held back for the
    /// receiver does not count.
    [[nodiscard]] bool EndIfStalled() {
        if (!WatchesForStalls()) {
            return false;
        }
        const double now = Time::RealTimeAsDouble();
        if (m_Paused) {
            m_LastArrival = now;
        }
        const double limit = std::chrono::duration<double>(m_Options.StallTimeout).count();
        if (now - m_LastArrival < limit) {
            return false;
        }
        *fmt::format_to_n(m_Error, CURL_ERROR_SIZE - 1, "No byte arrived for {} s.", limit).out = '\0';
        return true;
    }

    /// True when the request is to go out again, to the address of the redirect that it follows.
    [[nodiscard]] bool End(CURLcode code) {
        if (code == CURLE_OK && m_Redirect) {
            Set(CURLOPT_URL, m_Redirect->c_str());
            m_Redirect.reset();
            m_Followed = true;
            m_Response = {};
            m_HeadersEnded = false;
            m_Exchange->Uploaded = 0;
            NoteArrival();
            return true;
        }
        if (code == CURLE_OK && !m_HeadersEnded) {
            m_Exchange->OnEnd({WebResult::ConnectionError, "The connection closed before the answer's headers ended."});
            return false;
        }
        if (code == CURLE_OK) {
            Announce();
            m_Exchange->OnEnd(m_Refusal.empty() ? Outcome{WebResult::Success}
                                                : Outcome{WebResult::HttpError, m_Refusal});
        } else {
            // A header line that this side refused makes libcurl fail with its own words: the reason is ours.
            m_Exchange->OnEnd({Classify(code), !m_HeaderRefusal.empty() ? m_HeaderRefusal
                                               : m_Error[0] != '\0'     ? std::string(m_Error)
                                                                        : std::string(curl_easy_strerror(code))});
        }
        return false;
    }

private:
    template <class T>
    void Set(CURLoption option, T value) {
        curl_easy_setopt(m_Handle, option, value);
    }

    void SetUpConnection() {
        Set(CURLOPT_URL, m_Options.Url.c_str());
        Set(CURLOPT_PROTOCOLS_STR, "http,https");
        // A request that is not safe to repeat is followed here, by hand, and only as far as DecideRedirect allows.
        Set(CURLOPT_FOLLOWLOCATION, m_Options.FollowRedirects && IsSafeToRepeat(m_Options.Method) ? 1L : 0L);
        Set(CURLOPT_MAXREDIRS, MaxRedirects);
        Set(CURLOPT_NOPROXY, ProxyExceptions().c_str());
        Set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        Set(CURLOPT_NOSIGNAL, 1L);
        // Dropping a transfer must not wait for a name lookup.
        Set(CURLOPT_QUICK_EXIT, 1L);
        Set(CURLOPT_TIMEOUT_MS, static_cast<long>(m_Options.Timeout.count()));
        Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_Options.ConnectTimeout.count()));
        Set(CURLOPT_BUFFERSIZE, ReceiveBufferSize);
        Set(CURLOPT_ERRORBUFFER, m_Error);
        Set(CURLOPT_HEADERFUNCTION, &OnHeaderLine);
        Set(CURLOPT_HEADERDATA, this);
        Set(CURLOPT_WRITEFUNCTION, &OnData);
        Set(CURLOPT_WRITEDATA, this);
        if (m_Options.Receiver->NeedsMainThread()) {
            // A paused HTTP/2 stream goes on filling libcurl's memory.
            Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        }
        if (!IsSafeToRepeat(m_Options.Method)) {
            // When a server closes a kept connection as a request arrives on it, libcurl sends the request again on a
            // new one, though the server may have acted on it already. On a connection of its own a request fails
            // instead, once, and its caller decides. Nothing else needs that connection afterwards.
            Set(CURLOPT_FRESH_CONNECT, 1L);
            Set(CURLOPT_FORBID_REUSE, 1L);
        }
        // libcurl's own bundle and folder are trusted, as they would be, but from a store that reads the bundle only
        // when a chain needs it and then parses it once for the process, not once for each connection.
        Set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
        Set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        Set(CURLOPT_CA_CACHE_TIMEOUT, 0L);
        Set(CURLOPT_SSL_CTX_FUNCTION, &OnTlsContext);
        Set(CURLOPT_SSL_CTX_DATA, this);
        if (m_Options.CertificateHook) {
            // The hook's verdict holds for this request alone.
            Set(CURLOPT_FRESH_CONNECT, 1L);
            Set(CURLOPT_FORBID_REUSE, 1L);
            Set(CURLOPT_SSL_SESSIONID_CACHE, 0L);
        }
    }

    [[nodiscard]] bool HasBody() const { return m_Options.Upload || !m_Options.Body.empty(); }

    void SetUpBody() {
        const std::string& method = m_Options.Method;
        const auto length =
            static_cast<curl_off_t>(m_Options.Upload ? m_Options.UploadLength.value_or(-1) : m_Options.Body.size());
        if (method == "HEAD") {
            Set(CURLOPT_NOBODY, 1L);
        } else if (method == "POST") {
            Set(CURLOPT_POST, 1L);
            Set(CURLOPT_POSTFIELDSIZE_LARGE, length);
        } else if (HasBody() || method == "PUT" || method == "PATCH") {
            Set(CURLOPT_UPLOAD, 1L);
            Set(CURLOPT_INFILESIZE_LARGE, length);
        }
        if (method != "POST") {
            Set(CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        Set(CURLOPT_READFUNCTION, &OnUpload);
        Set(CURLOPT_READDATA, this);
        Set(CURLOPT_SEEKFUNCTION, &OnRewind);
        Set(CURLOPT_SEEKDATA, this);
    }

    void SetUpHeaders() {
        const auto add = [this](const std::string& line) { m_Headers = curl_slist_append(m_Headers, line.c_str()); };
        bool typed = false;
        for (const auto& [name, value] : m_Options.Headers) {
            // To libcurl "Name:" leaves a header out, and "Name;" sends it empty.
            // An empty content type asks for a body without one.
            const bool isType = Base::EqualsIgnoreCase(name, "Content-Type");
            add(value.empty() ? name + (isType ? ":" : ";") : fmt::format("{}: {}", name, value));
            typed = typed || isType;
        }
        if (!typed) {
            add(HasBody() ? "Content-Type: application/octet-stream" : "Content-Type:");
        }
        add("Expect:");
        Set(CURLOPT_HTTPHEADER, m_Headers);
    }

    WebResult Classify(CURLcode code) const {
        if (code != CURLE_OPERATION_TIMEDOUT) {
            return WebResult::ConnectionError;
        }
        long sent = 0;
        curl_easy_getinfo(m_Handle, CURLINFO_REQUEST_SIZE, &sent);
        return sent > 0 ? WebResult::TimedOut : WebResult::ConnectTimedOut;
    }

    void NoteArrival() {
        if (WatchesForStalls()) {
            m_LastArrival = Time::RealTimeAsDouble();
        }
    }

    void Announce() {
        if (!std::exchange(m_Announced, true)) {
            m_Exchange->OnResponse(std::move(m_Response));
        }
    }

    /// Where a redirect of a request that is not safe to repeat may lead it: once, to the same origin, and only with a
    /// status that keeps the method and the body. Anything else is the answer, and a failure whose message says where
    /// the server wanted the request to go.
    void DecideRedirect(const std::string& location) {
        const std::optional<std::string> target = Resolve(location);
        const bool keepsMethod = m_Response.Status == TemporaryRedirect || m_Response.Status == PermanentRedirect;
        const bool rewinds = !m_Options.Upload || m_Exchange->Uploaded == 0;
        if (target && keepsMethod && !m_Followed && rewinds && SameOrigin(*target)) {
            m_Redirect = target;
            return;
        }
        m_Refusal = fmt::format("HTTP/1.1 {} {}: the {} was not sent again to {}", m_Response.Status, m_Response.Reason,
                                m_Options.Method, target.value_or(location));
    }

    /// The absolute address that a "Location" names, read against the address that answered.
    [[nodiscard]] std::optional<std::string> Resolve(const std::string& location) const {
        const char* current = nullptr;
        curl_easy_getinfo(m_Handle, CURLINFO_EFFECTIVE_URL, &current);
        CURLU* url = curl_url();
        char* text = nullptr;
        const bool resolved = current != nullptr && curl_url_set(url, CURLUPART_URL, current, 0) == CURLUE_OK &&
                              curl_url_set(url, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK &&
                              curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK;
        std::optional<std::string> target = resolved ? std::optional<std::string>(text) : std::nullopt;
        curl_free(text);
        curl_url_cleanup(url);
        return target;
    }

    [[nodiscard]] bool SameOrigin(const std::string& target) const {
        return OriginOf(target) && OriginOf(target) == OriginOf(m_Options.Url);
    }

    /// The scheme, host and port, with the port the scheme implies when none is given.
    [[nodiscard]] static std::optional<std::string> OriginOf(const std::string& address) {
        CURLU* url = curl_url();
        std::optional<std::string> origin;
        if (curl_url_set(url, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK) {
            char* scheme = nullptr;
            char* host = nullptr;
            char* port = nullptr;
            if (curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
                curl_url_get(url, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
                origin = fmt::format("{}://{}:{}", Base::ToLower(scheme), Base::ToLower(host), port);
            }
            curl_free(scheme);
            curl_free(host);
            curl_free(port);
        }
        curl_url_cleanup(url);
        return origin;
    }

    /// False when the line ends the transfer. A block of headers begins with its status line and nowhere else: a
    /// line further down that reads like one (sent again, or folded onto the line before) would otherwise start the
    /// answer over and drop the headers read so far.
    [[nodiscard]] bool ReadHeaderLine(std::string_view raw) {
        const std::string_view line = Base::Trim(raw);
        if (line.empty()) {
            // The answer ends its headers: its status is the one that libcurl acts on, and this side must have read
            // the same, or the two would tell different answers apart.
            long status = 0;
            curl_easy_getinfo(m_Handle, CURLINFO_RESPONSE_CODE, &status);
            if (!std::exchange(m_StatusRead, false)) {
                m_HeaderRefusal = fmt::format("The answer of status {} has no status line that reads.", status);
                return false;
            }
            if (status != m_Response.Status) {
                m_HeaderRefusal =
                    fmt::format("The status line reads {} here and {} to the transfer.", m_Response.Status, status);
                return false;
            }
            m_HeadersEnded = true;
            const int kind = m_Response.Status / 100;
            const std::optional<std::string> location = kind == 3 ? m_Response.Header("Location") : std::nullopt;
            if (location && m_Options.FollowRedirects && !IsSafeToRepeat(m_Options.Method)) {
                DecideRedirect(*location);
            }
            const bool anotherFollows =
                kind == 1 || m_Redirect || (location && m_Options.FollowRedirects && IsSafeToRepeat(m_Options.Method));
            if (!anotherFollows) {
                Announce();
            }
        } else if (!m_StatusRead) {
            if (!line.starts_with("HTTP/")) {
                m_HeaderRefusal = fmt::format("The answer begins \"{}\", which is no status line that reads.",
                                              line.substr(0, std::min(line.size(), ShownLength)));
                return false;
            }
            return ReadStatusLine(line);
        } else if (line.starts_with("HTTP/")) {
            m_HeaderRefusal = fmt::format("The line \"{}\" reads as a second status line within one answer's headers.",
                                          line.substr(0, std::min(line.size(), ShownLength)));
            return false;
        } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
            m_Response.Headers.emplace_back(line.substr(0, colon), Base::Trim(line.substr(colon + 1)));
        }
        return true;
    }

    /// The line must give its status in three digits, from 100 to 599, or it is no answer and the transfer fails.
    /// libcurl's own reading is known only once the headers end, where the two are compared.
    [[nodiscard]] bool ReadStatusLine(std::string_view line) {
        constexpr size_t StatusDigits = 3;
        constexpr int LowestStatus = 100;
        constexpr int HighestStatus = 599;
        const size_t space = line.find(' ');
        std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space);
        rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(' ')));
        const std::string_view digits = rest.substr(0, rest.find(' '));
        const bool threeDigits =
            digits.size() == StatusDigits && std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
        const int status = threeDigits ? std::stoi(std::string(digits)) : 0;
        if (status < LowestStatus || status > HighestStatus) {
            m_HeaderRefusal = fmt::format("The status line \"{}\" has no status that reads.",
                                          line.substr(0, std::min(line.size(), ShownLength)));
            return false;
        }
        m_Response = {status, std::string(Base::Trim(rest.substr(digits.size())))};
        m_StatusRead = true;
        m_HeadersEnded = false;
        return true;
    }

    size_t ReadBody(std::span<uint8_t> buffer) {
        if (m_Options.Upload) {
            const size_t count = m_Options.Upload(buffer);
            if (count == 0 && m_Exchange->Uploaded < m_Options.UploadLength.value_or(0)) {
                throw Base::EndOfStreamException("The upload ended before its announced length.");
            }
            return count;
        }
        const Base::ByteView rest = Base::ByteView(m_Options.Body).subspan(static_cast<size_t>(m_Exchange->Uploaded));
        const size_t count = std::min(rest.size(), buffer.size());
        std::ranges::copy(rest.first(count), buffer.begin());
        return count;
    }

    static size_t OnHeaderLine(char* line, size_t, size_t size, HttpTransfer* self) {
        self->NoteArrival();
        if (!self->m_Announced && !self->ReadHeaderLine(std::string_view(line, size))) {
            return 0;
        }
        return size;
    }

    static size_t OnData(char* data, size_t, size_t size, HttpTransfer* self) {
        self->NoteArrival();
        if (!self->m_HeadersEnded) {
            self->m_HeaderRefusal = "A body came before the answer's headers ended.";
            return CURL_WRITEFUNC_ERROR;
        }
        if (self->m_Redirect) {
            return size; // The page of a redirect that is followed.
        }
        self->Announce();
        if (!self->m_Exchange->HasRoom()) {
            self->m_Paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        self->m_Exchange->OnData(Base::AsBytes({data, size}));
        return self->IsDone() ? CURL_WRITEFUNC_ERROR : size;
    }

    static size_t OnUpload(char* buffer, size_t, size_t size, HttpTransfer* self) {
        try {
            const size_t count = self->ReadBody({reinterpret_cast<uint8_t*>(buffer), size});
            self->m_Exchange->Uploaded += count;
            return count;
        } catch (...) {
            self->m_Exchange->Finish(Outcome::Thrown(std::current_exception()));
            return CURL_READFUNC_ABORT;
        }
    }

    // A redirect sends the body again, to the address that the server named. A request that is not safe to repeat never
    // goes out on a kept connection, so no stale one sends it twice.
    static int OnRewind(HttpTransfer* self, curl_off_t offset, int) {
        if (offset != 0 || (self->m_Options.Upload && self->m_Exchange->Uploaded > 0)) {
            return CURL_SEEKFUNC_CANTSEEK;
        }
        self->m_Exchange->Uploaded = 0;
        return CURL_SEEKFUNC_OK;
    }

    static CURLcode OnTlsContext(CURL*, void* context, void* self) {
        auto* tls = static_cast<SSL_CTX*>(context);
        try {
            const curl_version_info_data* version = curl_version_info(CURLVERSION_NOW);
            X509_STORE* store = SSL_CTX_get_cert_store(tls);
            if (version->cainfo != nullptr) {
                Trust::AddBundle(store, version->cainfo);
            }
            X509_LOOKUP* folder = version->capath ? X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir()) : nullptr;
            if (folder != nullptr) {
                X509_LOOKUP_add_dir(folder, version->capath, X509_FILETYPE_PEM);
            }
        } catch (...) {
            return CURLE_OUT_OF_MEMORY;
        }
        if (static_cast<HttpTransfer*>(self)->m_Options.CertificateHook) {
            SSL_CTX_set_cert_verify_callback(tls, &OnCertificate, self);
        }
        return CURLE_OK;
    }

    static int OnCertificate(X509_STORE_CTX* store, void* self) {
        const bool trusted = X509_verify_cert(store) == 1;
        const X509* certificate = X509_STORE_CTX_get0_cert(store);
        Base::Bytes der(static_cast<size_t>(std::max(i2d_X509(certificate, nullptr), 0)));
        uint8_t* out = der.data();
        i2d_X509(certificate, &out);
        bool accepted = false;
        try {
            accepted = static_cast<HttpTransfer*>(self)->m_Options.CertificateHook(der, trusted);
        } catch (...) {
            Base::ReportUnhandled(std::current_exception());
        }
        X509_STORE_CTX_set_error(store, accepted ? X509_V_OK : X509_V_ERR_CERT_REJECTED);
        return accepted ? 1 : 0;
    }

    const std::shared_ptr<WebExchange> m_Exchange;
    const WebRequestOptions& m_Options;
    CURL* const m_Handle = curl_easy_init();
    curl_slist* m_Headers = nullptr;
    char m_Error[CURL_ERROR_SIZE] = {};
    WebResponse m_Response;
    bool m_Announced = false;
    bool m_Paused = false;
    /// Where a request that is not safe to repeat goes next, the one redirect it follows; whether it has followed it;
    /// and why a redirect it was given is its failure.
    std::optional<std::string> m_Redirect;
    bool m_Followed = false;
    std::string m_Refusal;
    /// Whether this side read the status line of the answer whose headers are arriving, and why it refused a header
    /// line, which ends the transfer.
    bool m_StatusRead = false;
    // How much of a line that is refused its reason shows.
    static constexpr size_t ShownLength = 80;
    std::string m_HeaderRefusal;
    /// Whether the headers of the answer whose status was read last have ended: libcurl reports an answer that the
    /// connection cut before then as complete, and hands what follows a status it cannot read over as a body.
    bool m_HeadersEnded = false;
    /// On the engine's clock, when a stall time is set.
    double m_LastArrival = WatchesForStalls() ? Time::RealTimeAsDouble() : 0;
};

/// The thread that drives every transfer.
class TransferThread {
public:
    static TransferThread& Get() {
        static Base::Immortal<TransferThread> s_Thread;
        return *s_Thread;
    }

    TransferThread() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_Multi = curl_multi_init();
        Base::StartDetachedThread("HttpTransfer", [this] { Run(); });
        // Registered after the TLS library's own clean-up, and so run before it.
        std::atexit([] { Get().Park(); });
    }

    void Add(std::shared_ptr<WebExchange> exchange) {
        exchange->SetWake([this] { curl_multi_wakeup(m_Multi); });
        const std::lock_guard lock(m_Mutex);
        m_Incoming.push_back(std::move(exchange));
        curl_multi_wakeup(m_Multi);
    }

private:
    void Run() {
        while (Admit()) {
            Tend();
            int running = 0;
            curl_multi_perform(m_Multi, &running);
            int queued = 0;
            while (const CURLMsg* message = curl_multi_info_read(m_Multi, &queued)) {
                End(message->easy_handle, message->data.result);
            }
            curl_multi_poll(m_Multi, nullptr, 0, m_WatchingStalls ? StallPollMilliseconds : PollMilliseconds, nullptr);
        }
    }

    // Takes on the new requests; false once the process is exiting.
    bool Admit() {
        std::unique_lock lock(m_Mutex);
        if (m_Exiting) {
            m_Parked = true;
            m_Changed.notify_all();
            return false;
        }
        const auto incoming = std::exchange(m_Incoming, {});
        lock.unlock();
        for (const std::shared_ptr<WebExchange>& exchange : incoming) {
            auto transfer = std::make_unique<HttpTransfer>(exchange);
            CURL* handle = transfer->Handle();
            m_Transfers[handle] = std::move(transfer);
            if (curl_multi_add_handle(m_Multi, handle) != CURLM_OK) {
                End(handle, CURLE_FAILED_INIT);
            }
        }
        return true;
    }

    void Tend() {
        m_WatchingStalls = false;
        for (auto next = m_Transfers.begin(); next != m_Transfers.end();) {
            HttpTransfer& transfer = *(next++)->second;
            CURLcode code = transfer.IsDone() ? CURLE_ABORTED_BY_CALLBACK : transfer.ResumeIfThereIsRoom();
            if (code == CURLE_OK && transfer.EndIfStalled()) {
                code = CURLE_OPERATION_TIMEDOUT;
            }
            if (code != CURLE_OK) {
                End(transfer.Handle(), code);
            } else {
                m_WatchingStalls = m_WatchingStalls || transfer.WatchesForStalls();
            }
        }
    }

    void End(CURL* handle, CURLcode code) {
        auto entry = m_Transfers.extract(handle);
        curl_multi_remove_handle(m_Multi, handle);
        if (!entry.mapped()->End(code)) {
            return;
        }
        m_Transfers.insert(std::move(entry));
        if (curl_multi_add_handle(m_Multi, handle) != CURLM_OK) {
            End(handle, CURLE_FAILED_INIT);
        }
    }

    // Leaves the transfers where they stand, and only makes sure that no callback runs while statics are destroyed.
    void Park() {
        std::unique_lock lock(m_Mutex);
        m_Exiting = true;
        curl_multi_wakeup(m_Multi);
        m_Changed.wait_for(lock, ExitGrace, [this] { return m_Parked; });
    }

    CURLM* m_Multi = nullptr;
    std::map<CURL*, std::unique_ptr<HttpTransfer>> m_Transfers;
    /// Some transfer has a stall time, so the thread looks at the clock often.
    bool m_WatchingStalls = false;

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<std::shared_ptr<WebExchange>> m_Incoming;
    bool m_Exiting = false;
    bool m_Parked = false;
};

} // namespace

void StartHttpTransfer(std::shared_ptr<WebExchange> exchange) {
    TransferThread::Get().Add(std::move(exchange));
}

} // namespace Engine
