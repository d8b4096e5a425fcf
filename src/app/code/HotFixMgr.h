#pragma once

#include "base/Bytes.h"
#include "base/async/Task.h"
#include "base/reflect/Type.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Component;
}

namespace KVNCore::Script::HotFix {

class ResourceImplement {
public:
    /// From an asset path to its bytes, or to nothing when there is no such asset.
    using ByteReader = std::function<std::optional<Base::Bytes>(const std::string& assetPath)>;

    /// The reader of the last HotFixMgr::Initialize.
    static inline ByteReader LoadTextBytes;
};

} // namespace KVNCore::Script::HotFix

namespace HotFix {

/// Loads the downloaded game code, and reaches its classes by name. Nothing runs whose signature has not been checked,
/// and a module stays for the run. Main thread only.
class HotFixMgr {
public:
    using ByteReader = KVNCore::Script::HotFix::ResourceImplement::ByteReader;
    using Predicate = std::function<bool(const std::string& dllName)>;

    /// Each module's entry point is this class's method "Main".
    static constexpr std::string_view EntryClassName = "HotFix.HotFixLogicMain";

    /// Loads the configured modules that `predicate` allows, then calls the entry point of each, also of those loaded
    /// earlier. Unless `isSync`, it spreads the loading over frames. A module that is missing from the reader or is
    /// rejected fails the task, and no entry point is called.
    static Base::Task<> Initialize(ByteReader loadTextBytes, bool isSync, Predicate predicate = {},
                                   bool loadPdb = false);
    /// Whether the module is loaded afterwards; false before there is a reader. Throws as Initialize fails.
    /// A file "Domain/<name>.dll.bytes" in the player's data folder comes before the asset.
    static bool Load(const std::string& dllName, bool callMain, bool loadPdb = false);
    /// Forgets the reader, the loaded modules, the configured names and the entry objects, as a new process would; for
    /// code (and tests) that starts over while the process goes on. The code stays mapped: a module loaded again is
    /// checked again, and answers with what it registered the first time.
    static void StartAfresh();
    /// The player's file that the last Load read in place of the asset, or empty when it read the asset. After a
    /// failure it names the file to blame, which the asset reader never sees.
    [[nodiscard]] static std::string LastOverrideFile();

    /// The configured modules, without ".dll".
    [[nodiscard]] static std::vector<std::string> HotupdateDllNames();
    /// A loaded module, or one compiled into the application, or null.
    [[nodiscard]] static const Reflect::Module* GetAssembly(std::string_view assemblyName);
    static void UpdateAssembly(const std::string& assemblyName, const Reflect::Module* module);
    /// Without such a module it searches all loaded ones, and logs an error when that fails too.
    [[nodiscard]] static const Reflect::Type* GetType(std::string_view assemblyName, std::string_view typeName);

    /// Null when the type is not found.
    static Base::AnyObject Instantiate(std::string_view assemblyName, std::string_view typeName,
                                       const Base::ValueList& args = {});
    /// Throws InvalidCastException when the object is no T.
    template <class T>
    static std::shared_ptr<T> Instantiate(std::string_view assemblyName, std::string_view typeName,
                                          const Base::ValueList& args = {}) {
        const Base::AnyObject object = Instantiate(assemblyName, typeName, args);
        std::shared_ptr<T> typed = object.Share<T>();
        if (object && !typed) {
            ThrowUnfit(typeName, typeid(T));
        }
        return typed;
    }

    /// These reach members of any visibility, and throw MissingMemberException naming the type and the method.
    static Base::Value Invoke(const Base::AnyObject& object, std::string_view methodName,
                              const Base::ValueList& args = {});
    static Base::Value InvokeParent(const Base::AnyObject& object, std::string_view methodName,
                                    const Base::ValueList& args = {}) {
        return Invoke(object, methodName, args);
    }
    static Base::Value InvokeStatic(std::string_view assemblyName, std::string_view typeName,
                                    std::string_view methodName, const Base::ValueList& args = {});

    /// Logs that a component has started before its module finished loading.
    static void WarnWrongInitTime(const Engine::Component& component, std::string_view assemblyName);

private:
    [[noreturn]] static void ThrowUnfit(std::string_view typeName, const std::type_info& wanted);
};

} // namespace HotFix
