#include "ui/windows/GameCode.h"

#include "app/code/HotFixMgr.h"
#include "base/reflect/Type.h"

#include <algorithm>

namespace KVN::UI::GameCode {

const Reflect::Type* FindClass(const ClassName& name) {
    const Reflect::Module* module = HotFix::HotFixMgr::GetAssembly(name.Module);
    return module ? module->Find(name.Class) : nullptr;
}

bool IsDownloadable(std::string_view module) {
    const auto names = HotFix::HotFixMgr::HotupdateDllNames();
    return std::ranges::find(names, module) != names.end();
}

const Reflect::Function* FindStatic(const Reflect::Type* type, std::string_view method) {
    if (!type) {
        return nullptr;
    }
    const auto overloads = type->FindMethods(method);
    const auto found =
        std::ranges::find_if(overloads, [](const auto* each) { return each->IsStatic && each->IsPublic; });
    return found == overloads.end() ? nullptr : *found;
}

} // namespace KVN::UI::GameCode
