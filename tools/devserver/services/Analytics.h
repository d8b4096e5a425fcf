#pragma once

#include "devserver/Server.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace DevServer {

/// The two homes of analytics records: the cloud stream and the log service's web tracking. Each keeps its latest
/// records in memory, and "/analytics" counts what has arrived, by table. Any thread; the routes outlive this object.
class Analytics {
public:
    /// The routes' patterns, for Server::Inject and Server::Requests.
    static constexpr const char* StreamRoute = "/stream/put";
    static constexpr const char* LogRoute = "/logstores/*/track";
    static constexpr size_t MaxKept = 10'000;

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

    explicit Analytics(Server& server);

    /// Both oldest first.
    [[nodiscard]] std::vector<StreamRecord> StreamRecords() const;
    [[nodiscard]] std::vector<LogRecord> LogRecords() const;

private:
    struct State;
    std::shared_ptr<State> m_State;
};

} // namespace DevServer
