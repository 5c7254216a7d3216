#include "engine/render/DynamicVBuffer.h"

#include "engine/render/IBuffer.h"
#include "engine/render/VBuffer.h"

void* DynamicVBuffer::Lock(int32_t n)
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

void DynamicVBuffer::Unlock()
{
    if (buffer)
        buffer->Unlock();
}

void* DynamicIBuffer::Lock(int32_t n)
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

void DynamicIBuffer::Unlock()
{
    if (buffer)
        buffer->Unlock();
}
