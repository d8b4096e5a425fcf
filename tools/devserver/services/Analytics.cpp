#include "devserver/services/Analytics.h"

#include "base/codec/Json.h"

#include <deque>
#include <mutex>

namespace DevServer {

struct Analytics::State {
    std::mutex Mutex;
    std::deque<StreamRecord> Stream;
    std::deque<LogRecord> Log;
    Base::OrderedMap<std::string, int64_t> Counts;
    int64_t Sequence = 0;

    Response Put(const Request& request) {
        if (request.Header("X-Identity-Pool").empty()) {
            return Response::Text("No credentials.", 403);
        }
        const std::string stream = request.Field("stream");
        const std::string key = request.Field("key");
        if (request.Method != "POST" || stream.empty() || key.empty()) {
            return Response::Text("A record needs a stream and a partition key.", 400);
        }
        const std::string event = key.substr(key.find('-') + 1);
        return Response::Text(std::to_string(Keep(Stream, {stream, key, event, request.Body}, event)));
    }

    Response Track(const Request& request) {
        if (request.Field("APIVersion") != "0.6.0") {
            return Response::Text("Unknown APIVersion.", 400);
        }
        const size_t start = request.Path.find('/', 1) + 1;
        LogRecord record{request.Path.substr(start, request.Path.rfind('/') - start),
                         {request.Parameters.begin(), request.Parameters.end()}};
        record.Fields.erase("APIVersion");
        Keep(Log, record, record.Logstore);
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

    template <class Record>
    int64_t Keep(std::deque<Record>& records, Record record, const std::string& table) {
        const std::lock_guard lock(Mutex);
        if (records.size() == MaxKept) {
            records.pop_front();
        }
        records.push_back(std::move(record));
        ++Counts[table];
        return ++Sequence;
    }
};

Analytics::Analytics(Server& server) : m_State(std::make_shared<State>()) {
    server.Route(StreamRoute, [state = m_State](const Request& request) { return state->Put(request); });
    server.Route(LogRoute, [state = m_State](const Request& request) { return state->Track(request); });
    server.Route("/analytics", [state = m_State](const Request&) { return state->Summary(); });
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
