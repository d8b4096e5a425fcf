/*
 * Lends reusable text builders from two shelves, one of TStringBuilder and one of plain strings,
 * which share the same lending logic but have their own size limits. Acquiring moves a builder
 * into the lent part of its shelf, and releasing moves it back by comparing pointers. The text is
 * wiped on the next acquire, not on release, and the methods that release and then return the text
 * depend on that. Both shelves hang on one renewal list, through which they are reset together.
 */
#include "core/text/StringBuilderCache.h"

#include "base/Exception.h"
#include "base/Immortal.h"
#include "base/Renewable.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace KVN {
namespace {

constexpr size_t MaxBuilders = TStringBuilderCache::MAX_BUILDER_COUNT;
constexpr int FirstStringCapacity = 256;

int64_t CapacityOf(const TStringBuilder& builder) {
    return builder.Capacity();
}

int64_t CapacityOf(const std::string& builder) {
    return static_cast<int64_t>(builder.capacity());
}

template <class T>
T& NonNull(const std::shared_ptr<T>& builder) {
    if (!builder) {
        throw Base::ArgumentNullException("The builder is null.");
    }
    return *builder;
}

[[noreturn]] void ThrowNotPositive(const std::string& parameter) {
    throw Base::ArgumentOutOfRangeException("ArgumentOutOfRange_MustBePositive\nParameter name: " + parameter);
}

/// The builders of one cache: the lent ones first, then the free ones.
template <class T, int MaxCapacity>
class Shelf {
public:
    using Builder = std::shared_ptr<T>;

    Shelf() { m_Builders.reserve(MaxBuilders); }
    explicit Shelf(Builder first) : Shelf() { AddFree(std::move(first)); }

    [[nodiscard]] bool HasRoom() const noexcept { return m_Builders.size() < MaxBuilders; }
    // Does not check for room itself: callers ask HasRoom first, which also keeps the vector
    // within its reserved storage.
    void AddFree(Builder builder) { m_Builders.push_back(std::move(builder)); }

    /// The first free builder that is large enough, or null.
    Builder LendFitting(int capacity) {
        for (size_t index = m_UsedCount; index < m_Builders.size(); ++index) {
            if (CapacityOf(*m_Builders[index]) >= capacity) {
                return Lend(index);
            }
        }
        return nullptr;
    }

    /// The last free builder, or null.
    Builder LendLast() { return m_UsedCount < m_Builders.size() ? Lend(m_Builders.size() - 1) : nullptr; }

    // A builder over the size limit, or one for which there is no slot, goes out untracked.
    // Otherwise it is added at the end, which makes it the last free one, so LendLast returns this
    // very builder even if smaller free ones exist.
    Builder LendNew(Builder builder) {
        if (CapacityOf(*builder) > MaxCapacity || !HasRoom()) {
            return builder;
        }
        AddFree(std::move(builder));
        return LendLast();
    }

    void TakeBack(const Builder& builder, bool strict) {
        if (CapacityOf(NonNull(builder)) > MaxCapacity) {
            return;
        }
        const auto index = static_cast<size_t>(std::ranges::find(m_Builders, builder) - m_Builders.begin());
        // An index below the used count is a lent builder. One from there up to the size is
        // already free, so a second release falls through both branches. The size itself means the
        // builder is unknown.
        if (index < m_UsedCount) {
            Free(index);
        } else if (index == m_Builders.size() && !strict) {
            Adopt(builder);
        }
    }

private:
    // Swaps the builder into the first free slot and moves the border past it: with one lent,
    // lending index 3 swaps slots 3 and 1 and leaves two lent. The shelf keeps its own share of
    // the pointer.
    Builder Lend(size_t index) {
        std::swap(m_Builders[index], m_Builders[m_UsedCount]);
        return m_Builders[m_UsedCount++];
    }

    void Free(size_t index) { std::swap(m_Builders[index], m_Builders[--m_UsedCount]); }

    void Adopt(const Builder& builder) {
        // With all slots lent, the newcomer replaces the front one, whose builder is from then on
        // unknown to the shelf. The minimum of two keeps front() off an empty vector and spares a
        // sole lent builder.
        if (m_UsedCount == m_Builders.size() && m_UsedCount >= 2) {
            m_Builders.front() = builder;
            Free(0);
        } else if (HasRoom()) {
            AddFree(builder);
        }
    }

    std::vector<Builder> m_Builders;
    size_t m_UsedCount = 0;
};

StringBuilderCache::Builder NewString(int capacity) {
    // Checked before reserve, where a negative number would turn into a huge unsigned size. Zero
    // is accepted.
    if (capacity < 0) {
        ThrowNotPositive("capacity");
    }
    auto builder = std::make_shared<std::string>();
    builder->reserve(capacity);
    return builder;
}

Base::Renewals& Shelves() {
    static Base::Immortal<Base::Renewals> s_Shelves;
    return *s_Shelves;
}

using BuilderShelf = Shelf<TStringBuilder, TStringBuilderCache::MAX_BUFFER_SIZE>;

/// The string shelf starts with one free string, ready for the first caller.
struct StringShelf : Shelf<std::string, StringBuilderCache::MAX_BUFFER_SIZE> {
    StringShelf() : Shelf(NewString(FirstStringCapacity)) {}
};

auto& Builders() {
    static Base::Renewable<BuilderShelf> s_Shelf(Shelves());
    return *s_Shelf;
}

auto& Strings() {
    static Base::Renewable<StringShelf> s_Shelf(Shelves());
    return *s_Shelf;
}

} // namespace

// Prefers a free builder that is large enough, then enlarges the last free one, and makes a new
// one only when none is free.
TStringBuilderCache::Builder TStringBuilderCache::Acquire(int capacity) {
    Builder builder = Builders().LendFitting(capacity);
    if (!builder) {
        builder = Builders().LendLast();
    }
    if (!builder) {
        return Builders().LendNew(std::make_shared<TStringBuilder>(capacity));
    }
    builder->Clear();
    builder->EnsureCapacity(capacity);
    return builder;
}

TStringBuilderCache::Builder TStringBuilderCache::StartAppend(std::string_view src) {
    Builder builder = Acquire();
    builder->Append(src);
    return builder;
}

void TStringBuilderCache::Release(const Builder& sb, bool bStrictCheck) {
    Builders().TakeBack(sb, bStrictCheck);
}

std::string TStringBuilderCache::GetContentAndRelease(const Builder& strBuilder) {
    // Releasing first makes a null builder throw before it is dereferenced. The text survives,
    // because a release only moves pointers within the shelf.
    Release(strBuilder, true);
    return strBuilder->ToString();
}

void TStringBuilderCache::Preserve(int count, int capacity) {
    if (count < 1 || capacity < 1) {
        ThrowNotPositive(count < 1 ? "count" : "capacity");
    }
    // Lent builders take up room too: with three on the shelf, a count of 4 adds just two, and the
    // rest are dropped silently.
    for (; count > 0 && Builders().HasRoom(); --count) {
        Builders().AddFree(std::make_shared<TStringBuilder>(capacity));
    }
}

void TStringBuilderCache::StartAfresh() {
    Shelves().RenewAll();
}

// Unlike the other cache, this one does not enlarge a free string that is too small; it leaves it
// on the shelf and makes a new one.
StringBuilderCache::Builder StringBuilderCache::Acquire(int capacity) {
    if (Builder builder = Strings().LendFitting(capacity)) {
        builder->clear();
        return builder;
    }
    return Strings().LendNew(NewString(capacity));
}

void StringBuilderCache::Release(const Builder& sb, bool bStrictCheck) {
    Strings().TakeBack(sb, bStrictCheck);
}

std::string StringBuilderCache::GetContentAndRelease(const Builder& strBuilder) {
    Release(strBuilder, true);
    return *strBuilder;
}

std::string StringBuilderCache::GetStringAndRelease(const Builder& sb) {
    Release(sb, false);
    return *sb;
}

} // namespace KVN
