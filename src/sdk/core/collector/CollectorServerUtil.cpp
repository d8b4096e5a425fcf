#include "sdk/core/collector/CollectorServerUtil.h"

#include "base/codec/Url.h"
#include "base/text/Collation.h"
#include "base/text/Strings.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/log/Secrets.h"
#include "sdk/core/util/TextCodecs.h"

#include <algorithm>

namespace NYX {
namespace {

Base::QueryPairs SignedPairs(std::string_view url, const TextMap* formParams) {
    url = url.substr(0, url.find('#'));
    TextMap values;
    for (const auto& [name, value] : Base::Url::ParseQuery(url.substr(std::min(url.find('?'), url.size())))) {
        if (!values.TryAdd(name, value)) {
            values[name] += "," + value;
        }
    }
    if (formParams) {
        for (const auto& [name, value] : *formParams) {
            values.Set(name, value);
        }
    }
    Base::QueryPairs pairs(values.begin(), values.end());
    std::ranges::sort(pairs, Base::CollatesBefore, &Base::QueryPairs::value_type::first);
    return pairs;
}

/// Joined without their names, the values could no longer be masked by the logger.
std::string MaskedValues(const Base::QueryPairs& pairs) {
    std::string text;
    for (const auto& [name, value] : pairs) {
        const std::string pair = name + "=" + value;
        text += MaskSecrets(pair) == pair ? value : SecretMask;
    }
    return text;
}

} // namespace

std::string CollectorServerUtil::GenerateReqSign(std::string_view url, const TextMap* formParams,
                                                 std::string_view bodyStr) {
    if (Base::IsBlank(url)) {
        return {};
    }
    const Base::QueryPairs pairs = SignedPairs(url, formParams);
    std::string paramsStr;
    for (const auto& pair : pairs) {
        paramsStr += pair.second;
    }
    std::string sign = GenerateSign(paramsStr, bodyStr);
    NYX_LOG("CollectorServerUtil:GenerateReqSign paramsStr={0},bodyStr={1},sign={2}", MaskedValues(pairs), bodyStr,
            sign);
    return sign;
}

std::string CollectorServerUtil::GenerateSign(std::string_view paramsStr, std::string_view bodyStr) {
    return GenerateSign(paramsStr, bodyStr, GlobalUtil::sLogSecretKey());
}

std::string CollectorServerUtil::GenerateSign(std::string_view paramsStr, std::string_view bodyStr,
                                              std::string_view secretKey) {
    return CommonUtil::GetMd5(std::string(paramsStr).append(bodyStr).append(secretKey));
}

} // namespace NYX
