#pragma once

#include "app/RegisterTypes.h"
#include "base/io/File.h"
#include "host/simulated/Install.h"
#include "platform/engine/Application.h"
#include "support/content/ResourceTest.h"

namespace Testing {

/// A running engine on the simulated device, with the application layer's types registered.
class AppTest : public EngineTest {
protected:
    AppTest() {
        Simulated::Install();
        KVN::App::RegisterTypes();
    }

    /// Gives the full path.
    static std::string WritePlayerFile(const std::string& name, std::string_view content) {
        const std::string path = Engine::Application::PersistentDataPath() + "/" + name;
        Base::Directory::CreateParent(path);
        Base::File::WriteAtomic(path, content);
        return path;
    }
};

} // namespace Testing
