#include "engine/render/DynamicVBuffer.h"

#include "engine/render/IBuffer.h"
#include "engine/render/VBuffer.h"

namespace {

// The ring rule both kinds of buffer follow; the two differ only in the
// buffer class, which share no base.
template <typename Buffer>
void* LockRing(Buffer* buffer, int32_t& offset, int32_t n)
{
    if (!buffer || n <= 0 || n > buffer->GetCount())
        return nullptr;
    uint32_t mode = LockMode::NoOverwrite;
    if (offset + n >= buffer->GetCount()) {
        offset = 0;
        mode = LockMode::Discard;
    }
    void* p = buffer->Lock({offset, n}, mode);
    buffer->SetBase(offset);
    return p;
}

} // namespace

void* DynamicVBuffer::Lock(int32_t n)
{
    return LockRing(buffer, offset, n);
}

void DynamicVBuffer::Unlock()
{
    if (buffer)
        buffer->Unlock();
}

void* DynamicIBuffer::Lock(int32_t n)
{
    return LockRing(buffer, offset, n);
}

void DynamicIBuffer::Unlock()
{
    if (buffer)
        buffer->Unlock();
}
