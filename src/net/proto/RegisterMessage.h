// Include it from source files only: reflection is heavy.
#pragma once

#include "base/reflect/Class.h"
#include "net/proto/Message.h"
#include "net/proto/PType.h"

namespace KVN::Proto {

/// Gives messages with a table of fields their ids, and shows those fields to dumps and to the evaluator.
template <class... Messages>
void RegisterMessage() {
    const auto add = []<class T>(std::type_identity<T>) {
        PType::RegisterType<T>();
        if (Reflect::Find(typeid(T)) == nullptr) {
            Reflect::Class<T> type;
            T::ForEachField([&](const auto& field) { type.Field(field.Name, field.Member); });
        }
    };
    (add(std::type_identity<Messages>()), ...);
}

} // namespace KVN::Proto
