/*
 * The writer numbers the texts, and the reader uses those numbers as keys into its own table,
 * whose values come from a process-wide pool behind a mutex.
 */
#include "config/tsv/StringTable.h"

#include "base/Immortal.h"

#include <mutex>

namespace {

KVN::SharedString Intern(std::string text) {
    static std::mutex s_Mutex;
    // Each key is a view of its own value.
    static Base::Immortal<std::unordered_map<std::string_view, KVN::SharedString>> s_Texts;
    const KVN::SharedString fresh(std::move(text));
    const std::scoped_lock lock(s_Mutex);
    // The copy stored as the value keeps alive the characters that the key views. If an equal text
    // is already there, that one is returned and `fresh` is dropped.
    return s_Texts->try_emplace(fresh, fresh).first->second;
}

} // namespace

KVN::SharedString BinaryReaderWithStringTable::ReadString() {
    KVN::SharedString& text = m_StringTable[Read<int32_t>()];
    if (text.IsNull()) {
        text = Intern(BinaryReader::ReadString());
    } else {
        // The bytes must still be passed over, or the next read would start inside this text.
        Skip(Read7BitInt());
    }
    return text;
}

void BinaryWriterWithStringTable::WriteString(std::string_view value) {
    // The size before the insertion is the next free id, so writing "a", "b", "a" gives the ids 0,
    // 1, 0.
    m_StringHash.TryAdd(std::string(value), static_cast<int32_t>(m_StringHash.size()));
    Write<int32_t>(m_StringHash.At(value));
    BinaryWriter::WriteString(value);
}

void BinaryWriterWithStringTable::Write(const KVN::SharedString& value) {
    if (value.IsNull()) {
        throw Base::ArgumentNullException("An absent text cannot be written.");
    }
    WriteString(value);
}
