/*
 * Reads XML attributes with a fallback value and writes elements from flat lists of names and
 * values, using pugixml handles into a document that the caller keeps alive.
 */
#pragma once

#include <pugixml.hpp>

#include <functional>
#include <string>
#include <vector>

namespace KVN::Common {

template <class T, class Parser>
[[nodiscard]] T ParseXmlNodeAttribute(pugi::xml_node node, const std::string& attName, T defaultValue,
                                      Parser parseFun) {
    const pugi::xml_attribute attribute = node.attribute(attName.c_str());
    // Only a missing attribute, or a missing node, gives the default. One that is present but
    // empty still goes to the parser, which must cope with empty text.
    return attribute ? parseFun(std::string(attribute.value())) : defaultValue;
}

[[nodiscard]] inline std::string ParseXmlNodeAttribute(pugi::xml_node node, const std::string& attName,
                                                       const std::string& defaultValue) {
    return ParseXmlNodeAttribute(node, attName, defaultValue, std::identity());
}

/// Appends an element whose attributes are given as name, value, name, value. A last name alone gets the empty value.
inline void WriteElementAttribute(pugi::xml_node parent, const std::string& eName,
                                  const std::vector<std::string>& params) {
    pugi::xml_node element = parent.append_child(eName.c_str());
    // Steps by pairs: {"id", "7", "name"} writes id="7" and name="".
    for (size_t i = 0; i < params.size(); i += 2) {
        element.append_attribute(params[i].c_str()) = i + 1 < params.size() ? params[i + 1].c_str() : "";
    }
}

} // namespace KVN::Common
