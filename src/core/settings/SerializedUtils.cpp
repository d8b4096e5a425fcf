/*
 * Turns a record class's annotation into an asset path and keeps loaded records in a map under
 * that path. A load looks in the map first, then asks the installed SerializedLoader, and for a
 * project setting falls back to the built-in resources. Other records have no second source, so
 * the loader must be installed before they are loaded. Unloading takes a record out of the map
 * before destroying it.
 */
#include "core/settings/SerializedUtils.h"

#include "base/Immortal.h"
#include "base/OrderedMap.h"
#include "base/TypeName.h"
#include "base/reflect/Type.h"
#include "base/text/Strings.h"
#include "core/log/D.h"
#include "platform/engine/Application.h"
#include "platform/engine/assets/BuiltinResources.h"

#include <filesystem>

namespace KVN::Settings {
namespace {

using Record = SerializedUtils::Record;

Base::StringMap<Record>& RecordsByPath() {
    static Base::Immortal<Base::StringMap<Record>> s_Records;
    return *s_Records;
}

Record LoadUncached(const std::string& path, bool isProjectSetting) {
    const auto loader = SerializedUtils::SerializedLoader;
    if (!loader && !isProjectSetting) {
        D::Error("KVN.Settings.SerializedUtils.SerializedLoader == NULL, load serialized file failed: " + path);
    }
    const Record record = loader ? loader(path) : Record();
    if (record || !isProjectSetting) {
        return record;
    }
    // The built-in resources are asked by bare file name: ".../Resources/RadarConfig.asset" is
    // looked up as "RadarConfig".
    return Engine::BuiltinResources::Load<Engine::DataAsset>(std::filesystem::path(path).stem().string());
}

} // namespace

// Separators are made uniform because the path also serves as the cache key, where "A\B" and "A/B"
// would count as two records.
SerializedPathAttribute::SerializedPathAttribute(std::string_view path, bool serializedAsProjectSettings)
    : m_Path(Base::Replace(path, "\\", "/")), m_SerializedAsProjectSettings(serializedAsProjectSettings) {}

const SerializedPathAttribute& SerializedPathAttribute::ForProjectSettings() {
    static Base::Immortal<SerializedPathAttribute> s_Annotation("ProjectSettings/KVN Settings/Resources", true);
    return *s_Annotation;
}

std::string SerializedUtils::GetSerializedPath(const Reflect::Type& t) {
    return PathOf(t.FindAttribute<SerializedPathAttribute>(), t.Info());
}

std::string SerializedUtils::GetRuntimeSerializedPath(std::string_view projectSettingPath) {
    return Base::Replace(projectSettingPath, "ProjectSettings", "Assets");
}

bool SerializedUtils::IsSerializedAsProjectSetting(const Reflect::Type& t) {
    return IsProjectSetting(t.FindAttribute<SerializedPathAttribute>());
}

void SerializedUtils::Unload(Engine::DataAsset* o) {
    // Matched by identity, as the path is not passed in. This comes before the destruction because
    // a playing application keeps the object until the end of the frame, and a lookup would still
    // hand it out.
    std::erase_if(RecordsByPath(), [o](const auto& entry) { return entry.second == o; });
    if (Engine::Application::IsPlaying()) {
        Engine::Destroy(o);
    } else {
        Engine::DestroyImmediate(o);
    }
}

const SerializedPathAttribute* SerializedUtils::RegisteredAnnotation(const std::type_info& type) {
    const Reflect::Type* registered = Reflect::Find(type);
    return registered ? registered->FindAttribute<SerializedPathAttribute>() : nullptr;
}

std::string SerializedUtils::PathOf(const SerializedPathAttribute* annotation, const std::type_info& type) {
    const std::string name = Base::ShortTypeName(type);
    if (!annotation) {
        D::Error("请使用SerializedPathAttribute为类型'{0}'指定存档路径!", name);
        return {};
    }
    if (!annotation->SerializedAsProjectSettings()) {
        return annotation->Path();
    }
    // For a class RadarConfig, "ProjectSettings/KVN Settings/Resources" becomes "Assets/KVN
    // Settings/Resources/RadarConfig.asset".
    return GetRuntimeSerializedPath(annotation->Path()) + "/" + name + ".asset";
}

Record SerializedUtils::LoadSerializedFile(const std::string& serializedPath, bool serializedAsProjectSetting) {
    // A null or destroyed record tests false, so a failed load is not remembered as final: the
    // next call tries again.
    if (const Record cached = RecordsByPath()[serializedPath]) {
        return cached;
    }
    const Record loaded = LoadUncached(serializedPath, serializedAsProjectSetting);
    // The entry is looked up anew, since a loader that itself loads records may have changed the
    // map meanwhile.
    return RecordsByPath()[serializedPath] = loaded;
}

void SerializedUtils::ReportLoadFailure(const std::string& path) {
    D::Error("Load serialized file failed: " + path);
}

} // namespace KVN::Settings
