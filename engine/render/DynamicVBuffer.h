// Rings for geometry rebuilt every frame (the sprite batcher, effects): a
// buffer and a write offset. Writing n elements restarts at 0 with a
// discarding lock when offset + n reaches the buffer's size, else locks
// without overwriting at the offset; the offset then moves on by n.
#pragma once

#include <cstdint>

class IBuffer;
class VBuffer;

struct DynamicVBuffer {
    VBuffer* buffer = nullptr;
    int32_t offset = 0;

    // Locks room for n vertices by the ring rule and makes the locked
    // vertices the buffer's base; null when n does not fit at all.
    void* Lock(int32_t n);
    void Unlock();
    // After drawing the n vertices.
    void Advance(int32_t n) { offset += n; }
};

struct DynamicIBuffer {
    IBuffer* buffer = nullptr;
    int32_t offset = 0;

    // Locks room for n indices by the ring rule and makes them the base.
    void* Lock(int32_t n);
    void Unlock();
    void Advance(int32_t n) { offset += n; }
};
