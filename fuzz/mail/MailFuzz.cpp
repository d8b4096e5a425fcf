// The mail's readers: the kept cache file, once decrypted, the records that the server pushes and its answers' id
// and group lists. The first byte picks
// the reader; the rest is its input. Whatever reads must be written back to a form that reads the same.
#include "../SdkFuzz.h"
#include "base/Exception.h"
#include "base/codec/Json.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/services/mail/MailCacheFormat.h"
#include "sdk/services/mail/MailRecords.h"
#include "sdk/services/mail/SDKMailImplement.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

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

/// An answer of the mail service as the engine takes it: where the strict reader finds a list of whole numbers, the
/// ids are those numbers in order, and a list holding anything that is no number or numeric text is refused; the
/// group list keeps one text per element of a list, none otherwise.
void ServiceLists(const std::string& text) {
    const Base::Value tree = PlainJSON::Deserialize(text);
    const std::optional<Base::ValueMap> map = tree.IsMap() ? std::optional(tree.AsMap()) : std::nullopt;
    std::optional<SDKMailImplement::Ids> ids;
    bool refused = false;
    try {
        ids = SDKMailImplement::IdList(map, "nmids");
    } catch (const std::exception&) {
        refused = true;
    }
    const MailGroupList groups = MailGroupList::FromDictionary(map ? &*map : nullptr);
    const std::optional<Base::Value> strict = Base::Json::TryParse(text);
    if (!strict || !strict->IsMap()) {
        return;
    }
    if (const Base::Value* list = strict->Find("nmids"); list && list->IsList()) {
        std::vector<int64_t> whole;
        bool allWhole = true;
        bool someUnreadable = false;
        for (const Base::Value& id : list->AsList()) {
            allWhole = allWhole && id.IsInt();
            someUnreadable = someUnreadable || id.IsList() || id.IsMap();
            if (id.IsInt()) {
                whole.push_back(id.AsInt());
            }
        }
        Require(!allWhole || (!refused && ids == whole));
        Require(!someUnreadable || refused);
    } else {
        Require(!refused && !ids);
    }
    const Base::Value* listed = strict->Find("mail_group_list");
    Require(groups.List.size() == (listed && listed->IsList() ? listed->AsList().size() : 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr Fuzz::Reader Readers[] = {CacheFile, PushedRecords, ServiceLists};
    return Fuzz::RunPicked(data, size, Readers);
}
