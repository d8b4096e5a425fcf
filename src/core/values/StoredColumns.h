#pragma once

#include "base/reflect/Converter.h"

namespace KVN::Detail {

/// The stored form that all our list-backed maps share: a list of keys and a list of values, under two names.
struct StoredColumns {
    const char* KeysName;
    const char* ValuesName;

    template <class Keys, class Values>
    [[nodiscard]] Base::Value Save(const Keys& keys, const Values& values) const {
        return Base::ValueMap{{KeysName, Reflect::Save(keys)}, {ValuesName, Reflect::Save(values)}};
    }

    /// Throws InvalidDataException for any other member, so that a misspelt name does not load as an empty map.
    template <class Keys, class Values>
    void Load(const Base::Value& stored, Keys& keys, Values& values) const {
        for (const auto& [name, column] : stored.AsMap()) {
            if (name != KeysName && name != ValuesName) {
                throw Base::InvalidDataException("A stored map has only '" + std::string(KeysName) + "' and '" +
                                                 ValuesName + "', not '" + name + "'.");
            }
        }
        keys = Reflect::Load<Keys>(stored[KeysName]);
        values = Reflect::Load<Values>(stored[ValuesName]);
    }
};

} // namespace KVN::Detail
