#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace KVN {

class NetConnector;

/// Holds the one connector, whatever name it is asked for by, and drives the dispatch of messages. Main thread.
class NetMgr {
public:
    /// From now on the connector is disconnected when the application quits.
    static void Init();
    /// Once per frame.
    static void FixedUpdate();

    /// Disconnects and replaces the one held so far.
    static std::shared_ptr<NetConnector> CreateConnector(std::string name);
    static void DestroyConnector(std::string_view name);
    static void DestroyConnectorAll();
    [[nodiscard]] static std::shared_ptr<NetConnector> GetConnector(std::string_view name);
};

} // namespace KVN
