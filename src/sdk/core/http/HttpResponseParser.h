#pragma once

#include "base/Value.h"
#include "sdk/core/log/LogUtil.h"

#include <functional>
#include <string>

namespace NYX {

class FallbackRequest;
struct FallbackResponse;

/// Turns a request of the fallback back end that has ended into a result code and a record.
class HttpResponseParser {
public:
    /// The map is null unless the body is a JSON object.
    template <class T>
    using OnParse = std::function<T(const Base::ValueMap*)>;
    template <class T>
    using OnNyxFinish = std::function<void(bool success, int code, const std::string& message, T result)>;

    /// False, having done nothing, when either function is empty.
    template <class T>
    static bool Parse(const FallbackRequest& req, const FallbackResponse* resp, const OnParse<T>& parser,
                      const OnNyxFinish<T>& callback) {
        if (!parser || !callback) {
            NYX_LOG(!parser ? "Fail parse HTTP response while convertor is null."
                            : "Not need parse HTTP response while callback is null.");
            return false;
        }
        const Outcome outcome = Read(req, resp);
        callback(outcome.Success, outcome.Code, outcome.Message,
                 parser(outcome.Body.IsMap() ? &outcome.Body.AsMap() : nullptr));
        return true;
    }

private:
    struct Outcome {
        bool Success;
        int Code;
        std::string Message;
        Base::Value Body;
    };

    static Outcome Read(const FallbackRequest& req, const FallbackResponse* resp);
};

} // namespace NYX
