/*
 * Filters a range down to the first element for each key while it is being walked, without
 * building a second container of elements. The view holds the source and the key function, while
 * each iterator carries its own set of the keys met so far.
 */
#pragma once

#include "core/common/Scene.h"
#include "core/common/UI.h"

#include <functional>
#include <ranges>
#include <unordered_set>

namespace KVN::CommonUtils {

using Common::PassUIEvent;
using Common::TraverseSetLayer;

/// See DistinctBy.
template <class Source, class KeySelector>
struct DistinctView {
    // An lvalue source is kept as a reference and must outlive the view; a temporary is moved in.
    Source Elements;
    KeySelector KeyOf;

    struct Iterator {
        // The view must stay where it is while the iterator is in use.
        DistinctView* View;
        std::ranges::iterator_t<Source> At;
        std::unordered_set<std::decay_t<std::invoke_result_t<KeySelector&, std::ranges::range_reference_t<Source>>>>
            Seen;

        decltype(auto) operator*() const { return *At; }
        bool operator==(std::default_sentinel_t) const { return At == View->Elements.end(); }
        Iterator& operator++() {
            ++At;
            SkipSeen();
            return *this;
        }
        void SkipSeen() {
            // The end test comes first, since the end has no element to take a key from. Keys 1,
            // 2, 1, 3 yield 1, 2, 3.
            while (*this != std::default_sentinel && !Seen.insert(std::invoke(View->KeyOf, *At)).second) {
                ++At;
            }
        }
    };

    Iterator begin() {
        Iterator first{this, Elements.begin(), {}};
        first.SkipSeen();
        return first;
    }
    std::default_sentinel_t end() const noexcept { return {}; }
};

/// Lazily, the first element with each key. Every pass starts afresh.
template <class Source, class KeySelector>
[[nodiscard]] auto DistinctBy(Source&& source, KeySelector keySelector) {
    return DistinctView<Source, KeySelector>{std::forward<Source>(source), std::move(keySelector)};
}

} // namespace KVN::CommonUtils
