#pragma once

#include "base/Event.h"

#include <string>
#include <string_view>

/// The arguments in the query of the links that started and re-activated the application. Keys and values are as they
/// stand in the link, undecoded; a later link adds to the earlier ones. Main thread only.
class DeepLinkManager {
public:
    /// After each link has been read.
    static inline Base::Event<const std::string&> OnDeepLinkActivatedBroadcast;

    /// Reads `url`, or else the launch link; on Windows, always the last argument of the command line.
    static void Init(const std::string& url);

    [[nodiscard]] static std::string GetString(std::string_view key);
    /// Only the word "true" is, in any case.
    [[nodiscard]] static bool GetBool(std::string_view key);
    [[nodiscard]] static bool ContainsKey(std::string_view key);
    static bool TryGet(std::string_view key, std::string& value, bool clearOnGet);

private:
    static void OnDeepLinkActivated(const std::string& url);
};
