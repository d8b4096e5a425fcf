#pragma once

#include "config/tsv/ICfg.h"
#include "config/tsv/StringTable.h"

#include <concepts>

namespace Cfg {

/// The rows of a tab-separated file whose first line names the columns.
class TsvTable {
public:
    /// By id. Of two rows with one id, the first stays.
    Base::OrderedMap<int32_t, std::shared_ptr<H::ICfg>> configMap;

    TsvTable() = default;
    /// Reads a file on disk, not an asset. A row that throws is logged and skipped. Throws for a file that cannot be
    /// read, and for a type that is no ICfg.
    TsvTable(const Reflect::Type& type, std::string assetPath);

    [[nodiscard]] const Reflect::Type* type() const noexcept { return m_Type; }
    [[nodiscard]] const std::string& assetPath() const noexcept { return m_AssetPath; }

    /// Reads a binary cache of rows: their count, then each row. Throws for a repeated id.
    template <class T>
        requires std::derived_from<T, H::ICfg> && std::derived_from<T, IO::IBinaryReadWriteable>
    [[nodiscard]] static Base::OrderedMap<int32_t, std::shared_ptr<T>> Deserialize(Base::ByteView bytes) {
        BinaryReaderWithStringTable reader(bytes);
        Base::OrderedMap<int32_t, std::shared_ptr<T>> rows;
        for (size_t count = reader.ReadCount(); count > 0; --count) {
            const auto row = std::make_shared<T>();
            row->Read(reader);
            rows.Add(row->Id(), row);
        }
        return rows;
    }

private:
    void AddRow(int idx, const std::string& line, const H::ICfg::Cells& headers);

    const Reflect::Type* m_Type = nullptr;
    std::string m_AssetPath;
};

} // namespace Cfg
