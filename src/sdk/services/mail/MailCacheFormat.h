#pragma once

#include "sdk/services/mail/MailCacheManager.h"

#include <string>
#include <string_view>

/// The byte form of the mail cache's files: a JSON object that names its record type under "$type" and keeps every
/// field, nulls included.
namespace NYX::MailCacheFormat {

[[nodiscard]] std::string Write(const MailCacheManager::StoredObject& graph);
/// Throws InvalidDataException for bytes that are no such object.
[[nodiscard]] MailCacheManager::StoredObject Read(std::string_view text);

} // namespace NYX::MailCacheFormat
