#include "sdk/core/collector/CollectorRequests.h"

#include "base/Exception.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/SessionSnapshot.h"
#include "sdk/core/TextMap.h"
#include "sdk/core/collector/CollectorServerUtil.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/json/Convert.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/names/Names.h"

namespace NYX {
namespace {

using Content = std::optional<std::string>;
using Callback = CollectorRequests::Callback;

constexpr auto Collector = Names::ServerName::Collector;

/// The signature covers the body and the URL before it.
std::string SignedCollectorUrl(std::string_view path, const std::string& body) {
    const std::string url = SDKCore::ProcessUrl(Names::SharedInstance().GetServerUrl(Collector).append(path) +
                                                "?client_id=" + SessionSnapshot::Current()->ClientId.value_or(""));
    return url + "&sign=" + CollectorServerUtil::GenerateReqSign(url, nullptr, body);
}

void PostToCollector(const std::string& url, const std::string& body, Callback callback) {
    SDKCore::Post(url, Collector, Content(body), std::move(callback), {{"Content-Type", "application/json"}});
}

bool ConfirmsBatch(const Content& reply) {
    try {
        return reply && Convert::ToBoolean(PlainJSON::Deserialize(*reply)["success"]);
    } catch (const Base::Exception&) {
        return false;
    }
}

} // namespace

void CollectorRequests::UploadLogInfo(const std::string& action, const std::string& code, const std::string& msg,
                                      const std::string& platform, const std::string& commonParam, Callback callback) {
    try {
        const std::string body = PlainJSON::Serialize(Base::ValueMap{
            {"action", action}, {"code", code}, {"msg", msg}, {"platform", platform}, {"common_param", commonParam}});
        PostToCollector(SignedCollectorUrl("/sdklog/upload", body), body, std::move(callback));
    } catch (const std::exception& error) {
        NYX_ERROR("UploadLogInfo error. e={0}, action:{1}, code:{2}, msg:{3}, platform:{4}", Base::Describe(error),
                  action, code, msg, platform);
    }
}

void CollectorRequests::UploadBatchLog(const std::vector<TextMap>& paramDictList, Callback callback) {
    std::string body;
    std::string url;
    try {
        if (paramDictList.empty()) {
            throw Base::ArgumentException("The batch is empty.");
        }
        Base::ValueList records;
        for (const TextMap& record : paramDictList) {
            records.emplace_back(CommonUtil::DictStr2Obj(&record));
        }
        body = PlainJSON::Serialize(std::move(records));
        url = SignedCollectorUrl("/sdklog/batchupload", body);
    } catch (const std::exception& error) {
        NYX_ERROR("UploadBatchLog error. e={0}", error.what());
        return AnswerIfAny(callback, false, error.what(), "");
    }
    PostToCollector(url, body,
                    [callback = std::move(callback)](bool success, const std::string& message, const Content& reply) {
                        AnswerIfAny(callback, success && ConfirmsBatch(reply), message, reply);
                    });
}

} // namespace NYX
