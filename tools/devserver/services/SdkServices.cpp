/*
 * Registers the SDK's routes on the server and answers them from one State, which the handlers
 * share with the service object. Collector posts all go through Collect, and a Channel tells it
 * whether the body is signed and how to parse it. RequestDayLog opens a slot for an id and
 * announces its upload address through a switch; the PUT that follows fills the slot, and DayLog
 * reads it back. One mutex guards the records, switches, relocations and logs, and the getters
 * return copies made under it.
 */
#include "devserver/services/SdkServices.h"

#include "base/Exception.h"
#include "base/codec/Compression.h"
#include "base/codec/Json.h"
#include "base/codec/Url.h"
#include "base/crypto/Digest.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "base/text/Collation.h"
#include "base/text/Strings.h"

#include <algorithm>
#include <mutex>

namespace DevServer {
namespace {

constexpr int64_t TimeToLiveSeconds = 1800;
// The limit holds for each channel by itself, not for the three together.
constexpr ptrdiff_t MaxRecords = 10000;
constexpr size_t MaxDayLogSize = 64 << 20;
constexpr std::string_view DayLogPrefix = "/daylogs/";

Response Refusal(std::string_view reason, int status) {
    return Response::Json(Base::Json::Write(Base::ValueMap{{"success", false}, {"message", reason}}), status);
}

// A service that lives elsewhere is named with its own address and an empty path.
Response Locate(const Base::Url& self, const Base::OrderedMap<std::string, Base::Url>& elsewhere,
                const Request& request) {
    Base::ValueMap servers;
    for (const std::string& key : Base::Split(request.Field("services"), ',', Base::SplitOptions::RemoveEmpty)) {
        Base::ValueMap service;
        const Base::Url* moved = elsewhere.Find(key);
        const Base::Url& at = moved ? *moved : self;
        // The same address is written under three sets of names: "host", "host2" and "host3" are
        // equal, and for the key "gateway2" on this server each path is "/gateway2".
        for (const std::string set : {"", "2", "3"}) {
            service.Set("host" + set, at.Host);
            service.Set("https_port" + set, std::to_string(at.Port));
            service.Set("port" + set, std::to_string(at.Port));
            service.Set("path" + set, moved ? std::string() : "/" + key);
            service.Set("schema" + set, at.Scheme);
        }
        servers.Set(key, std::move(service));
    }
    return Response::Json(Base::Json::Write(Base::ValueMap{{"ttl", TimeToLiveSeconds}, {"servers", servers}}));
}

/// The values of the query, but for the signature itself, in the order of their names.
std::string SignedValues(const Request& request) {
    // The target starts at the path, so a made-up scheme and host turn it into a full URL that can
    // be parsed.
    Base::QueryPairs pairs = Base::Url::ParseQuery(Base::Url::Parse("http://host" + request.Target).Query);
    // The values are joined without names or separators, so the signer has to use the same order:
    // "b=2&sign=x&a=1" gives "12".
    std::ranges::sort(pairs, Base::CollatesBefore, &Base::QueryPairs::value_type::first);
    std::string text;
    for (const auto& [name, value] : pairs) {
        text += name == "sign" ? "" : value;
    }
    return text;
}

// Wraps the one object in a list, so that Collect can append the result of any reader in the same
// way.
Base::ValueList ReadReport(const std::string& body) {
    return {Base::Json::Parse(body).AsMap()};
}

Base::ValueList ReadBatch(const std::string& body) {
    return Base::Json::Parse(body).AsList();
}

// Each line is a JSON value of its own; empty lines, such as the one after a final newline, are
// skipped.
Base::ValueList ReadLines(const std::string& body) {
    Base::ValueList records;
    for (const std::string& line : Base::Split(body, '\n', Base::SplitOptions::RemoveEmpty)) {
        records.push_back(Base::Json::Parse(line));
    }
    return records;
}

} // namespace

struct SdkServices::State {
    // What differs between the collector's routes. Records needs Mutex, while the other fields
    // stay as they are initialised.
    struct Channel {
        const char* Path;
        bool SignsBody;
        Base::ValueList (*Read)(const std::string& body);
        Base::ValueList Records;
    };

    // The constructor sets these three before it adds the routes that use them, and nothing
    // changes them later, so Collect reads the key without the lock.
    std::string Url;
    std::string LogSecretKey;
    std::string LogFolder;

    std::mutex Mutex;
    Base::OrderedMap<std::string, Base::Url> Elsewhere;
    Base::ValueMap Switches;
    Base::ValueList DayLogRequests;
    // The presence of an id is what permits its upload; its text is empty until the upload comes.
    Base::OrderedMap<std::string, std::string> DayLogs;
    Channel Reports{"/collector/sdklog/upload", true, ReadReport};
    Channel KeySteps{"/collector/sdklog/batchupload", true, ReadBatch};
    Channel Statistics{"/collector/sdkstats/req", false, ReadLines};

    Response Collect(Channel& channel, const Request& request) {
        // The signature is the MD5 of the sorted query values, then the raw body where the channel
        // signs it, then the secret key.
        const std::string signedText = SignedValues(request) + (channel.SignsBody ? request.Body : "");
        if (request.Field("sign") != Base::Md5Hex(signedText + LogSecretKey)) {
            return Refusal("The signature is wrong.", 403);
        }
        // Parsing happens before the lock is taken and before Records is touched, so a body on
        // which the reader throws adds nothing.
        const Base::ValueList records = channel.Read(request.Body);
        const std::lock_guard lock(Mutex);
        Base::ValueList& all = channel.Records;
        all.insert(all.end(), records.begin(), records.end());
        // Drops from the front whatever exceeds the limit: 10003 records lose the first 3, while
        // 10000 or fewer give an empty range and lose none.
        all.erase(all.begin(), all.end() - std::min(std::ssize(all), MaxRecords));
        return Response::Json(R"({"success":true})");
    }

    Response StoreDayLog(const Request& request) {
        const std::string id = request.Path.substr(DayLogPrefix.size());
        const std::lock_guard lock(Mutex);
        std::string* log = DayLogs.Find(id);
        // The entry stays after an upload, so another PUT for the same id replaces the stored log.
        if (!log || request.Method != "PUT") {
            return Refusal("No such upload was asked for.", 403);
        }
        *log = Base::AsText(Base::Inflate(Base::AsBytes(request.Body), Base::DeflateFormat::Gzip, MaxDayLogSize));
        if (!LogFolder.empty()) {
            Base::File::WriteAtomic(Base::Path::SafeJoin(LogFolder, id + ".log"), *log);
        }
        return Response::Text("");
    }
};

SdkServices::SdkServices(Server& server, std::string logSecretKey, std::string logFolder)
    : m_State(std::make_shared<State>()) {
    m_State->Url = server.Url();
    m_State->LogSecretKey = std::move(logSecretKey);
    m_State->LogFolder = std::move(logFolder);

    server.Serve("*/.well-known/ok.txt", Response::Text("ok\n"));
    server.Route("/batchlocate", [state = m_State, self = Base::Url::Parse(server.Url())](const Request& request) {
        Base::OrderedMap<std::string, Base::Url> elsewhere;
        {
            // The map is copied under the lock, so the reply is built without holding it.
            const std::lock_guard lock(state->Mutex);
            elsewhere = state->Elsewhere;
        }
        return Locate(self, elsewhere, request);
    });
    server.Route("/sdkswitch", [state = m_State](const Request&) {
        const std::lock_guard lock(state->Mutex);
        return Response::Json(Base::Json::Write(Base::ValueMap{{"switch", state->Switches}}));
    });
    // The bare channel pointer stays valid because the handler also holds the State that contains
    // the channel.
    for (State::Channel* channel : {&m_State->Reports, &m_State->KeySteps, &m_State->Statistics}) {
        server.Route(channel->Path,
                     [state = m_State, channel](const Request& request) { return state->Collect(*channel, request); });
    }
    server.Route(std::string(DayLogPrefix) + "*", std::bind_front(&State::StoreDayLog, m_State));
}

void SdkServices::Relocate(std::string key, const std::string& url) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Elsewhere.Set(std::move(key), Base::Url::Parse(url));
}

void SdkServices::SetSwitch(std::string key, Base::Value value) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Switches.Set(std::move(key), std::move(value));
}

void SdkServices::RequestDayLog(const std::string& id, const std::string& date) {
    const std::lock_guard lock(m_State->Mutex);
    const std::string url = m_State->Url + std::string(DayLogPrefix) + Base::Url::Escape(id);
    // Asking again for the same id keeps a log that has already arrived, though the list of
    // requests still gains another entry.
    m_State->DayLogs.TryAdd(id, {});
    m_State->DayLogRequests.emplace_back(Base::ValueMap{{"id", id}, {"date", date}, {"upload_url", url}});
    // The value is JSON text inside the JSON of the switches. It is rewritten from the whole list,
    // so earlier requests stay announced.
    m_State->Switches.Set("enable_upload_logcache",
                          Base::Json::Write(Base::ValueMap{{"data", m_State->DayLogRequests}}));
}

Base::ValueList SdkServices::Reports() const {
    const std::lock_guard lock(m_State->Mutex);
    return m_State->Reports.Records;
}

Base::ValueList SdkServices::KeySteps() const {
    const std::lock_guard lock(m_State->Mutex);
    return m_State->KeySteps.Records;
}

Base::ValueList SdkServices::Statistics() const {
    const std::lock_guard lock(m_State->Mutex);
    return m_State->Statistics.Records;
}

// An id that was never asked for reads the same as one whose log has not arrived.
std::string SdkServices::DayLog(const std::string& id) const {
    const std::lock_guard lock(m_State->Mutex);
    const std::string* log = m_State->DayLogs.Find(id);
    return log ? *log : "";
}

} // namespace DevServer
