#include "support/main/Soak.h"

#include "base/io/File.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace Testing {

int SoakNumber(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : fallback;
}

std::string NameOf(Harm harm) {
    switch (harm) {
    case Harm::Removed:
        return "removed";
    case Harm::Truncated:
        return "truncated";
    case Harm::Zeroed:
        return "zeroed";
    case Harm::Flipped:
        return "flipped";
    case Harm::Folder:
        return "a folder in its place";
    }
    return "?";
}

void Damage(const std::filesystem::path& file, Harm harm, std::mt19937& random) {
    if (harm == Harm::Removed) {
        std::filesystem::remove(file);
        return;
    }
    if (harm == Harm::Folder) {
        if (!std::filesystem::remove(file)) {
            throw Base::FileNotFoundException("Could not find file '" + file.string() + "'.");
        }
        std::filesystem::create_directories(file);
        Base::File::WriteAtomic((file / "inside").string(), Base::AsBytes(std::string_view("not the file")));
        return;
    }
    Base::Bytes bytes = Base::File::ReadBytes(file.string());
    const size_t at = bytes.empty() ? 0 : random() % bytes.size();
    switch (harm) {
    case Harm::Truncated:
        bytes.resize(at);
        break;
    case Harm::Zeroed:
        std::fill(bytes.begin(), bytes.end(), uint8_t{0});
        break;
    default:
        for (size_t index = at; index < std::min(bytes.size(), at + 16); ++index) {
            bytes[index] ^= static_cast<uint8_t>(1 + random() % 255);
        }
        break;
    }
    Base::File::WriteAtomic(file.string(), bytes);
}

std::vector<Harm> HarmsToDo(std::mt19937& random) {
    const std::vector<Harm> all{Harm::Removed, Harm::Truncated, Harm::Zeroed, Harm::Flipped, Harm::Folder};
    const char* chosen = std::getenv("KVN_SOAK_HARMS");
    if (chosen && std::string_view(chosen) == "all") {
        return all;
    }
    return {all[random() % all.size()]};
}

} // namespace Testing
