/*
 * Loads code modules at run time, records them by name, and finds types and calls methods in them
 * through reflection. Initialize stores the byte reader, registers metadata, loads the configured
 * modules and only then runs their Mains, so that a Main can use any module loaded in that pass.
 * Load takes a module's bytes from an override file in the player's data folder or else from the
 * reader, and the lookups consult the record it leaves. All of this shares one State without a
 * lock. After StartAfresh the reader is gone, so Initialize has to come before assets can be
 * loaded again.
 */
#include "app/code/HotFixMgr.h"

#include "app/code/HotUpdateConfig.h"
#include "app/code/ReflectionAssist.h"
#include "base/Immortal.h"
#include "base/Renewable.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "base/text/Strings.h"
#include "platform/code/CodeLoader.h"
#include "platform/engine/Application.h"
#include "platform/engine/Component.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/Waits.h"

#include <algorithm>

namespace HotFix {
namespace {

using Base::Bytes;
using Base::Task;
using Engine::Log;
using KVN::HotUpdateConfig;
using KVNCore::Script::HotFix::ResourceImplement;
using Names = std::vector<std::string>;

constexpr const char* ModuleSuffix = ".dll.bytes";
constexpr const char* SymbolsSuffix = ".dll.pdb.bytes";

// Configured counts as not yet filled while it is empty. Loaded holds plain pointers and does not
// own the modules; a null pointer in it counts as not loaded.
struct State {
    Names Configured;
    std::string LastOverride;
    Base::OrderedMap<std::string, const Reflect::Module*> Loaded;
    /// Kept for the run, because what a Main starts may go on using its object.
    std::vector<Base::AnyObject> EntryObjects;
};

Base::Renewals& Renewal() {
    static Base::Immortal<Base::Renewals> s_Renewal;
    return *s_Renewal;
}

// The state is tied to Renewal(), through which StartAfresh resets it, so fetch it anew instead of
// keeping the reference.
State& GetState() {
    static Base::Renewable<State> s_State(Renewal());
    return *s_State;
}

struct ModuleFiles {
    Bytes Code;
    Bytes Symbols;
};

bool Lists(const Names& names, std::string_view name) {
    return std::ranges::find(names, name) != names.end();
}

// Takes names with or without the extension: "Game.dll" and "Game" both give "Game".
std::string WithoutExtension(std::string_view dllName) {
    return Base::Replace(dllName, ".dll", "");
}

const Reflect::Module* FindLoaded(std::string_view name) {
    const Reflect::Module* const* module = GetState().Loaded.Find(name);
    return module ? *module : nullptr;
}

// An unset reader and an asset that the reader cannot find both give an empty answer; ReadModule
// checks the reader first to tell them apart.
std::optional<Bytes> ReadAsset(const std::string& path) {
    const HotFixMgr::ByteReader reader = ResourceImplement::LoadTextBytes;
    return reader ? reader(path) : std::nullopt;
}

/// The file in the player's data folder that stands in for an asset, without its suffix.
std::optional<std::string> FindOverride(const std::string& assetFolder, const std::string& dllName) {
    // The folder is joined as it stands, so it must end in a slash: "Assets/Code/" and "Game.dll"
    // give "/Code/Game", trimmed to "Code/Game" and sought as "Code/Game.dll.bytes" in the data
    // folder.
    const std::string relative(
        Base::TrimStart(Base::Replace(assetFolder, "Assets", "") + WithoutExtension(dllName), "/"));
    std::string stem = Base::Path::Combine(Engine::Application::PersistentDataPath(), relative);
    if (!Base::Path::IsSafeRelative(relative) || !Base::File::Exists(stem + ModuleSuffix)) {
        return std::nullopt;
    }
    Log::Info("loading raw dll " + dllName + " hotfix ...");
    return stem;
}

// Has three outcomes: the files, an empty answer when there is neither an override nor a reader,
// and an exception when the reader has no such module.
std::optional<ModuleFiles> ReadModule(const std::string& dllName, bool loadPdb) {
    const std::string folder = HotUpdateConfig::Current().BundlePath;
    // Cleared first, so that after a load from assets, or a failed one, no earlier override is
    // reported.
    GetState().LastOverride.clear();
    if (const std::optional<std::string> stem = FindOverride(folder, dllName)) {
        GetState().LastOverride = *stem + ModuleSuffix;
        ModuleFiles files{Base::File::ReadBytes(*stem + ModuleSuffix), {}};
        // An override's symbols are read whenever their file exists; loadPdb matters for assets
        // alone.
        if (Base::File::Exists(*stem + SymbolsSuffix)) {
            Log::Info("loading raw dll " + dllName + " pdb hotfix ...");
            files.Symbols = Base::File::ReadBytes(*stem + SymbolsSuffix);
        }
        return files;
    }
    if (!ResourceImplement::LoadTextBytes) {
        return std::nullopt;
    }
    // The name comes without its extension here: "Game" is read as "Game.dll.bytes" in the bundle
    // folder.
    std::optional<Bytes> code = ReadAsset(folder + dllName + ModuleSuffix);
    if (!code) {
        throw Base::FileNotFoundException("There is no code module " + folder + dllName + ModuleSuffix);
    }
    // Missing symbols are no error: the module then loads with empty ones.
    return ModuleFiles{std::move(*code),
                       loadPdb ? ReadAsset(folder + dllName + SymbolsSuffix).value_or(Bytes()) : Bytes()};
}

void LoadMetadata(const std::string& name) {
    const std::string folder = HotUpdateConfig::Current().MetaBundlePath;
    const std::optional<std::string> stem = FindOverride(folder, name);
    // Unlike a module's, this name keeps its extension for the asset: "Core.dll" is read as
    // "Core.dll.bytes". FindOverride strips it, so the suffix is put back for the file. Metadata
    // found in neither place is passed on as empty bytes, and the result is logged.
    const Bytes metadata =
        stem ? Base::File::ReadBytes(*stem + ModuleSuffix) : ReadAsset(folder + name + ".bytes").value_or(Bytes());
    Log::Info(Base::Format("load metadata for aot assembly {0} mode:{1} result:{2}", name, "SuperSet",
                           Engine::ToString(Engine::CodeLoader::RegisterMetadata(metadata))));
}

void CallMain(const Reflect::Module& module) {
    const Reflect::Type* entryClass = module.Find(HotFixMgr::EntryClassName);
    if (!entryClass) {
        KVN::D::Error("The module {0} has no class {1}.", module.Name, HotFixMgr::EntryClassName);
        return;
    }
    const Base::AnyObject entry = ReflectionAssist::Construct(*entryClass, {});
    GetState().EntryObjects.push_back(entry);
    Log::Info(Base::Format("Invoke assembly = {0}, typeName = {1}, Main().", module.Name, HotFixMgr::EntryClassName));
    // Only Main itself runs under LogExceptions; an exception from constructing the entry object
    // above goes to the caller.
    Engine::LogExceptions([&] { HotFixMgr::Invoke(entry, "Main"); });
}

/// Answers the names that it did not skip.
Task<Names> LoadModules(bool isSync, HotFixMgr::Predicate predicate, bool loadPdb) {
    // Copied, because the loop below can be suspended for a frame while the configuration is in
    // use.
    const Names onRequestOnly = HotUpdateConfig::Current().CannotAutoLoadDllNames;
    // Milliseconds to seconds, the unit of the clock below: 8 becomes 0.008.
    const double budget = HotUpdateConfig::Current().LoadDllPerFrameMaxTime / 1000.0;
    Names passed;
    double elapsed = 0;
    for (const std::string& name : HotFixMgr::HotupdateDllNames()) {
        if ((predicate && !predicate(name)) || Lists(onRequestOnly, name)) {
            continue;
        }
        const double start = Engine::Time::RealTimeAsDouble();
        // Main is not called here, since modules later in the list are not loaded yet; Initialize
        // calls it afterwards.
        HotFixMgr::Load(name, false, loadPdb);
        passed.push_back(name);
        elapsed += Engine::Time::RealTimeAsDouble() - start;
        // Checked after each whole module, so one long load can overrun the budget. With 8 ms
        // allowed, loads of 5 and 4 ms add up to 9 and the next module waits for a new frame.
        if (!isSync && elapsed > budget) {
            co_await Engine::NextFrame();
            elapsed = 0;
        }
    }
    co_return passed;
}

} // namespace

Task<> HotFixMgr::Initialize(ByteReader loadTextBytes, bool isSync, Predicate predicate, bool loadPdb) {
    // With hot fixes off, not even the reader is stored.
    if (!HotUpdateConfig::bUseHotFix) {
        co_return;
    }
    // Makes the next HotupdateDllNames read the configuration again.
    GetState().Configured.clear();
    ResourceImplement::LoadTextBytes = std::move(loadTextBytes);
    for (const std::string& name : Names(HotUpdateConfig::Current().AOTAssemblys)) {
        LoadMetadata(name);
        if (!isSync) {
            co_await Engine::NextFrame();
        }
    }
    const Names passed = co_await LoadModules(isSync, predicate, loadPdb);
    for (const std::string& name : passed) {
        // A name can have passed without its module being loaded, as Load answers false when it
        // has no source; such a name is skipped.
        if (const Reflect::Module* module = FindLoaded(name)) {
            CallMain(*module);
        }
    }
}

void HotFixMgr::StartAfresh() {
    Renewal().RenewAll();
    // The reader lies outside State, so renewing does not clear it.
    ResourceImplement::LoadTextBytes = nullptr;
}

bool HotFixMgr::Load(const std::string& dllName, bool callMain, bool loadPdb) {
    // A module that is already loaded is left as it is, and its Main is not run again even if
    // callMain is set.
    if (FindLoaded(dllName)) {
        return true;
    }
    Log::Info("load dll " + dllName);
    const std::optional<ModuleFiles> files = ReadModule(dllName, loadPdb);
    if (!files) {
        return false;
    }
    const Reflect::Module& module = Engine::CodeLoader::Load(files->Code, files->Symbols, dllName);
    // Recorded before Main runs, so that code started there can already find its own module.
    UpdateAssembly(dllName, &module);
    if (callMain) {
        CallMain(module);
    }
    return true;
}

std::string HotFixMgr::LastOverrideFile() {
    return GetState().LastOverride;
}

Names HotFixMgr::HotupdateDllNames() {
    Names& names = GetState().Configured;
    if (names.empty()) {
        const HotUpdateConfig& config = HotUpdateConfig::Current();
        std::ranges::transform(config.HotupdateDllNames, std::back_inserter(names), WithoutExtension);
        std::ranges::transform(config.HotupdateAsmdefNames, std::back_inserter(names), WithoutExtension);
    }
    return names;
}

const Reflect::Module* HotFixMgr::GetAssembly(std::string_view assemblyName) {
    if (const Reflect::Module* loaded = FindLoaded(assemblyName)) {
        return loaded;
    }
    const Reflect::Module* builtIn = Reflect::FindModule(assemblyName);
    // A built-in module that is also configured for hot update is withheld until its loaded
    // version is recorded, so that nobody gets types from the wrong copy.
    return builtIn && !Lists(HotupdateDllNames(), assemblyName) ? builtIn : nullptr;
}

void HotFixMgr::UpdateAssembly(const std::string& assemblyName, const Reflect::Module* module) {
    GetState().Loaded.Set(assemblyName, module);
}

// When the named module is found, only that one is searched, and a missing type gives null without
// a log entry. The search through all loaded modules, and the error, are for a module name that
// finds nothing.
const Reflect::Type* HotFixMgr::GetType(std::string_view assemblyName, std::string_view typeName) {
    if (const Reflect::Module* module = GetAssembly(assemblyName)) {
        return module->Find(typeName);
    }
    for (const auto& [name, module] : GetState().Loaded) {
        if (const Reflect::Type* type = module ? module->Find(typeName) : nullptr) {
            return type;
        }
    }
    KVN::D::Error("{0}中的类型{1}没有找到", assemblyName, typeName);
    return nullptr;
}

// An unknown type gives an empty object here, whereas InvokeStatic throws.
Base::AnyObject HotFixMgr::Instantiate(std::string_view assemblyName, std::string_view typeName,
                                       const Base::ValueList& args) {
    const Reflect::Type* type = GetType(assemblyName, typeName);
    return type ? ReflectionAssist::Construct(*type, args) : Base::AnyObject();
}

Base::Value HotFixMgr::Invoke(const Base::AnyObject& object, std::string_view methodName, const Base::ValueList& args) {
    return ReflectionAssist::MethodMember(object, methodName, ReflectionAssist::flags_method_inst, args);
}

Base::Value HotFixMgr::InvokeStatic(std::string_view assemblyName, std::string_view typeName,
                                    std::string_view methodName, const Base::ValueList& args) {
    const Reflect::Type* type = GetType(assemblyName, typeName);
    if (!type) {
        throw Base::MissingMemberException(
            Base::Format("Cannot call {0}.{1}: the module {2} has no such type.", typeName, methodName, assemblyName));
    }
    return ReflectionAssist::MethodMember(*type, methodName, ReflectionAssist::flags_method_static, args);
}

// Only logs; the component is not stopped.
void HotFixMgr::WarnWrongInitTime(const Engine::Component& component, std::string_view assemblyName) {
    KVN::D::Error("热更模块 {0} 尚未加载完成，组件 {1}（{2}）就已启动，这在真机上会出错。", assemblyName,
                  Base::FullTypeName(typeid(component)), component.Name());
}

// Does not return: typeName is the type at hand, wanted the one asked for.
void HotFixMgr::ThrowUnfit(std::string_view typeName, const std::type_info& wanted) {
    throw Base::InvalidCastException(Base::Format("{0} is no {1}.", typeName, Base::FullTypeName(wanted)));
}

} // namespace HotFix
