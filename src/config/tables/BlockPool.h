#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

namespace KVN::Cfg::Detail {

/// The size of an object as a pool lays it out, so that each is aligned for any type.
constexpr size_t PooledSize(size_t size) noexcept {
    constexpr size_t Align = alignof(std::max_align_t);
    return (size + Align - 1) & ~(Align - 1);
}

/// Small objects cut in turn from blocks of BlockSize bytes, for what is made in great numbers and freed one by one, as
/// a table's rows and their texts are: making one is a bump in the current block, not a call to the heap. A block goes
/// back to the heap when the last object cut from it is freed and the pool has moved on to another, which may be after
/// the pool is gone and on any thread. Memory is never reused within a block, so a freed object stays poisoned for the
/// address sanitizer. Objects are made on one thread at a time.
class BlockPool {
public:
    static constexpr size_t BlockSize = size_t{16} << 10;
    /// Anything larger comes from the heap, so that one long-held object pins little else.
    static constexpr size_t MaxObject = BlockSize / 8;

    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool() { Retire(); }

    /// `size` is at most MaxObject.
    [[nodiscard]] void* Allocate(size_t size) {
        size = PooledSize(size);
        if (m_Block == nullptr || m_Used + size > BlockSize) {
            NewBlock();
        }
        std::byte* object = reinterpret_cast<std::byte*>(m_Block) + m_Used;
        m_Used += size;
        ++m_Cut;
        ASAN_UNPOISON_MEMORY_REGION(object, size);
        return object;
    }

    /// Frees what Allocate answered for that size, from whichever pool, even one that is gone.
    static void Free(void* object, size_t size) noexcept {
        ASAN_POISON_MEMORY_REGION(object, PooledSize(size));
        Release(reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(object) & ~uintptr_t{BlockSize - 1}), 1);
    }

private:
    /// At the start of each block, which is aligned to its size, so that an object finds its block by its address.
    /// More than a block can hold: while a block is the pool's current one, its count carries this many uses beyond
    /// those cut from it, so that only freeing counts atomically and cutting is a plain count in the pool.
    static constexpr size_t CurrentUses = BlockSize;

    struct Block {
        /// The objects cut from it and not yet freed, and CurrentUses less those cut while it is the current block.
        std::atomic<size_t> Uses{CurrentUses};
    };

    static constexpr size_t HeaderSize = PooledSize(sizeof(Block));
    static_assert(CurrentUses > BlockSize / PooledSize(1), "The current block's count never reaches 0.");

    /// Takes `count` uses off the block, and frees it when none are left.
    static void Release(Block* block, size_t count) noexcept {
        if (block->Uses.fetch_sub(count, std::memory_order_acq_rel) == count) {
            ASAN_UNPOISON_MEMORY_REGION(block, BlockSize);
            block->~Block();
            std::free(block);
        }
    }

    /// Leaves the current block with the count of its objects that are not yet freed.
    void Retire() noexcept {
        if (m_Block != nullptr) {
            Release(std::exchange(m_Block, nullptr), CurrentUses - m_Cut);
        }
    }

    void NewBlock() {
        void* memory = std::aligned_alloc(BlockSize, BlockSize);
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        Retire();
        m_Block = new (memory) Block;
        m_Used = HeaderSize;
        m_Cut = 0;
        ASAN_POISON_MEMORY_REGION(static_cast<std::byte*>(memory) + HeaderSize, BlockSize - HeaderSize);
    }

    Block* m_Block = nullptr;
    size_t m_Used = 0;
    /// The objects cut from the current block, far fewer than CurrentUses.
    size_t m_Cut = 0;
};

/// Allocates from a BlockPool what is small enough, and anything else from the heap. Whatever one of these allocated,
/// any other can free.
template <class T>
class BlockAllocator {
public:
    using value_type = T;

    explicit BlockAllocator(BlockPool& pool) noexcept : m_Pool(&pool) {}
    template <class U>
    BlockAllocator(const BlockAllocator<U>& other) noexcept : m_Pool(other.m_Pool) {}

    [[nodiscard]] T* allocate(size_t count) {
        return static_cast<T*>(InPool(count) ? m_Pool->Allocate(sizeof(T)) : ::operator new(count * sizeof(T)));
    }
    void deallocate(T* object, size_t count) noexcept {
        if (InPool(count)) {
            BlockPool::Free(object, sizeof(T));
        } else {
            ::operator delete(object);
        }
    }

    template <class U>
    friend bool operator==(const BlockAllocator&, const BlockAllocator<U>&) noexcept {
        return true;
    }

private:
    template <class U>
    friend class BlockAllocator;

    static constexpr bool InPool(size_t count) noexcept {
        return count == 1 && sizeof(T) <= BlockPool::MaxObject && alignof(T) <= alignof(std::max_align_t);
    }

    /// Only for allocating: freeing needs no pool.
    BlockPool* m_Pool;
};

} // namespace KVN::Cfg::Detail
