#pragma once

#include "content/streaming/RetrieveTypes.h"
#include "core/settings/ProjectSettings.h"
#include "core/values/SerializableDictionary.h"

#include <string>

namespace KVN {

/// How a group is requested at start-up.
struct RetrieveSetting {
    ResourceManagement::RetrieveTiming retrieveTiming{};
    ResourceManagement::RetrieveType retrieveType{};
    /// Smaller is more urgent.
    uint32_t priority = 0;
};

using StreamingGroups = SerializableDictionary<std::string, RetrieveSetting>;

/// Marks a value as the name of a streaming group, for tools.
struct StreamingGroupNameAttribute {};

class StreamingSettings final : public Settings::KVNProjectSetting<StreamingSettings> {
public:
    /// The group made of the bundles that are updated during play.
    std::string hotfixGroup = "__Auto_Streaming__";
    /// The timing of that group.
    ResourceManagement::RetrieveTiming defaultRetrieveTiming = ResourceManagement::RetrieveTiming::AnyTime;
    /// The most background groups that download at once.
    int streamingThreshold = 4;
    /// Requested at start-up, in this order.
    StreamingGroups streamingGroups;

    static void RegisterType();
};

} // namespace KVN
