/*
 * Passes uploads and downloads to the SDK's file service and turns its answers into the callers'
 * callbacks. Init stores the environment and the check provider in one shared State, which
 * UploadData reads at each call, so Init must come before the first upload. UploadData takes the
 * visit URL out of the service's JSON reply through ReadVisitUrl; DownloadData can swap the URL's
 * host first and hands on the bytes it receives.
 */
#include "integrations/files/FileServer.h"

#include "core/log/D.h"
#include "sdk/core/json/PlainJSON.h"

namespace KVN {
namespace {

using Files = NYX::SDKFileServer;

struct State {
    std::string Env;
    FileServer::Provider Provider = FileServer::Provider::Google;
};

// The state is created at the first call, so it is ready whatever the order in which other statics
// start. Until Init it holds an empty environment and the Google provider.
State& Current() {
    static State s_State;
    return s_State;
}

} // namespace

void FileServer::Init(std::string env, Provider provider) {
    Current() = State{std::move(env), provider};
    // The client exists before the first transfer, so its start-up work is not done in the middle of one.
    (void)Files::SharedManager();
}

std::optional<std::string> FileServer::ReadVisitUrl(std::string_view content) {
    const Base::Value reply = NYX::PlainJSON::Deserialize(content);
    const Base::Value* result = reply.Find("result");
    const Base::Value* en = result ? result->Find("en") : nullptr;
    // Two outcomes are kept apart. Without a map under "result" and "en" there is no answer at
    // all, and UploadData stops there. A map without a text "visit_url" gives an empty string,
    // which UploadData passes to the success callback.
    if (!en || !en->IsMap()) {
        return std::nullopt;
    }
    const Base::Value* url = en->Find("visit_url");
    return url && url->IsText() ? url->AsText() : std::string();
}

const std::string& FileServer::Env() {
    return Current().Env;
}

FileServer::Provider FileServer::CheckProvider() {
    return Current().Provider;
}

void FileServer::UploadData(const Base::Bytes& data, UploadSucceed onUploadSuccess, Failed onUploadFailed,
                            Progress onUploadProgress, const std::string& dataMIME, const std::string&,
                            const std::string& dirPrefix) {
    // The callbacks are moved into the lambdas, which own them from then on, so they do not depend
    // on this call's parameters staying alive.
    Files::UploadFile(
        data,
        [onUploadSuccess = std::move(onUploadSuccess), onUploadFailed = std::move(onUploadFailed)](
            bool success, const std::optional<std::string>& message, const std::optional<std::string>& content) {
            if (!success) {
                KVN_DEBUG_ERROR_IN("UploadData", "Failed to upload data: " + message.value_or(std::string()));
                // Callers may leave a callback out, and calling an empty std::function would throw
                // std::bad_function_call.
                if (onUploadFailed) {
                    onUploadFailed(message.value_or(std::string()));
                }
                return;
            }
            const std::optional<std::string> url = ReadVisitUrl(content.value_or(std::string()));
            if (!url) {
                return;
            }
            KVN_LOG_IN("UploadData", "Update data succeed");
            if (onUploadSuccess) {
                onUploadSuccess(*url);
            }
        },
        [onUploadProgress = std::move(onUploadProgress)](int64_t sent, int64_t total) {
            if (onUploadProgress) {
                onUploadProgress(sent, total);
            }
        },
        dataMIME, Current().Env, Files::FileCheckType::StrongCheck, dirPrefix,
        std::vector<Files::FileCheckProvider>{Current().Provider});
}

void FileServer::DownloadData(const std::string& downloadUrl, bool replaceUrlHost, DownloadSucceed onDownloadSucceed,
                              Failed onDownloadFailed, Progress onDownloadProgress) {
    KVN_LOG_IN("DownloadData", "Download url: " + downloadUrl);
    std::string url = downloadUrl;
    // The host is replaced before the lambda below copies `url`, so its log lines name the address
    // that was requested.
    if (replaceUrlHost) {
        url = Files::ReplaceImageUrlHost(url);
        KVN_LOG_IN("DownloadData", "replaced url: " + url);
    }
    Files::DownloadFile(
        url,
        [url, onDownloadSucceed = std::move(onDownloadSucceed), onDownloadFailed = std::move(onDownloadFailed)](
            bool success, const std::optional<std::string>& message, const std::optional<Base::Bytes>& data) {
            if (!success) {
                KVN_DEBUG_ERROR_IN("DownloadData",
                                   "Failed to download file " + url + ", error: " + message.value_or(std::string()));
                if (onDownloadFailed) {
                    onDownloadFailed(message.value_or(std::string()));
                }
                return;
            }
            KVN_LOG_IN("DownloadData", "File downloaded: " + url + ", " + std::to_string(data ? data->size() : 0));
            if (onDownloadSucceed) {
                // A success that comes without data is passed on as zero bytes, not as a failure.
                onDownloadSucceed(data.value_or(Base::Bytes()), "", "");
            }
        },
        [onDownloadProgress = std::move(onDownloadProgress)](int64_t received, int64_t total) {
            if (onDownloadProgress) {
                onDownloadProgress(received, total);
            }
        });
}

} // namespace KVN
