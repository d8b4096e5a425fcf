// Local files are read on the pool: libcurl would read one whole, unpausably, while every other transfer waited.
#include "platform/engine/web/WebExchange.h"

#include <curl/curl.h>

#include <fstream>

namespace Engine {
namespace {

constexpr size_t ReadSize = 256 << 10;

// Empty for a malformed URL.
std::string PathOf(const std::string& url) {
    if (!url.starts_with("file://")) {
        return url;
    }
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    char* path = nullptr;
    if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_ALLOW_SPACE) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_PATH, &path, CURLU_URLDECODE) != CURLUE_OK) {
        return {};
    }
    // The string is built from libcurl's buffer before the temporary owner frees it.
    return std::unique_ptr<char, decltype(&curl_free)>(path, curl_free).get();
}

// Reads one file in steps. Run gives its thread back when the exchange has no room, and the
// exchange's wake schedules another Run, which goes on from where m_File stands.
class LocalTransfer : public std::enable_shared_from_this<LocalTransfer> {
public:
    explicit LocalTransfer(std::shared_ptr<WebExchange> exchange) : m_Exchange(std::move(exchange)) {}

    void Schedule() {
        Base::ThreadPool::Post([self = shared_from_this()] { self->Run(); });
    }

private:
    void Run() {
        // A wake can post the next Run before the last one has left its loop; the lock makes them
        // take turns.
        const std::lock_guard lock(m_Mutex);
        if (!std::exchange(m_Opened, true)) {
            Open();
        }
        Base::Bytes buffer(ReadSize);
        while (m_File.is_open() && !m_Exchange->IsDone() && m_Exchange->HasRoom()) {
            m_File.read(reinterpret_cast<char*>(buffer.data()), ReadSize);
            m_Exchange->OnData(Base::ByteView(buffer).first(static_cast<size_t>(m_File.gcount())));
            // A short last read sets the fail bit along with eof, so eof is tested first. 600 KiB
            // arrive as 256, 256 and 88; 512 KiB as 256, 256 and an empty read that finds the end.
            if (m_File.eof()) {
                End({WebResult::Success});
            } else if (!m_File) {
                End({WebResult::ConnectionError, "Cannot read " + m_Exchange->Options.Url});
            }
        }
    }

    void Open() {
        const std::string path = PathOf(m_Exchange->Options.Url);
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(path, error);
        if (!error) {
            m_File.open(path, std::ios::binary);
        }
        if (m_File.is_open()) {
            m_Exchange->OnResponse({HttpStatus::Ok, "OK", {{"Content-Length", std::to_string(size)}}});
        } else {
            // OnEnd turns this success into an HttpError because of the status. A malformed URL
            // ends here too, as its empty path has no size.
            m_Exchange->OnResponse({HttpStatus::NotFound, "Not Found"});
            End({WebResult::Success});
        }
    }

    void End(WebExchange::Outcome outcome) {
        // Closing the file also stops the loop in Run.
        m_File.close();
        m_Exchange->OnEnd(std::move(outcome));
    }

    const std::shared_ptr<WebExchange> m_Exchange;
    std::mutex m_Mutex;
    std::ifstream m_File;
    bool m_Opened = false;
};

} // namespace

void StartLocalTransfer(std::shared_ptr<WebExchange> exchange) {
    if (exchange->Options.Method != "GET") {
        throw Base::NotSupportedException("A local file can only be read with GET");
    }
    const auto transfer = std::make_shared<LocalTransfer>(exchange);
    // Exchange and transfer now own each other, until Conclude takes the callback out.
    exchange->SetWake([transfer] { transfer->Schedule(); });
    transfer->Schedule();
}

} // namespace Engine
