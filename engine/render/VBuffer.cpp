/*
 * Wraps a platform vertex buffer that is filled by Lock, writes through Element, and Unlock. Each
 * buffer enters itself in the video's list on construction and leaves it on destruction. Without a
 * platform buffer the object still exists, but Lock returns null.
 */
#include "engine/render/VBuffer.h"

#include "engine/render/D3D9Video.h"
#include "os/osGpuDevice.h"

D3D9VBuffer::D3D9VBuffer(D3D9Video* video, int32_t stride, int32_t count, uint32_t usage, osGpuPool pool)
    : video(video), usage(usage), pool(pool)
{
    this->stride = stride;
    this->count = count;
    Create();
    video->vertexBuffers.Add(this);
}

D3D9VBuffer::~D3D9VBuffer()
{
    video->ForgetObject(this);
    int32_t i = video->vertexBuffers.IndexOf(this);
    if (i >= 0)
        video->vertexBuffers.RemoveAt(i);
    delete platform;
}

void D3D9VBuffer::Create()
{
    platform = nullptr;
    // The product is taken in 64 bits so that it cannot overflow before the limit of 268435456
    // bytes is checked; a stride of 32 allows up to 8388608 vertices.
    if (video->Gpu() && stride > 0 && count > 0 && static_cast<int64_t>(stride) * count <= (1 << 28))
        platform = video->Gpu()->CreateVertexBuffer(stride * count, usage);
}

void* D3D9VBuffer::Lock(const VideoRange& range, uint32_t mode)
{
    if (!platform || range.first < 0 || range.count < 0 || range.first > count)
        return nullptr;
    // Discard wins when both mode bits are set.
    uint32_t flags = (mode & LockMode::Discard) ? osGpuLock::Discard
                     : (mode & LockMode::NoOverwrite) ? osGpuLock::NoOverwrite
                                                      : 0u;
    void* p = platform->Lock(range.first * stride, range.count * stride, flags);
    locked = static_cast<uint8_t*>(p);
    // A count of 0 stands for the rest of the buffer: with 100 vertices and first 40, Element
    // accepts 0 to 59.
    m_lockedCount = p ? (range.count ? range.count : count - range.first) : 0;
    return p;
}

void* D3D9VBuffer::Element(int32_t i)
{
    // Outside the locked range the caller writes into a scratch vertex.
    if (!locked || i < 0 || i >= m_lockedCount) {
        // A stride above the 256 scratch bytes gives null instead, so callers with large vertices
        // must check.
        if (static_cast<int32_t>(sizeof(m_scratch)) < stride)
            return nullptr;
        return m_scratch;
    }
    return locked + static_cast<size_t>(i) * stride;
}

void D3D9VBuffer::Unlock()
{
    if (platform)
        platform->Unlock();
    locked = nullptr;
    m_lockedCount = 0;
}

void D3D9VBuffer::OnDeviceLost()
{
    // The platform's buffers outlive a reset: the buffer is emptied in
    // place at the reset rather than made anew, which takes far longer.
    locked = nullptr;
    m_lockedCount = 0;
}

void D3D9VBuffer::OnDeviceReset()
{
    if (!platform)
        Create();
    else
        platform->Empty();
    // The old contents are gone, so draws start again from vertex 0.
    base = 0;
}

void D3D9VBuffer::ConvertForSoftware()
{
    if (platform && video->Gpu())
        platform = video->Gpu()->RecreateBuffer(platform, usage);
}
