/*
 * Builds row objects from a tab-separated file. The header line becomes a list of bare column
 * names, and each later line goes through AddRow, which creates an object of the reflected type,
 * has it initialize itself in two steps and files it under its id.
 */
#include "config/tsv/TsvTable.h"

#include "base/ErrorText.h"
#include "base/io/File.h"
#include "base/reflect/Type.h"
#include "base/text/Strings.h"
#include "core/log/D.h"

namespace Cfg {
namespace {

std::string_view WithoutPrefix(std::string_view text, std::initializer_list<std::string_view> prefixes) {
    const auto found =
        std::ranges::find_if(prefixes, [&](std::string_view prefix) { return text.starts_with(prefix); });
    // At most one prefix is cut off, and a text that starts with none of them comes back whole.
    return text.substr(found != prefixes.end() ? found->size() : 0);
}

/// A header cell may begin with a scope and a type: "A_INT_id".
std::string GetFieldName(std::string_view cell) {
    // The scope is cut first and then the type: "A_INT_id" becomes "INT_id" and then "id". Either
    // may be absent, so "INT_id" also gives "id".
    return std::string(WithoutPrefix(WithoutPrefix(cell, {"A_", "C_", "S_"}),
                                     {"INT_", "INT64_", "STR_", "MAP_", "ARR_", "FLT_", "FLOAT_"}));
}

H::ICfg::Cells GenerateHeaders(std::string_view line) {
    H::ICfg::Cells names = Base::Split(line, '\t');
    std::ranges::transform(names, names.begin(), GetFieldName);
    return names;
}

} // namespace

TsvTable::TsvTable(const Reflect::Type& type, std::string assetPath)
    : m_Type(&type), m_AssetPath(std::move(assetPath)) {
    const std::vector<std::string> lines = Base::SplitLines(Base::File::ReadText(m_AssetPath));
    const H::ICfg::Cells headers = lines.empty() ? H::ICfg::Cells() : GenerateHeaders(lines[0]);
    // Row numbers leave out the header, so lines[1] becomes row 0.
    for (size_t line = 1; line < lines.size(); ++line) {
        AddRow(static_cast<int>(line - 1), lines[line], headers);
    }
}

void TsvTable::AddRow(int idx, const std::string& line, const H::ICfg::Cells& headers) {
    const H::ICfg::Cells cells = Base::Split(line, '\t');
    const std::shared_ptr<H::ICfg> row = m_Type->Create().Share<H::ICfg>();
    // This is thrown outside the try block, so a wrong type ends the whole construction, while an
    // error inside a row costs only that row.
    if (!row) {
        throw Base::InvalidCastException(m_Type->FullName() + " is no row class.");
    }
    try {
        row->PreInitialize(idx, cells, headers);
        row->Initialize(idx, cells);
        configMap.TryAdd(row->Id(), row);
    } catch (const std::exception&) {
        KVN_LOG("{0}:{1}", m_Type->Name(), cells.size());
        KVN_LOG(line);
        const Base::ErrorText error = Base::TextOf(std::current_exception());
        KVN::D::Error(error.Message + "\r\n" + error.StackTrace);
    }
}

} // namespace Cfg
