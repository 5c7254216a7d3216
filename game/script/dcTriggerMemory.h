// Where script nodes live. A script brings thousands of nodes at once and
// they mostly go together when it ends, so each thread carves them in turn
// from a 64 KiB block of its own instead of asking the heap once per node; a
// block goes back to the heap when its thread has moved on from it and the
// last node in it is deleted, whichever thread deletes it. Sanitizer builds
// take every node from the heap, so that the checks see each one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dcTriggerMemory {

// The largest node a block takes; a bigger one cannot be made.
constexpr size_t kLargest = 4096;
// Every node starts on this boundary.
constexpr size_t kAlignment = 16;

// Room for one node of bytes; null when there is none.
void* Allocate(size_t bytes) noexcept;
// Gives back what Allocate handed out (null is ignored).
void Release(void* node) noexcept;

// Blocks taken from the heap and not yet given back; always 0 when every node
// comes from the heap.
int64_t BlocksHeld() noexcept;

} // namespace dcTriggerMemory
