// Between an ObjectGraph and C++ values: fixed-width numbers, text, vectors, sets, maps, shared pointers and records.
// A record names its members once: `void VisitMembers(auto visit) { visit("bankName", bankName); }`.
#pragma once

#include "base/Exception.h"
#include "base/TypeName.h"
#include "core/data/ObjectGraph.h"

#include <algorithm>
#include <map>
#include <ranges>
#include <typeindex>

namespace KVN::GraphMapping {

using Item = ObjectGraph::Item;
using Kind = ObjectGraph::Kind;

template <class T>
concept Pointer = std::same_as<T, std::shared_ptr<typename T::element_type>>;
template <class T>
concept Map = requires(T& map) { map.begin()->second; } && !requires(T& list) { list.emplace_back(); };
template <class T>
concept Set = !Map<T> && requires(T& set) { set.insert(*set.begin()); };

class Saver {
public:
    ObjectGraph Graph;

    template <class T>
    Item Save(const T& value) {
        if constexpr (std::is_arithmetic_v<T>) {
            return value;
        } else if constexpr (Pointer<T>) {
            static_assert(std::is_class_v<typename T::element_type>);
            if (!value) {
                return {};
            }
            const auto [entry, added] = m_Shared.try_emplace({value.get(), typeid(T)}, Graph.Nodes.size());
            return added ? Save(*value) : ObjectGraph::Link{entry->second};
        } else {
            const size_t index = Graph.Nodes.size();
            Graph.Nodes.emplace_back();
            ObjectGraph::Node node = NodeOf(value);
            Graph.Nodes[index] = std::move(node);
            return ObjectGraph::Link{index};
        }
    }

private:
    static ObjectGraph::Node Record(ObjectGraph::Class type, std::vector<Item> items) {
        return {Kind::Record, {}, std::make_shared<ObjectGraph::Class>(std::move(type)), std::move(items)};
    }

    template <class T>
    ObjectGraph::Node NodeOf(const T& value) {
        std::vector<Item> items;
        if constexpr (std::same_as<T, std::string>) {
            return {Kind::Text, value};
        } else if constexpr (requires { value.second; }) {
            return Record({"KVN.Pair", {"key", "value"}}, {Save(value.first), Save(value.second)});
        } else if constexpr (Map<T> || Set<T>) {
            items = {0, {}, static_cast<int32_t>(value.size()), Save(std::ranges::subrange(value))};
            return Map<T> ? Record({"KVN.Map", {"Version", "Comparer", "HashSize", "KeyValuePairs"}}, items)
                          : Record({"KVN.Set", {"Version", "Comparer", "Capacity", "Elements"}}, items);
        } else if constexpr (std::ranges::range<T>) {
            return ArrayOf(value);
        } else {
            ObjectGraph::Class type{Base::FullTypeName(typeid(T))};
            const_cast<T&>(value).VisitMembers([&](const char* name, const auto& member) {
                type.Members.emplace_back(name);
                items.push_back(Save(member));
            });
            return Record(std::move(type), std::move(items));
        }
    }
    template <class Iterator, class End, auto Sized>
    ObjectGraph::Node NodeOf(const std::ranges::subrange<Iterator, End, Sized>& entries) {
        return ArrayOf(entries);
    }

    ObjectGraph::Node ArrayOf(const auto& elements) {
        ObjectGraph::Node node{Kind::Array};
        for (const auto& element : elements) {
            node.Items.push_back(Save(element));
        }
        return node;
    }

    std::map<std::pair<const void*, std::type_index>, size_t> m_Shared;
};

/// Goes by shape and member names, not by class names, which differ between the tools that write such files.
class Loader {
public:
    explicit Loader(const ObjectGraph& graph) noexcept : m_Graph(graph) {}

    /// False when the item is no T. Null fits any class, and leaves it empty.
    template <class T>
    bool Load(const Item& item, T& value, int depth = 0) {
        if (depth > MaxDepth || ++m_Loaded > MaxValues) {
            throw Base::InvalidDataException("The object graph is too deep or too large.");
        }
        if constexpr (std::is_arithmetic_v<T>) {
            const T* number = std::get_if<T>(&item);
            value = number ? *number : T();
            return number != nullptr;
        } else {
            const auto* link = std::get_if<ObjectGraph::Link>(&item);
            if (!link) {
                return item.index() == 0;
            }
            if constexpr (Pointer<T>) {
                using Target = typename T::element_type;
                std::shared_ptr<void>& shared = m_Shared[{link->Index, typeid(T)}];
                const bool isNew = !shared;
                shared = value = isNew ? std::make_shared<Target>() : std::static_pointer_cast<Target>(shared);
                return !isNew || Load(item, *value, depth);
            } else {
                return LoadNode(m_Graph.Nodes.at(link->Index), value, depth + 1);
            }
        }
    }

private:
    /// A cycle or a shared node that is loaded by value unfolds, without these, beyond any bound.
    static constexpr int MaxDepth = 512;
    static constexpr size_t MaxValues = 1 << 24;

    static const Item* Find(const ObjectGraph::Node& node, std::string_view name) {
        if (node.Is != Kind::Record) {
            return nullptr;
        }
        const auto index =
            static_cast<size_t>(std::ranges::find(node.Type->Members, name) - node.Type->Members.begin());
        return index < node.Items.size() ? &node.Items[index] : nullptr;
    }

    bool LoadMember(const ObjectGraph::Node& node, std::string_view name, auto& value, int depth) {
        const Item* member = Find(node, name);
        return member && Load(*member, value, depth);
    }

    /// An empty map or set may lack its array.
    bool LoadEntries(const ObjectGraph::Node& node, const char* size, const char* array, auto& entries, int depth) {
        return Find(node, array) ? LoadMember(node, array, entries, depth) : Find(node, size) != nullptr;
    }

    template <class T>
    bool LoadNode(const ObjectGraph::Node& node, T& value, int depth) {
        if constexpr (std::same_as<T, std::string>) {
            m_Loaded += node.Text.size() / sizeof(Item);
            value = node.Text;
            return node.Is == Kind::Text;
        } else if constexpr (requires { value.second; }) {
            return LoadMember(node, "key", value.first, depth) && LoadMember(node, "value", value.second, depth);
        } else if constexpr (Map<T>) {
            using Entry = std::ranges::range_value_t<T>;
            std::vector<std::pair<std::remove_const_t<typename Entry::first_type>, typename Entry::second_type>> pairs;
            const bool fits = LoadEntries(node, "HashSize", "KeyValuePairs", pairs, depth);
            for (auto& [key, mapped] : pairs) {
                value[key] = std::move(mapped);
            }
            return fits;
        } else if constexpr (Set<T>) {
            std::vector<std::ranges::range_value_t<T>> elements;
            const bool fits = LoadEntries(node, "Capacity", "Elements", elements, depth);
            value.insert(elements.begin(), elements.end());
            return fits;
        } else if constexpr (std::ranges::range<T>) {
            value.clear();
            const auto append = [&](const Item& item) { return Load(item, value.emplace_back(), depth); };
            return node.Is == Kind::Array && std::ranges::all_of(node.Items, append);
        } else {
            bool fits = node.Is == Kind::Record;
            value.VisitMembers(
                [&](const char* name, auto& member) { fits = fits && LoadMember(node, name, member, depth); });
            return fits;
        }
    }

    const ObjectGraph& m_Graph;
    std::map<std::pair<size_t, std::type_index>, std::shared_ptr<void>> m_Shared;
    size_t m_Loaded = 0;
};

template <class T>
    requires std::is_class_v<T>
[[nodiscard]] ObjectGraph ToGraph(const T& root) {
    Saver saver;
    saver.Save(root);
    return std::move(saver.Graph);
}

/// Null when the root is no T.
template <class T>
[[nodiscard]] std::shared_ptr<T> FromGraph(const ObjectGraph& graph) {
    std::shared_ptr<T> root;
    return Loader(graph).Load(ObjectGraph::Link{0}, root) ? root : nullptr;
}

} // namespace KVN::GraphMapping
