#pragma once

#include "integrations/analytics/SLSConfig.h"
#include "net/proto/IMessage.h"

#include <string>

namespace KVN {

/// Delivers records to the log service's web tracking, with RecordUploader's queue, cache and retries. It is there for
/// game code, and does nothing unless SLSConfig enables it. Main thread.
class SLSAnalytics {
public:
    /// A second call reads the settings again and leaves the cache as it is.
    static void Init(bool debug);
    /// The record must have a text form (ITextForm). `parameterName` stays with it in the cache, but is not sent.
    static void TraceEvent(std::string logstore, std::string parameterName, MessagePtr msg);
    /// Whether no record waits in memory or is being sent, so that quitting now loses none.
    [[nodiscard]] static bool Idle();
    /// Whether a record is being sent, its answer still to come.
    [[nodiscard]] static bool Sending();

    [[nodiscard]] static bool Debug();
    [[nodiscard]] static std::string ProjectName();
    [[nodiscard]] static std::string ServiceAddr();
    [[nodiscard]] static Engine::Ref<SLSConfig> Config();
};

} // namespace KVN
