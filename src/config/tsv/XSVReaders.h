// Readers of separated values, a field at a time. Nothing is unquoted or unescaped; a missing asset reads as empty.
#pragma once

#include "base/io/Stream.h"

#include <memory>
#include <string>
#include <string_view>

namespace KVN::Localization {

/// Never holds the whole text, which is UTF-8 unless a byte-order mark says otherwise. Lines end at LF or CR LF.
class XSVStreamReader {
public:
    XSVStreamReader(std::string_view assetPath, char16_t separator);
    XSVStreamReader(std::unique_ptr<Base::Stream> stream, char16_t separator);

    [[nodiscard]] bool EndOfStream();
    /// After a line's last field, the reader stands at the start of the next line.
    std::string ReadString();
    /// Skips the rest of the line, and says whether more text follows.
    bool NextLine();
    void Rewind();
    /// Closes the stream; the reader is at its end from then on.
    void Dispose() noexcept;

private:
    struct Encoding;

    /// The character as the stream would hold it.
    [[nodiscard]] std::string Encode(char16_t character) const;
    /// The text up to the line's end, or up to the separator if one is given.
    std::string ReadUpTo(std::string_view separator);

    std::unique_ptr<Base::Stream> m_Stream;
    char16_t m_Separator;
    const Encoding* m_Encoding = nullptr;
    Base::Bytes m_Buffer;
    size_t m_Position = 0;
};

/// Cuts fields out of a text in memory. Lines end at CR LF if the text has one anywhere, and else at LF.
class XSVTextReader {
public:
    XSVTextReader() = default;
    XSVTextReader(std::string_view assetPath, char16_t separator);

    [[nodiscard]] static std::string_view GetNewLine(std::string_view content) noexcept;

    /// The reader then stands on the first line.
    void Set(std::string content, char16_t separator);
    /// Empty once the line's fields have all been read.
    std::string ReadString();
    /// False when there is no further line.
    bool NextLine();
    void Rewind() { StartLine(0); }

private:
    void StartLine(size_t start);

    std::string m_Content;
    std::string m_Separator = "\t";
    std::string_view m_NewLine = "\n";
    size_t m_Current = 0;
    size_t m_LineEnd = 0;
};

} // namespace KVN::Localization
