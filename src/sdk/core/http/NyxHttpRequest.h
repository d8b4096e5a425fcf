#pragma once

#include "base/Value.h"
#include "sdk/core/TextMap.h"
#include "sdk/core/http/HttpMethod.h"
#include "sdk/core/http/NyxHttpForm.h"
#include "sdk/core/http/NyxHttpResponse.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Base {
class Stream;
}

namespace NYX {

/// The headers and the form of a request. One thread at a time.
class NyxHttpRequest {
public:
    /// Absent until the first is added.
    std::optional<HeaderLists> Headers;
    HttpMethod Method = HttpMethod::Get;
    NyxHttpFormUsage FormUsage = NyxHttpFormUsage::Automatic;
    /// The native back end sends neither of these two.
    std::optional<Base::Bytes> RawData;
    std::shared_ptr<Base::Stream> UploadStream;
    bool UseUploadStreamLength = false;

    /// -1 when it is not known.
    [[nodiscard]] int64_t UploadStreamLength() const;

    void AddField(std::string fieldName, std::string value, std::optional<TextEncoding> e = TextEncoding::Utf8);
    void AddBinaryData(std::string fieldName, Base::Bytes content, std::optional<std::string> fileName = {},
                       std::optional<std::string> mimeType = {});
    void AddFields(const TextMap& fields);
    /// It takes the place of the automatic choice.
    void SetForm(std::shared_ptr<NyxHttpFormBase> form) { m_FormImpl = std::move(form); }
    [[nodiscard]] std::optional<NyxHttpFormBase::FieldList> GetFormFields() const;
    void ClearForm();

    void AddHeader(const std::string& name, std::string value);
    void AddHeaders(const TextMap& headers);
    /// Ignores a blank name or value.
    void SetHeader(const std::string& name, std::string value);
    bool RemoveHeader(std::string_view name);
    [[nodiscard]] bool HasHeader(std::string_view name) const;
    [[nodiscard]] std::optional<std::string> GetFirstHeaderValue(std::string_view name) const;
    /// Null when there are none.
    [[nodiscard]] const std::vector<std::string>* GetHeaderValues(std::string_view name) const;
    void RemoveHeaders();

    /// Chooses the form once, of the fields so far: multipart for a Post, a file or a long text, else URL-encoded.
    /// Null without fields.
    std::shared_ptr<NyxHttpFormBase> SelectFormImplementation();
    /// Copies each header's list into `headers`, replacing one of that name. False when there is nothing to copy.
    bool LoadHeaders(Base::ValueMap& headers) const;

private:
    HeaderLists& EditHeaders() { return Headers ? *Headers : Headers.emplace(); }

    NyxHttpFormBase m_FieldCollector;
    std::shared_ptr<NyxHttpFormBase> m_FormImpl;
};

} // namespace NYX
