#include "sdk/core/json/Reply.h"

#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/json/ServerCode.h"

namespace NYX {

ReplyStatus ReplyStatus::Read(bool success, const std::string& message, const Base::ValueMap* data) {
    ReplyStatus status{.Replied = success, .ErrorMsg = message};
    if (!data || data->empty()) {
        return status;
    }
    status.ErrorMsg += " serverError=" + PlainJSON::SafeGetString(data, data->Contains("err") ? "err" : "error_msg");
    if (const std::string code = PlainJSON::SafeGetString(data, "error_code"); !Base::IsBlank(code)) {
        status.ErrorCode = CommonUtil::ConvertServerCode(Base::TryParse<int>(code).value_or(0));
    } else if (success) {
        status.ErrorCode = Codes::CODE_SUCCEED;
    }
    return status;
}

} // namespace NYX
