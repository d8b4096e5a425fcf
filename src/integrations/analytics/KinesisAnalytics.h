#pragma once

#include "net/proto/IMessage.h"

#include <string_view>

namespace KVN {

/// Delivers records to the cloud data stream, with RecordUploader's queue, cache and retries. Main thread.
class KinesisAnalytics {
public:
    /// Creates the client from KinesisConfig and begins to send what earlier runs have left.
    static void Init(bool debugMode);
    /// `name` is the event's and `parameterName` the stream's. Leave the record alone afterwards. Without a client it
    /// is dropped.
    static void TraceEvent(std::string_view name, std::string_view parameterName, MessagePtr msg);
    /// Whether no record waits in memory or is being sent, so that quitting now loses none.
    [[nodiscard]] static bool Idle();
    /// Whether a record is being sent, its answer still to come.
    [[nodiscard]] static bool Sending();
};

} // namespace KVN
