/*
 * Works out which sound banks need which others, from the XML elements that describe them. A first
 * pass gathers, under each bank's key, the media ids it holds in memory and the ids it leaves out;
 * a second matches the left-out ids of one bank against the held ids of the others. The result
 * maps a bank's key to the keys of the banks it needs.
 */
#include "integrations/audio/SoundBankUtility.h"

#include "base/text/Strings.h"

#include <set>

namespace KVN::Wwise {
namespace {

using MediaIds = std::set<std::string>;

struct BankMemoryFiles {
    MediaIds Included;
    MediaIds Excluded;
};

std::string KeyOf(pugi::xml_node bank) {
    const std::string path = Base::Replace(bank.child_value("Path"), "\\", "/");
    // A path with a folder keeps it: "English(US)\Voice.bnk" becomes "English(US)/Voice", so banks
    // that share a short name across languages get different keys.
    const std::string key = Base::Contains(path, "/") ? Base::Replace(path, ".bnk", "") : bank.child_value("ShortName");
    if (key.empty()) {
        throw Base::InvalidDataException("A sound bank has no name.");
    }
    return key;
}

void AddId(pugi::xml_node file, MediaIds& ids) {
    if (const pugi::xml_attribute id = file.attribute("Id")) {
        ids.insert(id.value());
    }
}

void AddMemoryFiles(pugi::xml_node owner, BankMemoryFiles& files) {
    for (const pugi::xpath_node& file : owner.select_nodes("IncludedMemoryFiles/File")) {
        AddId(file.node(), files.Included);
    }
    for (const pugi::xpath_node& file : owner.select_nodes("ExcludedMemoryFiles/File")) {
        AddId(file.node(), files.Excluded);
    }
}

BankMemoryFiles MemoryFilesOf(pugi::xml_node bank) {
    BankMemoryFiles files;
    AddMemoryFiles(bank, files);
    for (const pugi::xml_node event : bank.child("IncludedEvents")) {
        AddMemoryFiles(event, files);
    }
    for (const pugi::xml_node file : bank.child("Media")) {
        // Any text but "false" counts as left out, and so does a missing attribute, which reads as
        // empty.
        const bool inMemory = std::string_view(file.attribute("Streaming").value()) == "false";
        AddId(file, inMemory ? files.Included : files.Excluded);
    }
    return files;
}

bool Overlap(const MediaIds& a, const MediaIds& b) {
    return std::ranges::any_of(a, [&](const std::string& id) { return b.contains(id); });
}

} // namespace

DependencyTable SoundBankUtility::CalculateDependenceBank(std::span<const pugi::xml_node> modelNodes) {
    Base::OrderedMap<std::string, BankMemoryFiles> banks;
    for (const pugi::xml_node node : modelNodes) {
        banks.Add(KeyOf(node), MemoryFilesOf(node));
    }
    DependencyTable dependencies;
    for (const auto& [name, files] : banks) {
        if (files.Excluded.empty()) {
            continue;
        }
        // The entry is made before the search, so a bank whose left-out media nobody carries still
        // gets an empty set.
        BankSet& needed = dependencies[name];
        for (const auto& [otherName, otherFiles] : banks) {
            // If A leaves out 17, and B and C both hold 17, A depends on both.
            if (otherName != name && Overlap(files.Excluded, otherFiles.Included)) {
                needed.insert(otherName);
            }
        }
    }
    return dependencies;
}

} // namespace KVN::Wwise
