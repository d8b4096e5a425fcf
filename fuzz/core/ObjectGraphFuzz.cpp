// Any bytes are refused or give a graph that can be mapped, written and read again.
#include "core/data/ObjectGraphMapping.h"

#include <cstdlib>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KVN::ObjectGraph graph;
    try {
        graph = KVN::ObjectGraph::Read({data, size});
        static_cast<void>(KVN::GraphMapping::FromGraph<std::map<std::string, std::set<std::string>>>(graph));
    } catch (const Base::Exception&) {
        return 0;
    }
    if (KVN::ObjectGraph::Read(graph.Write()).Nodes.size() != graph.Nodes.size()) {
        std::abort();
    }
    return 0;
}
