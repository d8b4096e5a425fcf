// The GM service's answer to a command. The first line is the server's number; the rest is the answer.
#include "../Fuzz.h"
#include "base/Exception.h"
#include "base/codec/Json.h"
#include "base/text/Parse.h"
#include "base/text/Utf.h"
#include "devtools/gm/GMViaKelvo.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

using Fuzz::Require;

/// What the answer's entry for `serverId` holds in a reply written to carry `message` beside other servers' entries.
std::string CarriedReply(const std::string& message, int32_t serverId) {
    Base::ValueMap error;
    error.Set("msg", Base::Value(message));
    Base::ValueMap mine;
    mine.Set("serverId", Base::Value(int64_t{serverId}));
    mine.Set("error", Base::Value(std::move(error)));
    Base::ValueMap other;
    other.Set("serverId", Base::Value(int64_t{serverId} + 1));
    other.Set("error", Base::Value(Base::ValueMap{}));
    Base::ValueList data;
    data.push_back(Base::Value(std::move(other)));
    data.push_back(Base::Value(std::move(mine)));
    Base::ValueMap reply;
    reply.Set("data", Base::Value(std::move(data)));
    return Base::Json::Write(Base::Value(std::move(reply)));
}

} // namespace

/// An answer either reads or is refused with a format error, exactly when it is no object with a "data" list; and
/// any message the service sends back must come out as it went in.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t end = std::min(input.find('\n'), input.size());
    const int32_t serverId = Base::TryParse<int32_t>(input.substr(0, end)).value_or(1);
    const std::string answer = input.substr(std::min(end + 1, input.size()));

    const std::optional<Base::Value> strict = Base::Json::TryParse(answer);
    const bool readable = strict && strict->IsMap() && strict->Find("data") && strict->Find("data")->IsList();
    try {
        const std::string message = Q9::GMViaKelvo::ReadResult(answer, serverId);
        Require(readable);
        Require(message.empty() || Base::IsValidUtf8(message));
    } catch (const Base::FormatException&) {
        Require(!readable);
    }
    if (Base::IsValidUtf8(answer)) {
        Require(Q9::GMViaKelvo::ReadResult(CarriedReply(answer, serverId), serverId) == answer);
    }
    return 0;
}
