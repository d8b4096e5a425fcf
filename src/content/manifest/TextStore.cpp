/*
 * Copies key texts into heap blocks whose addresses stay put, and moves or resets the free pointer
 * together with the block list, so a store that has given its blocks away cannot write into them.
 */
#include "content/manifest/TextStore.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace KVN::ResourceManagement {

TextStore::TextStore(TextStore&& other) noexcept
    : m_Kept(std::move(other.m_Kept)), m_Blocks(std::move(other.m_Blocks)),
      m_Free(std::exchange(other.m_Free, nullptr)), m_Room(std::exchange(other.m_Room, 0)) {}

TextStore& TextStore::operator=(const TextStore& other) {
    if (this != &other) {
        *this = TextStore(other);
    }
    return *this;
}

TextStore& TextStore::operator=(TextStore&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    m_Kept = std::move(other.m_Kept);
    m_Blocks = std::move(other.m_Blocks);
    m_Free = std::exchange(other.m_Free, nullptr);
    m_Room = std::exchange(other.m_Room, 0);
    return *this;
}

void TextStore::Keep(std::shared_ptr<const Base::Bytes> texts) {
    m_Kept.push_back(std::move(texts));
}

std::string_view TextStore::Copy(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    char* copy = m_Free;
    if (text.size() > m_Room) {
        // With 40 bytes of room, a 100-byte text opens a new block and leaves 16284 bytes in it;
        // the 40 are given up.
        copy = m_Blocks.emplace_back(std::make_shared_for_overwrite<char[]>(std::max(text.size(), BlockSize))).get();
        // A text longer than a block has one of its own, and the last block's room stays for the next.
        if (text.size() < BlockSize) {
            m_Free = copy;
            m_Room = BlockSize;
        }
    }
    std::memcpy(copy, text.data(), text.size());
    if (copy == m_Free) {
        m_Free += text.size();
        m_Room -= text.size();
    }
    return {copy, text.size()};
}

void TextStore::Clear() noexcept {
    m_Kept.clear();
    m_Blocks.clear();
    m_Free = nullptr;
    m_Room = 0;
}

} // namespace KVN::ResourceManagement
