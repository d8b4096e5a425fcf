#pragma once

#include "config/localization/LocalizationMgr.h"
#include "support/content/ResourceTest.h"

namespace Testing {

/// Texts by key.
using Texts = std::map<std::string, std::string>;

/// The files, and with them a language in the default folder and, unless they have it, a LocalizationSetting without
/// splits. Also registers the types of kvn_config, and forgets the texts loaded before.
///
///     InitResources(WithTexts({{"LC_ok", "OK"}}, "en", WithTexts({{"LC_ok", "Gut"}}, "de", layouts)));
[[nodiscard]] AssetFiles WithTexts(const Texts& texts, const std::string& language = "en", AssetFiles files = {});

/// InitResources with just these texts, whose language becomes the current one.
void InitTexts(const Texts& texts, const std::string& language = "en");

} // namespace Testing
