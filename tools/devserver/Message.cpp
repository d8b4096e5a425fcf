/*
 * Finds values in a request and builds ready-made responses. Both Error overloads go through
 * Object and then Json, so the JSON content type is set in one place.
 */
#include "devserver/Message.h"

#include "base/codec/Json.h"
#include "base/text/Strings.h"

#include <algorithm>

namespace DevServer {

std::string Request::Header(std::string_view name) const {
    // Names compare without case, and when a header is repeated the first one wins.
    const auto found =
        std::ranges::find_if(Headers, [&](const auto& header) { return Base::EqualsIgnoreCase(header.first, name); });
    return found != Headers.end() ? found->second : "";
}

std::string Request::Field(const std::string& name) const {
    if (const auto parameter = Parameters.find(name); parameter != Parameters.end()) {
        return parameter->second;
    }
    // A parameter wins over a part of the same name, even when its value is empty.
    const auto part = Parts.find(name);
    return part != Parts.end() ? part->second.Content : "";
}

Response Response::Text(std::string text, int status) {
    return {.Status = status, .ContentType = "text/plain; charset=utf-8", .Body = std::move(text)};
}

Response Response::Json(std::string json, int status) {
    return {.Status = status, .ContentType = "application/json", .Body = std::move(json)};
}

Response Response::Object(const Base::ValueMap& body, int status) {
    return Json(Base::Json::Write(body), status);
}

Response Response::Error(int status, Base::Value code, std::string_view message) {
    return Object({{"error_code", std::move(code)}, {"error_msg", message}}, status);
}

Response Response::Error(int status, std::string_view message) {
    // The status doubles as the code: Error(404, "Gone") answers 404 with error_code 404.
    return Error(status, status, message);
}

} // namespace DevServer
