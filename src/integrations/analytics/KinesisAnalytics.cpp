/*
 * Sends each analytics record to the cloud data stream as a request of its own. One shared
 * uploader stands behind all the static calls: RecordUploader keeps the queue, and the subclass
 * here supplies the sender and the worker lane. Init must have made a client before TraceEvent
 * accepts a record.
 */
#include "integrations/analytics/KinesisAnalytics.h"

#include "base/text/Strings.h"
#include "core/log/D.h"
#include "integrations/analytics/KinesisConfig.h"
#include "integrations/analytics/RecordUploader.h"
#include "integrations/analytics/WorkerLane.h"
#include "platform/engine/Random.h"
#include "platform/vendors/CloudStream.h"
#include "platform/vendors/Vendor.h"
#include "sdk/core/log/Secrets.h"
#include "sdk/core/runtime/RunState.h"

#include <fmt/compile.h>
#include <fmt/format.h>

namespace KVN {
namespace {

using KVNConfig::KinesisConfig;
using Vendors::CloudStream;

constexpr int MaxErrorRetries = 5;
// A record's key starts with a random partition number, so that records of one event spread over
// the stream's shards: 42 and "pb_client_fps" give "0042-pb_client_fps".
constexpr int PartitionCount = 10'000;
constexpr int StatusOk = 200;

class StreamUploader final : public RecordUploader {
public:
    StreamUploader() : RecordUploader("Kinesis") {}

    std::shared_ptr<CloudStream::Client> Client;

private:
    Sender MakeSender() override {
        // Send is a static coroutine that takes the client by value, so its own frame keeps the
        // client alive. Captures of a lambda that was itself the coroutine would die with the
        // lambda. The upload is passed by reference and must outlive the task.
        return [client = Client, debug = Debug()](const Upload& upload) { return Send(client, debug, upload); };
    }

    // The record is the uploader's alone until the answer, so the worker encodes it: the main thread only hands it
    // over, and wakes a worker only when none is free. The client is the request's own, as the uploader that made it
    // may be gone by the time a worker runs the request.
    static Base::Task<bool> Send(std::shared_ptr<CloudStream::Client> client, bool debug, const Upload& upload) {
        const CloudStream::Answer answer =
            co_await client->PutRecord({upload.Parameter, upload.Key, Encode(*upload.Message)});
        // Any other status counts as not delivered, and the result tells the uploader so.
        const bool delivered = answer.StatusCode == StatusOk;
        if (!debug) {
            co_return delivered;
        }
        // Only the debug log needs the main thread, so other runs finish without the switch.
        co_await Base::SwitchToMainThread();
        if (delivered) {
            D::Log("Successfully put record with sequence number: " + answer.SequenceNumber);
            D::Log("Successfully put record with sequence HttpStatusCode: " + answer.StatusName);
        } else {
            D::Log("Faild put record with Exception: " + answer.StatusName);
        }
        co_return delivered;
    }

    WorkerLane* Lane() noexcept override { return &m_Lane; }

    // As wide as the number of requests that may run at once.
    WorkerLane m_Lane{MaxRunningRequests};
};

StreamUploader& Uploader() {
    static NYX::RunState<StreamUploader> s_Uploader;
    return *s_Uploader;
}

// Gives nothing, after logging why, when the pool or region is empty or more than two regions are
// named.
std::optional<CloudStream::Settings> ReadSettings() {
    const auto config = Settings::ProjectSettings::Get<KinesisConfig>();
    const std::string poolId = config ? config->PoolId : KinesisConfig::DefaultPoolId;
    const std::string region = config ? config->Region : KinesisConfig::DefaultRegion;
    if (poolId.empty() || region.empty()) {
        // The log shows whether the pool's id is missing, but masks it when it is there.
        D::Error("[KinesisAnalytics] Some Param is Null! poolId = {0}, region = {1}",
                 poolId.empty() ? "" : NYX::SecretMask, region);
        return std::nullopt;
    }
    // "us-west-2" alone is both first and last, so it serves the pool and the stream.
    // "us-east-1;us-west-2" puts the pool in the former and the stream in the latter.
    const std::vector<std::string> regions = Base::Split(region, ';');
    if (regions.size() > 2) {
        D::Error("[KinesisAnalytics] regs == null || regs.Length != 2!");
        return std::nullopt;
    }
    return CloudStream::Settings{.PoolId = poolId,
                                 .IdentityRegion = regions.front(),
                                 .StreamRegion = regions.back(),
                                 .ServiceUrl = config ? config->ServiceUrl : "",
                                 .MaxErrorRetries = MaxErrorRetries,
                                 .MaxConnectionsPerHost = RecordUploader::MaxRunningRequests};
}

} // namespace

void KinesisAnalytics::Init(bool debugMode) {
    StreamUploader& uploader = Uploader();
    // Set before the check for a client, so a repeated Init still changes the debug mode, though
    // it does nothing else.
    uploader.SetDebug(debugMode);
    if (uploader.Client) {
        D::Error("[KinesisAnalytics] InitKinesis KinesisClient != null Aready Init?");
        return;
    }
    const auto settings = ReadSettings();
    // The client stays null, so a later Init can try again.
    if (!settings) {
        return;
    }
    // The client must be in place before Start, which begins to send cached records through
    // senders that copy it.
    uploader.Client = Vendors::Vendor<CloudStream>::Get()->CreateClient(*settings);
    uploader.Start(KinesisConfig::KinesisCachedDataDir(), "KinesisCachedRecordUpdate");
    if (debugMode) {
        D::Log("Kinesis Init Result : {0}", uploader.Client != nullptr);
    }
}

void KinesisAnalytics::TraceEvent(std::string_view name, std::string_view parameterName, MessagePtr msg) {
    // Compiled, as every record names its partition: the same text without parsing the format each time.
    std::string key = fmt::format(FMT_COMPILE("{:04}-{}"), Engine::Random::Range(0, PartitionCount), name);
    // The key is built before this check because the log names the dropped record by it.
    if (!Uploader().Client) {
        KVN_LOG("TraceEventKinesis name: {0} Kinesis not init?", key);
        return;
    }
    Uploader().Trace(std::move(key), std::string(parameterName), std::move(msg));
}

bool KinesisAnalytics::Idle() {
    return Uploader().Idle();
}

bool KinesisAnalytics::Sending() {
    return Uploader().Sending();
}

} // namespace KVN
