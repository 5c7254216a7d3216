// The graphics stand-in's resources: textures, vertex and index buffers,
// vertex declarations, depth-stencil surfaces, occlusion queries and
// programs. Each is made by an osGpuDevice, must be deleted before it, and
// is used by the engine's video device and its resource classes.
#pragma once

#include "os/osGpuTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class osGpuDevice;

// A 2D, cube or volume texture with its mip levels. Locks work on a copy of
// one level (one face of a cube) that Unlock sends to GL.
class osGpuTexture {
public:
    ~osGpuTexture();
    osGpuTexture(const osGpuTexture&) = delete;
    osGpuTexture& operator=(const osGpuTexture&) = delete;

    osGpuResourceType Type() const { return m_type; }
    osGpuFormat Format() const { return m_format; }
    uint32_t Usage() const { return m_usage; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    int32_t Depth() const { return m_depth; }
    int32_t Levels() const { return m_levels; }
    int32_t LevelWidth(int32_t level) const;
    int32_t LevelHeight(int32_t level) const;

    // Locks a level (of a cube face); `rect` null locks it whole. {null, 0}
    // for a level, face or rectangle the texture does not have, or for a
    // volume texture.
    osGpuLockedRect Lock(int32_t level, int32_t face, const osGpuRect* rect);
    // Sends the locked level to GL; nothing when it is not locked.
    void Unlock(int32_t level, int32_t face);
    // Loads the rectangle `srcRect` of a picture in `srcFormat` into the
    // whole level, converting and resizing as needed. False when the source
    // cannot be read.
    bool LoadFrom(int32_t level, int32_t face, const void* bits, int32_t pitch, osGpuFormat srcFormat,
                  const osGpuRect& srcRect);
    // Reads a level (of a face) as ARGB pixels, top row first.
    bool Read(int32_t level, int32_t face, std::vector<uint32_t>& argb);

private:
    friend class osGpuDevice;
    osGpuTexture() = default;

    struct LockState {
        int32_t level;
        int32_t face;
        std::vector<uint8_t> bytes;
    };
    LockState* FindLock(int32_t level, int32_t face);
    // Sends a whole level from memory in the texture's layout; rows of an
    // uncompressed format may lie `rowPixels` pixels apart (0: packed).
    void UploadLevel(int32_t level, int32_t face, const void* bytes, int32_t rowPixels = 0);
    // Reads a level in the texture's own memory layout.
    bool ReadRaw(int32_t level, int32_t face, std::vector<uint8_t>& bytes);
    bool ValidLevelFace(int32_t level, int32_t face) const;
    // 6 for a cube, else 1.
    int32_t FaceCount() const { return m_type == osGpuResourceType::CubeTexture ? 6 : 1; }
    // The m_written entry of a level and face.
    uint8_t& Written(int32_t level, int32_t face) { return m_written[static_cast<size_t>(level) * FaceCount() + face]; }

    osGpuDevice* m_device = nullptr;
    uint32_t m_name = 0;
    uint32_t m_target = 0;
    osGpuResourceType m_type = osGpuResourceType::Texture;
    osGpuFormat m_format = osGpuFormat::Unknown;
    uint32_t m_usage = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_depth = 1;
    int32_t m_levels = 1;
    // One bit per level and face: set once GL holds data there, so a later
    // lock has to fetch it first.
    std::vector<uint8_t> m_written;
    std::vector<LockState> m_locks;
};

// A vertex or index buffer with a copy in memory: locks hand out the copy,
// Unlock sends the locked range to GL.
class osGpuBuffer {
public:
    ~osGpuBuffer();
    osGpuBuffer(const osGpuBuffer&) = delete;
    osGpuBuffer& operator=(const osGpuBuffer&) = delete;

    int32_t Size() const { return static_cast<int32_t>(m_bytes.size()); }
    uint32_t Usage() const { return m_usage; }
    bool IsIndex() const { return m_index; }
    bool Is32Bit() const { return m_index32; }
    bool IsLocked() const { return m_locked; }

    // Locks `size` bytes from `offset` (size 0: to the end). Null when the
    // range lies outside the buffer.
    void* Lock(int32_t offset, int32_t size, uint32_t flags);
    void Unlock();
    // The memory copy (what the last unlock sent).
    const uint8_t* Contents() const { return m_bytes.data(); }
    // Zeroes the whole buffer where it is, unlocked: what a buffer of the
    // device's own pool holds after a reset, without making it anew.
    void Empty();

private:
    friend class osGpuDevice;
    osGpuBuffer() = default;

    osGpuDevice* m_device = nullptr;
    uint32_t m_name = 0;
    uint32_t m_usage = 0;
    bool m_index = false;
    bool m_index32 = false;
    bool m_locked = false;
    int32_t m_lockBegin = 0;
    int32_t m_lockEnd = 0;
    std::vector<uint8_t> m_bytes;
};

// A vertex declaration: the element list and the GL vertex array that reads
// it, with the buffer bindings last made on it.
class osGpuDecl {
public:
    ~osGpuDecl();
    osGpuDecl(const osGpuDecl&) = delete;
    osGpuDecl& operator=(const osGpuDecl&) = delete;

    const std::vector<osGpuVertexElement>& Elements() const { return m_elements; }

private:
    friend class osGpuDevice;
    osGpuDecl() = default;

    struct Binding {
        uint32_t buffer;
        int32_t offset;
        int32_t stride;
    };
    osGpuDevice* m_device = nullptr;
    uint32_t m_vao = 0;
    uint32_t m_streamMask = 0;
    std::vector<osGpuVertexElement> m_elements;
    Binding m_bindings[osGpuStreamCount] = {};
    uint32_t m_elementBuffer = 0;
};

// A depth-stencil surface (a GL renderbuffer).
class osGpuDepthSurface {
public:
    ~osGpuDepthSurface();
    osGpuDepthSurface(const osGpuDepthSurface&) = delete;
    osGpuDepthSurface& operator=(const osGpuDepthSurface&) = delete;

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    osGpuFormat Format() const { return m_format; }

private:
    friend class osGpuDevice;
    osGpuDepthSurface() = default;

    osGpuDevice* m_device = nullptr;
    uint32_t m_name = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    osGpuFormat m_format = osGpuFormat::Unknown;
};

// An occlusion query counting the samples that passed.
class osGpuQuery {
public:
    ~osGpuQuery();
    osGpuQuery(const osGpuQuery&) = delete;
    osGpuQuery& operator=(const osGpuQuery&) = delete;

    void Begin();
    void End();
    // True when the result of the last Begin/End is ready; `flush` pushes
    // queued work to the GPU while asking.
    bool GetResult(uint32_t& samples, bool flush);

private:
    friend class osGpuDevice;
    osGpuQuery() = default;

    osGpuDevice* m_device = nullptr;
    uint32_t m_name = 0;
    bool m_ended = false;
};

// One stage's GLSL program, separable, bound through the device's pipeline.
// Its constants arrive in the stage's register block (binding 0 for the
// vertex stage, 1 for the pixel stage: `vec4 c[N]`), its samplers at the
// units of their registers; see osGpuDevice::VertexEpilogue.
class osGpuProgram {
public:
    ~osGpuProgram();
    osGpuProgram(const osGpuProgram&) = delete;
    osGpuProgram& operator=(const osGpuProgram&) = delete;

    osGpuStage Stage() const { return m_stage; }

private:
    friend class osGpuDevice;
    osGpuProgram() = default;

    osGpuDevice* m_device = nullptr;
    uint32_t m_name = 0;
    osGpuStage m_stage = osGpuStage::Vertex;
};
