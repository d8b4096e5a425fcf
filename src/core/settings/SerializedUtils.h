#pragma once

#include "platform/engine/assets/Asset.h"

#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>

namespace KVN::Settings {

/// Says where a record class's asset lies: at Path, or for a project setting in that folder under the class's name.
class SerializedPathAttribute {
public:
    SerializedPathAttribute(std::string_view path, bool serializedAsProjectSettings);

    [[nodiscard]] const std::string& Path() const noexcept { return m_Path; }
    [[nodiscard]] bool SerializedAsProjectSettings() const noexcept { return m_SerializedAsProjectSettings; }

    /// What every KVNProjectSetting carries.
    [[nodiscard]] static const SerializedPathAttribute& ForProjectSettings();

private:
    std::string m_Path;
    bool m_SerializedAsProjectSettings;
};

/// The label under which tools list a record class.
struct DisplayNameAttribute {
    std::string Name;
};

/// Finds, loads and caches settings records. Failures are logged and answered with nothing. Main thread only.
class SerializedUtils {
public:
    using Record = Engine::Ref<Engine::DataAsset>;

    /// Loads the record at an asset path. The resource facade installs it; a project setting that it does not
    /// find comes from the built-in resources.
    static inline std::function<Record(const std::string& path)> SerializedLoader;

    /// Empty, with an error logged, for a class without the annotation.
    template <class T>
    [[nodiscard]] static std::string GetSerializedPath() {
        return PathOf(AnnotationOf<T>(), typeid(T));
    }
    [[nodiscard]] static std::string GetSerializedPath(const Reflect::Type& t);
    [[nodiscard]] static std::string GetRuntimeSerializedPath(std::string_view projectSettingPath);

    template <class T>
    [[nodiscard]] static bool IsSerializedAsProjectSetting() {
        return IsProjectSetting(AnnotationOf<T>());
    }
    [[nodiscard]] static bool IsSerializedAsProjectSetting(const Reflect::Type& t);

    template <class T>
    [[nodiscard]] static Engine::Ref<T> LoadSerializedFile() {
        const std::string path = GetSerializedPath<T>();
        const Engine::Ref<T> record = LoadSerializedFile(path, IsSerializedAsProjectSetting<T>()).template As<T>();
        if (!record) {
            ReportLoadFailure(path);
        }
        return record;
    }

    /// Forgets the record and destroys it: at the end of the frame while the application plays, else at once.
    static void Unload(Engine::DataAsset* o);

private:
    template <class T>
    static const SerializedPathAttribute* AnnotationOf() {
        if constexpr (requires { T::SerializedPath(); }) {
            return &T::SerializedPath();
        } else {
            return RegisteredAnnotation(typeid(T));
        }
    }

    static bool IsProjectSetting(const SerializedPathAttribute* annotation) noexcept {
        return annotation && annotation->SerializedAsProjectSettings();
    }

    static const SerializedPathAttribute* RegisteredAnnotation(const std::type_info& type);
    static std::string PathOf(const SerializedPathAttribute* annotation, const std::type_info& type);
    static Record LoadSerializedFile(const std::string& serializedPath, bool serializedAsProjectSetting);
    static void ReportLoadFailure(const std::string& path);
};

} // namespace KVN::Settings
