/*
 * Keeps items in a linked list and finds them through a hash index from key to list node, so both
 * ends and any key are reached without a walk. Additions go through Insert, single removals
 * through Take and reordering through Move, which together with Clear keep the list, the index and
 * the change counter in step. Iterators compare that counter with the value they started from.
 * Insert, Take and Clear also report the bytes kept to the base class.
 */
#pragma once

#include "base/Exception.h"
#include "base/OrderedMap.h"
#include "base/reflect/Container.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

namespace KVN {

/// An ordered list of items, each filed under a key of its own. Everything but ContainsItem and GetKeys takes constant
/// time. Peeking, popping or removing what is not there gives a default item. One that an expression made counts what
/// it keeps against the expression's cap, and its walks against its time.
template <class Item, class Key = void>
class LinkedHashList : public Reflect::Container {
    // The key is stored beside the value so that Take, given only a node, can find the index entry
    // to erase.
    struct Node {
        Item Value;
        Key Name;
    };
    using Nodes = std::list<Node>;

public:
    /// Walks front to back. Throws InvalidOperationException once the list has changed under it.
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = const Item*;
        using reference = const Item&;

        // Belongs to no list, so it must be assigned from a real iterator before it is
        // dereferenced or advanced.
        Iterator() = default;
        Iterator(const LinkedHashList& list, typename Nodes::const_iterator node) noexcept
            : m_List(&list), m_Node(node), m_Version(list.m_Version) {}

        const Item& operator*() const { return Checked()->Value; }
        const Item* operator->() const { return &**this; }
        Iterator& operator++() {
            m_Node = std::next(Checked());
            return *this;
        }
        Iterator operator++(int) { return std::exchange(*this, std::next(*this)); }
        // Does not check for changes, so a loop that alters the list gets its exception from the
        // next step or read, not from the comparison.
        bool operator==(const Iterator& other) const noexcept { return m_Node == other.m_Node; }

    private:
        typename Nodes::const_iterator Checked() const {
            // Checked before the node is touched, since a removed node no longer exists. To remove
            // while walking, walk the result of GetKeys instead.
            if (m_Version != m_List->m_Version) {
                throw Base::InvalidOperationException("The list was changed while it was being walked.");
            }
            return m_Node;
        }

        const LinkedHashList* m_List = nullptr;
        typename Nodes::const_iterator m_Node;
        unsigned m_Version = 0;
    };

    LinkedHashList() = default;
    // The index holds positions inside m_Nodes. They stay valid when the nodes are moved, but a
    // copied index would point into the source list, so declaring the moves leaves the class
    // without a copy.
    LinkedHashList(LinkedHashList&&) noexcept = default;
    LinkedHashList& operator=(LinkedHashList&&) noexcept = default;

    [[nodiscard]] int Count() const noexcept { return static_cast<int>(m_Nodes.size()); }
    [[nodiscard]] Iterator begin() const noexcept { return {*this, m_Nodes.begin()}; }
    [[nodiscard]] Iterator end() const noexcept { return {*this, m_Nodes.end()}; }

    [[nodiscard]] bool ContainsItem(const Item& item) const {
        // The index knows only keys, so finding a value means comparing node by node.
        Walk walk;
        for (const Node& node : m_Nodes) {
            walk.Over(node.Value);
            if (node.Value == item) {
                return true;
            }
        }
        return false;
    }
    [[nodiscard]] bool ContainsKey(const Key& key) const { return m_Index.contains(key); }

    [[nodiscard]] std::vector<Key> GetKeys() const {
        std::vector<Key> keys;
        keys.reserve(m_Nodes.size());
        Walk walk;
        for (const Node& node : m_Nodes) {
            walk.Over(node.Name);
            keys.push_back(node.Name);
        }
        return keys;
    }

    /// Throws KeyNotFoundException for an absent key.
    [[nodiscard]] const Item& Get(const Key& key) const {
        const auto found = m_Index.find(key);
        if (found == m_Index.end()) {
            throw Base::KeyNotFoundException("The given key was not present in the dictionary.");
        }
        // Refers to the item inside its node: it stays valid while other items come and go or this
        // one is moved, and ends when the item is removed.
        return found->second->Value;
    }

    // Returns a copy. A default item may also be a stored one, so check Count where the difference
    // matters.
    [[nodiscard]] Item PeekFirst() const { return m_Nodes.empty() ? Item() : m_Nodes.front().Value; }
    [[nodiscard]] Item PeekLast() const { return m_Nodes.empty() ? Item() : m_Nodes.back().Value; }

    /// A key that is present throws ArgumentException and changes nothing.
    void AddFirst(Item item, Key key) { Insert(m_Nodes.begin(), std::move(item), std::move(key)); }
    void AddLast(Item item, Key key) { Insert(m_Nodes.end(), std::move(item), std::move(key)); }

    Item PopFirst() { return m_Nodes.empty() ? Item() : Take(m_Nodes.begin()); }
    Item PopLast() { return m_Nodes.empty() ? Item() : Take(std::prev(m_Nodes.end())); }
    void RemoveFirst() { PopFirst(); }
    void RemoveLast() { PopLast(); }

    Item Remove(const Key& key) {
        const auto found = m_Index.find(key);
        return found == m_Index.end() ? Item() : Take(found->second);
    }

    /// False for an absent key.
    bool MoveToFirst(const Key& key) { return Move(key, m_Nodes.begin()); }
    bool MoveToLast(const Key& key) { return Move(key, m_Nodes.end()); }

    void Clear() {
        ++m_Version;
        m_Index.clear();
        // The swap empties m_Nodes before the temporary destroys the old nodes, so an item's
        // destructor already sees an empty list.
        Nodes().swap(m_Nodes);
        Kept(0);
    }

private:
    using Position = typename Nodes::iterator;

    void Insert(Position before, Item item, Key key) {
        if (ContainsKey(key)) {
            throw Base::ArgumentException("An item with the same key has already been added.");
        }
        // Measured before the item and key are moved from. Grow then runs ahead of every change,
        // so an exception from it leaves the list as it was.
        const size_t bytes = BytesOfNode(item, key);
        Grow(bytes);
        ++m_Version;
        // The node gets a copy of the key because the index takes the original on the next line.
        const Position node = m_Nodes.insert(before, Node{std::move(item), key});
        m_Index.emplace(std::move(key), node);
        Kept(KeptBytes() + bytes);
    }

    Item Take(Position node) {
        ++m_Version;
        // Must be measured while the value is still in the node, so that the same amount is given
        // back as Insert added.
        Kept(KeptBytes() - BytesOfNode(node->Value, node->Name));
        Item item = std::move(node->Value);
        // Has to come before the node is erased, because the key passed here lives in that node.
        m_Index.erase(node->Name);
        m_Nodes.erase(node);
        return item;
    }

    /// A node's item and key, its two links and its entry in the index.
    [[nodiscard]] static size_t BytesOfNode(const Item& item, const Key& key) noexcept {
        // With 8-byte pointers the fixed part is 48 bytes.
        return BytesOf(item) + BytesOf(key) + 6 * sizeof(void*);
    }

    bool Move(const Key& key, Position before) {
        const auto found = m_Index.find(key);
        if (found == m_Index.end()) {
            return false;
        }
        ++m_Version;
        // Relinks the same node without copying, so its index entry and the byte count stay right:
        // moving c to the front of a, b, c gives c, a, b. The version still rises, even if the
        // item was already in place.
        m_Nodes.splice(before, m_Nodes, found->second);
        return true;
    }

    Nodes m_Nodes;
    // List positions survive insertions, moves and the removal of other nodes, so an entry needs
    // no update until its own node goes.
    std::unordered_map<Key, Position, Base::KeyHash<Key>, std::equal_to<>> m_Index;
    unsigned m_Version = 0;
};

/// The ordered set: every item is its own key, whatever key is passed.
template <class Item>
class LinkedHashList<Item, void> : public LinkedHashList<Item, Item> {
public:
    // An item that is already in the set throws, as a repeated key does in the base class.
    void AddFirst(const Item& item) { LinkedHashList<Item, Item>::AddFirst(item, item); }
    void AddLast(const Item& item) { LinkedHashList<Item, Item>::AddLast(item, item); }
    // These hide the base versions that take a key, so a call on this type cannot file an item
    // under a different one.
    void AddFirst(const Item& item, const Item&) { AddFirst(item); }
    void AddLast(const Item& item, const Item&) { AddLast(item); }
};

} // namespace KVN
