#pragma once

#include "base/Bytes.h"

#include <memory>
#include <string_view>
#include <vector>

namespace KVN::ResourceManagement {

/// Holds the texts that a table's keys view: whole files as they were read, and copies of keys that came from
/// elsewhere. A text, once there, stays in place until Clear, also when the store is moved. A copy of the store shares
/// the texts held so far, so a copy of the table keeps viewing them; each store copies new texts to blocks of its own.
class TextStore {
public:
    TextStore() = default;
    TextStore(const TextStore& other) : m_Kept(other.m_Kept), m_Blocks(other.m_Blocks) {}
    TextStore(TextStore&& other) noexcept;
    TextStore& operator=(const TextStore& other);
    TextStore& operator=(TextStore&& other) noexcept;
    ~TextStore() = default;

    /// Keeps a buffer whose texts are viewed.
    void Keep(std::shared_ptr<const Base::Bytes> texts);
    /// A lasting copy of the text.
    [[nodiscard]] std::string_view Copy(std::string_view text);
    void Clear() noexcept;

private:
    // Asset paths run to a few dozen bytes, so copies share blocks of this size.
    static constexpr size_t BlockSize = 16 * 1024;

    std::vector<std::shared_ptr<const Base::Bytes>> m_Kept;
    std::vector<std::shared_ptr<char[]>> m_Blocks;
    // The unused end of the last block, which only this store writes to.
    char* m_Free = nullptr;
    size_t m_Room = 0;
};

} // namespace KVN::ResourceManagement
