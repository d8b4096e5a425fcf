#pragma once

#include "base/Exception.h"
#include "core/device/AndroidUtility.h"
#include "platform/engine/Application.h"

#include <string>
#include <string_view>

namespace SDK {

/// An entry of the Android manifest: empty when it is missing, and on iOS. Throws on any other platform.
[[nodiscard]] inline std::string ReadManifestText(std::string_view key) {
    switch (Engine::Application::Platform()) {
    case Engine::PlatformKind::Android:
        return KVN::Android::AndroidUtility::GetStringFromMetaData(key).value_or("");
    case Engine::PlatformKind::IOS:
        return {};
    default:
        throw Base::NotSupportedException("Unsupported platform: " + Engine::Application::PlatformName());
    }
}

} // namespace SDK
