#include "sdk/core/foundation/GameFileUtilAndroid.h"

#include "base/Immortal.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/io/Stream.h"
#include "base/text/Strings.h"
#include "platform/engine/KeptWrites.h"
#include "platform/java/Object.h"
#include "sdk/core/util/Fallback.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace NYX {
namespace {

constexpr size_t NotFound = std::string::npos;

/// Just past the last `separator`; 0 when there is none.
size_t After(std::string_view text, char separator) {
    const size_t found = text.rfind(separator);
    return found == NotFound ? 0 : found + 1;
}

void CollectDirs(const std::string& folder, std::vector<std::string>& found) {
    for (const std::string& child : Base::Directory::Directories(folder)) {
        found.push_back(child);
        if (std::error_code ignored; !std::filesystem::is_symlink(child, ignored)) {
            CollectDirs(child, found);
        }
    }
}

/// Taken by every call that changes a file, so that a line added while another call reads the file, or the write of it
/// that is held, and writes it whole again is never lost between the two.
std::mutex& Changes() {
    static Base::Immortal<std::mutex> s_Changes;
    return *s_Changes;
}

/// Adds the line to the file, or to the write of it that is held, as one whole write, held while the disk refuses it.
void AddToHeld(const std::string& path, std::string_view line) {
    Detail::IgnoreFailure([&] {
        Base::Bytes content = Base::KeptFile::Read(path).value_or(Base::Bytes());
        if (GameFileUtilAndroid::BetweenReadAndWrite) {
            GameFileUtilAndroid::BetweenReadAndWrite(path);
        }
        std::ranges::copy(Base::AsBytes(line), std::back_inserter(content));
        (void)Engine::KeptWrites::WriteOrHold(path, content);
    });
}

/// Replaces the file with one line; silent, but not lost: a write that the disk refuses is held and tried again until
/// it lands. Called with the changes' lock held.
void Replace(const std::string& fileName, const std::string& info) {
    if (fileName.empty()) {
        return;
    }
    if (!Base::File::Exists(fileName)) {
        GameFileUtilAndroid::CreateFolderByFile(fileName);
    }
    Detail::IgnoreFailure([&] { (void)Engine::KeptWrites::WriteOrHold(fileName, info + "\n"); });
}

} // namespace

std::string GameFileUtilAndroid::GetAndroidExternalStoragePath() {
    try {
        const auto path = Java::Class("android.os.Environment")
                              .CallStatic<Java::Object>("getExternalStorageDirectory")
                              .Call<std::string>("getAbsolutePath");
        NYX_LOG("ExternalStoragePath is " + path);
        return path;
    } catch (const std::exception& error) {
        NYX_LOG(error.what());
        return {};
    }
}

std::string GameFileUtilAndroid::GetWritePath(const std::string& filepath) {
    const std::string storage = GetWriteDir();
    return storage.empty() ? storage : storage + filepath;
}

std::string GameFileUtilAndroid::FilePath(const std::string& filepath) {
    return filepath.empty() ? filepath : GetWritePath(filepath);
}

bool GameFileUtilAndroid::FileExist(const std::string& filepath) {
    return Base::File::Exists(FilePath(filepath));
}

bool GameFileUtilAndroid::FileExist(const std::string& filepath, std::string& outFullPath) {
    std::string path = FilePath(filepath);
    if (!Base::File::Exists(path)) {
        return false;
    }
    outFullPath = std::move(path);
    return true;
}

bool GameFileUtilAndroid::Save(const Base::MemoryStream* m, const std::string& path) {
    return m && Save(Base::AsText(m->Data()).substr(static_cast<size_t>(std::min(m->Position(), m->Length()))), path);
}

bool GameFileUtilAndroid::Save(std::optional<std::string_view> buffer, const std::string& path) {
    const std::string target = GetWritePath(path);
    if (!buffer || !CreateFolderByFile(target)) {
        return false;
    }
    const std::lock_guard changing(Changes());
    try {
        // A folder in the file's place is set aside and rights taken from its owner given back; the disk's refusal is
        // the caller's to hear.
        Base::KeptFile::Write(target, *buffer);
        return true;
    } catch (const std::exception& error) {
        NYX_ERROR(Base::Describe(error));
        return false;
    }
}

bool GameFileUtilAndroid::FileRemove(const std::string& path) {
    const std::string target = GetWritePath(path);
    // Under the changes' lock, and with the write of it that is held dropped: a line or write that waits for the disk
    // would otherwise land after the removal and bring the file back.
    const std::lock_guard changing(Changes());
    try {
        return !target.empty() && Base::KeptFile::Delete(target);
    } catch (const std::exception& error) {
        NYX_WARNING(Base::Describe(error));
        return false;
    }
}

void GameFileUtilAndroid::AppendFile(const std::string& fileName, const std::string& info) {
    const std::string target = FilePath(fileName);
    const std::string line = info + "\n";
    const std::lock_guard changing(Changes());
    // A folder that its owner may not enter would hide the file, which the new line would then replace. Rights are
    // given back only within the application's data folder: the game may pass any path.
    Base::KeptFile::MendRights(target);
    if (Base::KeptFile::IsHeld(target)) {
        return AddToHeld(target, line);
    }
    if (!Base::File::Exists(target)) {
        return Replace(target, info);
    }
    Base::FileStream file = Base::KeptFile::OpenToAppend(target);
    const int64_t length = file.Length();
    try {
        file.Write(Base::AsBytes(line));
    } catch (const std::exception& error) {
        NYX_ERROR("FileUtil.AppendFile: {" + std::string(error.what()) + "}");
        // No half line stays: the file is cut back, and the whole of it with the line is held until the disk takes it.
        Detail::IgnoreFailure([&] { file.SetLength(length); });
        file.Close();
        AddToHeld(target, line);
    }
}

void GameFileUtilAndroid::WriteFile(const std::string& fileName, const std::string& info) {
    const std::lock_guard changing(Changes());
    Replace(fileName, info);
}

std::string GameFileUtilAndroid::ReadFile(const std::string& fileName) {
    try {
        Base::KeptFile::MendRights(fileName);
        // A write that waits for the disk is read in the file's stead.
        if (!Base::File::Exists(fileName) && !Base::KeptFile::IsHeld(fileName)) {
            return {};
        }
        return Base::DecodeText(Base::KeptFile::Read(fileName).value_or(Base::Bytes()));
    } catch (const std::exception& error) {
        NYX_ERROR("FileUtil.ReadFile {" + std::string(error.what()) + "}");
        return {};
    }
}

bool GameFileUtilAndroid::CreateFolderByFile(const std::string& filepath) {
    const size_t nameStart = After(filepath, '/');
    if (nameStart == 0) {
        NYX_WARNING("CreateFolderByFile faileDebug.Log not find '/'. filepath:" + filepath);
        return false;
    }
    try {
        Base::Directory::Create(filepath.substr(0, nameStart));
        return true;
    } catch (const std::exception& error) {
        NYX_WARNING(Base::Describe(error));
        return false;
    }
}

std::vector<std::string> GameFileUtilAndroid::GetFileName(const std::string& dirPath) {
    return Base::Directory::Exists(dirPath) ? Base::Directory::Files(dirPath) : std::vector<std::string>();
}

std::vector<std::string> GameFileUtilAndroid::GetDirs(const std::string& dirPath) {
    std::vector<std::string> found;
    CollectDirs(dirPath, found);
    return found;
}

std::vector<std::string> GameFileUtilAndroid::GetAllFileName(const std::string& rootPath) {
    std::vector<std::string> files = GetFileName(rootPath);
    for (const std::string& folder : GetDirs(rootPath)) {
        std::ranges::copy(GetFileName(folder), std::back_inserter(files));
    }
    return files;
}

void GameFileUtilAndroid::SeparateFileDirAndName(std::string fullFileName, std::string* fileDir,
                                                 std::string* fileName) {
    const size_t nameStart = After(fullFileName, '/');
    if (fileDir) {
        *fileDir = fullFileName.substr(0, nameStart);
    }
    if (fileName) {
        *fileName = fullFileName.substr(nameStart);
    }
}

void GameFileUtilAndroid::SeparateFileDirNameExt(std::string fullFileName, std::string* fileDir, std::string* fileName,
                                                 std::string* ext) {
    const size_t nameStart = After(fullFileName, '/');
    const size_t extStart = After(fullFileName, '.');
    if (fileName && extStart <= nameStart) {
        throw Base::ArgumentOutOfRangeException("The file name '" + fullFileName + "' has no extension.");
    }
    SeparateFileDirAndName(fullFileName, fileDir, nullptr);
    if (fileName) {
        *fileName = fullFileName.substr(nameStart, extStart - 1 - nameStart);
    }
    if (ext) {
        *ext = fullFileName.substr(extStart);
    }
}

std::string GameFileUtilAndroid::GetParentDir(std::string_view fileName) {
    const std::string path = Base::Replace(fileName, "\\", "/");
    const size_t separator = path.size() < 2 ? NotFound : path.rfind('/', path.size() - 2);
    if (separator == NotFound || separator == 0) {
        throw Base::ArgumentOutOfRangeException("The path '" + path + "' names no parent folder.");
    }
    return path.substr(0, separator);
}

} // namespace NYX
