#pragma once

#include "platform/engine/assets/Asset.h"
#include "platform/engine/assets/SharedBytes.h"

#include <functional>
#include <initializer_list>

namespace Engine {

class AssetStore;

/// One file on its way to becoming objects. When the importer throws, all that it added is destroyed again and the
/// error is passed on under the file's name.
class ImportContext {
public:
    [[nodiscard]] const std::string& Path() const noexcept { return m_Path; }
    /// The file's name without folder and extension.
    [[nodiscard]] std::string Name() const;
    /// Keep a copy to go on reading the bytes in place.
    [[nodiscard]] const SharedBytes& Content() const noexcept { return m_Content; }
    [[nodiscard]] Base::ByteView Bytes() const noexcept { return m_Content.View; }
    /// The content parsed as JSON.
    [[nodiscard]] Base::Value Json() const;
    /// The JSON of the side-car file, Path() + ".import"; a null value without one.
    [[nodiscard]] Base::Value Settings() const;

    /// The first object added is the file's main asset, and is named after the file unless it has a name. The others
    /// are its sub-assets, which other files refer to as "path#name".
    void Add(const Ref<Object>& object);

    template <std::derived_from<Object> T, class... Args>
    Ref<T> Create(Args&&... args) {
        const Ref<T> object = Engine::Create<T>(std::forward<Args>(args)...);
        Add(object);
        return object;
    }

    /// The asset at "path" or "path#name": from this file's bundle, any loaded bundle or the built-in resources.
    /// Throws InvalidDataException when there is no such T. While an importer runs, Reflect::Load and Type::Load read
    /// a text in a Ref field in the same way.
    template <class T>
    [[nodiscard]] Ref<T> Resolve(std::string_view reference) const {
        return Reflect::Load<Ref<T>>(reference);
    }

private:
    friend class AssetStore;

    ImportContext(AssetStore& store, std::string path, SharedBytes content)
        : m_Store(store), m_Path(std::move(path)), m_Content(std::move(content)) {}

    AssetStore& m_Store;
    std::string m_Path;
    SharedBytes m_Content;
};

/// Which function imports which kind of file. A file of any other extension becomes a TextAsset.
class AssetImporter {
public:
    using Function = std::function<void(ImportContext&)>;

    static constexpr std::string_view SettingsExtension = ".import";

    /// Extensions come with their dot and match in either case. Call it from the owning class's RegisterType().
    static void Register(std::initializer_list<std::string_view> extensions, const Function& import);
    [[nodiscard]] static Function For(std::string_view path);
};

} // namespace Engine
