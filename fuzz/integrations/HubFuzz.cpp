// The hub's readers of outside data: the local entrance file, the gateway's entrance answer and the file service's
// answer to an upload. The first byte picks the reader; the rest is its input.
#include "../SdkFuzz.h"
#include "base/Exception.h"
#include "base/codec/Json.h"
#include "integrations/files/FileServer.h"
#include "integrations/hub/Entrance.h"
#include "sdk/account/EntranceResult.h"
#include "sdk/core/json/PlainJSON.h"

#include <optional>
#include <string>

namespace {

using Fuzz::Require;
using KVN::Entrance;
using KVN::FileServer;

/// A local file either gives a record or is refused with the engine's own error, never another failure.
void LocalEntrance(const std::string& text) {
    try {
        Require(Entrance::ReadLocalEntrance(text) != nullptr);
        Require(Base::Json::TryParse(text).has_value());
    } catch (const Base::Exception&) {
    }
}

/// The gateway's answer, read as the session reads it: a member of the wrong kind is refused with the engine's error.
void EntranceAnswer(const std::string& text) {
    try {
        (void)NYX::EntranceResult::From(NYX::PlainJSON::Deserialize(text));
    } catch (const Base::Exception&) {
    }
}

/// Where the strict reader finds the visit URL's object, the answer must give its text, or empty for another kind;
/// where it finds no such object, no URL.
void UploadAnswer(const std::string& text) {
    const std::optional<std::string> url = FileServer::ReadVisitUrl(text);
    const std::optional<Base::Value> strict = Base::Json::TryParse(text);
    if (!strict) {
        return;
    }
    const Base::Value& en = (*strict)["result"]["en"];
    if (!en.IsMap()) {
        Require(!url);
        return;
    }
    const Base::Value& visit = en["visit_url"];
    Require(url == (visit.IsText() ? visit.AsText() : std::string()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr Fuzz::Reader Readers[] = {LocalEntrance, EntranceAnswer, UploadAnswer};
    return Fuzz::RunPicked(data, size, Readers);
}
