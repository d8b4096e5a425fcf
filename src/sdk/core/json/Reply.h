#pragma once

#include "base/Value.h"
#include "sdk/core/Codes.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace NYX {

/// Makes a record of a JSON object, which is null where something else stood; nothing when it makes no record.
template <class T>
using OnParse = std::function<std::optional<T>(const Base::ValueMap*)>;

/// A list of records, filled from a JSON array.
template <class T>
class ListObject : public std::vector<T> {
public:
    ListObject() = default;
    ListObject(const Base::ValueMap* dict, std::string_view arrayKey, const OnParse<T>& parser) {
        Set(dict, arrayKey, parser);
    }

    /// Appends what the parser makes of each element; nothing when the member is no array.
    ListObject& Set(const Base::ValueMap* dict, std::string_view arrayKey, const OnParse<T>& parser) {
        const Base::Value* array = dict ? dict->Find(arrayKey) : nullptr;
        if (!parser || !array || !array->IsList()) {
            return *this;
        }
        for (const Base::Value& element : array->AsList()) {
            if (std::optional<T> record = parser(element.IsMap() ? &element.AsMap() : nullptr)) {
                this->push_back(std::move(*record));
            }
        }
        return *this;
    }

    ListObject& Set(std::vector<T> list) {
        for (T& element : list) {
            this->push_back(std::move(element));
        }
        return *this;
    }
};

/// The share of a Reply that does not depend on its data.
struct ReplyStatus {
    /// Whether the transport delivered a reply, whatever it says.
    bool Replied = false;
    int ErrorCode = Codes::CODE_FAIL;
    std::string ErrorMsg;

    [[nodiscard]] static ReplyStatus Read(bool success, const std::string& message, const Base::ValueMap* data);
};

/// The outcome of one service request.
template <class T>
struct Reply : ReplyStatus {
    std::optional<T> Data;

    Reply() = default;
    Reply(bool replied, int errorCode, std::string errorMsg) : ReplyStatus{replied, errorCode, std::move(errorMsg)} {}

    Reply& SetData(T data) {
        Data = std::move(data);
        return *this;
    }

    /// The parser runs only for a request that succeeded with a body that has members but no "error_code".
    [[nodiscard]] static Reply Parse(bool success, const std::string& message, const Base::ValueMap* data,
                                     const OnParse<T>& parser) {
        ReplyStatus status = Read(success, message, data);
        Reply reply(status.Replied, status.ErrorCode, std::move(status.ErrorMsg));
        if (reply.ErrorCode == Codes::CODE_SUCCEED && parser) {
            reply.Data = parser(data);
        }
        return reply;
    }
};

/// A code, a message and data.
template <class TC, class T>
class Result {
public:
    TC Code;
    std::string Message;

    Result(TC code, T data) : Result(std::move(code), {}, std::move(data)) {}
    Result(TC code, std::string message, T data)
        : Code(std::move(code)), Message(std::move(message)), m_Data(std::move(data)) {}

    void SetData(T data) { m_Data = std::move(data); }
    [[nodiscard]] const T& GetData() const noexcept { return m_Data; }

private:
    T m_Data;
};

} // namespace NYX
