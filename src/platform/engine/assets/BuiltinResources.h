#pragma once

#include "platform/engine/Object.h"

#include <optional>

namespace Engine {

/// The assets that ship with the application as plain files. A name is a path below Folder(), with or without its
/// extension. An absent resource is null; a faulty one is also logged as an error.
class BuiltinResources {
public:
    /// "Resources" in the application's data folder.
    [[nodiscard]] static std::string Folder();

    [[nodiscard]] static Ref<Object> Load(std::string_view name, const Reflect::Type* type = nullptr);
    template <class T>
    [[nodiscard]] static Ref<T> Load(std::string_view name) {
        return LoadMatching(name, &Detail::IsInstance<T>).template As<T>();
    }

    /// The file's bytes, without making an asset of them. Any thread.
    [[nodiscard]] static std::optional<Base::Bytes> ReadBytes(std::string_view name);

private:
    static Ref<Object> LoadMatching(std::string_view name, const std::function<bool(Object&)>& matches);
};

} // namespace Engine
