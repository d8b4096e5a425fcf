// Settings records: one data asset per class, loaded on first use and kept for the run. Main thread only.
//
//     class RadarConfig : public Settings::KVNProjectSetting<RadarConfig> { public: float Range = 10; };
//     Settings::RegisterSetting<RadarConfig>().Field("Range", &RadarConfig::Range);
//     if (const auto config = Settings::ProjectSettings::Get<RadarConfig>()) { ... }
#pragma once

#include "base/TypeName.h"
#include "core/log/D.h"
#include "core/settings/SerializedUtils.h"

#include <concepts>
#include <string>
#include <utility>

namespace KVN::Settings {

/// Holds the one loaded record of class T.
template <class T>
class ScriptableObjectSingleton : public Engine::DataAsset {
public:
    [[nodiscard]] static Engine::Ref<T> Instance() { return LoadOrCreate(); }

    /// Null when there is no such asset; none is made up, and the next call looks again.
    static Engine::Ref<T> LoadOrCreate() {
        if (!s_Instance) {
            s_Instance = SerializedUtils::LoadSerializedFile<T>();
        }
        return s_Instance;
    }

    /// Reads the asset again. The old record is destroyed at once: while it lived, every cache between here and the
    /// file would hand it back.
    static Engine::Ref<T> Reload() {
        Engine::DestroyImmediate(s_Instance.Get());
        return LoadOrCreate();
    }

protected:
    [[nodiscard]] static const std::string& GetSerializedPath() {
        static const std::string s_Path = SerializedUtils::GetSerializedPath<T>();
        return s_Path;
    }

private:
    static inline Engine::Ref<T> s_Instance;
};

/// The base of a settings record; T is the record's own class.
template <class T = void>
class KVNProjectSetting : public ScriptableObjectSingleton<T> {
public:
    static const SerializedPathAttribute& SerializedPath() { return SerializedPathAttribute::ForProjectSettings(); }
};

/// The obsolete base, `KVNProjectSetting<>`, whose records are read with ProjectSettings::Config.
template <>
class KVNProjectSetting<void> : public Engine::DataAsset {
public:
    static const SerializedPathAttribute& SerializedPath() { return SerializedPathAttribute::ForProjectSettings(); }
};

/// Each answers null, with an error logged, when the record cannot be found.
class ProjectSettings {
public:
    template <class T>
        requires std::derived_from<T, KVNProjectSetting<T>>
    [[nodiscard]] static Engine::Ref<T> Get() {
        return T::Instance();
    }

    template <std::derived_from<KVNProjectSetting<>> T>
    [[nodiscard]] static Engine::Ref<T> Config() {
        static Engine::Ref<T> s_Record;
        if (s_Record) {
            return s_Record;
        }
        const std::string name = Base::ShortTypeName(typeid(T));
        if (s_Record.Id() != 0) {
            D::Log("ProjectSetting '{0}' may be destroyed, try to reload.", name);
        }
        s_Record = SerializedUtils::LoadSerializedFile<T>();
        if (!s_Record) {
            D::Error("ProjectSetting '{0}' not found.", name);
        }
        return s_Record;
    }
};

} // namespace KVN::Settings
