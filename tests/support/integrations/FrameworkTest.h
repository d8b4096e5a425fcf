#pragma once

#include "core/routines/CoroutineMgr.h"
#include "core/sdk/SDKManager.h"
#include "core/timers/TimerManager.h"
#include "core/update/FrameUpdateRegistry.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/Install.h"
#include "host/simulated/java/StandIn.h"
#include "integrations/RegisterTypes.h"
#include "support/engine/EngineTest.h"
#include "support/integrations/FakeProvider.h"
#include "support/integrations/Modules.h"

namespace Testing {

/// For wrappers on their own: a simulated device and the framework's timers and routines, with no hub and no server.
class FrameworkTest : public EngineTest {
protected:
    FrameworkTest() {
        using Engine::FrameLoop, Engine::Phase, Engine::Time, KVN::FrameUpdateRegistry;
        Simulated::Install();
        // The device lives for the whole run: what an earlier test scripted, took away or recorded is not this test's.
        EXPECT_TRUE(Simulated::DeviceThreads::WaitUntilIdle());
        Simulated::RestoreInstalled();
        ForgetEarlierModules();
        KVN::Integrations::RegisterTypes();
        Listen(FrameLoop::On(Phase::Update), [] { FrameUpdateRegistry::Update(Time::DeltaTime()); });
        Listen(FrameLoop::On(Phase::Late), [] { FrameUpdateRegistry::LateUpdate(Time::DeltaTime()); });
        KVN::TimerManager::Init();
        Spawn<KVN::CoroutineMgr>();
    }

    /// Initialises the modules registered so far, and has the registry drain its queue from now on.
    void StartModules() { KVN::SDKManager::Init(m_Provider); }

    /// Lets the device's answers arrive.
    static void LetDeviceAnswer() {
        EXPECT_TRUE(Simulated::DeviceThreads::WaitUntilIdle());
        Step(4);
    }

    std::shared_ptr<FakeProvider> m_Provider = std::make_shared<FakeProvider>();
};

} // namespace Testing
