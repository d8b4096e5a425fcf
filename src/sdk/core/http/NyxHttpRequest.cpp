#include "sdk/core/http/NyxHttpRequest.h"

#include "base/io/Stream.h"
#include "base/text/Strings.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"

namespace NYX {

int64_t NyxHttpRequest::UploadStreamLength() const {
    try {
        return UploadStream && UseUploadStreamLength ? UploadStream->Length() : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

void NyxHttpRequest::AddField(std::string fieldName, std::string value, std::optional<TextEncoding> e) {
    m_FieldCollector.AddField(std::move(fieldName), std::move(value), e);
}

void NyxHttpRequest::AddBinaryData(std::string fieldName, Base::Bytes content, std::optional<std::string> fileName,
                                   std::optional<std::string> mimeType) {
    m_FieldCollector.AddBinaryData(std::move(fieldName), std::move(content), std::move(fileName), std::move(mimeType));
}

void NyxHttpRequest::AddFields(const TextMap& fields) {
    for (const auto& [name, value] : fields) {
        AddField(name, value);
    }
}

std::optional<NyxHttpFormBase::FieldList> NyxHttpRequest::GetFormFields() const {
    return m_FieldCollector.IsEmpty() ? std::nullopt : std::optional(m_FieldCollector.Fields);
}

void NyxHttpRequest::ClearForm() {
    m_FieldCollector = {};
    m_FormImpl = nullptr;
}

void NyxHttpRequest::AddHeader(const std::string& name, std::string value) {
    EditHeaders()[name].push_back(std::move(value));
}

void NyxHttpRequest::AddHeaders(const TextMap& headers) {
    for (const auto& [name, value] : headers) {
        if (!Base::IsBlank(name)) {
            AddHeader(name, value);
        }
    }
}

void NyxHttpRequest::SetHeader(const std::string& name, std::string value) {
    if (!Base::IsBlank(name) && !Base::IsBlank(value)) {
        EditHeaders().Set(name, {std::move(value)});
    }
}

bool NyxHttpRequest::RemoveHeader(std::string_view name) {
    return Headers && Headers->Remove(name);
}

bool NyxHttpRequest::HasHeader(std::string_view name) const {
    return Headers && Headers->Contains(name);
}

std::optional<std::string> NyxHttpRequest::GetFirstHeaderValue(std::string_view name) const {
    const auto* values = GetHeaderValues(name);
    return values ? std::optional(values->front()) : std::nullopt;
}

const std::vector<std::string>* NyxHttpRequest::GetHeaderValues(std::string_view name) const {
    const auto* values = Headers ? Headers->Find(name) : nullptr;
    return values && !values->empty() ? values : nullptr;
}

void NyxHttpRequest::RemoveHeaders() {
    if (Headers) {
        Headers->Clear();
    }
}

std::shared_ptr<NyxHttpFormBase> NyxHttpRequest::SelectFormImplementation() {
    if (m_FormImpl) {
        return m_FormImpl;
    }
    if (m_FieldCollector.IsEmpty()) {
        NYX_LOG("Fail SelectFormImplementation while field collector null.");
        return nullptr;
    }
    const bool needsParts = m_FieldCollector.HasBinary || m_FieldCollector.HasLongValue || Method == HttpMethod::Post;
    if (FormUsage == NyxHttpFormUsage::Multipart || (FormUsage != NyxHttpFormUsage::UrlEncoded && needsParts)) {
        m_FormImpl = std::make_shared<NyxHttpMultiPartForm>();
    } else {
        m_FormImpl = std::make_shared<NyxHttpUrlEncodedForm>();
    }
    m_FormImpl->CopyFrom(m_FieldCollector);
    return m_FormImpl;
}

bool NyxHttpRequest::LoadHeaders(Base::ValueMap& headers) const {
    if (!Headers) {
        NYX_LOG("Fail load nyx http request headers while request or header null.{0} headers={1}",
                PlainJSON::Serialize(headers), "");
        return false;
    }
    for (const auto& [name, values] : *Headers) {
        headers.Set(name, Base::ValueList(values.begin(), values.end()));
    }
    return true;
}

} // namespace NYX
