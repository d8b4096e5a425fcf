// What all analytics records share.
#pragma once

#include "core/text/StringBuilderCache.h"
#include "integrations/analytics/ITextForm.h"
#include "integrations/analytics/SLSMessageHelper.h"
#include "net/proto/Message.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace KVN {

/// The base of a kind of record, whose table of fields gives it its encoding and its text form.
template <class Self>
struct Record : Proto::Message<Self>, ITextForm {
    using Kind = Self;
    static constexpr bool KeepsEmptyMapEntries = false;
    static constexpr bool RefusesRepeatedMapKeys = true;
    /// The uploader's peers write lists packed only; an element behind a tag of its own is some other field.
    static constexpr bool ReadsUnpackedLists = false;

    /// 1 from a debug build.
    int32_t TestFlag = 0;
    /// Counts this device's records of the kind, from 0.
    int64_t Sid = 0;
    int32_t GameCd = 0;
    /// Unix milliseconds.
    int64_t CreatedAt = 0;
    std::string SessionId;
    AttributeMap JsonAttrs;

    /// A field's name in the text form. Redeclare it to rename one.
    static constexpr std::string_view ParameterName(std::string_view field) { return field; }

    [[nodiscard]] std::string ToString() const override {
        const auto builder = StringBuilderCache::Acquire();
        Self::ForEachField([&](const auto& field) {
            Append(*builder, Self::ParameterName(field.Name), static_cast<const Self&>(*this).*field.Member);
        });
        return StringBuilderCache::GetContentAndRelease(builder);
    }

private:
    template <class T>
    static void Append(std::string& builder, std::string_view name, const T& value) {
        if constexpr (std::same_as<T, AttributeMap>) {
            SLSMessageHelper::AppendDictionaryParameter(builder, name, value);
        } else if constexpr (!std::same_as<T, std::vector<int32_t>>) {
            SLSMessageHelper::AppendParameter(builder, name, value);
        } else if (!value.empty()) {
            SLSMessageHelper::AppendListParameter(builder, name, value);
        }
    }
};

/// A record that names the player.
template <class Self>
struct UserRecord : Record<Self> {
    std::string UserId;
};

} // namespace KVN
