/*
 * Forwards camera requests to static methods looked up by name at each call, so nothing here links
 * against the map code. Its own logic is the fallback from the tracked calls to the plain switch
 * when a tracked method is not found.
 */
#include "ui/windows/CameraUtils.h"

#include "base/reflect/Type.h"
#include "ui/windows/GameCode.h"

#include <optional>

namespace KVN::UI {
namespace {

constexpr std::string_view MapManager = "KVN.Map.MapMgr";
constexpr std::string_view EnableCount = "m_EnableRefCnt";

/// Nothing when there is no such method.
std::optional<Base::Value> CallMapManager(std::string_view name, const Base::ValueList& arguments = {}) {
    const Reflect::Type* type = GameCode::FindClass({"GameBasicScript", MapManager});
    // The second module is searched only if the first lacks the class, not if the class merely
    // lacks the method.
    const Reflect::Function* method =
        GameCode::FindStatic(type ? type : GameCode::FindClass({GameCode::RuntimeModule, MapManager}), name);
    if (!method) {
        return std::nullopt;
    }
    return method->Call(nullptr, arguments);
}

} // namespace

void CameraUtils::SetCameraEnable(bool enable) {
    CallMapManager("SetCameraEnable", {Base::Value(enable)});
}

bool CameraUtils::GetCameraEnable() {
    const auto enabled = CallMapManager("GetCameraEnable");
    return enabled && enabled->AsBool();
}

void CameraUtils::DisableCameraTracked(int32_t ownerId) {
    // The test is whether the method exists; what it returns plays no part.
    if (!CallMapManager("DisableCameraTracked", {Base::Value(ownerId)})) {
        SetCameraEnable(false);
    }
}

void CameraUtils::EnableCameraTracked(int32_t ownerId) {
    // The plain switch is used only if the camera is not already on.
    if (!CallMapManager("EnableCameraTracked", {Base::Value(ownerId)}) && !GetCameraEnable()) {
        SetCameraEnable(true);
    }
}

bool CameraUtils::CameraWillBeDisabled() {
    const auto camera = CallMapManager("GetCurrentCamera");
    if (!camera || !camera->IsObject() || !camera->AsObject()) {
        return false;
    }
    const Reflect::Type* type = Reflect::Find(camera->AsObject().Type());
    // Exactly 1 counts: with 2 references the camera would outlast the next release.
    return type && type->FindVariable(EnableCount) &&
           Reflect::GetMember(camera->AsObject(), EnableCount) == Base::Value(1);
}

} // namespace KVN::UI
