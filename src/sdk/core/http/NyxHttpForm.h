#pragma once

#include "base/Bytes.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace NYX {

class NyxHttpRequest;

enum class NyxHttpFormUsage { Automatic, UrlEncoded, Multipart };

/// How a text field becomes bytes. A character that the encoding lacks is written as "?".
enum class TextEncoding { Utf8, Ascii, Latin1, Utf16 };

[[nodiscard]] Base::Bytes EncodeText(std::string_view text, TextEncoding encoding);

/// One field of a form: a text, or a file.
struct NyxHttpFieldData {
    std::string Name;
    std::optional<std::string> FileName;
    std::optional<std::string> MimeType;
    std::optional<TextEncoding> Encoding;
    std::optional<std::string> Text;
    std::optional<Base::Bytes> Binary;

    /// The file's bytes, or the text's, which are then kept in Binary.
    const Base::Bytes& Payload();
};

/// Collects fields; the classes derived from it also encode them.
class NyxHttpFormBase {
public:
    using FieldList = std::vector<std::shared_ptr<NyxHttpFieldData>>;

    /// In UTF-16 units.
    static constexpr size_t LongLength = 256;

    virtual ~NyxHttpFormBase() = default;

    FieldList Fields;
    /// Fields were added since the body was last encoded.
    bool IsChanged = false;
    bool HasBinary = false;
    bool HasLongValue = false;

    [[nodiscard]] bool IsEmpty() const noexcept { return Fields.empty(); }

    /// Without an encoding the field has no content type, and is written in UTF-8.
    void AddField(std::string fieldName, std::string value, std::optional<TextEncoding> e = TextEncoding::Utf8);
    /// The defaults are the field's name with ".dat", and "application/octet-stream".
    void AddBinaryData(std::string fieldName, Base::Bytes content, std::optional<std::string> fileName = {},
                       std::optional<std::string> mimeType = {});

    /// The fields themselves are shared.
    virtual void CopyFrom(const NyxHttpFormBase& fields);
    /// Sets the content type. Like GetData, it throws NotSupportedException on a plain collector.
    virtual void PrepareRequest(NyxHttpRequest& request);
    virtual const Base::Bytes& GetData();
};

class NyxHttpMultiPartForm final : public NyxHttpFormBase {
public:
    NyxHttpMultiPartForm();

    [[nodiscard]] const std::string& Boundary() const noexcept { return m_Boundary; }
    void PrepareRequest(NyxHttpRequest& request) override;
    const Base::Bytes& GetData() override;

private:
    std::string m_Boundary;
    std::optional<Base::Bytes> m_CachedData;
};

/// A file is sent as the Base64 text of its bytes.
class NyxHttpUrlEncodedForm final : public NyxHttpFormBase {
public:
    [[nodiscard]] static std::string EscapeString(std::string_view text);

    void PrepareRequest(NyxHttpRequest& request) override;
    const Base::Bytes& GetData() override;

private:
    std::optional<Base::Bytes> m_CachedData;
};

} // namespace NYX
