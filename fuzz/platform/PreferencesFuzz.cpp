// The preferences file and the copy of its last save are files the device keeps: whatever bytes stand in either, every
// read answers, a save lands, and what was read comes back unchanged from the saved file. The first byte picks where
// the rest is put: the file, the copy, or the copy beside a damaged file.
#include "../Fuzz.h"
#include "Folder.h"
#include "base/io/File.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

using Engine::Preferences;
using Fuzz::Require;

// Keys the seeds hold, and one no file holds.
constexpr std::array<std::string_view, 4> Keys = {"name", "count", "ratio", "absent"};

struct Reading {
    std::array<std::string, Keys.size()> Texts;
    std::array<int32_t, Keys.size()> Numbers{};
    std::array<bool, Keys.size()> Present{};

    bool operator==(const Reading&) const = default;
};

Reading Read() {
    Reading reading;
    for (size_t i = 0; i < Keys.size(); ++i) {
        reading.Texts[i] = Preferences::GetString(Keys[i], "fallback");
        reading.Numbers[i] = Preferences::GetInt(Keys[i], -7);
        (void)Preferences::GetFloat(Keys[i], 0.5f);
        reading.Present[i] = Preferences::HasKey(Keys[i]);
    }
    return reading;
}

/// Reads the store from the file as the reader left it, saves, and reads the saved file again in a folder of its own.
void Check(const std::string& file) {
    const Reading read = Read();
    Preferences::SetString("written", "after");
    Require(Preferences::Save());
    const Base::Bytes saved = Base::File::ReadBytes(file);
    const std::string again = Fuzz::FreshDataFolder("again");
    std::filesystem::create_directories(again);
    Base::File::WriteAtomic(again + "/preferences.bin", saved);
    Require(Read() == read);
    Require(Preferences::GetString("written") == "after");
}

/// The file in a fresh data folder.
std::string File() {
    const std::string folder = Fuzz::FreshDataFolder("read");
    std::filesystem::create_directories(folder);
    return folder + "/preferences.bin";
}

void InFile(const std::string& bytes) {
    const std::string file = File();
    Base::File::WriteAtomic(file, bytes);
    Check(file);
}

void InCopy(const std::string& bytes) {
    const std::string file = File();
    Base::File::WriteAtomic(file + ".last", bytes);
    Check(file);
}

void InCopyBesideADamagedFile(const std::string& bytes) {
    const std::string file = File();
    Base::File::WriteAtomic(file, std::string_view("KVNPREF1"));
    Base::File::WriteAtomic(file + ".last", bytes);
    Check(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine::Log::SetConsoleEnabled(false);
    static constexpr Fuzz::Reader Readers[] = {InFile, InCopy, InCopyBesideADamagedFile};
    return Fuzz::Pick(data, size, Readers);
}
