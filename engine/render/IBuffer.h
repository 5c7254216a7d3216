// Index buffers, 16 or 32 bits wide. Callers always write int32 indices
// through Element; the 16-bit form narrows each one when the next element is
// asked for or the buffer is unlocked. Made by Video::CreateIBuffer.
#pragma once

#include "engine/render/VideoTypes.h"
#include "os/osGpuTypes.h"

#include <cstdint>

class D3D9Video;
class osGpuBuffer;

class IBuffer {
public:
    virtual ~IBuffer() = default;
    virtual bool IsLocked() const = 0;
    // Mode bits as VBuffer::Lock; bit 2 asks to read: Element then returns
    // the stored value. Returns the first locked index, or null.
    virtual void* Lock(const VideoRange& range, uint32_t mode) = 0;
    // An int32 that stands for index i of the locked range.
    virtual int32_t* Element(int32_t i) = 0;
    virtual void Unlock() = 0;
    virtual void SetBase(int32_t n) = 0;
    virtual bool Is16Bit() const = 0;
    virtual void OnDeviceLost() = 0;
    virtual void OnDeviceReset() = 0;
    virtual void ConvertForSoftware() = 0;

    int32_t GetCount() const { return count; }
    int32_t GetBase() const { return base; }

    int32_t count = 0;
    int32_t base = 0;
    osGpuBuffer* platform = nullptr;
    D3D9Video* video = nullptr;
    uint32_t usage = 0;
    osGpuPool pool = osGpuPool::Managed;
};

// The common part of both widths: creation, the device list, reset.
class D3D9IBuffer : public IBuffer {
public:
    D3D9IBuffer(D3D9Video* video, int32_t count, uint32_t usage, osGpuPool pool, bool wide);
    ~D3D9IBuffer() override;

    bool IsLocked() const override { return m_locked != nullptr; }
    void SetBase(int32_t n) override { base = n; }
    bool Is16Bit() const override { return !m_wide; }
    void OnDeviceLost() override;
    void OnDeviceReset() override;
    void ConvertForSoftware() override;

protected:
    void Create();
    void* LockPlatform(const VideoRange& range, uint32_t mode);

    bool m_wide;
    uint8_t* m_locked = nullptr;
    int32_t m_lockedCount = 0;
    int32_t m_scratch = 0;
};

class D3D9IBuffer16 : public D3D9IBuffer {
public:
    D3D9IBuffer16(D3D9Video* video, int32_t count, uint32_t usage, osGpuPool pool)
        : D3D9IBuffer(video, count, usage, pool, false)
    {
    }

    void* Lock(const VideoRange& range, uint32_t mode) override;
    int32_t* Element(int32_t i) override;
    void Unlock() override;
    void OnDeviceReset() override;

private:
    void StorePending();

    int32_t m_pendingValue = 0;
    int32_t m_pendingIndex = -1;
    uint32_t m_lockMode = 0;
};

class D3D9IBuffer32 : public D3D9IBuffer {
public:
    D3D9IBuffer32(D3D9Video* video, int32_t count, uint32_t usage, osGpuPool pool)
        : D3D9IBuffer(video, count, usage, pool, true)
    {
    }

    void* Lock(const VideoRange& range, uint32_t mode) override;
    int32_t* Element(int32_t i) override;
    void Unlock() override;
};
