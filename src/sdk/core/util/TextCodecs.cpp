#include "sdk/core/util/TextCodecs.h"

#include "base/Exception.h"
#include "base/codec/Encoding.h"
#include "base/codec/Url.h"
#include "base/crypto/Digest.h"
#include "base/text/Strings.h"

namespace NYX::CommonUtil {

std::string UrlEncode(std::string_view str, std::string_view kept) {
    return Base::IsBlank(str) ? std::string() : Base::Url::Escape(str, {.Kept = kept, .LowerCaseHex = true});
}

std::string EncodeBase64(std::optional<std::string_view> text, std::string def) {
    return text ? Base::ToBase64(Base::AsBytes(*text)) : def;
}

std::string DecodeBase64(std::optional<std::string_view> text, std::string def) {
    try {
        return text ? std::string(Base::AsText(Base::FromBase64(*text))) : def;
    } catch (const Base::FormatException&) {
        return def;
    }
}

std::string GetMd5(std::string_view str) {
    return Base::Md5Hex(str);
}

} // namespace NYX::CommonUtil
