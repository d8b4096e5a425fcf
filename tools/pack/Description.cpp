/*
 * Turns the JSON text of a content description into structs by overloading: ReadMembers matches an
 * object's members to fields, and the Read overload for the field's type converts the value, which
 * for nested descriptions leads back to ReadMembers. Nothing checks that a member is present, so
 * one that is left out keeps its default from Description.h. A new field needs a pair in its
 * struct's Read, or its name is rejected as unknown.
 */
#include "pack/Description.h"

#include "base/codec/Json.h"

#include <fmt/format.h>

namespace KVN::Pack {
namespace {

using ResourceManagement::UpdateType;

// The templates below need these two declared first. Argument-dependent lookup does not look into
// an unnamed namespace, so an overload declared after a template would not be found when the
// template is instantiated.
void Read(const Base::Value& json, BundleDescription& bundle);
void Read(const Base::Value& json, SourceDescription& source);

void Read(const Base::Value& json, std::string& text) {
    text = json.AsText();
}

void Read(const Base::Value& json, bool& flag) {
    flag = json.AsBool();
}

void Read(const Base::Value& json, int64_t& number) {
    number = json.AsInt();
}

void Read(const Base::Value& json, UpdateType& type) {
    static const Base::OrderedMap<std::string, UpdateType> s_Types{{"disabled", UpdateType::UpdateDisabled},
                                                                   {"onDemand", UpdateType::UpdateOnDemand},
                                                                   {"logo", UpdateType::UpdateInLogo},
                                                                   {"game", UpdateType::UpdateInGame},
                                                                   {"store", UpdateType::UpdateInStore}};
    if (!s_Types.Contains(json.AsText())) {
        throw Base::InvalidDataException(fmt::format("'{}' is no update type.", json.AsText()));
    }
    type = s_Types.At(json.AsText());
}

template <class T>
void Read(const Base::Value& json, std::vector<T>& items) {
    for (const Base::Value& item : json.AsList()) {
        Read(item, items.emplace_back());
    }
}

template <class T>
void Read(const Base::Value& json, Base::OrderedMap<std::string, T>& items) {
    for (const auto& [key, item] : json.AsMap()) {
        Read(item, items[key]);
    }
}

/// Reads an object into fields, each given with its member's name. An error names the members that lead to it.
template <class... Fields>
void ReadMembers(const Base::Value& json, std::pair<const char*, Fields*>... fields) {
    for (const auto& [key, value] : json.AsMap()) {
        try {
            // Read returns void, so the comma turns a matched name into true, and || stops at the
            // first match. An unmatched name that starts with '$' is skipped. A misspelt "packed"
            // in a bundle ends as "sources: bundles: packed: There is no such member.", since the
            // catch at each level adds its key.
            if (!((key == fields.first && (Read(value, *fields.second), true)) || ...) && !key.starts_with('$')) {
                throw Base::InvalidDataException("There is no such member.");
            }
        } catch (const Base::Exception& error) {
            throw Base::InvalidDataException(fmt::format("{}: {}", key, error.Message()));
        }
    }
}

void Read(const Base::Value& json, BundleDescription& bundle) {
    ReadMembers(json, std::pair("name", &bundle.Name), std::pair("assets", &bundle.Assets),
                std::pair("dependencies", &bundle.Dependencies), std::pair("groups", &bundle.Groups),
                std::pair("streamed", &bundle.Streamed), std::pair("packaged", &bundle.Packaged));
}

void Read(const Base::Value& json, SourceDescription& source) {
    ReadMembers(json, std::pair("name", &source.Name), std::pair("version", &source.Version),
                std::pair("update", &source.Update), std::pair("autoLoad", &source.AutoLoad),
                std::pair("packaged", &source.Packaged), std::pair("bundles", &source.Bundles),
                std::pair("addresses", &source.Addresses));
}

} // namespace

std::vector<SourceDescription> ParseDescription(std::string_view json) {
    std::vector<SourceDescription> sources;
    ReadMembers(Base::Json::Parse(json), std::pair("sources", &sources));
    return sources;
}

} // namespace KVN::Pack
