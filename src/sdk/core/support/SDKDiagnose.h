#pragma once

#include "base/Immortal.h"
#include "platform/java/Object.h"
#include "sdk/core/json/DictObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NYX {

class Diagnose;
class DiagnoseConfig;
class DiagnoseResult;

/// The network diagnosis of the device's customer-service library. Without it every operation reports failure.
/// Main thread.
class SDKDiagnose {
public:
    using DiagnoseUpdate = std::function<void(const DiagnoseResult&)>;

    static constexpr const char* LabelID = "id";
    static constexpr const char* LabelType = "type";
    static constexpr const char* LabelTitle = "title";
    static constexpr const char* LabelSource = "source";
    static constexpr const char* LabelData = "data";
    static constexpr const char* LabelUI = "ui";
    static constexpr const char* LabelKey = "key";
    static constexpr const char* LabelMessage = "message";
    static constexpr const char* LabelUrls = "urls";
    static constexpr const char* LabelDuration = "duration";
    static constexpr const char* LabelSize = "size";
    static constexpr const char* LabelStartTime = "startTime";
    static constexpr const char* LabelSort = "sort";
    static constexpr const char* LabelDiagnose = "diagnose";
    static constexpr const char* LabelSucceed = "succeed";

    [[nodiscard]] static SDKDiagnose& Instance();

    /// Refuses one that is registered already or would report nothing.
    bool AddDiagnose(const std::shared_ptr<Diagnose>& diagnose);
    /// A removed diagnosis may be added again.
    bool RemoveDiagnose(const std::shared_ptr<Diagnose>& diagnose);
    /// Refreshes the configuration's service addresses before sending it.
    bool SetConfig(DiagnoseConfig* config);
    [[nodiscard]] std::optional<DiagnoseConfig> GetConfig();
    bool StartDiagnose(bool showConfirm);

private:
    friend class Base::Immortal<SDKDiagnose>;
    SDKDiagnose() = default;

    template <class Result = bool, class... Args>
    Result CallManager(std::string_view method, const Args&... arguments);

    std::vector<std::shared_ptr<Diagnose>> m_Diagnoses;
    Java::Class m_Manager;
};

/// One labelled item. Here and in DiagnoseResult, a setter that is given null changes nothing.
class DiagnoseKeyValue : public DictObject<> {
public:
    using DictObject::DictObject;

    DiagnoseKeyValue& SetTitle(std::optional<std::string> title) { return Put(SDKDiagnose::LabelTitle, title); }
    DiagnoseKeyValue& SetKey(std::optional<std::string> key) { return Put(SDKDiagnose::LabelKey, key); }
    DiagnoseKeyValue& SetValue(Base::Value value) { return Put(SDKDiagnose::LabelData, std::move(value)); }
    [[nodiscard]] std::string GetTitle() const { return GetString(SDKDiagnose::LabelTitle); }
    [[nodiscard]] std::string GetKey() const { return GetString(SDKDiagnose::LabelKey); }
    [[nodiscard]] Base::Value GetValue() const { return GetObject(SDKDiagnose::LabelData); }

private:
    DiagnoseKeyValue& Put(const char* label, Base::Value value);
};

/// Which built-in checks the diagnosis runs, and the SDK's services that it pings.
class DiagnoseConfig : public DictObject<> {
public:
    using DictObject::DictObject;
    using Items = std::vector<DiagnoseKeyValue>;

    static constexpr const char* InnerDiagnoseTypeUrlsTraceroute = "UrlsTraceroute";
    static constexpr const char* InnerDiagnoseTypeUrlsPing = "UrlsPing";
    static constexpr const char* InnerDiagnoseTypeUrlsDomainParse = "DomainParse";
    static constexpr const char* InnerDiagnoseTypeAppBase = "AppBase";
    static constexpr const char* InnerDiagnoseTypeMaintenance = "Maintenance";
    static constexpr const char* InnerDiagnoseTypeNetSpeed = "NetSpeed";

    /// Whether a refresh lists the SDK's services, as it does by default, or removes the list.
    DiagnoseConfig& SetNyxServerUrls(bool enable);
    DiagnoseConfig& SetNyxServerUrls(const std::optional<Items>& serverUrls);
    [[nodiscard]] std::optional<Items> GetNyxServerUrls() const;
    DiagnoseConfig& RefreshNyxServerUrls();

    DiagnoseConfig& AddInnerUrlDiagnose(const std::string& type, const std::string& name, const Items& values);
    DiagnoseConfig& RemoveInnerUrlDiagnose(const std::function<bool(const DiagnoseKeyValue&)>& predicate);

private:
    bool m_NyxServerUrlsEnable = true;
};

/// One result of a diagnosis that the game supplies. Times are in whatever unit that diagnosis uses.
class DiagnoseResult : public DictObject<> {
public:
    using DictObject::DictObject;

    DiagnoseResult& SetData(Base::Value data) { return Put(SDKDiagnose::LabelData, std::move(data)); }
    DiagnoseResult& SetSucceed(bool succeed) { return Put(SDKDiagnose::LabelSucceed, succeed); }
    DiagnoseResult& SetType(std::optional<std::string> type) { return Put(SDKDiagnose::LabelType, type); }
    DiagnoseResult& SetUiData(std::optional<Base::ValueMap> ui) { return Put(SDKDiagnose::LabelUI, std::move(ui)); }
    DiagnoseResult& SetSource(std::optional<std::string> source) { return Put(SDKDiagnose::LabelSource, source); }
    DiagnoseResult& SetMessage(std::optional<std::string> message) { return Put(SDKDiagnose::LabelMessage, message); }
    DiagnoseResult& SetDuration(int64_t duration) { return Put(SDKDiagnose::LabelDuration, duration); }
    DiagnoseResult& SetStartTime(int64_t time) { return Put(SDKDiagnose::LabelStartTime, time); }
    /// Sets the duration, when there is a start time.
    DiagnoseResult& SetEndTime(int64_t time);
    /// A null value removes the key.
    DiagnoseResult& PutUiData(const std::string& key, Base::Value value);

    [[nodiscard]] Base::Value GetData() const { return GetObject(SDKDiagnose::LabelData); }
    [[nodiscard]] bool IsSucceed(bool def = false) const { return GetBool(SDKDiagnose::LabelSucceed, def); }
    [[nodiscard]] std::string GetType(std::string def = {}) const { return GetString(SDKDiagnose::LabelType, def); }
    [[nodiscard]] std::optional<Base::ValueMap> GetUiData() const;
    [[nodiscard]] std::string GetSource(std::string def = {}) const { return GetString(SDKDiagnose::LabelSource, def); }
    [[nodiscard]] std::string GetMessage(std::string def = {}) const {
        return GetString(SDKDiagnose::LabelMessage, def);
    }
    [[nodiscard]] int64_t GetDuration(int64_t def = 0) const { return GetLong(SDKDiagnose::LabelDuration, def); }
    [[nodiscard]] int64_t GetStartTime(int64_t def = 0) const { return GetLong(SDKDiagnose::LabelStartTime, def); }

private:
    DiagnoseResult& Put(const char* label, Base::Value value);
};

/// A diagnosis that the game supplies.
class Diagnose {
public:
    virtual ~Diagnose() = default;

    /// Runs on a Java thread.
    virtual void OnExecute(const SDKDiagnose::DiagnoseUpdate& diagnoseUpdate) = 0;

    /// Made on first use.
    [[nodiscard]] const std::string& NativeIdentifyId();
    [[nodiscard]] Base::ValueMap ToDict();

    /// How many results it will report.
    int32_t Total = 0;
    int32_t ExecuteOrder = 0;
    std::string Name;
    int64_t Duration = 0;

private:
    std::string m_NativeIdentifyId;
};

/// Reports results that are known beforehand.
class FixedResultDiagnose : public Diagnose {
public:
    explicit FixedResultDiagnose(std::vector<DiagnoseResult> results = {});
    void OnExecute(const SDKDiagnose::DiagnoseUpdate& diagnoseUpdate) override;

private:
    std::vector<DiagnoseResult> m_Results;
};

} // namespace NYX
