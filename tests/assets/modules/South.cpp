/*
 * Registers a class with the same full name as one in North but another answer, to show that
 * modules stay apart.
 */
#include "base/reflect/Class.h"
#include "platform/code/CodeLoader.h"

namespace HotFix {

struct HotFixLogicMain {
    std::string Answer = "south";

    std::string Main() const { return Answer; }
};

} // namespace HotFix

KVN_CODE_MODULE() {
    Reflect::Class<HotFix::HotFixLogicMain>().Method("Main", &HotFix::HotFixLogicMain::Main);
}
