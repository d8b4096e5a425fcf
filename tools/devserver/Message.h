#pragma once

#include "base/Value.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace DevServer {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

/// One part of a multipart form.
struct FormPart {
    std::string FileName;
    std::string ContentType;
    std::string Content;
};

struct Request {
    std::string Method;
    /// Decoded, without the query.
    std::string Path;
    /// The path and query as they were sent.
    std::string Target;
    HeaderList Headers;
    /// From the query and from a URL-encoded form.
    std::multimap<std::string, std::string> Parameters;
    std::multimap<std::string, FormPart> Parts;
    /// Empty for a multipart form.
    std::string Body;

    /// Each is empty when absent.
    [[nodiscard]] std::string Header(std::string_view name) const;
    /// A parameter, or else the content of a part.
    [[nodiscard]] std::string Field(const std::string& name) const;
};

struct Response {
    int Status = 200;
    std::string ContentType = "application/octet-stream";
    HeaderList Headers;
    std::string Body;
    /// Streamed in place of the body when set.
    std::filesystem::path File;

    [[nodiscard]] static Response Text(std::string text, int status = 200);
    [[nodiscard]] static Response Json(std::string json, int status = 200);
    /// The object as JSON.
    [[nodiscard]] static Response Object(const Base::ValueMap& body, int status = 200);
    /// The services' refusal: {"error_code": code, "error_msg": message} with the status, which is the code unless
    /// another is named.
    [[nodiscard]] static Response Error(int status, Base::Value code, std::string_view message);
    [[nodiscard]] static Response Error(int status, std::string_view message);
};

} // namespace DevServer
