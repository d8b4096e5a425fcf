// The mail's readers: the kept cache file, once decrypted, and the records that the server pushes. The first byte picks
// the reader; the rest is its input. Whatever reads must be written back to a form that reads the same.
#include "../SdkFuzz.h"
#include "base/Exception.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/services/mail/MailCacheFormat.h"
#include "sdk/services/mail/MailRecords.h"

#include <cstdlib>
#include <string>

namespace {

using namespace NYX;

using Fuzz::Require;

void CacheFile(const std::string& text) {
    MailCacheManager::StoredObject read;
    try {
        read = MailCacheFormat::Read(text);
    } catch (const Base::InvalidDataException&) {
        return;
    }
    const std::string written = MailCacheFormat::Write(read);
    Require(MailCacheFormat::Write(MailCacheFormat::Read(written)) == written);
}

template <class Record>
void Pushed(const Base::Value& json) {
    Base::Value written;
    try {
        written = Record::FromJson(json).ToJson();
    } catch (const Base::Exception&) { // A record of the wrong shape is the server's fault, and is dropped.
        return;
    }
    Require(Record::FromJson(written).ToJson() == written);
}

void PushedRecords(const std::string& text) {
    const Base::Value json = PlainJSON::Deserialize(text);
    Pushed<InnerHead>(json);
    Pushed<InnerBase>(json);
    Pushed<InnerBriefInfo>(json);
    Pushed<InnerMailContentInfo>(json);
    Pushed<LostMail>(json);
    Pushed<MailStatusChangeNotification>(json);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr Fuzz::Reader Readers[] = {CacheFile, PushedRecords};
    return Fuzz::RunPicked(data, size, Readers);
}
