#pragma once

#include "platform/engine/assets/AssetImporter.h"

#include <map>
#include <optional>

namespace Engine {

/// The objects made from one file, and the assets of other files that its importer asked for.
struct ImportedFile {
    std::string Path;
    std::vector<Ref<Object>> Objects;
    std::vector<Ref<Object>> Dependencies;

    void Destroy() const;
};

/// A set of files and the assets made from them so far: the inside of a bundle, or of the built-in resources.
class AssetStore {
public:
    using Matcher = std::function<bool(Object&)>;

    static constexpr std::string_view SceneExtension = ".scene";

    AssetStore(const AssetStore&) = delete;
    /// Its assets become orphans.
    virtual ~AssetStore();

    [[nodiscard]] static AssetStore& Builtin();
    /// In the order of searching: the one that is importing, the bundles from the newest, the built-in resources.
    [[nodiscard]] static std::vector<AssetStore*> All();
    /// Files whose objects may live on although no store answers with them any more.
    [[nodiscard]] static std::vector<ImportedFile>& Orphans();

    /// The asset at "path" or "path#name" in any store, or null. Throws what its import throws.
    [[nodiscard]] static Object* Resolve(std::string_view reference, Detail::ObjectTest test);
    /// Anything, for null.
    [[nodiscard]] static Matcher OfType(const Reflect::Type* type);
    /// Whether `name` is that path or its file name, with or without the extension.
    [[nodiscard]] static bool IsNameOf(std::string_view name, std::string_view path);

    [[nodiscard]] virtual std::optional<SharedBytes> Read(std::string_view path) const = 0;
    /// Without side-car files.
    [[nodiscard]] virtual std::vector<std::string> Paths() const = 0;
    /// The paths that a request for `name` may mean.
    [[nodiscard]] virtual std::vector<std::string> Candidates(std::string_view name) const = 0;

    /// These log a failed import and answer nothing.
    [[nodiscard]] Ref<Object> Load(std::string_view name, const Matcher& matches);
    [[nodiscard]] std::vector<Ref<Object>> LoadAll(std::string_view name);

    [[nodiscard]] const std::map<std::string, ImportedFile>& Imported() const noexcept { return m_Imported; }
    void DestroyAssets();

protected:
    explicit AssetStore(bool isBundle);

private:
    friend class ImportContext;

    std::vector<Ref<Object>> Import(const std::string& path);
    void RunImporter(const std::string& path);

    std::map<std::string, ImportedFile> m_Imported;
};

} // namespace Engine
