/*
 * Imports files on first request, caches their objects per store, and resolves references between
 * files across all stores. An importer that meets a reference comes back through Resolve() into
 * Import(), so imports nest; the shared state tracks which are open and which must be undone if an
 * outer one fails. Stores that go away leave their objects on the orphan list. That state has no
 * lock, so stores must be created, used and destroyed on one thread.
 */
#include "platform/engine/assets/AssetStore.h"

#include "base/Immortal.h"
#include "base/ScopeExit.h"
#include "base/io/Path.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/ReferenceScope.h"

#include <fmt/format.h>

#include <list>
#include <unordered_map>

namespace Engine {
namespace {

struct FileId {
    AssetStore* Store;
    std::string Path;
};

struct State {
    // Oldest first. A std::list keeps the iterators in Positions valid while other bundles come
    // and go.
    std::list<AssetStore*> Bundles;
    /// Lets a sweep take out thousands of stores without a search for each.
    std::unordered_map<const AssetStore*, std::list<AssetStore*>::iterator> Positions;
    std::vector<ImportedFile> Orphans;
    /// The imports under way, outermost first.
    std::vector<FileId> Open;
    /// Every import begun since the outermost one, so that a failure can undo those it caused.
    std::vector<FileId> Journal;
};

// Each level of a chain of references takes stack.
constexpr size_t MaxImportDepth = 64;

State& TheState() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

// Each object is tried before its components, so a request for a component type can be met by a
// layout's root object. Only the root's own components are looked at, not those of its children.
Object* FirstMatch(std::span<const Ref<Object>> objects, const AssetStore::Matcher& matches) {
    for (const Ref<Object>& object : objects) {
        if (matches(*object)) {
            return object;
        }
        if (const Ref<SceneObject> root = object.As<SceneObject>()) {
            const auto components = root->Components();
            const auto found = std::ranges::find_if(components, [&](Component* c) { return matches(*c); });
            if (found != components.end()) {
                return *found;
            }
        }
    }
    return nullptr;
}

} // namespace

void ImportedFile::Destroy() const {
    for (const Ref<Object>& object : Objects) {
        DestroyImmediate(object);
    }
}

AssetStore::AssetStore(bool isBundle) {
    if (isBundle) {
        // Only bundles are listed; All() adds the built-in store itself.
        State& state = TheState();
        state.Positions.emplace(this, state.Bundles.insert(state.Bundles.end(), this));
    }
}

AssetStore::~AssetStore() {
    // Empty for a store that was never listed, which then has nothing to erase.
    if (const auto position = TheState().Positions.extract(this)) {
        TheState().Bundles.erase(position.mapped());
    }
    // The objects outlive their store, so their records are passed on for UnloadUnusedAssets() to
    // find.
    for (auto& [path, file] : m_Imported) {
        Orphans().push_back(std::move(file));
    }
}

std::vector<AssetStore*> AssetStore::All() {
    const State& state = TheState();
    std::vector<AssetStore*> stores(state.Bundles.rbegin(), state.Bundles.rend());
    stores.push_back(&Builtin());
    if (!state.Open.empty()) {
        const auto importing = std::ranges::find(stores, state.Open.back().Store);
        // Moves the importing store to the front and keeps the others in order: with bundles C, B,
        // A from the newest and A importing, the result is A, C, B, built-in. A file's references
        // thus prefer its own bundle.
        std::rotate(stores.begin(), importing, std::next(importing));
    }
    return stores;
}

std::vector<ImportedFile>& AssetStore::Orphans() {
    return TheState().Orphans;
}

// "ui/a.png#left" is split at 8 into the path "ui/a.png" and the name "left"; without a mark the
// whole text is the path and any object that passes the test will do. The first store that has the
// file decides: if nothing in it matches, the answer is null and later stores are not tried.
Object* AssetStore::Resolve(std::string_view reference, Detail::ObjectTest test) {
    const size_t mark = reference.find('#');
    const std::string path(reference.substr(0, mark));
    const std::vector<AssetStore*> stores = All();
    const auto holder = std::ranges::find_if(
        stores, [&](const AssetStore* store) { return store->m_Imported.contains(path) || store->Read(path); });
    if (holder == stores.end()) {
        return nullptr;
    }
    Object* found = FirstMatch((*holder)->Import(path), [&](Object& object) {
        return test(object) && (mark == std::string_view::npos || object.Name() == reference.substr(mark + 1));
    });
    // A nested import has closed by now, so the last open entry is the file that asked, and the
    // asset is noted as its dependency. Its record exists because Import() enters it before
    // opening.
    if (const std::vector<FileId>& open = TheState().Open; !open.empty()) {
        open.back().Store->m_Imported.at(open.back().Path).Dependencies.emplace_back(found);
    }
    return found;
}

AssetStore::Matcher AssetStore::OfType(const Reflect::Type* type) {
    return [type](Object& object) {
        // An object whose class is not registered has no type here, and matches only a request for
        // null or for Object.
        const Reflect::Type* actual = Reflect::Find(typeid(object));
        return type == nullptr || type->Info() == typeid(Object) || (actual != nullptr && actual->IsA(*type));
    };
}

bool AssetStore::IsNameOf(std::string_view name, std::string_view path) {
    // Without a slash, rfind gives npos, and adding 1 wraps to 0, which keeps the whole path. For
    // "ui/icon.png" the accepted names are "ui/icon.png", "icon.png", "ui/icon" and "icon".
    const std::string_view file = path.substr(path.rfind('/') + 1);
    return name == path || name == file || name == Base::Path::WithoutExtension(path) ||
           name == Base::Path::WithoutExtension(file);
}

Ref<Object> AssetStore::Load(std::string_view name, const Matcher& matches) {
    Ref<Object> found;
    for (const std::string& path : Candidates(name)) {
        // Each candidate is guarded separately, so one that fails to import is logged and the next
        // still gets its chance.
        LogExceptions([&] { found = FirstMatch(Import(path), matches); });
        if (found) {
            break;
        }
    }
    return found;
}

std::vector<Ref<Object>> AssetStore::LoadAll(std::string_view name) {
    std::vector<Ref<Object>> objects;
    // Only the first candidate counts here, unlike in Load(), as there is no type to choose by.
    if (const std::vector<std::string> paths = Candidates(name); !paths.empty()) {
        LogExceptions([&] { objects = Import(paths.front()); });
    }
    return objects;
}

void AssetStore::DestroyAssets() {
    // The map is emptied before anything is destroyed, so code that runs during destruction can't
    // disturb the loop.
    for (const auto& [path, file] : std::exchange(m_Imported, {})) {
        file.Destroy();
    }
}

std::vector<Ref<Object>> AssetStore::Import(const std::string& path) {
    if (const auto known = m_Imported.find(path); known != m_Imported.end()) {
        // A file still being imported is also answered from here, with the objects added so far,
        // which is what ends a circle of references. A file that made no objects counts as
        // complete too.
        if (std::ranges::all_of(known->second.Objects, [](const Ref<Object>& object) { return object != nullptr; })) {
            return known->second.Objects;
        }
        // Some objects were destroyed and some live on. The file is imported afresh, and the
        // survivors move to the orphans so that they stay tracked.
        if (std::ranges::any_of(known->second.Objects, [](const Ref<Object>& object) { return object != nullptr; })) {
            Orphans().push_back(std::move(known->second));
        }
    }

    State& state = TheState();
    const size_t mark = state.Journal.size();
    // The record must exist before the importer runs, because Add() and Resolve() look it up with
    // at().
    m_Imported[path] = {.Path = path};
    state.Journal.push_back({this, path});
    state.Open.push_back({this, path});
    const Base::ScopeExit close([&] {
        state.Open.pop_back();
        // The journal outlives the inner imports, since an outer one may yet fail and have to undo
        // them.
        if (state.Open.empty()) {
            state.Journal.clear();
        }
    });
    try {
        RunImporter(path);
    } catch (const std::exception& error) {
        // Undoes this import and all that began after it, newest first, even those that succeeded.
        // If A imports B and C and then fails, the journal A, B, C is undone as C, B, A; if C
        // alone fails, its mark is 2 and only C goes. With the records removed, a later request
        // tries again.
        for (; state.Journal.size() > mark; state.Journal.pop_back()) {
            const FileId undone = state.Journal.back();
            if (const auto file = undone.Store->m_Imported.extract(undone.Path)) {
                file.mapped().Destroy();
            }
        }
        throw Base::InvalidDataException(fmt::format("{}: {}", path, error.what()));
    }
    return m_Imported.at(path).Objects;
}

void AssetStore::RunImporter(const std::string& path) {
    // Import() has already counted this file, so 64 nested imports pass and the 65th throws.
    if (TheState().Open.size() > MaxImportDepth) {
        throw Base::InvalidDataException("The chain of references to this file is too long.");
    }
    std::optional<SharedBytes> content = Read(path);
    if (!content) {
        throw Base::FileNotFoundException("The file is gone.");
    }
    // Must be alive while the importer runs, as it routes reference texts in Ref fields to
    // Resolve().
    const ReferenceScope references(&Resolve);
    ImportContext context(*this, path, std::move(*content));
    AssetImporter::For(path)(context);
}

std::string ImportContext::Name() const {
    return Base::Path::FileNameWithoutExtension(m_Path);
}

void ImportContext::Add(const Ref<Object>& object) {
    // The object is recorded at once, so it is destroyed if the importer throws later, and
    // circular references can find it.
    std::vector<Ref<Object>>& objects = m_Store.m_Imported.at(m_Path).Objects;
    if (object->Name().empty() && objects.empty()) {
        object->SetName(Name());
    }
    objects.push_back(object);
}

} // namespace Engine
