/*
 * Translates between RSA key numbers and their XML text. Both directions walk the same table of
 * element names and members, so a number added there is read and written alike. Parse keeps text
 * that is not XML, which throws, apart from XML with another root, which gives nothing and which
 * each reader treats in its own way.
 */
#include "net/tcp/RsaExtention.h"

#include "base/Exception.h"
#include "base/codec/Encoding.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <optional>

namespace Net::Common::RsaExtention {
namespace {

using Base::RsaParameters;

constexpr std::string_view RootName = "RSAKeyValue";

// The order here is the order in which toXmlString writes the elements; reading goes by name and
// accepts them in any order.
constexpr std::pair<const char*, Base::Bytes RsaParameters::*> Elements[] = {
    {"Modulus", &RsaParameters::Modulus},
    {"Exponent", &RsaParameters::Exponent},
    {"P", &RsaParameters::P},
    {"Q", &RsaParameters::Q},
    {"DP", &RsaParameters::DP},
    {"DQ", &RsaParameters::DQ},
    {"InverseQ", &RsaParameters::InverseQ},
    {"D", &RsaParameters::D},
};

std::optional<RsaParameters> Parse(std::string_view xml) {
    pugi::xml_document document;
    if (const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size()); !parsed) {
        throw Base::FormatException(fmt::format("The key is not XML: {}.", parsed.description()));
    }
    const pugi::xml_node root = document.document_element();
    if (root.name() != RootName) {
        return std::nullopt;
    }
    RsaParameters parameters;
    for (const auto& [name, member] : Elements) {
        // For an absent child pugixml returns an empty string, so a missing number does not stop
        // the others from being read.
        parameters.*member = Base::FromBase64(root.child_value(name));
    }
    return parameters;
}

} // namespace

RsaParameters ReadParameters(std::string_view xml) {
    return Parse(xml).value_or(RsaParameters());
}

Base::RsaKey fromXmlString(std::string_view xml) {
    const std::optional<RsaParameters> parameters = Parse(xml);
    if (!parameters) {
        throw Base::CryptographicException("Invalid XML RSA key.");
    }
    return Base::RsaKey(*parameters);
}

std::string toXmlString(const Base::RsaKey& key, bool includePrivate) {
    const RsaParameters parameters = key.Export(includePrivate);
    std::string children;
    for (const auto& [name, member] : Elements) {
        if (!(parameters.*member).empty()) {
            // Base64 uses no character that XML would need escaped, so the text can go in as it
            // is.
            children += fmt::format("<{0}>{1}</{0}>", name, Base::ToBase64(parameters.*member));
        }
    }
    return fmt::format("<{0}>{1}</{0}>", RootName, children);
}

} // namespace Net::Common::RsaExtention
