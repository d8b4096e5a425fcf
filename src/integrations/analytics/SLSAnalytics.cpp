/*
 * Sends records to a log service as web requests that carry the whole record in their query
 * string. Init reads the settings and starts one shared uploader, TraceEvent filters records and
 * queues them there, and the uploader calls Send for each delivery. Until Init has succeeded,
 * TraceEvent drops what it is given.
 */
#include "integrations/analytics/SLSAnalytics.h"

#include "base/codec/Url.h"
#include "content/download/WebRequestSkipCertificate.h"
#include "core/log/D.h"
#include "integrations/analytics/ITextForm.h"
#include "integrations/analytics/RecordUploader.h"
#include "platform/engine/web/WebRequest.h"
#include "sdk/core/runtime/RunState.h"

namespace KVN {
namespace {

// Three requests that never ended would stop all uploads.
constexpr std::chrono::seconds Timeout{100};

class LogUploader final : public RecordUploader {
public:
    LogUploader() : RecordUploader("SLS") {}

    Engine::Ref<SLSConfig> Config;
    bool IsStarted = false;
    std::string ProjectName;
    std::string ServiceAddr;

private:
    // The lambda holds copies, so settings changed later reach only senders made after the change.
    Sender MakeSender() override {
        return [project = ProjectName, address = ServiceAddr, debug = Debug()](const Upload& upload) {
            return Send(project, address, debug, upload);
        };
    }

    // What it needs comes with the call: the answer may come once a run made afresh has put another uploader in this
    // one's place.
    static Base::Task<bool> Send(std::string project, std::string address, bool debug, const Upload& upload) {
        // The text form follows the version directly, so it must bring its own leading "&". The
        // cast throws for a message without a text form, which is why TraceEvent refuses those.
        const auto request = Engine::WebRequest::Create({
            .Url =
                Base::Format("http://{0}.{1}/logstores/{2}/track?APIVersion=0.6.0{3}", project, address,
                             Base::Url::Escape(upload.Key), dynamic_cast<const ITextForm&>(*upload.Message).ToString()),
            .Timeout = Timeout,
            .CertificateHook = ResourceManagement::WebRequestSkipCertificate::Handler(),
        });
        co_await request->Send();
        // Debug mode governs only the log line; the uploader learns of a failure from the result
        // either way.
        if (!request->Succeeded() && debug) {
            D::Error("Faild put record with Exception: " + request->Error());
        }
        co_return request->Succeeded();
    }
};

LogUploader& Uploader() {
    static NYX::RunState<LogUploader> s_Uploader;
    return *s_Uploader;
}

} // namespace

void SLSAnalytics::Init(bool debug) {
    LogUploader& uploader = Uploader();
    // Stored before the checks, so Config() also shows settings that are disabled.
    const auto config = uploader.Config = Settings::ProjectSettings::Get<SLSConfig>();
    if (!config) {
        D::Error("SLSConfig not found!");
        return;
    }
    if (!config->enabled) {
        return;
    }
    // These values are set before Start, because MakeSender copies them.
    uploader.ProjectName = config->projectName;
    uploader.ServiceAddr = config->serviceAddr;
    uploader.SetDebug(debug);
    uploader.Start(SLSConfig::CachedDataDir(), "SLSRecordUpdate");
    uploader.IsStarted = true;
}

void SLSAnalytics::TraceEvent(std::string logstore, std::string parameterName, MessagePtr msg) {
    LogUploader& uploader = Uploader();
    // `IsStarted` stays true after a later Init that finds the settings missing or disabled, so
    // the configuration is tested again for every record.
    if (!uploader.IsStarted || !uploader.Config || !uploader.Config->enabled) {
        return;
    }
    if (msg && !std::dynamic_pointer_cast<ITextForm>(msg)) {
        D::Error("[SLSAnalytics] record refused, it has no text form: " + logstore);
        return;
    }
    uploader.Trace(std::move(logstore), std::move(parameterName), std::move(msg));
}

bool SLSAnalytics::Idle() {
    return Uploader().Idle();
}

bool SLSAnalytics::Sending() {
    return Uploader().Sending();
}

bool SLSAnalytics::Debug() {
    return Uploader().Debug();
}

std::string SLSAnalytics::ProjectName() {
    return Uploader().ProjectName;
}

std::string SLSAnalytics::ServiceAddr() {
    return Uploader().ServiceAddr;
}

Engine::Ref<SLSConfig> SLSAnalytics::Config() {
    return Uploader().Config;
}

} // namespace KVN
