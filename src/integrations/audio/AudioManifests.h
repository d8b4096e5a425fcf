// The three tables that lie beside a platform's banks, each stored as an object graph.
#pragma once

#include "base/OrderedMap.h"
#include "integrations/audio/AudioTypes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace KVN::Wwise {

/// Distinct bank names in the order they were added, which is the order they load in. It is spelt like a standard
/// set so that object graphs store it as one.
class BankSet {
public:
    [[nodiscard]] auto begin() const noexcept { return m_Names.begin(); }
    [[nodiscard]] auto end() const noexcept { return m_Names.end(); }
    [[nodiscard]] size_t size() const noexcept { return m_Names.size(); }

    void insert(const std::string& name) {
        if (std::ranges::find(m_Names, name) == m_Names.end()) {
            m_Names.push_back(name);
        }
    }
    void insert(auto first, auto last) {
        std::for_each(first, last, [this](const std::string& name) { insert(name); });
    }

private:
    std::vector<std::string> m_Names;
};

/// By event name.
using EventTable = Base::OrderedMap<std::string, EventInfo>;
/// From "language/bank" to "bank".
using LanguageBankTable = Base::OrderedMap<std::string, std::string>;
/// For each bank, the banks that hold media which it plays.
using DependencyTable = Base::OrderedMap<std::string, BankSet>;

} // namespace KVN::Wwise
