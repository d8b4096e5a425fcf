// A line of the kept session file: what reads must be written back to a line that reads the same, and the file's
// escaping must undo itself for any text.
#include "../SdkFuzz.h"
#include "sdk/chat/ChatSessionStore.h"

#include <cstdlib>
#include <string>

namespace {

using NYX::Chat::ChatSessionStore;

using Fuzz::Require;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::SetUpSdk();
    const std::string line(reinterpret_cast<const char*>(data), size);
    Require(ChatSessionStore::Unescape(ChatSessionStore::Escape(line)) == line);
    const NYX::Chat::SessionRecord record = ChatSessionStore::DeserializeSessionInfo(line);
    if (!record.Success) {
        return 0;
    }
    const std::string written = ChatSessionStore::SerializeSessionInfo(record.Id, record.Info, record.Deleted);
    const NYX::Chat::SessionRecord again = ChatSessionStore::DeserializeSessionInfo(written);
    Require(again.Success && again.Id == record.Id && again.Deleted == record.Deleted &&
            again.Info.has_value() == record.Info.has_value());
    Require(ChatSessionStore::SerializeSessionInfo(again.Id, again.Info, again.Deleted) == written);
    return 0;
}
