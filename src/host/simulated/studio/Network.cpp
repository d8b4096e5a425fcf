#include "host/simulated/studio/Network.h"

#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/text/Strings.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/StandIn.h"
#include "platform/engine/web/WebRequest.h"

#include <fmt/format.h>

namespace Simulated {
namespace {

constexpr std::chrono::seconds Timeout{30};
constexpr int NotModified = 304;

Engine::WebRequestOptions ReadDescription(const std::string& text) {
    const Base::Value description = Base::Json::Parse(text);
    Engine::WebRequestOptions options{.Url = description["url"].AsText(),
                                      .Method = Base::ToUpper(description["method"].AsText()),
                                      .Timeout = Timeout};
    // The library follows the redirects of a request that is safe to repeat. Any other is its caller's to retry, so
    // that each request on the wire counts against the caller's budget.
    options.FollowRedirects = Engine::IsSafeToRepeat(options.Method);
    if (!Base::StartsWithIgnoreCase(options.Url, "http://") && !Base::StartsWithIgnoreCase(options.Url, "https://")) {
        throw Base::FormatException("Expected an http or https URL.");
    }
    for (const auto& [name, value] : description["headers"].AsMap()) {
        options.Headers.emplace_back(name, value.AsText());
    }
    if (const Base::Value* body = description.Find("paramsBytesBase64")) {
        options.Body = Base::FromBase64(body->AsText());
    }
    return options;
}

/// What the library says of a reply that failed: the transfer's error, or the status and, for a redirect it did not
/// follow, where the server wanted the request to go.
std::string FailureOf(const Engine::WebRequest& request) {
    const Engine::WebResponse& response = request.Response();
    if (!request.Succeeded()) {
        return request.Error();
    }
    const std::optional<std::string> location = response.Status / 100 == 3 ? response.Header("Location") : std::nullopt;
    return location ? fmt::format("HTTP/1.1 {} {}: not followed to {}", response.Status, response.Reason, *location)
                    : response.Reason;
}

Base::ValueMap DescribeReply(const Engine::WebRequest& request) {
    const Engine::WebResponse& response = request.Response();
    Base::ValueMap headers;
    for (const auto& [name, value] : response.Headers) {
        headers.TryAdd(name, Base::ValueList());
        headers[name].AsList().emplace_back(value);
    }
    return {{"success", request.Succeeded() && (response.Status / 100 == 2 || response.Status == NotModified)},
            {"httpCode", response.Status},
            {"message", FailureOf(request)},
            {"data", Base::ToBase64(request.Data())},
            {"responseHeaders", std::move(headers)}};
}

void Answer(const Java::Object& listener, const std::string& reqId, Base::Value reply, uint64_t process) {
    if (listener) {
        DeviceThreads::PostToWorker([=] { listener.Call("onHttpTextResponse", reqId, Base::Json::Write(reply)); },
                                    process);
    }
}

bool RequestTextHttp(const std::string& reqId, const std::string& description, const Java::Object& listener,
                     const Java::Object& /*uploadProgress*/, const Java::Object& /*downloadProgress*/) {
    // The answer is for the process that asked: one that came after it ended reaches no one.
    const uint64_t process = DeviceThreads::Process();
    try {
        Engine::WebRequest::Create(ReadDescription(description))
            ->Send([=, busy = DeviceThreads::Busy()](Engine::WebRequest& request) mutable {
                Answer(listener, reqId, DescribeReply(request), process);
                busy = nullptr;
            });
        return true;
    } catch (const Base::Exception& error) {
        Answer(listener, reqId, Base::ValueMap{{"success", false}, {"httpCode", 0}, {"message", error.Message()}},
               process);
        return false;
    }
}

} // namespace

void InstallNetwork() {
    Define(NetworkManagerClass).Constructor().Method("nyxRequestTextHttp", &RequestTextHttp);
}

} // namespace Simulated
