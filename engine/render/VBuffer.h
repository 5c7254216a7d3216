// Vertex buffers: geometry reaches the device through these. Callers lock a
// range, write vertices through Element, unlock; ring writers set the base
// vertex that every draw adds. Made by Video::CreateVBuffer.
#pragma once

#include "engine/render/VideoTypes.h"
#include "os/osGpuTypes.h"

#include <cstdint>

class D3D9Video;
class osGpuBuffer;

class VBuffer {
public:
    virtual ~VBuffer() = default;
    virtual bool IsLocked() const = 0;
    // Mode bit 0 discards the contents, bit 1 promises not to overwrite
    // data in use. Returns the first locked vertex, or null.
    virtual void* Lock(const VideoRange& range, uint32_t mode) = 0;
    // Vertex i of the locked range.
    virtual void* Element(int32_t i) = 0;
    virtual void Unlock() = 0;
    virtual void SetBase(int32_t n) = 0;

    int32_t GetCount() const { return count; }
    int32_t GetStride() const { return stride; }
    int32_t GetBase() const { return base; }

    int32_t count = 0;
    int32_t stride = 0;
    int32_t base = 0;
};

class D3D9VBuffer : public VBuffer {
public:
    D3D9VBuffer(D3D9Video* video, int32_t stride, int32_t count, uint32_t usage, osGpuPool pool);
    // Leaves the device's list and releases the platform buffer.
    ~D3D9VBuffer() override;

    bool IsLocked() const override { return locked != nullptr; }
    void* Lock(const VideoRange& range, uint32_t mode) override;
    void* Element(int32_t i) override;
    void Unlock() override;
    void SetBase(int32_t n) override { base = n; }

    void OnDeviceLost();
    // Remade empty with base 0.
    void OnDeviceReset();
    // Remade with the current usage and pool, contents kept.
    void ConvertForSoftware();

    uint8_t* locked = nullptr;
    osGpuBuffer* platform = nullptr;
    D3D9Video* video;
    uint32_t usage;
    osGpuPool pool;

private:
    void Create();
    // The locked range in vertices, for bounds checks of Element.
    int32_t m_lockedCount = 0;
    uint8_t m_scratch[256] = {};
};
