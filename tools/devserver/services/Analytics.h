#pragma once

#include "devserver/Server.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace DevServer {

/// The two homes of analytics records: the cloud stream and the log service's web tracking. Each keeps its latest
/// records in memory, and "/analytics" counts what has arrived, by table. "/analytics/records" lists each record that
/// arrived by its identity, with how many times it came, so that a check can tell a record lost from one sent twice.
/// Any thread; the routes outlive this object.
class Analytics {
public:
    /// The routes' patterns, for Server::Inject and Server::Requests.
    static constexpr const char* StreamRoute = "/stream/put";
    static constexpr const char* LogRoute = "/logstores/*/track";
    static constexpr size_t MaxKept = 10'000;
    /// How many identities "/analytics/records" tells apart; later ones are only counted, as "untold".
    static constexpr size_t MaxIdentities = 200'000;

    struct StreamRecord {
        std::string Stream;
        std::string PartitionKey;
        /// What follows the key's hyphen, such as "pb_user_click".
        std::string Event;
        std::string Data;
    };

    struct LogRecord {
        std::string Logstore;
        std::map<std::string, std::string> Fields;
    };

    /// A record's identity: for the stream, the SHA-256 of its bytes, which are those its cache file keeps while it
    /// waits on the device; for the log service, the SHA-256 of its fields, each "name=value" and a line feed, in name
    /// order. Each record of a device differs from the others in its kind's sequence and its time, so two arrivals with
    /// one identity are one record sent twice.
    [[nodiscard]] static std::string IdentityOf(const StreamRecord& record);
    /// The identity of the record that a request to one of the routes carries; none for any other request.
    [[nodiscard]] static std::optional<std::string> IdentityOf(const Request& request);
    [[nodiscard]] static std::string IdentityOf(const LogRecord& record);

    explicit Analytics(Server& server);

    /// Each record that arrived, by its identity, with how many times it came.
    [[nodiscard]] std::map<std::string, int64_t> Arrived() const;

    /// Both oldest first.
    [[nodiscard]] std::vector<StreamRecord> StreamRecords() const;
    [[nodiscard]] std::vector<LogRecord> LogRecords() const;

private:
    struct State;
    std::shared_ptr<State> m_State;
};

} // namespace DevServer
