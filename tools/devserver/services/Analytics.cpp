#include "devserver/services/Analytics.h"

#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/crypto/Digest.h"

#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace DevServer {
namespace {

std::optional<Analytics::StreamRecord> StreamRecordOf(const Request& request) {
    const std::string stream = request.Field("stream");
    const std::string key = request.Field("key");
    if (request.Method != "POST" || stream.empty() || key.empty()) {
        return std::nullopt;
    }
    return Analytics::StreamRecord{stream, key, key.substr(key.find('-') + 1), request.Body};
}

Analytics::LogRecord LogRecordOf(const Request& request) {
    const size_t start = request.Path.find('/', 1) + 1;
    Analytics::LogRecord record{request.Path.substr(start, request.Path.rfind('/') - start),
                                {request.Parameters.begin(), request.Parameters.end()}};
    record.Fields.erase("APIVersion");
    return record;
}

} // namespace

struct Analytics::State {
    std::mutex Mutex;
    std::deque<StreamRecord> Stream;
    std::deque<LogRecord> Log;
    Base::OrderedMap<std::string, int64_t> Counts;
    int64_t Sequence = 0;
    /// Every record that arrived, in the order of its first arrival, and where each identity stands in it.
    struct Arrival {
        std::string Table;
        std::string Identity;
        int64_t Times = 0;
    };
    std::vector<Arrival> Arrivals;
    std::unordered_map<std::string, size_t> ArrivalOf;
    int64_t Untold = 0;

    Response Put(const Request& request) {
        if (request.Header("X-Identity-Pool").empty()) {
            return Response::Text("No credentials.", 403);
        }
        std::optional<StreamRecord> record = StreamRecordOf(request);
        if (!record) {
            return Response::Text("A record needs a stream and a partition key.", 400);
        }
        std::string identity = IdentityOf(*record);
        const std::string event = record->Event;
        return Response::Text(std::to_string(Keep(Stream, std::move(*record), event, std::move(identity))));
    }

    Response Track(const Request& request) {
        if (request.Field("APIVersion") != "0.6.0") {
            return Response::Text("Unknown APIVersion.", 400);
        }
        const LogRecord record = LogRecordOf(request);
        std::string identity = IdentityOf(record);
        Keep(Log, record, record.Logstore, std::move(identity));
        return Response::Text("");
    }

    Response Summary() {
        const std::lock_guard lock(Mutex);
        Base::ValueMap counts;
        for (const auto& [table, count] : Counts) {
            counts.Set(table, count);
        }
        return Response::Json(Base::Json::Write(counts));
    }

    Response Listed() {
        const std::lock_guard lock(Mutex);
        Base::ValueList records;
        records.reserve(Arrivals.size());
        for (const Arrival& arrival : Arrivals) {
            records.push_back(
                Base::ValueMap{{"table", arrival.Table}, {"record", arrival.Identity}, {"count", arrival.Times}});
        }
        return Response::Json(Base::Json::Write(Base::ValueMap{{"records", std::move(records)}, {"untold", Untold}}));
    }

    template <class Record>
    int64_t Keep(std::deque<Record>& records, Record record, const std::string& table, std::string identity) {
        const std::lock_guard lock(Mutex);
        if (records.size() == MaxKept) {
            records.pop_front();
        }
        records.push_back(std::move(record));
        ++Counts[table];
        if (const auto known = ArrivalOf.find(identity); known != ArrivalOf.end()) {
            ++Arrivals[known->second].Times;
        } else if (Arrivals.size() < MaxIdentities) {
            ArrivalOf.emplace(identity, Arrivals.size());
            Arrivals.push_back({table, std::move(identity), 1});
        } else {
            ++Untold;
        }
        return ++Sequence;
    }
};

Analytics::Analytics(Server& server) : m_State(std::make_shared<State>()) {
    server.Route(StreamRoute, [state = m_State](const Request& request) { return state->Put(request); });
    server.Route(LogRoute, [state = m_State](const Request& request) { return state->Track(request); });
    server.Route("/analytics", [state = m_State](const Request&) { return state->Summary(); });
    server.Route("/analytics/records", [state = m_State](const Request&) { return state->Listed(); });
}

std::optional<std::string> Analytics::IdentityOf(const Request& request) {
    if (Server::Matches(StreamRoute, request.Path)) {
        const std::optional<StreamRecord> record = StreamRecordOf(request);
        return record ? std::optional(IdentityOf(*record)) : std::nullopt;
    }
    if (Server::Matches(LogRoute, request.Path) && request.Field("APIVersion") == "0.6.0") {
        return IdentityOf(LogRecordOf(request));
    }
    return std::nullopt;
}

std::string Analytics::IdentityOf(const StreamRecord& record) {
    return Base::ToHex(Base::Sha256(Base::AsBytes(record.Data)));
}

std::string Analytics::IdentityOf(const LogRecord& record) {
    std::string fields;
    for (const auto& [name, value] : record.Fields) {
        fields += name + "=" + value + "\n";
    }
    return Base::ToHex(Base::Sha256(Base::AsBytes(fields)));
}

std::map<std::string, int64_t> Analytics::Arrived() const {
    const std::lock_guard lock(m_State->Mutex);
    std::map<std::string, int64_t> arrived;
    for (const State::Arrival& arrival : m_State->Arrivals) {
        arrived.emplace(arrival.Identity, arrival.Times);
    }
    return arrived;
}

std::vector<Analytics::StreamRecord> Analytics::StreamRecords() const {
    const std::lock_guard lock(m_State->Mutex);
    return {m_State->Stream.begin(), m_State->Stream.end()};
}

std::vector<Analytics::LogRecord> Analytics::LogRecords() const {
    const std::lock_guard lock(m_State->Mutex);
    return {m_State->Log.begin(), m_State->Log.end()};
}

} // namespace DevServer
