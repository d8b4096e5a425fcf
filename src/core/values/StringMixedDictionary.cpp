/*
 * Moves cells between the map and its nine typed lists, which are the stored form. A save copies
 * each cell into the list of its exact type, and a load rebuilds the map from the lists, then
 * empties them.
 */
#include "core/values/StringMixedDictionary.h"

#include "base/reflect/Class.h"

namespace KVN {

// In the order of loading.
template <class Visitor>
void StringMixedDictionary::ForEachList(Visitor visit) {
    visit(intValues);
    visit(floatValues);
    visit(doubleValues);
    visit(stringValues);
    visit(boolValues);
    visit(vec2Values);
    visit(vec3Values);
    visit(colorValues);
    visit(objectValues);
}

void StringMixedDictionary::ClearValues() {
    ForEachList([](auto& list) { list.Clear(); });
}

// The lists still hold the previous save, and their Add keeps the old value of a present key, so
// without the clearing a changed cell would be stored stale.
void StringMixedDictionary::OnBeforeSerialize() {
    ClearValues();
    ForEachList([this]<class T>(TLists<std::string, T>& list) {
        for (const auto& [name, cell] : *this) {
            if (cell && cell->template Holds<T>()) {
                list.Add(name, cell->template GetValue<T>());
            }
        }
    });
}

void StringMixedDictionary::OnAfterDeserialize() {
    // Add throws for a name that is present, so entries left in the map would break a repeated
    // load.
    Clear();
    ForEachList([this](const auto& list) {
        for (auto pairs = list.GetEnumerator(); pairs.MoveNext();) {
            Add(pairs.Current().first, MixedValue::New(pairs.Current().second));
        }
    });
    ClearValues();
}

void StringMixedDictionary::RegisterType() {
    using Self = StringMixedDictionary;
    Reflect::Class<Self>()
        .Field("intValues", &Self::intValues)
        .Field("floatValues", &Self::floatValues)
        .Field("doubleValues", &Self::doubleValues)
        .Field("boolValues", &Self::boolValues)
        .Field("stringValues", &Self::stringValues)
        .Field("vec2Values", &Self::vec2Values)
        .Field("vec3Values", &Self::vec3Values)
        .Field("colorValues", &Self::colorValues)
        .Field("objectValues", &Self::objectValues);
}

} // namespace KVN
