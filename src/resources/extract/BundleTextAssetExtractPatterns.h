/*
 * Holds bundle patterns and asset names, and stores them in a binary form where each list is
 * preceded by its count. Write and Read must go through the parts in the same order, as nothing in
 * the data marks which part comes next.
 */
#pragma once

#include "base/io/BinaryReader.h"
#include "base/io/BinaryWriter.h"

#include <string>
#include <vector>

namespace KVN::ResourceManagement {

struct BundleAssetPattern {
    std::string bundleName;
    std::vector<std::string> extensions;
};

/// A stored description of which assets of which bundles to extract.
class BundleTextAssetExtractPatterns {
public:
    std::vector<BundleAssetPattern> patterns;
    std::vector<std::string> assets;

    void Write(Base::BinaryWriter& writer) const {
        writer.Write<int32_t>(static_cast<int32_t>(patterns.size()));
        for (const BundleAssetPattern& pattern : patterns) {
            writer.WriteString(pattern.bundleName);
            WriteTexts(writer, pattern.extensions);
        }
        WriteTexts(writer, assets);
    }

    /// Appends to `patterns` and replaces `assets`. Throws for damaged data.
    void Read(Base::BinaryReader& reader) {
        for (size_t left = reader.ReadCount(); left > 0; --left) {
            // Braces evaluate their items from left to right, so the name is read before the
            // extensions, as written. If a read throws, the patterns added so far stay and the
            // assets keep their old value.
            patterns.push_back({reader.ReadString(), ReadTexts(reader)});
        }
        assets = ReadTexts(reader);
    }

private:
    static void WriteTexts(Base::BinaryWriter& writer, const std::vector<std::string>& texts) {
        writer.Write<int32_t>(static_cast<int32_t>(texts.size()));
        for (const std::string& text : texts) {
            writer.WriteString(text);
        }
    }

    static std::vector<std::string> ReadTexts(Base::BinaryReader& reader) {
        std::vector<std::string> texts(reader.ReadCount());
        for (std::string& text : texts) {
            text = reader.ReadString();
        }
        return texts;
    }
};

} // namespace KVN::ResourceManagement
