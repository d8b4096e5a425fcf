#include "sdk/core/support/SDKDiagnose.h"

#include "base/crypto/Random.h"
#include "base/text/Strings.h"
#include "platform/java/Proxy.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/names/Names.h"
#include "sdk/core/native/CurrentActivity.h"

#include <algorithm>
#include <limits>

namespace NYX {
namespace {

using Items = DiagnoseConfig::Items;

Base::Value ToList(const Items& items) {
    Base::ValueList list;
    for (const Base::ValueMap& item : items) {
        list.emplace_back(item);
    }
    return list;
}

std::optional<Items> ToItems(const Base::Value& list) {
    if (!list.IsList() || !std::ranges::all_of(list.AsList(), &Base::Value::IsMap)) {
        return std::nullopt;
    }
    Items items;
    for (const Base::Value& item : list.AsList()) {
        items.emplace_back(item.AsMap());
    }
    return items;
}

std::string ToJson(const Base::ValueMap& record) {
    return PlainJSON::Serialize(record);
}

bool AnswersPings(std::string_view address) {
    return address.starts_with("http") && !Base::Contains(address, "/nyx/collector") &&
           !Base::Contains(address, "pf-chat-");
}

Items ServicePings() {
    const auto services = Names::SharedInstance().GetUsingServers();
    if (!services) {
        return {};
    }
    const auto& app = SDKContext::Instance().appInfo;
    const std::string ping = "/ping?client_id=" + (app ? app->ClientId() : std::string());
    Items items;
    for (const auto& [name, addresses] : *services) {
        if (!addresses.empty() && AnswersPings(addresses.front())) {
            items.emplace_back().SetTitle(name).SetValue(addresses.front() + ping);
        }
    }
    return items;
}

Java::Object ExecuteListener(std::shared_ptr<Diagnose> diagnose) {
    using Java::Object;
    const auto execute = [diagnose](Object /*context*/, Object /*config*/, Object /*manager*/, Object sink) {
        diagnose->OnExecute([sink](const DiagnoseResult& result) {
            if (sink) {
                sink.Call("onDiagnoseResultUpdate", Java::New("com.nyx.aics.diagnose.Result", ToJson(result)));
            }
        });
    };
    return Java::Listener("com.nyx.aics.diagnose.listener.OnExecuteCSharpDiagnose", "onExecuteDiagnose", execute);
}

} // namespace

SDKDiagnose& SDKDiagnose::Instance() {
    static Base::Immortal<SDKDiagnose> s_Instance;
    return *s_Instance;
}

template <class Result, class... Args>
Result SDKDiagnose::CallManager(std::string_view method, const Args&... arguments) {
    try {
        if (!m_Manager) {
            m_Manager = Java::Class("com.nyx.aics.diagnose.AICSDiagnoseManager");
        }
    } catch (const std::exception& error) {
        NYX_LOG("Exception get android diagnose sdk instance.{0}", Base::Describe(error));
        return {};
    }
    return m_Manager.CallStatic<Result>(method, arguments...);
}

bool SDKDiagnose::AddDiagnose(const std::shared_ptr<Diagnose>& diagnose) {
    if (!diagnose) {
        return false;
    }
    if (std::ranges::find(m_Diagnoses, diagnose) != m_Diagnoses.end()) {
        NYX_LOG("Fail add diagnose while diagnose already exist.");
        return false;
    }
    if (diagnose->Total < 1) {
        NYX_LOG("Fail add diagnose while total of diagnose is less than 0.{0}", diagnose->Total);
        return false;
    }
    const std::string json = ToJson(diagnose->ToDict());
    NYX_LOG("Add diagnose into native." + json);
    if (!CallManager("addDiagnose", json, ExecuteListener(diagnose))) {
        return false;
    }
    m_Diagnoses.push_back(diagnose);
    return true;
}

bool SDKDiagnose::RemoveDiagnose(const std::shared_ptr<Diagnose>& diagnose) {
    if (!CallManager("removeDiagnose", diagnose ? diagnose->NativeIdentifyId() : std::string())) {
        return false;
    }
    std::erase(m_Diagnoses, diagnose);
    return true;
}

bool SDKDiagnose::SetConfig(DiagnoseConfig* config) {
    return CallManager("setConfig", config ? ToJson(config->RefreshNyxServerUrls()) : std::string());
}

std::optional<DiagnoseConfig> SDKDiagnose::GetConfig() {
    const auto config = CallManager<Java::Object>("getConfig");
    auto entries = config ? CommonUtil::String2dict(config.Call<std::string>("toString")) : std::nullopt;
    if (!entries) {
        return std::nullopt;
    }
    return DiagnoseConfig(std::move(*entries));
}

bool SDKDiagnose::StartDiagnose(bool showConfirm) {
    return CallManager("startDiagnose", CommonUtil::GetAndroidCurrentActivity(), showConfirm);
}

DiagnoseKeyValue& DiagnoseKeyValue::Put(const char* label, Base::Value value) {
    Set(label, std::move(value));
    return *this;
}

DiagnoseConfig& DiagnoseConfig::SetNyxServerUrls(bool enable) {
    m_NyxServerUrlsEnable = enable;
    return *this;
}

DiagnoseConfig& DiagnoseConfig::SetNyxServerUrls(const std::optional<Items>& serverUrls) {
    Set(SDKDiagnose::LabelUrls, serverUrls ? ToList(*serverUrls) : Base::Value(), true);
    return *this;
}

std::optional<Items> DiagnoseConfig::GetNyxServerUrls() const {
    return ToItems(GetObject(SDKDiagnose::LabelUrls));
}

DiagnoseConfig& DiagnoseConfig::RefreshNyxServerUrls() {
    const Items pings = m_NyxServerUrlsEnable ? ServicePings() : Items();
    return SetNyxServerUrls(pings.empty() ? std::nullopt : std::optional(pings));
}

DiagnoseConfig& DiagnoseConfig::AddInnerUrlDiagnose(const std::string& type, const std::string& name,
                                                    const Items& values) {
    if (Base::IsBlank(type)) {
        NYX_LOG("Fail add inner url diagnose while type invalid." + type + " " + name);
        return *this;
    }
    Items checks = ToItems(GetObject(SDKDiagnose::LabelDiagnose)).value_or(Items());
    checks.emplace_back().SetTitle(name).SetKey(type).SetValue(ToList(values));
    Set(SDKDiagnose::LabelDiagnose, ToList(checks));
    return *this;
}

DiagnoseConfig& DiagnoseConfig::RemoveInnerUrlDiagnose(const std::function<bool(const DiagnoseKeyValue&)>& predicate) {
    std::optional<Items> checks = ToItems(GetObject(SDKDiagnose::LabelDiagnose));
    if (predicate && checks && std::erase_if(*checks, predicate) > 0) {
        Set(SDKDiagnose::LabelDiagnose, ToList(*checks));
    }
    return *this;
}

DiagnoseResult& DiagnoseResult::Put(const char* label, Base::Value value) {
    Set(label, std::move(value));
    return *this;
}

DiagnoseResult& DiagnoseResult::SetEndTime(int64_t time) {
    const int64_t start = GetStartTime();
    return time > 0 && start > 0 ? SetDuration(time - start) : *this;
}

std::optional<Base::ValueMap> DiagnoseResult::GetUiData() const {
    return CommonUtil::Object2dict(GetObject(SDKDiagnose::LabelUI));
}

DiagnoseResult& DiagnoseResult::PutUiData(const std::string& key, Base::Value value) {
    if (key.empty()) {
        return *this;
    }
    DictObject<> ui(GetUiData().value_or(Base::ValueMap()));
    ui.Set(key, std::move(value), true);
    return SetUiData(std::move(ui));
}

const std::string& Diagnose::NativeIdentifyId() {
    if (m_NativeIdentifyId.empty()) {
        const size_t hash = std::hash<const void*>()(this) % std::numeric_limits<int32_t>::max();
        m_NativeIdentifyId = "Diagnose_" + std::to_string(hash) + Base::Guid::New().ToString();
    }
    return m_NativeIdentifyId;
}

Base::ValueMap Diagnose::ToDict() {
    return {{SDKDiagnose::LabelSize, Total},
            {SDKDiagnose::LabelSort, ExecuteOrder},
            {SDKDiagnose::LabelTitle, Name},
            {SDKDiagnose::LabelDuration, Duration},
            {SDKDiagnose::LabelID, NativeIdentifyId()}};
}

FixedResultDiagnose::FixedResultDiagnose(std::vector<DiagnoseResult> results) : m_Results(std::move(results)) {
    Total = static_cast<int32_t>(m_Results.size());
}

void FixedResultDiagnose::OnExecute(const SDKDiagnose::DiagnoseUpdate& diagnoseUpdate) {
    if (diagnoseUpdate) {
        std::ranges::for_each(m_Results, diagnoseUpdate);
    }
}

} // namespace NYX
