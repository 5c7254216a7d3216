#include "game/script/dcTriggerMemory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define DC_NODES_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define DC_NODES_FROM_HEAP 1
#endif
#endif

namespace dcTriggerMemory {

#ifdef DC_NODES_FROM_HEAP

void* Allocate(size_t bytes) noexcept
{
    return ::operator new(bytes, std::nothrow);
}

void Release(void* node) noexcept
{
    ::operator delete(node);
}

int64_t BlocksHeld() noexcept
{
    return 0;
}

#else

namespace {

// Aligned on its own size, so a node finds its block by masking its address.
constexpr size_t kBlockBytes = 64 * 1024;
// The block's count sits in the first cache line; nodes follow.
constexpr size_t kHeaderBytes = 64;
static_assert(kLargest <= kBlockBytes - kHeaderBytes);

// While its thread still carves from it, the count holds kCarving less the
// nodes released; when the thread moves on it adds the nodes it made less
// kCarving. Whoever brings the count to 0 frees the block.
constexpr int64_t kCarving = int64_t{1} << 62;

struct Block {
    std::atomic<int64_t> count;
};

std::atomic<int64_t> g_blocksHeld{0};

void FreeIfLast(Block* block, int64_t change) noexcept
{
    if (block->count.fetch_add(change, std::memory_order_acq_rel) + change == 0) {
        block->~Block();
        std::free(block);
        g_blocksHeld.fetch_sub(1, std::memory_order_relaxed);
    }
}

// The block this thread carves from.
struct Cursor {
    Block* block = nullptr;
    char* next = nullptr;
    char* end = nullptr;
    int64_t made = 0;

    ~Cursor() { MoveOn(); }

    void MoveOn() noexcept
    {
        if (block)
            FreeIfLast(block, made - kCarving);
        block = nullptr;
        next = end = nullptr;
        made = 0;
    }

    bool Fresh() noexcept
    {
        MoveOn();
        void* memory = std::aligned_alloc(kBlockBytes, kBlockBytes);
        if (!memory)
            return false;
        g_blocksHeld.fetch_add(1, std::memory_order_relaxed);
        block = new (memory) Block{{kCarving}};
        next = static_cast<char*>(memory) + kHeaderBytes;
        end = static_cast<char*>(memory) + kBlockBytes;
        return true;
    }
};

thread_local Cursor t_cursor;

} // namespace

void* Allocate(size_t bytes) noexcept
{
    if (bytes > kLargest)
        return nullptr;
    bytes = (bytes + kAlignment - 1) & ~(kAlignment - 1);
    Cursor& cursor = t_cursor;
    if (static_cast<size_t>(cursor.end - cursor.next) < bytes && !cursor.Fresh())
        return nullptr;
    void* node = cursor.next;
    cursor.next += bytes;
    ++cursor.made;
    return node;
}

void Release(void* node) noexcept
{
    if (!node)
        return;
    const auto at = reinterpret_cast<uintptr_t>(node) & ~(uintptr_t{kBlockBytes} - 1);
    FreeIfLast(reinterpret_cast<Block*>(at), -1);
}

int64_t BlocksHeld() noexcept
{
    return g_blocksHeld.load(std::memory_order_relaxed);
}

#endif

} // namespace dcTriggerMemory
