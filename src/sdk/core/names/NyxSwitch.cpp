#include "sdk/core/names/NyxSwitch.h"

#include "base/codec/Json.h"
#include "base/text/Strings.h"
#include "platform/engine/Guarded.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/RunState.h"

namespace NYX {
namespace {

struct State {
    std::optional<Base::ValueMap> Table;
    Base::StringMap<bool> Answers;
};

Engine::Guarded<State>& Switches() {
    static RunState<Engine::Guarded<State>> s_State;
    return *s_State;
}

/// Throws InvalidCastException unless it is a text.
std::optional<bool> LogSwitch(const Base::ValueMap& table, std::string_view key) {
    const Base::Value* value = table.Find(key);
    return value && !value->IsNull() ? std::optional(Base::ToLower(value->AsText()) == "true") : std::nullopt;
}

UploadLogCacheData ReadUploadRequest(const Base::Value& record) {
    const auto member = [&](std::string_view name) {
        const Base::Value& value = Base::Json::MemberIgnoreCase(record, name);
        if (!record.IsMap() || value.IsList() || value.IsMap()) {
            throw Base::FormatException("A request for a log file is malformed.");
        }
        return value.IsNull() ? std::nullopt : std::optional(Base::ToText(value));
    };
    return {member("id").value_or(""), member("date").value_or(""), member("upload_url")};
}

void InitLogConfig(const Base::ValueMap& table) {
    if (const auto on = LogSwitch(table, "enable_log")) {
        UploadLogUtil::Instance().IsEnableLog = *on;
    }
    if (const auto on = LogSwitch(table, "enable_batchlog")) {
        UploadLogUtil::Instance().IsEnableBatchLog = *on;
    }
    if (const auto on = LogSwitch(table, "enable_collectlog")) {
        LogUtil::SetCollectLogEnable(*on);
    }
    if (const Base::Value* requests = table.Find("enable_upload_logcache")) {
        LogUtil::UploadLogCache(NyxSwitch::ReadUploadRequests(*requests)).Forget();
    }
    LogUtil::AddNativeLog();
    GlobalUtil::sIsWebsocketChat = true;
}

} // namespace

std::vector<UploadLogCacheData> NyxSwitch::ReadUploadRequests(const Base::Value& text) {
    std::vector<UploadLogCacheData> requests;
    const Base::Value root = text.IsText() ? PlainJSON::Deserialize(text.AsText()) : Base::Value();
    if (const Base::Value& data = root["data"]; data.IsList()) {
        for (const Base::Value& record : data.AsList()) {
            requests.push_back(ReadUploadRequest(record));
        }
    }
    return requests;
}

bool NyxSwitch::ReadSwitch(const Base::Value& value, bool defaultValue) {
    return value.IsNull() ? defaultValue : Base::ToLower(Base::ToText(value)) == "true";
}

void NyxSwitch::UpdateSwitchFromServer(const Base::ValueMap* table) {
    bool taken = false;
    Switches().Edit([&](State& state) {
        taken = table && !state.Table;
        if (taken) {
            state.Table = *table;
        }
    });
    try {
        if (taken) {
            InitLogConfig(*table);
        }
    } catch (const std::exception& error) {
        NYX_LOG("update switch from server, failed.{0}", Base::Describe(error));
    }
}

bool NyxSwitch::HasSwitch(std::string_view key) {
    return Switches().Read([&](const State& state) { return state.Table && state.Table->Contains(key); });
}

bool NyxSwitch::GetSwitch(std::string_view key, bool defaultValue) {
    bool result = defaultValue;
    bool cached = false;
    std::string text;
    Switches().Edit([&](State& state) {
        const std::string name(key);
        if (const auto answer = state.Answers.find(name); answer != state.Answers.end()) {
            result = answer->second;
            cached = true;
        } else if (const Base::Value* value = state.Table ? state.Table->Find(key) : nullptr) {
            text = Base::ToLower(Base::ToText(*value));
            result = ReadSwitch(*value, defaultValue);
            state.Answers.emplace(name, result);
        }
    });
    if (const LogUtil* log = LogUtil::I(); log && !cached) {
        log->Log(Base::Format("getSwitch with key={0} , value={1} , result={2}", key, text, result), Tag);
    }
    return result;
}

} // namespace NYX
