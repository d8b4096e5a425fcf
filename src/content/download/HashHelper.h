#pragma once

#include <cstdint>
#include <string>

namespace KVN::ResourceManagement {

/// Digests of files. A missing file is logged and gives the empty text or 0; other failures throw. Any thread.
class HashHelper {
public:
    [[nodiscard]] static std::string GetMD5(const std::string& fileName);
    [[nodiscard]] static std::string GetSHA1(const std::string& fileName);
    [[nodiscard]] static uint32_t GetCRC32(const std::string& fileName);
};

} // namespace KVN::ResourceManagement
