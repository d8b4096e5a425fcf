#include "sdk/core/http/HttpResponseParser.h"

#include "sdk/core/Codes.h"
#include "sdk/core/http/FallbackRequest.h"
#include "sdk/core/json/PlainJSON.h"

namespace NYX {

HttpResponseParser::Outcome HttpResponseParser::Read(const FallbackRequest& req, const FallbackResponse* resp) {
    using States = FallbackRequest::States;
    if (req.State() == States::Finished && resp) {
        Base::Value body = PlainJSON::Deserialize(resp->DataAsText());
        return resp->IsSuccess() ? Outcome{true, Codes::CODE_SUCCEED, "success", std::move(body)}
                                 : Outcome{false, Codes::CODE_FAIL, resp->Message, std::move(body)};
    }
    const bool timedOut = req.State() == States::ConnectionTimedOut || req.State() == States::TimedOut;
    const std::string message = req.FailureMessage();
    return {false, timedOut ? Codes::CODE_TIMEOUT : Codes::CODE_FAIL,
            message.empty() ? "Parse http2 unknown error!" : message};
}

} // namespace NYX
