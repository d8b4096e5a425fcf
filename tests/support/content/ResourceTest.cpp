/*
 * Brings up the resource facade on a freshly written package, without the fixture's server.
 * Earlier content is forgotten first, since the facade would otherwise go on with it, and the
 * settings and package are in place before Init is awaited.
 */
#include "support/content/ResourceTest.h"

#include "base/io/File.h"
#include "content/RegisterTypes.h"
#include "platform/engine/Application.h"
#include "resources/bundles/ResourceSettings.h"

namespace Testing {

void InitResources(const AssetFiles& files) {
    KVN::Content::RegisterTypes();
    ContentTest::ForgetEarlierContent();
    using Settings = KVN::ResourceManagement::ResourceSettings;
    const std::string settingsFile = Engine::Application::DataPath() + "/Resources/ResourceSettings.asset";
    if (!Base::File::Exists(settingsFile)) {
        WriteSettings<Settings>("{}");
    }
    std::vector<KVN::Pack::BuiltSource> sources;
    // With no files the package is still written, but holds no source.
    if (!files.empty()) {
        sources.push_back(ContentTest::BuildSource({{"assets.ab", files}}, {}));
    }
    KVN::Pack::WritePackage(sources, Engine::Application::PackagePath());
    EngineTest::Await(KVN::ResourceMgr::Init());
}

} // namespace Testing
