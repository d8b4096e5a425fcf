#pragma once

#include "base/io/File.h"
#include "core/data/ObjectGraphMapping.h"
#include "resources/facade/ResourceMgr.h"

namespace KVN {

/// Writes object graphs to files, and reads them back once those are text assets. Every failure is thrown.
class DataFormatter {
public:
    /// Does nothing for a null pointer or an empty path.
    template <class T>
    static void Serialize(const T& o, const std::string& savePath) {
        Serialize(GraphMapping::ToGraph(o), savePath);
    }
    static void Serialize(const ObjectGraph& graph, const std::string& savePath) {
        if (!graph.Nodes.empty() && !savePath.empty()) {
            Base::File::WriteAtomic(savePath, graph.Write());
        }
    }

    [[nodiscard]] static ObjectGraph Deserialize(const std::string& filePath) {
        const auto stream = ResourceMgr::LoadTextUnmanagedStream(filePath);
        if (!stream) {
            throw Base::FileNotFoundException("There is no text asset " + filePath);
        }
        return ObjectGraph::Read(stream->View());
    }
    /// Null when the root is of another type.
    template <class T>
    [[nodiscard]] static std::shared_ptr<T> Deserialize(const std::string& filePath) {
        return GraphMapping::FromGraph<T>(Deserialize(filePath));
    }
};

} // namespace KVN
