#include "sdk/core/http/NyxHttpForm.h"

#include "base/Exception.h"
#include "base/codec/Encoding.h"
#include "base/codec/Url.h"
#include "base/crypto/Random.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "base/text/Utf.h"
#include "sdk/core/http/NyxHttpRequest.h"

#include <array>
#include <cstring>

namespace NYX {
namespace {

constexpr std::array WebNames{"utf-8", "us-ascii", "iso-8859-1", "utf-16"};

/// Keeps a name from ending its quotes or its header line.
std::string Quoted(std::string_view name) {
    return '"' + Base::Replace(Base::Replace(Base::Replace(name, "\"", "%22"), "\r", "%0D"), "\n", "%0A") + '"';
}

std::string PartHeaders(NyxHttpFieldData& field) {
    std::string headers = "Content-Disposition: form-data; name=" + Quoted(field.Name);
    if (field.FileName && !field.FileName->empty()) {
        headers += "; filename=" + Quoted(*field.FileName);
    }
    std::string type = field.MimeType.value_or("");
    std::erase_if(type, [](char c) { return c == '\r' || c == '\n'; });
    if (!type.empty()) {
        headers += "\r\nContent-Type: " + type;
    }
    return headers + "\r\nContent-Length: " + std::to_string(field.Payload().size()) + "\r\n\r\n";
}

void Append(Base::Bytes& body, Base::ByteView bytes) {
    body.insert(body.end(), bytes.begin(), bytes.end());
}

} // namespace

Base::Bytes EncodeText(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        return Base::ToBytes(text);
    }
    const char16_t last = encoding == TextEncoding::Ascii ? 0x7F : 0xFF;
    Base::Bytes bytes;
    for (const char16_t unit : Base::ToUtf16(text)) {
        if (encoding == TextEncoding::Utf16) {
            bytes.insert(bytes.end(), {static_cast<uint8_t>(unit), static_cast<uint8_t>(unit >> 8)});
        } else {
            bytes.push_back(static_cast<uint8_t>(unit <= last ? unit : u'?'));
        }
    }
    return bytes;
}

const Base::Bytes& NyxHttpFieldData::Payload() {
    if (!Binary) {
        Encoding = Encoding.value_or(TextEncoding::Utf8);
        Binary = EncodeText(Text.value_or(""), *Encoding);
    }
    return *Binary;
}

void NyxHttpFormBase::AddField(std::string fieldName, std::string value, std::optional<TextEncoding> e) {
    HasLongValue |= Base::Utf16Length(value) > LongLength;
    NyxHttpFieldData field{.Name = std::move(fieldName), .Encoding = e, .Text = std::move(value)};
    if (e) {
        field.MimeType = std::string("text/plain; charset=") + WebNames.at(static_cast<size_t>(*e));
    }
    Fields.push_back(std::make_shared<NyxHttpFieldData>(std::move(field)));
    IsChanged = true;
}

void NyxHttpFormBase::AddBinaryData(std::string fieldName, Base::Bytes content, std::optional<std::string> fileName,
                                    std::optional<std::string> mimeType) {
    Fields.push_back(std::make_shared<NyxHttpFieldData>(NyxHttpFieldData{
        .Name = fieldName,
        .FileName = fileName.value_or(fieldName + ".dat"),
        .MimeType = mimeType.value_or("application/octet-stream"),
        .Binary = std::move(content),
    }));
    HasBinary = IsChanged = true;
}

void NyxHttpFormBase::CopyFrom(const NyxHttpFormBase& fields) {
    Fields = fields.Fields;
    HasBinary = fields.HasBinary;
    HasLongValue = fields.HasLongValue;
    IsChanged = true;
}

void NyxHttpFormBase::PrepareRequest(NyxHttpRequest&) {
    throw Base::NotSupportedException("A field collector has no content type.");
}

const Base::Bytes& NyxHttpFormBase::GetData() {
    throw Base::NotSupportedException("A field collector has no encoding.");
}

NyxHttpMultiPartForm::NyxHttpMultiPartForm() {
    uint32_t id = 0;
    std::memcpy(&id, Base::RandomBytes(sizeof id).data(), sizeof id);
    m_Boundary = Base::Format("NYX_HTTPMultiPartForm_{0:X}", id);
}

void NyxHttpMultiPartForm::PrepareRequest(NyxHttpRequest& request) {
    request.SetHeader("Content-Type", "multipart/form-data; boundary=" + m_Boundary);
}

const Base::Bytes& NyxHttpMultiPartForm::GetData() {
    if (m_CachedData && !IsChanged) {
        return *m_CachedData;
    }
    Base::Bytes body;
    for (const auto& field : Fields) {
        Append(body, Base::AsBytes("--" + m_Boundary + "\r\n" + PartHeaders(*field)));
        Append(body, field->Payload());
        Append(body, Base::AsBytes("\r\n"));
    }
    Append(body, Base::AsBytes("--" + m_Boundary + "--\r\n"));
    IsChanged = false;
    return m_CachedData.emplace(std::move(body));
}

std::string NyxHttpUrlEncodedForm::EscapeString(std::string_view text) {
    return Base::Url::Escape(text);
}

void NyxHttpUrlEncodedForm::PrepareRequest(NyxHttpRequest& request) {
    request.SetHeader("Content-Type", "application/x-www-form-urlencoded");
}

const Base::Bytes& NyxHttpUrlEncodedForm::GetData() {
    if (m_CachedData && !IsChanged) {
        return *m_CachedData;
    }
    std::vector<std::string> pairs;
    for (const auto& field : Fields) {
        const std::string text = field->Text.value_or("");
        pairs.push_back(EscapeString(field->Name) + "=" +
                        EscapeString(text.empty() && field->Binary ? Base::ToBase64(*field->Binary) : text));
    }
    IsChanged = false;
    return m_CachedData.emplace(Base::ToBytes(Base::Join("&", pairs)));
}

} // namespace NYX
