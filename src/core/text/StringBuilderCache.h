// Two caches that each lend up to five builders and make further ones untracked. Main thread only.
//
// A builder that has grown past a cache's size limit is not taken back. One that the cache does not know is ignored
// by a strict release and adopted by a lax one. Releasing twice changes nothing.
#pragma once

#include "core/text/TStringBuilder.h"

#include <memory>
#include <string>
#include <string_view>

namespace KVN {

class TStringBuilderCache {
public:
    using Builder = std::shared_ptr<TStringBuilder>;

    static constexpr int MAX_BUFFER_SIZE = 4096;
    static constexpr int MAX_BUILDER_COUNT = 5;

    /// An empty builder of at least that capacity.
    [[nodiscard]] static Builder Acquire(int capacity = 256);
    [[nodiscard]] static Builder StartAppend(std::string_view src);
    static void Release(const Builder& sb, bool bStrictCheck = true);
    /// A copy of the text, and a strict release.
    [[nodiscard]] static std::string GetContentAndRelease(const Builder& strBuilder);
    [[nodiscard]] static std::string GetStringAndRelease(const Builder& sb) { return GetContentAndRelease(sb); }
    /// Adds free builders ahead of their use, as far as there is room.
    static void Preserve(int count, int capacity);
    /// Forgets every builder of both caches, lent or free, so that they start again as in a new process; for code
    /// (and tests) that starts over while the process goes on. Main thread, with no builder in use.
    static void StartAfresh();
};

/// Lends plain strings to append to.
class StringBuilderCache {
public:
    using Builder = std::shared_ptr<std::string>;

    static constexpr int MAX_BUFFER_SIZE = 512;
    static constexpr int MAX_BUILDER_COUNT = TStringBuilderCache::MAX_BUILDER_COUNT;

    /// An empty builder of at least that capacity.
    [[nodiscard]] static Builder Acquire(int capacity = 256);
    static void Release(const Builder& sb, bool bStrictCheck = false);
    /// A copy of the text, and a strict release.
    [[nodiscard]] static std::string GetContentAndRelease(const Builder& strBuilder);
    /// A copy of the text, and a lax release.
    [[nodiscard]] static std::string GetStringAndRelease(const Builder& sb);
};

} // namespace KVN
