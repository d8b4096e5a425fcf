/*
 * Turns a value with one member into the bytes of a manifest: the member's name picks a converter,
 * and a shared template applies it to each entry and writes the resulting table as an object
 * graph.
 */
#include "pack/Audio.h"

#include "core/data/ObjectGraphMapping.h"
#include "integrations/audio/AudioManifests.h"

namespace KVN::Pack {
namespace {

template <class Convert>
Base::Bytes WriteTable(const Base::Value& entries, Convert convert) {
    // The converter's return type becomes the table's value type, so changing what a converter
    // returns changes what is written.
    Base::OrderedMap<std::string, std::invoke_result_t<Convert, const Base::Value&>> table;
    for (const auto& [key, value] : entries.AsMap()) {
        table.Set(key, convert(value));
    }
    return GraphMapping::ToGraph(table).Write();
}

EventInfo ToEvent(const Base::Value& source) {
    EventInfo info{.bankName = source.AsMap().At("bankName").AsText()};
    // Without the key, the field keeps the default that EventInfo gives it.
    if (const Base::Value* distance = source.AsMap().Find("maxAttenuation")) {
        info.maxAttenuation = static_cast<float>(distance->AsDouble());
    }
    return info;
}

Wwise::BankSet ToBankSet(const Base::Value& source) {
    Wwise::BankSet banks;
    for (const Base::Value& name : source.AsList()) {
        banks.insert(name.AsText());
    }
    return banks;
}

} // namespace

Base::Bytes BuildAudioManifest(const Base::Value& source) {
    // An empty object, or one with two members, falls through to the exception below.
    if (source.IsMap() && source.AsMap().size() == 1) {
        const auto& [kind, entries] = *source.AsMap().begin();
        if (kind == "events") {
            return WriteTable(entries, ToEvent);
        }
        if (kind == "languageBanks") {
            return WriteTable(entries, [](const Base::Value& bank) { return bank.AsText(); });
        }
        if (kind == "dependencies") {
            return WriteTable(entries, ToBankSet);
        }
    }
    throw Base::InvalidDataException(
        R"(An audio manifest has one member: "events", "languageBanks" or "dependencies".)");
}

} // namespace KVN::Pack
