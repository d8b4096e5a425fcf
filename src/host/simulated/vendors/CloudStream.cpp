#include "host/simulated/vendors/CloudStream.h"

#include "base/codec/Url.h"
#include "host/simulated/DeviceThreads.h"
#include "platform/engine/web/WebRequest.h"

#include <optional>

namespace Simulated {
namespace {

constexpr int Ok = 200;
constexpr int FirstServerError = 500;
constexpr int Unavailable = 503;
constexpr std::chrono::seconds Timeout{100};

CloudStream::Answer MakeAnswer(int status, std::string sequenceNumber = {}) {
    if (status == Ok) {
        return {status, "OK", std::move(sequenceNumber)};
    }
    return {status, status == Unavailable ? "ServiceUnavailable" : std::to_string(status), {}};
}

/// Goes on in a job of the device's, so that the device counts as busy until the caller has the answer and has gone
/// on as far as it goes on this thread. Otherwise there would be a moment when the request has ended, the device is
/// idle and the caller has not yet heard, and whoever waits for the device to be idle would look too early.
struct [[nodiscard]] AnswerOnDeviceWorker : std::suspend_always {
    template <class P>
    void await_suspend(std::coroutine_handle<P> handle) const {
        DeviceThreads::PostToWorker(Base::Continuation(handle).ToJob());
    }
};

class HttpClient final : public CloudStream::Client, public std::enable_shared_from_this<HttpClient> {
public:
    explicit HttpClient(CloudStream::Settings settings) : m_Settings(std::move(settings)) {}

    Base::Task<CloudStream::Answer> PutRecord(CloudStream::Record record) override {
        if (m_Settings.ServiceUrl.empty()) {
            co_return MakeAnswer(Unavailable);
        }
        const auto busy = DeviceThreads::Busy();
        // Every try of this record is the sending process's, though it may reach the service once that has ended.
        const uint64_t process = DeviceThreads::Process();
        std::optional<CloudStream::Answer> answer;
        std::string error;
        for (int retries = 0; !answer && error.empty(); ++retries) {
            const auto request = MakeRequest(record, process);
            co_await request->Send();
            const bool answered = request->Succeeded() || request->Result() == Engine::WebResult::HttpError;
            const bool isLast = retries >= m_Settings.MaxErrorRetries;
            if (answered && (isLast || request->ResponseCode() < FirstServerError)) {
                answer = MakeAnswer(request->ResponseCode(), request->Text());
            } else if (isLast) {
                error = request->Error().empty() ? "The record could not be sent." : request->Error();
            }
        }
        co_await AnswerOnDeviceWorker();
        if (!answer) {
            throw Base::IOException(error);
        }
        co_return *std::move(answer);
    }

private:
    std::shared_ptr<Engine::WebRequest> MakeRequest(const CloudStream::Record& record, uint64_t process) const {
        auto request = Engine::WebRequest::Create({
            .Url = m_Settings.ServiceUrl + "/stream/put?" +
                   Base::Url::BuildQuery({{"stream", record.StreamName}, {"key", record.PartitionKey}}),
            .Method = "POST",
            .Body = record.Data,
            .Timeout = Timeout,
        });
        request->SetHeader("Content-Type", "application/octet-stream");
        request->SetHeader("X-Identity-Pool", m_Settings.PoolId);
        request->SetHeader("X-Identity-Region", m_Settings.IdentityRegion);
        request->SetHeader("X-Stream-Region", m_Settings.StreamRegion);
        request->SetHeader(Simulated::CloudStream::ProcessHeader, std::to_string(process));
        return request;
    }

    const CloudStream::Settings m_Settings;
};

} // namespace

std::shared_ptr<CloudStream::Client> CloudStream::CreateClient(const Settings& settings) {
    return std::make_shared<HttpClient>(settings);
}

} // namespace Simulated
