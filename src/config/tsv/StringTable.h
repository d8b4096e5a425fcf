// Little-endian binary data in which each text is preceded by an id that equal texts share.
#pragma once

#include "base/OrderedMap.h"
#include "base/io/BinaryReader.h"
#include "base/io/BinaryWriter.h"
#include "config/text/SharedString.h"

#include <cstdint>
#include <unordered_map>

class BinaryReaderWithStringTable : public Base::BinaryReader {
public:
    using BinaryReader::BinaryReader;

    /// A text whose id is known is skipped, not decoded. Equal texts are one object, across all readers.
    KVN::SharedString ReadString();
    /// Forgets the ids and the data.
    void Dispose() { *this = BinaryReaderWithStringTable(Base::ByteView()); }

private:
    std::unordered_map<int32_t, KVN::SharedString> m_StringTable;
};

class BinaryWriterWithStringTable : public Base::BinaryWriter {
public:
    using BinaryWriter::Write;

    /// Ids count from 0 in the order in which texts are first seen. The text follows its id every time.
    void WriteString(std::string_view value);
    void Write(std::string_view value) { WriteString(value); }
    /// Throws ArgumentNullException for an absent text.
    void Write(const KVN::SharedString& value);
    /// Forgets the ids.
    void Dispose() { m_StringHash.Clear(); }

private:
    Base::OrderedMap<std::string, int32_t> m_StringHash;
};

namespace Cfg::IO {

class IBinaryReadWriteable {
public:
    virtual ~IBinaryReadWriteable() = default;
    virtual void Read(BinaryReaderWithStringTable& reader) = 0;
};

namespace BinaryReaderExtension {
[[nodiscard]] inline int64_t GetPosition(const Base::BinaryReader& reader) noexcept {
    return static_cast<int64_t>(reader.Position());
}
inline void SetPosition(Base::BinaryReader& reader, int64_t position) {
    reader.SetPosition(static_cast<uint64_t>(position));
}
} // namespace BinaryReaderExtension

namespace BinaryWriterExtension {
[[nodiscard]] inline int64_t GetPosition(const Base::BinaryWriter& writer) noexcept {
    return static_cast<int64_t>(writer.Length());
}
} // namespace BinaryWriterExtension

} // namespace Cfg::IO
