#pragma once

#include "base/Value.h"

#include <optional>
#include <string>
#include <typeinfo>

/// Files that hold one tree of plain values or one reflected record, marked with the record's class name.
namespace NYX::CommonUtil {

/// Replaces the file with a tree of plain values, or a reflected record. False when there is nothing to write or it has
/// no stored form; a failure of storage throws IOException.
bool SerializeObject(const Base::Value& graph, const std::string& filePath);

namespace Detail {
bool ReadGraph(const std::string& filePath, const std::type_info& type, void* graph);
}

/// Reads a Base::Value, or a reflected record of class T; nothing when the file holds no such thing.
template <class T = Base::Value>
[[nodiscard]] std::optional<T> DeserializeObject(const std::string& filePath) {
    T graph{};
    return Detail::ReadGraph(filePath, typeid(T), &graph) ? std::optional<T>(std::move(graph)) : std::optional<T>();
}

} // namespace NYX::CommonUtil
