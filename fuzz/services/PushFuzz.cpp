// A push message as the Firebase and the Huawei wrappers hand it over. The first byte picks the channel; the rest is
// the message.
#include "../SdkFuzz.h"
#include "base/codec/Json.h"
#include "base/text/Strings.h"
#include "base/text/Utf.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/services/push/PushChannels.h"

#include <string>

namespace {

using namespace NYX;

using Fuzz::Require;

/// A message whose members the handlers got must be read back from its written form to one that writes the same (a
/// whole double is written as an integer). The wrappers hand over Java strings, which are always valid UTF-8.
void RequireRoundTrip(const std::string& text, const Base::Value& message) {
    if (message.IsMap() && Base::IsValidUtf8(text)) {
        const std::string written = PlainJSON::Serialize(message);
        const Push::PushMessageReceivedEventArgs again = Push::ReadFirebaseMessage(written);
        Require(again.Message.IsMap() && PlainJSON::Serialize(again.Message) == written);
    }
}

/// Whatever the strict reader takes for an object must reach the handlers as that object, and nothing else as a map.
void RequireAgreement(const std::string& text, const Base::Value& message) {
    if (Base::IsBlank(text)) {
        return;
    }
    if (const std::optional<Base::Value> strict = Base::Json::TryParse(text); strict && strict->IsMap()) {
        Require(Fuzz::SameValue(message, *strict));
    }
    if (message.IsMap()) {
        Require(Fuzz::SameValue(PlainJSON::Deserialize(text), message));
    }
}

/// Only the members of an object, or no message.
void Firebase(const std::string& text) {
    const Push::PushMessageReceivedEventArgs args = Push::ReadFirebaseMessage(text);
    Require(args.Message.IsNull() || args.Message.IsMap());
    Require(!Base::IsBlank(text) || args.Message.IsNull());
    RequireAgreement(text, args.Message);
    RequireRoundTrip(text, args.Message);
}

/// The members of an object, else the text itself, which no message loses.
void Huawei(const std::string& text) {
    const Push::PushMessageReceivedEventArgs args = Push::ReadHuaweiMessage(text);
    Require(Push::ReadHuaweiMessage(std::nullopt).Message.IsNull());
    if (Base::IsBlank(text)) {
        Require(args.Message.IsNull());
        return;
    }
    Require(args.Message.IsMap() || (args.Message.IsText() && args.Message.AsText() == text));
    Require(args.Message.IsMap() == Push::ReadFirebaseMessage(text).Message.IsMap());
    RequireAgreement(text, args.Message);
    RequireRoundTrip(text, args.Message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr Fuzz::Reader Readers[] = {Firebase, Huawei};
    return Fuzz::RunPicked(data, size, Readers);
}
