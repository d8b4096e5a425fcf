/*
 * Reads hierarchies and data objects from JSON values and writes them back. HierarchyReader
 * creates the objects and components, announces the root, and then loads the queued fields, while
 * a ReferenceScope gives the reference texts in them their meaning. Writer numbers the whole
 * hierarchy before it writes a record, so that a reference can name an object that is written
 * later. The two meet in the texts: what Writer puts down as an id and as "#" with that id, the
 * reader collects and looks up. A read that throws destroys what it had created.
 */
#include "platform/engine/assets/Serializer.h"

#include "platform/engine/Layers.h"
#include "platform/engine/assets/AssetStore.h"
#include "platform/engine/assets/ReferenceScope.h"
#include "platform/engine/assets/StoredObjects.h"

#include <fmt/format.h>

#include <unordered_map>

namespace Engine {
namespace {

constexpr std::string_view TypeKey = "$type";
constexpr std::string_view IdKey = "$id";

/// Runs `step`, and puts `place` before the message of what it throws.
template <class F>
void At(std::string_view place, F&& step) {
    try {
        step();
    } catch (const std::exception& error) {
        // Nested calls put the outer place in front: a bad position on the root "Door" reads
        // "/Door: position: ...". Whatever standard exception comes in, InvalidDataException goes
        // out.
        throw Base::InvalidDataException(fmt::format("{}: {}", place, error.what()));
    }
}

// A name may carry its module, as in "Game:Door", and then that module alone is searched.
// Otherwise it is tried as it stands and then with "Engine." in front, so a type registered as
// "Door" hides "Engine.Door" from the short name.
const Reflect::Type* FindType(std::string_view name) {
    if (const size_t colon = name.find(':'); colon != std::string_view::npos) {
        const Reflect::Module* module = Reflect::FindModule(name.substr(0, colon));
        return module != nullptr ? module->Find(name.substr(colon + 1)) : nullptr;
    }
    const Reflect::Type* type = Reflect::Find(name);
    return type != nullptr ? type : Reflect::Find(fmt::format("Engine.{}", name));
}

const Reflect::Type& TypeNamedIn(const Base::Value& record) {
    if (!record[TypeKey].IsText()) {
        throw Base::InvalidDataException("\"$type\" must name a class.");
    }
    if (const Reflect::Type* type = FindType(record[TypeKey].AsText())) {
        return *type;
    }
    throw Base::InvalidDataException(fmt::format("There is no class '{}'.", record[TypeKey].AsText()));
}

// A layer is given by name or by number. A negative result marks an unknown name, so that test
// applies to texts alone.
int ReadLayer(const Base::Value& value) {
    const int layer = value.IsText() ? Layers::Find(value.AsText()) : Reflect::Load<int>(value);
    if (value.IsText() && layer < 0) {
        throw Base::InvalidDataException(fmt::format("There is no layer '{}'.", value.AsText()));
    }
    return layer;
}

/// Builds inert hierarchies in two passes, objects first and fields after, so that references may point forwards.
class HierarchyReader {
public:
    std::vector<Ref<SceneObject>> Read(std::span<const Base::Value> roots, const Serializer::Announce& announce) {
        try {
            for (const Base::Value& root : roots) {
                ReadObject(root, nullptr, {});
            }
            if (announce) {
                // Needs at least one root. LoadLayout passes exactly one, and LoadScene, whose
                // list may be empty, passes no announce.
                announce(m_Roots.front());
            }
            for (const PendingFields& pending : m_Pending) {
                At(pending.Place, [&] { ReadFields(*pending.Target, pending.Fields->AsMap()); });
            }
        } catch (...) {
            // A root is listed before its members are read, so this also reaches one that was left
            // half built.
            std::ranges::for_each(m_Roots, [](SceneObject* root) { DestroyImmediate(root); });
            throw;
        }
        return m_Roots;
    }

    /// In a scene, a path from "/" begins with a root's name; in a layout it begins below the one root.
    bool IsScene = false;

private:
    struct PendingFields {
        Ref<Component> Target;
        // Points into the value given to Read, which must stay alive and unchanged until Read
        // returns.
        const Base::Value* Fields;
        std::string Place;
    };

    void ReadObject(const Base::Value& record, SceneObject* parent, std::string_view parentPlace) {
        const Ref<SceneObject> object = SceneObject::CreateInert("");
        if (parent != nullptr) {
            // Attached before its members are read: if one of them throws, the clean-up in Read
            // reaches this object through its root.
            object->GetTransform()->SetParent(parent->GetTransform(), false);
        } else {
            m_Roots.push_back(object);
        }
        // The name comes from the record because the object has none yet. A child "Handle" of the
        // root "Door" gets "/Door/Handle".
        const std::string place =
            fmt::format("{}/{}", parentPlace, record["name"].IsText() ? record["name"].AsText() : "(unnamed)");
        At(place, [&] {
            for (const auto& [key, value] : record.AsMap()) {
                At(key, [&] { ReadMember(*object, key, value, place); });
            }
        });
        // Outside the At above, so that an error in a child carries the child's place alone and
        // not the parent's in front of it.
        if (record["children"].IsList()) {
            for (const Base::Value& child : record["children"].AsList()) {
                ReadObject(child, object, place);
            }
        }
    }

    void ReadMember(SceneObject& object, std::string_view key, const Base::Value& value, const std::string& place) {
        if (key == "name") {
            object.SetName(value.AsText());
        } else if (key == "id" || key == IdKey) {
            AddId(value, object);
        } else if (key == "active") {
            object.SetActive(value.AsBool());
        } else if (key == "layer") {
            object.SetLayer(ReadLayer(value));
        } else if (key == "tag") {
            object.SetTag(value.AsText());
        } else if (key == "position") {
            object.GetTransform()->SetLocalPosition(Reflect::Load<Vector3>(value));
        } else if (key == "rotation") {
            object.GetTransform()->SetLocalEulerAngles(Reflect::Load<Vector3>(value));
        } else if (key == "scale") {
            object.GetTransform()->SetLocalScale(Reflect::Load<Vector3>(value));
        } else if (key == "components") {
            for (const Base::Value& component : value.AsList()) {
                ReadComponent(object, component, place);
            }
        } else if (key == "children") {
            // Called for its check alone: ReadObject reads the children itself and passes over a
            // value that is no list.
            static_cast<void>(value.AsList());
        } else if (!key.starts_with('$')) {
            // A misspelt key fails instead of being dropped, while unknown keys that begin with
            // "$" are passed over.
            throw Base::InvalidDataException("An object has no such member.");
        }
    }

    void ReadComponent(SceneObject& object, const Base::Value& record, const std::string& place) {
        const Reflect::Type& type = TypeNamedIn(record);
        // An object has its Transform from the start, so a record for one is applied to that
        // instead of adding a second. Its fields are loaded in the second pass, after "position",
        // "rotation" and "scale", whatever the order of the keys.
        const Ref<Component> component =
            type.Info() == typeid(Transform) ? Ref<Component>(object.GetTransform()) : object.AddComponent(type);
        if (const Base::Value* id = record.Find(IdKey)) {
            AddId(*id, *component);
        }
        m_Pending.push_back({component, &record, place});
    }

    void AddId(const Base::Value& id, Object& object) {
        // Objects and components share one map, so a component cannot reuse the id of an object
        // either.
        if (!m_ById.emplace(id.AsText(), &object).second) {
            throw Base::InvalidDataException(fmt::format("The id '{}' is used twice.", id.AsText()));
        }
    }

    void ReadFields(Component& component, const Base::ValueMap& fields) const {
        // A text that begins with "#", "." or "/" is local and any other names an asset:
        // "fonts/Main" has its first slash at 5, "../Door" its first dot at 0. An empty text
        // counts as an asset, which keeps it from the substr(1) in FindLocal, where it would
        // throw. The lambda captures nothing because ReferenceScope takes it as a plain function
        // pointer.
        const auto isAsset = [](std::string_view reference) { return reference.find_first_of("#./") != 0; };
        const auto resolve = [&](std::string_view reference, Detail::ObjectTest test) {
            return isAsset(reference) ? AssetStore::Resolve(reference, test)
                                      : Select(FindLocal(reference, component), test);
        };
        // A screen that lacks a picture or a font is better than no screen.
        const ReferenceScope references(resolve, isAsset);
        // The scope serves this one component, since paths such as "./Handle" start from the
        // object that it belongs to.
        Detail::LoadFields(component, fields);
    }

    Object* FindLocal(std::string_view reference, const Component& from) const {
        const std::string_view rest = reference.substr(1);
        if (reference.starts_with('#')) {
            const auto found = m_ById.find(rest);
            return found != m_ById.end() ? found->second.Get() : nullptr;
        }
        if (reference.starts_with('/')) {
            return FindFromTop(rest);
        }
        // "./Handle" leaves "/Handle" in rest and is searched as "Handle", and "." becomes the
        // empty path. "../Door" goes on whole, so the ".." is left to Transform::Find.
        const bool fromHere = reference == "." || reference.starts_with("./");
        return Below(*from.GetSceneObject(), fromHere ? rest.substr(rest.empty() ? 0 : 1) : reference);
    }

    Object* FindFromTop(std::string_view path) const {
        if (!IsScene) {
            return Below(*m_Roots.front(), path);
        }
        // "Door/Handle" gives the name "Door", and the search goes on below that root from
        // position 5 with "Handle". For "Door" alone, min holds the start at 4, the end of the
        // text, because substr throws beyond it. Of roots with the same name, the first in the
        // file is taken.
        const std::string_view name = path.substr(0, path.find('/'));
        const auto root =
            std::ranges::find(m_Roots, name, [](SceneObject* r) -> std::string_view { return r->Name(); });
        return root != m_Roots.end() ? Below(**root, path.substr(std::min(path.size(), name.size() + 1))) : nullptr;
    }

    static Object* Below(const SceneObject& start, std::string_view path) {
        const Ref<Transform> found = start.GetTransform()->Find(path);
        return found ? found->GetSceneObject().Get() : nullptr;
    }

    /// A reference to an object also serves for the first of its components that fits the field.
    static Object* Select(Object* target, Detail::ObjectTest test) {
        if (target == nullptr || test(*target)) {
            return target;
        }
        // A component that fails the test is not exchanged for a neighbour: the cast gives null,
        // the loop has nothing to visit, and the answer is null.
        const auto* object = dynamic_cast<SceneObject*>(target);
        for (Component* component : object != nullptr ? object->Components() : std::span<Component* const>()) {
            if (test(*component)) {
                return component;
            }
        }
        return nullptr;
    }

    std::vector<Ref<SceneObject>> m_Roots;
    std::vector<PendingFields> m_Pending;
    Base::StringMap<Ref<Object>> m_ById;
};

/// Every object and component gets an id, its number in the hierarchy.
class Writer {
public:
    Base::Value WriteHierarchy(SceneObject& root) {
        Number(root);
        return WriteObject(root);
    }

    Base::Value WriteRecord(Object& object) const {
        const Reflect::Type& type = Reflect::Get(typeid(object));
        // When the full name alone finds another type, or none, the module's name goes in front,
        // in the form that FindType splits at the colon.
        const bool isShadowed = Reflect::Find(type.FullName()) != &type;
        Base::ValueMap record;
        record.Set(std::string(TypeKey), isShadowed ? type.GetModule().Name + ':' + type.FullName() : type.FullName());
        // A data object saved on its own was never numbered and gets no "$id".
        if (const auto id = m_Ids.find(&object); id != m_Ids.end()) {
            record.Set(std::string(IdKey), id->second);
        }
        for (auto& [name, value] : Detail::SaveFields(object)) {
            // The saved fields still hold their references as objects; each is overwritten where
            // it stands by its text, or by null if it has none.
            Detail::ForEachReference(value, [this](Base::Value& place, Object& target) { place = NameOf(target); });
            record.Set(name, std::move(value));
        }
        return record;
    }

private:
    void Number(const SceneObject& object) {
        // The size is read before the entry goes in, so the numbers run from 0 without gaps: a
        // root with two components takes 0, 1 and 2, and its first child 3.
        m_Ids.emplace(&object, std::to_string(m_Ids.size()));
        for (const Component* component : object.Components()) {
            m_Ids.emplace(component, std::to_string(m_Ids.size()));
        }
        for (const Transform* child : object.GetTransform()->ChildView()) {
            Number(*child->GetSceneObject());
        }
    }

    Base::Value NameOf(const Object& target) const {
        // The id goes before the asset path, so a target inside the hierarchy is written as, say,
        // "#3" even if it also has a path.
        if (const auto id = m_Ids.find(&target); id != m_Ids.end()) {
            return '#' + id->second;
        }
        std::string path = AssetPathOf(target);
        return path.empty() ? Base::Value() : Base::Value(std::move(path));
    }

    Base::Value WriteObject(SceneObject& object) const {
        Base::ValueList components;
        for (const Ref<Component>& component : object.GetComponents<Component>()) {
            components.push_back(WriteRecord(*component));
        }
        Base::ValueList children;
        for (const Ref<Transform>& child : object.GetTransform()->Children()) {
            children.push_back(WriteObject(*child->GetSceneObject()));
        }
        // Number must have visited the object, since at throws for one without an id.
        return Base::ValueMap{{"name", object.Name()},   {"id", m_Ids.at(&object)}, {"active", object.ActiveSelf()},
                              {"layer", object.Layer()}, {"tag", object.Tag()},     {"components", components},
                              {"children", children}};
    }

    std::unordered_map<const Object*, std::string> m_Ids;
};

} // namespace

Ref<SceneObject> Serializer::LoadLayout(const Base::Value& layout, const Announce& announce) {
    return HierarchyReader().Read({&layout, 1}, announce).front();
}

std::vector<Ref<SceneObject>> Serializer::LoadScene(const Base::Value& scene) {
    if (!scene["objects"].IsList()) {
        throw Base::InvalidDataException("A scene needs a list of \"objects\".");
    }
    HierarchyReader reader;
    reader.IsScene = true;
    return reader.Read(scene["objects"].AsList(), {});
}

Ref<Object> Serializer::LoadData(const Base::Value& data, const Announce& announce) {
    const Reflect::Type& type = TypeNamedIn(data);
    // Components and scene objects are refused because they belong in a hierarchy, which
    // HierarchyReader builds.
    if (!type.IsA(typeid(Object)) || type.IsA(typeid(Component)) || type.IsA(typeid(SceneObject))) {
        throw Base::InvalidDataException(fmt::format("{} is not an asset.", type.FullName()));
    }
    const Ref<Object> object = Adopt(type.New<Object>());
    try {
        if (announce) {
            announce(object);
        }
        // No function for dispensable references is given, so a missing asset throws here, where a
        // hierarchy would log it and load null. All texts go to the asset store; "#" and "." have
        // no local meaning.
        const ReferenceScope references(&AssetStore::Resolve);
        Detail::LoadFields(*object, data.AsMap());
    } catch (...) {
        DestroyImmediate(object);
        throw;
    }
    return object;
}

Base::Value Serializer::Save(Object& object) {
    // A scene object is saved with everything below it, any other object as a single record.
    auto* root = dynamic_cast<SceneObject*>(&object);
    return root != nullptr ? Writer().WriteHierarchy(*root) : Writer().WriteRecord(object);
}

} // namespace Engine
