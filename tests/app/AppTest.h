#pragma once

#include "app/RegisterTypes.h"
#include "app/quality/GameQuality.h"
#include "base/io/File.h"
#include "core/device/PcCheck.h"
#include "core/log/D.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/Install.h"
#include "host/simulated/java/StandIn.h"
#include "platform/engine/Application.h"
#include "platform/engine/SystemInfo.h"
#include "support/content/ResourceTest.h"

namespace Testing {

/// A running engine on the simulated device, with the application layer's types registered.
class AppTest : public EngineTest {
protected:
    AppTest() {
        Simulated::Install();
        // The device and its facts, the debug switch and the quality level live for the process: what an earlier
        // test scripted, switched on or chose is not this test's.
        EXPECT_TRUE(Simulated::DeviceThreads::WaitUntilIdle());
        Simulated::RestoreInstalled();
        KVN::Android::ForgetPcAnswers();
        Engine::SystemInfo::Set({});
        KVN::App::RegisterTypes();
        KVN::D::SetEnable(false);
        KVN::GameQuality::StartAfresh();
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
