#pragma once

#include "base/Value.h"
#include "base/async/Task.h"
#include "base/time/DateTime.h"
#include "platform/java/Object.h"
#include "sdk/core/records/Platform.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace NYX {

using TextMap = Base::OrderedMap<std::string, std::string>;

/// The SDK's toolbox. Every operation is static, so it may be called with or without Instance().
class CommonUtil {
public:
    [[nodiscard]] static const CommonUtil& Instance();

    // Time. The rate guard and the heartbeat belong to the main thread.
    [[nodiscard]] static int64_t CurrentTimeMillis();
    [[nodiscard]] static int64_t ToUnixMillis(Base::DateTime dateTime);
    /// True within `apiInvokeInterval` milliseconds of the last call under that name that was accepted.
    [[nodiscard]] static bool IsApiInvokedTooQuick(const std::string& apiName, int64_t apiInvokeInterval);
    /// Starts the character heartbeat, once per process.
    static void InitLogHeartBeat();

    // Texts that are the same in every run: stored files and keys are named with them.
    [[nodiscard]] static std::string GenerateTargetString();
    [[nodiscard]] static std::string GenerateLowTargetString();
    [[nodiscard]] static std::string GenerateFullTargetString();

    /// What UrlEncode keeps beside letters and digits unless told otherwise: the characters that mean nothing in a URL.
    static constexpr std::string_view UrlUnreserved = "-._~";
    /// Writes every byte but letters, digits and those of `kept` as %XX, with lower-case digits; empty for a blank
    /// text.
    [[nodiscard]] static std::string UrlEncode(std::string_view str, std::string_view kept = UrlUnreserved);
    /// These two answer `def` for no text, and DecodeBase64 also for one that is not Base64.
    [[nodiscard]] static std::string EncodeBase64(std::optional<std::string_view> text, std::string def = {});
    [[nodiscard]] static std::string DecodeBase64(std::optional<std::string_view> text, std::string def = {});
    [[nodiscard]] static std::string GetMd5(std::string_view str);
    /// Drops what stands before the first digit, such as a currency sign.
    [[nodiscard]] static std::string ParsePriceNumber(std::string_view price);
    /// Every server code is a general failure.
    [[nodiscard]] static int ConvertServerCode(int serverCode);
    /// By name, in any case; Unknown when there is none.
    [[nodiscard]] static Login::Platform GetPlatformFromType(std::string_view platformType);

    /// `def` for a blank text; nothing for one that is no JSON object.
    [[nodiscard]] static std::optional<Base::ValueMap> String2dict(std::string_view text,
                                                                   std::optional<Base::ValueMap> def = {});
    /// Nothing for a text that is no JSON array; `def` for one on which the reader fails.
    [[nodiscard]] static std::optional<Base::ValueList> String2List(std::string_view text,
                                                                    std::optional<Base::ValueList> def = {});
    /// A map as it is; anything else as String2dict reads its text form.
    [[nodiscard]] static std::optional<Base::ValueMap> Object2dict(const Base::Value& obj,
                                                                   std::optional<Base::ValueMap> def = {});
    [[nodiscard]] static std::optional<Base::ValueMap> DictStr2Obj(const TextMap* dict);
    [[nodiscard]] static std::optional<TextMap> DictObj2Str(const Base::ValueMap* dict);

    /// A reflected record from a map or a JSON text; members that T lacks are ignored. `def` on any failure.
    template <class T>
    [[nodiscard]] static std::optional<T> Convert2Object(const Base::Value& value, std::optional<T> def = {}) {
        T record{};
        return LoadRecord(value, typeid(T), &record) ? std::optional<T>(std::move(record)) : def;
    }
    template <class Collection>
    [[nodiscard]] static auto ConvertCollection2List(const Collection& collection) {
        return std::vector(std::begin(collection), std::end(collection));
    }
    /// Null on failure.
    [[nodiscard]] static Java::Object ConvertList2AndroidArrayList(const std::vector<std::string>& list);

    /// Replaces the file with a tree of plain values, or a reflected record. False when there is nothing to write or it
    /// has no stored form; a failure of storage throws IOException.
    static bool SerializeObject(const Base::Value& graph, const std::string& filePath);
    /// Reads a Base::Value, or a reflected record of class T; nothing when the file holds no such thing.
    template <class T = Base::Value>
    [[nodiscard]] static std::optional<T> DeserializeObject(const std::string& filePath) {
        T graph{};
        return ReadGraph(filePath, typeid(T), &graph) ? std::optional<T>(std::move(graph)) : std::optional<T>();
    }

    /// Null on failure.
    [[nodiscard]] static Java::Object GetAndroidCurrentActivity();
    [[nodiscard]] static std::string GetBundleId();
    /// The first IPv4 address of the device's own host name, or the empty text.
    [[nodiscard]] static std::string GetIP();
    /// The public address that SDKSettings' echo page shows, or the empty text.
    static Base::Task<std::string> GetCommunalIP();
    /// False only for a problem that the player can resolve, for which it shows the system's dialog.
    [[nodiscard]] static bool isGooglePlayServicesAvailable(const Java::Object& activity);

private:
    static bool LoadRecord(const Base::Value& value, const std::type_info& type, void* record);
    static bool ReadGraph(const std::string& filePath, const std::type_info& type, void* graph);
};

} // namespace NYX
