#pragma once

#include "resources/facade/ResourceMgr.h"
#include "support/content/ContentTest.h"

namespace Testing {

/// Inside any EngineTest: packages the files as one bundle and initialises ResourceMgr. No server is started.
/// Resource settings written beforehand are kept.
///
///     InitResources({{"Assets/UI/Toast.prefab", R"({"name": "Toast"})"}});
void InitResources(const AssetFiles& files = {});

} // namespace Testing
