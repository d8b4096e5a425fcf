#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Engine {

/// Small values that outlast the run, in one file of the persistent data folder. Any thread.
///
/// A key holds one value; asked for as another kind, it answers the fallback. Changes reach the file on Save, on pause
/// and on shutdown. Each save also writes a copy, "<name>.last", which is read when the file is damaged or gone: a
/// damaged file, or a folder in the place of either, is logged as an error and set aside as "<name>.damaged", and only
/// when the copy is no better does the store start empty.
class Preferences {
public:
    [[nodiscard]] static int32_t GetInt(std::string_view key, int32_t fallback = 0);
    [[nodiscard]] static float GetFloat(std::string_view key, float fallback = 0);
    [[nodiscard]] static std::string GetString(std::string_view key, std::string_view fallback = {});
    static void SetInt(std::string_view key, int32_t value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);

    [[nodiscard]] static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    /// Replaces the file in one step, if anything changed. A save that the disk refuses keeps the file, holds the
    /// changes and tries them again every two seconds until they land, and answers false; the first of a run of
    /// failures is logged as an error. It never throws, so no caller's answer waits on it.
    static bool Save();
    [[nodiscard]] static std::string FilePath();
};

} // namespace Engine
