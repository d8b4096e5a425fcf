/*
 * Reaches game code by name through reflection: a module is looked up first, then a class in it,
 * then a static method of that class. A null from one step passes through the next, so
 * EnableMapZoom tests only the final method.
 */
#include "ui/windows/GameCode.h"

#include "app/code/HotFixMgr.h"
#include "app/states/GameStateUtility.h"
#include "base/reflect/Type.h"

#include <algorithm>
#include <array>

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

void EnableMapZoom(bool enable) {
    constexpr ClassName CameraSystem{"KVN.Camera", "KVNCamera.CameraSystem"};
    constexpr ClassName MapCameraMgr{"MapCore", "KVN.Map.MapCameraMgr"};
    if (GameState::GameStateUtility::IsInNewbieFTE()) {
        return;
    }
    // The choice follows the download list, not what is loaded: with KVN.Camera listed but not yet
    // loaded, FindClass gives null and the call does nothing, without trying MapCore.
    const Reflect::Function* method = IsDownloadable(CameraSystem.Module)
                                          ? FindStatic(FindClass(CameraSystem), "EnableZoom")
                                          : FindStatic(FindClass(MapCameraMgr), "EnableCameraZoom");
    if (method) {
        method->Call(nullptr, std::array{Base::Value(enable)});
    }
}

} // namespace KVN::UI::GameCode
