#include "host/simulated/vendors/CloudStream.h"

#include "base/codec/Url.h"
#include "host/simulated/DeviceThreads.h"
#include "platform/engine/web/WebRequest.h"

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

class HttpClient final : public CloudStream::Client, public std::enable_shared_from_this<HttpClient> {
public:
    explicit HttpClient(CloudStream::Settings settings) : m_Settings(std::move(settings)) {}

    Base::Task<CloudStream::Answer> PutRecord(CloudStream::Record record) override {
        if (m_Settings.ServiceUrl.empty()) {
            co_return MakeAnswer(Unavailable);
        }
        const auto busy = DeviceThreads::Busy();
        for (int retries = 0;; ++retries) {
            const auto request = MakeRequest(record);
            co_await request->Send();
            const bool answered = request->Succeeded() || request->Result() == Engine::WebResult::HttpError;
            const bool isLast = retries >= m_Settings.MaxErrorRetries;
            if (answered && (isLast || request->ResponseCode() < FirstServerError)) {
                co_return MakeAnswer(request->ResponseCode(), request->Text());
            }
            if (isLast) {
                throw Base::IOException(request->Error());
            }
        }
    }

private:
    std::shared_ptr<Engine::WebRequest> MakeRequest(const CloudStream::Record& record) const {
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
        return request;
    }

    const CloudStream::Settings m_Settings;
};

} // namespace

std::shared_ptr<CloudStream::Client> CloudStream::CreateClient(const Settings& settings) {
    return std::make_shared<HttpClient>(settings);
}

} // namespace Simulated
