/*
 * Registers CampMain under the name HotFix.HotFixLogicMain when the module body runs, after
 * logging that it was mapped, so its members can be reached by reflected name.
 */
#include "base/reflect/Class.h"
#include "platform/code/CodeLoader.h"
#include "platform/engine/Log.h"

namespace {

struct CampMain {
    int Tents = 1;

    void Main() { Engine::Log::Warning("Camp runs"); }
    static int Double(int value) { return value * 2; }
};

} // namespace

KVN_CODE_MODULE() {
    Engine::Log::Info("Camp was mapped");
    Reflect::Class<CampMain>("HotFix.HotFixLogicMain")
        .Field("m_Tents", &CampMain::Tents)
        .Method("Main", &CampMain::Main)
        .Method("Double", &CampMain::Double)
        .NonPublic();
}
