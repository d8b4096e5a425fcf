#pragma once

#include <string>

namespace KVN::ResourceManagement {

/// One cache entry, where it lies and where the current folder count puts it. Any thread.
class EngineCacheAsset {
public:
    /// Throws ArgumentOutOfRangeException unless the folder is named by a bundle hash.
    explicit EngineCacheAsset(std::string sourcePath);

    [[nodiscard]] const std::string& Path() const noexcept { return m_Path; }
    [[nodiscard]] const std::string& Hash() const noexcept { return m_Hash; }
    [[nodiscard]] const std::string& TargetPath() const noexcept { return m_TargetPath; }
    /// It is in its place.
    [[nodiscard]] bool Stable() const noexcept { return m_Path == m_TargetPath; }

    /// The target never exists half copied. An entry found in both places is dropped from both, to be fetched again.
    void Migrate() const;

private:
    std::string m_Path;
    std::string m_Hash;
    std::string m_TargetPath;
};

} // namespace KVN::ResourceManagement
