#include "platform/engine/assets/Asset.h"

#include "base/reflect/Class.h"
#include "base/text/Strings.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/AssetStore.h"
#include "platform/engine/assets/StoredObjects.h"
#include "platform/engine/assets/TextAsset.h"

#include <unordered_map>
#include <unordered_set>

namespace Engine {
namespace {

/// The root of a hierarchy for anything in it; any other object stands for itself.
Ref<Object> WholeOf(Object& object) {
    Ref<Transform> transform;
    if (const auto* component = dynamic_cast<Component*>(&object)) {
        transform = component->GetTransform();
    } else if (const auto* node = dynamic_cast<SceneObject*>(&object)) {
        transform = node->GetTransform();
    }
    return transform ? Ref<Object>(transform->Root()->GetSceneObject()) : Ref<Object>(&object);
}

/// Finds which orphaned files can be reached from the objects that are not orphans. A file is kept or dropped whole.
class OrphanMarker {
public:
    explicit OrphanMarker(const std::vector<ImportedFile>& orphans) {
        for (const ImportedFile& file : orphans) {
            for (const Ref<Object>& object : file.Objects) {
                m_FileOf.emplace(object, &file);
            }
        }
        for (const Ref<Object>& object : AllObjects()) {
            const ImportedFile* file = FileOf(*object);
            (file != nullptr ? m_Contents[file] : m_Pending).push_back(object);
        }
        for (const AssetStore* store : AssetStore::All()) {
            for (const auto& [path, file] : store->Imported()) {
                KeepDependencies(file);
            }
        }
        while (!m_Pending.empty()) {
            const Ref<Object> object = m_Pending.back();
            m_Pending.pop_back();
            KeepReferences(*object);
        }
    }

    [[nodiscard]] bool IsKept(const ImportedFile& file) const { return m_Kept.contains(&file); }

private:
    const ImportedFile* FileOf(Object& object) const {
        const auto found = m_FileOf.find(WholeOf(object));
        return found != m_FileOf.end() ? found->second : nullptr;
    }

    void Keep(Object& object) {
        const ImportedFile* file = FileOf(object);
        if (file != nullptr && m_Kept.insert(file).second) {
            std::ranges::copy(m_Contents[file], std::back_inserter(m_Pending));
            KeepDependencies(*file);
        }
    }

    void KeepDependencies(const ImportedFile& file) {
        for (const Ref<Object>& dependency : file.Dependencies) {
            if (dependency) {
                Keep(*dependency);
            }
        }
    }

    // Field by field, because a sweep must not run before-save hooks.
    void KeepReferences(Object& object) {
        const Reflect::Type* type = Reflect::Find(typeid(object));
        for (const Reflect::Variable* field : type ? type->AllVariables() : std::vector<const Reflect::Variable*>()) {
            if (field->Save) {
                Base::Value value = field->Save(type->Upcast(dynamic_cast<void*>(&object), field->Owner->Info()));
                Detail::ForEachReference(value, [this](Base::Value&, Object& target) { Keep(target); });
            }
        }
    }

    std::unordered_map<Ref<Object>, const ImportedFile*> m_FileOf;
    std::unordered_map<const ImportedFile*, std::vector<Ref<Object>>> m_Contents;
    std::unordered_set<const ImportedFile*> m_Kept;
    std::vector<Ref<Object>> m_Pending;
};

} // namespace

void UnloadAsset(Object* asset) {
    if (asset != nullptr && asset->IsAlive()) {
        DestroyImmediate(WholeOf(*asset));
    }
}

void UnloadUnusedAssets() {
    std::vector<ImportedFile>& orphans = AssetStore::Orphans();
    if (orphans.empty()) {
        return;
    }
    const OrphanMarker marker(orphans);
    std::vector<ImportedFile> kept;
    std::vector<ImportedFile> unused;
    for (ImportedFile& file : orphans) {
        (marker.IsKept(file) ? kept : unused).push_back(std::move(file));
    }
    orphans = std::move(kept);
    std::ranges::for_each(unused, &ImportedFile::Destroy);
}

std::string AssetPathOf(const Object& asset) {
    const auto* component = dynamic_cast<const Component*>(&asset);
    const Object* wanted = component != nullptr ? component->GetSceneObject().Get() : &asset;
    for (const AssetStore* store : AssetStore::All()) {
        for (const auto& [path, file] : store->Imported()) {
            const auto found = std::ranges::find(file.Objects, wanted, &Ref<Object>::Get);
            if (wanted != nullptr && found != file.Objects.end()) {
                return found == file.Objects.begin() ? path : path + '#' + asset.Name();
            }
        }
    }
    return {};
}

std::string TextAsset::Text() const {
    return Base::DecodeText(Bytes());
}

void Asset::RegisterType() {
    Reflect::Class<Asset>().Base<Object>();
}

void DataAsset::RegisterType() {
    Reflect::Class<DataAsset>().Base<Asset>();
}

void TextAsset::RegisterType() {
    Reflect::Class<TextAsset>().Base<Asset>();
}

} // namespace Engine
