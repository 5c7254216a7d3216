/*
 * Index buffers filled through int32 slots whatever their stored width. Construction creates the
 * platform buffer and enters the object in the video's list; the destructor undoes both. Lock
 * records the mapped memory and how many indices may be reached, Element hands out slots inside
 * that range, and Unlock ends it. The 16-bit form holds one value back until the next Element or
 * Unlock, so its last write reaches the buffer only through Unlock.
 */
#include "engine/render/IBuffer.h"

#include "engine/render/D3D9Video.h"
#include "os/osGpuDevice.h"

#include <cstring>

D3D9IBuffer::D3D9IBuffer(D3D9Video* video, int32_t count, uint32_t usage, osGpuPool pool, bool wide) : m_wide(wide)
{
    this->video = video;
    this->count = count;
    this->usage = usage;
    this->pool = pool;
    // Create reads video, count and usage, so these must be set first.
    Create();
    video->indexBuffers.Add(this);
}

D3D9IBuffer::~D3D9IBuffer()
{
    video->ForgetObject(this);
    int32_t i = video->indexBuffers.IndexOf(this);
    if (i >= 0)
        video->indexBuffers.RemoveAt(i);
    delete platform;
}

void D3D9IBuffer::Create()
{
    platform = nullptr;
    // Computed in 64 bits because the product can exceed int32: 0x40000000 wide indices need
    // 4294967296 bytes. Above 268435456 bytes platform stays null and every Lock returns null.
    int64_t bytes = static_cast<int64_t>(count) * (m_wide ? 4 : 2);
    if (video->Gpu() && count > 0 && bytes <= (1 << 28))
        platform = video->Gpu()->CreateIndexBuffer(static_cast<int32_t>(bytes), usage, m_wide);
}

void* D3D9IBuffer::LockPlatform(const VideoRange& range, uint32_t mode)
{
    m_locked = nullptr;
    m_lockedCount = 0;
    if (!platform || range.first < 0 || range.count < 0 || range.first > count)
        return nullptr;
    int32_t size = m_wide ? 4 : 2;
    uint32_t flags = (mode & LockMode::Discard) ? osGpuLock::Discard
                     : (mode & LockMode::NoOverwrite) ? osGpuLock::NoOverwrite
                                                      : 0u;
    void* p = platform->Lock(range.first * size, range.count * size, flags);
    m_locked = static_cast<uint8_t*>(p);
    // A count of 0 means up to the end: with 100 indices and first 40, 60 become reachable.
    m_lockedCount = p ? (range.count ? range.count : count - range.first) : 0;
    return p;
}

void D3D9IBuffer::OnDeviceLost()
{
    // Emptied in place at the reset, as the vertex buffers are.
    m_locked = nullptr;
    m_lockedCount = 0;
}

void D3D9IBuffer::OnDeviceReset()
{
    if (!platform)
        Create();
    else
        platform->Empty();
    base = 0;
    m_locked = nullptr;
    m_lockedCount = 0;
}

void D3D9IBuffer::ConvertForSoftware()
{
    if (platform && video->Gpu())
        platform = video->Gpu()->RecreateBuffer(platform, usage);
}

// ------------------------------------------------------------------ 16-bit

void* D3D9IBuffer16::Lock(const VideoRange& range, uint32_t mode)
{
    m_lockMode = mode;
    m_pendingIndex = -1;
    return LockPlatform(range, mode);
}

void D3D9IBuffer16::StorePending()
{
    if (m_pendingIndex < 0 || !m_locked)
        return;
    // Keeps the low 16 bits: 70000 is stored as 4464, and -1 as 65535.
    auto narrow = static_cast<uint16_t>(static_cast<uint32_t>(m_pendingValue) & 0xFFFFu);
    std::memcpy(m_locked + static_cast<size_t>(m_pendingIndex) * 2, &narrow, 2);
}

int32_t* D3D9IBuffer16::Element(int32_t i)
{
    StorePending();
    if (!m_locked || i < 0 || i >= m_lockedCount) {
        // Outside the locked range: the value goes nowhere.
        m_pendingIndex = -1;
        return &m_scratch;
    }
    // Without the Read bit the slot still holds the previous value, and it is stored whether or
    // not the caller writes. Write each element asked for, and before the next call, since the
    // same pointer is returned again.
    m_pendingIndex = i;
    if (m_lockMode & LockMode::Read) {
        uint16_t stored;
        std::memcpy(&stored, m_locked + static_cast<size_t>(i) * 2, 2);
        m_pendingValue = stored;
    }
    return &m_pendingValue;
}

void D3D9IBuffer16::Unlock()
{
    // Must come before the platform unlock, while the mapped memory may still be written.
    StorePending();
    m_pendingIndex = -1;
    if (platform)
        platform->Unlock();
    m_locked = nullptr;
    m_lockedCount = 0;
}

void D3D9IBuffer16::OnDeviceReset()
{
    D3D9IBuffer::OnDeviceReset();
    m_pendingIndex = -1;
    m_lockMode = 0;
}

// ------------------------------------------------------------------ 32-bit

void* D3D9IBuffer32::Lock(const VideoRange& range, uint32_t mode)
{
    return LockPlatform(range, mode);
}

int32_t* D3D9IBuffer32::Element(int32_t i)
{
    if (!m_locked || i < 0 || i >= m_lockedCount)
        return &m_scratch;
    return reinterpret_cast<int32_t*>(m_locked + static_cast<size_t>(i) * 4);
}

void D3D9IBuffer32::Unlock()
{
    if (platform)
        platform->Unlock();
    m_locked = nullptr;
    m_lockedCount = 0;
}
