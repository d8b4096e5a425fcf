/*
 * Builds the module that the tests load as North. Mapping it logs a line, and its registration
 * block then makes two classes reachable by name. One raises a client event, and the other renames
 * a scene object over several frames.
 */
#include "base/reflect/Class.h"
#include "platform/code/CodeLoader.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Waits.h"

namespace HotFix {

struct HotFixLogicMain {
    std::string Main() const {
        // Raising the client's own event lets a listener outside the module hear it.
        Engine::Log::MessageReceived.Raise("North is here", "", Engine::LogType::Log);
        return "north";
    }
};

/// Renames its flag from a task, a routine and a cancelled wait.
class Beacon : public Engine::Component {
public:
    Engine::Ref<Engine::Transform> Flag;

    void Begin() {
        StartRoutine(Count());
        // Nothing awaits this task, so it runs on by itself after Begin returns.
        Watch().Forget();
    }
    void Cancel() { m_Stop.Cancel(); }

private:
    Base::Routine Count() {
        // Control goes back to the engine once, so the rename falls in a later step.
        co_yield nullptr;
        Flag->SetName("counted");
    }

    Base::Task<> Watch() {
        co_await Engine::Delay(1);
        Flag->SetName("waited");
        try {
            // Only this wait takes the token, so Cancel does not shorten the first delay.
            co_await Engine::Delay(1000, m_Stop.Token());
        } catch (const Base::OperationCanceledException&) {
            Flag->SetName("cancelled");
        }
    }

    Base::CancellationSource m_Stop;
};

} // namespace HotFix

// Runs as soon as the code is mapped.
[[gnu::constructor]] static void Announce() {
    Engine::Log::Info("North was mapped");
}

KVN_CODE_MODULE() {
    using namespace HotFix;
    // Callers use these strings, so renaming one breaks the lookup even though the module still
    // builds.
    Reflect::Class<HotFixLogicMain>().Method("Main", &HotFixLogicMain::Main);
    Reflect::Class<Beacon>()
        .Base<Engine::Component>()
        .Field("Flag", &Beacon::Flag)
        .Method("Begin", &Beacon::Begin)
        .Method("Cancel", &Beacon::Cancel);
}
