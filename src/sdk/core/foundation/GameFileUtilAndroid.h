#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Base {
class MemoryStream;
}

namespace NYX {

/// File helpers for game code. Any thread.
class GameFileUtilAndroid {
public:
    /// The device's shared storage; empty when there is none.
    [[nodiscard]] static std::string GetAndroidExternalStoragePath();
    [[nodiscard]] static std::string GetWriteDir() { return GetAndroidExternalStoragePath(); }

    // These take a path within the shared storage, which starts with "/".
    [[nodiscard]] static std::string GetWritePath(const std::string& filepath);
    /// The write path, but empty for an empty path.
    [[nodiscard]] static std::string FilePath(const std::string& filepath);
    [[nodiscard]] static bool FileExist(const std::string& filepath);
    [[nodiscard]] static bool FileExist(const std::string& filepath, std::string& outFullPath);
    /// Replaces the file with the stream's bytes from its position on. A failure leaves the old file.
    static bool Save(const Base::MemoryStream* m, const std::string& path);
    static bool Save(std::optional<std::string_view> buffer, const std::string& path);
    static bool FileRemove(const std::string& path);
    /// Adds a line. A line that the disk refuses is logged and held with the rest of the file until it lands, read by
    /// the next AppendFile in the file's stead. Throws IOException for an existing file that cannot be opened.
    static void AppendFile(const std::string& fileName, const std::string& info);
    /// Called with the file's path while a line is added to a held write: after the write has been read and before it
    /// is written again whole. Empty by default; set by tests that make another change come in between.
    static inline std::function<void(const std::string& path)> BetweenReadAndWrite;

    // These take a path as it stands.
    /// Replaces the file with one line; a failure is silent, and a write that the disk refuses is held and tried
    /// again until it lands.
    static void WriteFile(const std::string& fileName, const std::string& info);
    /// A write of the file that waits for the disk is read in its stead.
    [[nodiscard]] static std::string ReadFile(const std::string& fileName);
    static bool CreateFolderByFile(const std::string& filepath);
    [[nodiscard]] static std::vector<std::string> GetFileName(const std::string& dirPath);
    /// Depth first; a linked folder is listed but not entered. Throws for a missing folder, as GetAllFileName does.
    [[nodiscard]] static std::vector<std::string> GetDirs(const std::string& dirPath);
    [[nodiscard]] static std::vector<std::string> GetAllFileName(const std::string& rootPath);

    /// A null output is skipped. The folder keeps its closing "/".
    static void SeparateFileDirAndName(std::string fullFileName, std::string* fileDir, std::string* fileName);
    /// Throws ArgumentException when the name is asked for and has no extension.
    static void SeparateFileDirNameExt(std::string fullFileName, std::string* fileDir, std::string* fileName,
                                       std::string* ext);
    /// With forward slashes. Throws ArgumentException for a path that names no parent.
    [[nodiscard]] static std::string GetParentDir(std::string_view fileName);
};

} // namespace NYX
