/*
 * Cuts separated values out of a text in two ways. XSVStreamReader takes blocks from a stream and
 * compares separators as encoded bytes, so that only finished fields are decoded. XSVTextReader
 * moves two offsets over a text that it holds whole. In the stream reader, EndOfStream also
 * refills the buffer and picks the encoding, so it must run before either is used.
 */
#include "config/tsv/XSVReaders.h"

#include "base/text/Strings.h"
#include "base/text/Utf.h"
#include "resources/facade/ResourceMgr.h"

namespace KVN::Localization {
namespace {

constexpr size_t BufferSize = 4096;

std::string ToUtf8(char16_t character) {
    return Base::ToUtf8(std::u16string_view(&character, 1));
}

} // namespace

// One known encoding: its leading bytes, the size of a code unit in bytes, and the byte order
// within a unit.
struct XSVStreamReader::Encoding {
    std::string_view Mark;
    size_t UnitSize;
    bool BigEndian;
};

XSVStreamReader::XSVStreamReader(std::string_view assetPath, char16_t separator)
    : XSVStreamReader(ResourceMgr::LoadTextUnmanagedStream(assetPath), separator) {}

XSVStreamReader::XSVStreamReader(std::unique_ptr<Base::Stream> stream, char16_t separator)
    : m_Stream(std::move(stream)), m_Separator(separator) {}

bool XSVStreamReader::EndOfStream() {
    using namespace std::string_view_literals;
    // The first mark that fits counts, and UTF-8 is also the encoding without one.
    static constexpr Encoding Encodings[]{{"\xEF\xBB\xBF", 1, false},
                                          {"\xFF\xFE\0\0"sv, 4, false},
                                          {"\0\0\xFE\xFF"sv, 4, true},
                                          {"\xFF\xFE", 2, false},
                                          {"\xFE\xFF", 2, true}};
    if (m_Position == m_Buffer.size() && m_Stream) {
        m_Buffer.resize(BufferSize);
        // Read may give fewer bytes than asked for, so the buffer shrinks to what came. Zero bytes
        // leave it empty, which the last line of this method reports as the end.
        m_Buffer.resize(m_Stream->Read(m_Buffer));
        m_Position = 0;
    }
    if (!m_Encoding) {
        // The order of the table matters: the four-byte mark FF FE 00 00 begins with the two-byte
        // mark FF FE, so the longer one has to be tried first.
        const auto marked = std::ranges::find_if(
            Encodings, [&](const Encoding& encoding) { return Base::AsText(m_Buffer).starts_with(encoding.Mark); });
        m_Encoding = marked != std::end(Encodings) ? marked : Encodings;
        m_Position = marked != std::end(Encodings) ? marked->Mark.size() : 0;
    }
    return m_Position == m_Buffer.size();
}

std::string XSVStreamReader::Encode(char16_t character) const {
    if (m_Encoding->UnitSize == 1) {
        return ToUtf8(character);
    }
    // The low byte goes first, zeros fill the unit, and big-endian order turns it round. A tab is
    // 09 00 in little-endian UTF-16 and 00 00 00 09 in big-endian UTF-32.
    std::string unit{static_cast<char>(character & 0xFF), static_cast<char>(character >> 8)};
    unit.resize(m_Encoding->UnitSize);
    if (m_Encoding->BigEndian) {
        std::ranges::reverse(unit);
    }
    return unit;
}

std::string XSVStreamReader::ReadUpTo(std::string_view separator) {
    const std::string lineFeed = Encode('\n');
    const std::string bothEnds = Encode('\r') + lineFeed;
    // The mark tells DecodeText the encoding.
    std::string bytes(m_Encoding->Mark);
    // Removes `end` from the tail if the bytes after the mark end with it. An empty `end` never
    // matches, which is how NextLine reads on through separators.
    const auto cutOff = [&](std::string_view end) {
        const bool isThere = !end.empty() && std::string_view(bytes).substr(m_Encoding->Mark.size()).ends_with(end);
        bytes.resize(bytes.size() - (isThere ? end.size() : 0));
        return isThere;
    };
    while (!EndOfStream()) {
        bytes += static_cast<char>(m_Buffer[m_Position++]);
        // Ends are tested at whole units only: the UTF-16 units 0A41 and 0100 are held as 41 0A 00
        // 01, where a line feed seems to lie across the border. CR LF comes before LF, or the CR
        // would stay in the field.
        if (bytes.size() % m_Encoding->UnitSize == 0 && (cutOff(separator) || cutOff(bothEnds) || cutOff(lineFeed))) {
            break;
        }
    }
    return Base::DecodeText(Base::AsBytes(bytes));
}

std::string XSVStreamReader::ReadString() {
    // EndOfStream has to come first, as Encode needs the encoding that it sets.
    return EndOfStream() ? std::string() : ReadUpTo(Encode(m_Separator));
}

bool XSVStreamReader::NextLine() {
    if (!EndOfStream()) {
        ReadUpTo({});
    }
    return !EndOfStream();
}

void XSVStreamReader::Rewind() {
    if (m_Stream) {
        m_Stream->SetPosition(0);
    }
    // An empty buffer makes the next EndOfStream read again, and the null encoding makes it step
    // over the mark again, which would otherwise turn up in the first field.
    m_Buffer.clear();
    m_Position = 0;
    m_Encoding = nullptr;
}

void XSVStreamReader::Dispose() noexcept {
    m_Stream.reset();
    m_Position = m_Buffer.size();
}

XSVTextReader::XSVTextReader(std::string_view assetPath, char16_t separator) {
    Set(ResourceMgr::LoadText(assetPath), separator);
}

std::string_view XSVTextReader::GetNewLine(std::string_view content) noexcept {
    return Base::Contains(content, "\r\n") ? "\r\n" : "\n";
}

void XSVTextReader::Set(std::string content, char16_t separator) {
    m_Content = std::move(content);
    m_Separator = ToUtf8(separator);
    // The result views a literal and not m_Content, so it outlives later changes of the content.
    m_NewLine = GetNewLine(m_Content);
    // This comes last because it searches the new content for the new line end.
    Rewind();
}

void XSVTextReader::StartLine(size_t start) {
    m_Current = std::min(start, m_Content.size());
    // The minimum turns the "not found" of a last line without a line break into the end of the
    // text.
    m_LineEnd = std::min(m_Content.find(m_NewLine, m_Current), m_Content.size());
}

std::string XSVTextReader::ReadString() {
    const std::string_view rest = std::string_view(m_Content).substr(m_Current, m_LineEnd - m_Current);
    const std::string_view field = rest.substr(0, rest.find(m_Separator));
    // In the line "a\tb", the first call gives "a" and moves to 2. The second gives "b" and is
    // held at the line's end, 3, so further calls give empty texts.
    m_Current = std::min(m_Current + field.size() + m_Separator.size(), m_LineEnd);
    return std::string(field);
}

bool XSVTextReader::NextLine() {
    // On the last line this start lies past the text and is clamped to its end. A line break that
    // closes the text therefore adds no empty line.
    StartLine(m_LineEnd + m_NewLine.size());
    return m_Current < m_Content.size();
}

} // namespace KVN::Localization
