// The device's textures: resources that hold the platform texture (owned by
// the device's texture-resource list, shared by handles) and the handles the
// rest of the engine uses: 2D, cube and volume textures, cube faces and
// volume slices. Made by D3D9Video::CreateTexture.
#pragma once

#include "engine/render/Texture.h"
#include "os/osGpuTypes.h"

#include <cstdint>
#include <vector>

class D3D9Video;
class osGpuTexture;

class D3D9Resource {
public:
    D3D9Resource(D3D9Video* video, osGpuFormat format, uint32_t usage, osGpuPool pool);
    // Leaves the device's list and releases the platform texture.
    virtual ~D3D9Resource();
    D3D9Resource(const D3D9Resource&) = delete;
    D3D9Resource& operator=(const D3D9Resource&) = delete;

    // Releases the platform texture.
    virtual void OnDeviceLost();
    // Makes it again with the stored values (contents lost), logging as at
    // creation.
    virtual void OnDeviceReset() = 0;

    D3D9Video* video;
    osGpuTexture* platform = nullptr;
    osGpuFormat format;
    uint32_t usage;
    osGpuPool pool;
    // Handles on this resource (2D only).
    int32_t useCount = 0;
};

class D3D9Texture2DResource : public D3D9Resource {
public:
    D3D9Texture2DResource(D3D9Video* video, osGpuFormat format, uint32_t usage, osGpuPool pool, int32_t imageWidth,
                          int32_t imageHeight, int32_t surfaceWidth, int32_t surfaceHeight, int32_t levels);
    void OnDeviceReset() override;
    // Makes the platform texture and logs the outcome.
    void Create();

    int32_t imageWidth;
    int32_t imageHeight;
    int32_t surfaceWidth;
    int32_t surfaceHeight;
    int32_t levels;
};

class D3D9CubeFace;
class D3D9VolumeSlice;

class D3D9CubeResource : public D3D9Resource {
public:
    D3D9CubeResource(D3D9Video* video, osGpuFormat format, uint32_t usage, osGpuPool pool, int32_t edge,
                     int32_t levels);
    ~D3D9CubeResource() override;
    void OnDeviceReset() override;
    void Create();

    D3D9CubeFace* faces[6] = {};
    int32_t edge;
    int32_t levels;
};

class D3D9VolumeResource : public D3D9Resource {
public:
    D3D9VolumeResource(D3D9Video* video, osGpuFormat format, uint32_t usage, osGpuPool pool, int32_t width,
                       int32_t height, int32_t depth, int32_t levels);
    ~D3D9VolumeResource() override;
    void OnDeviceReset() override;
    void Create();

    std::vector<D3D9VolumeSlice*> slices;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t levels;
};

class D3D9Texture2D : public Texture {
public:
    // Takes one use of the resource.
    explicit D3D9Texture2D(D3D9Texture2DResource* resource);
    // Leaves the cache; the last handle deletes the resource.
    ~D3D9Texture2D() override;

    float SurfaceWidth() const override;
    float SurfaceHeight() const override;
    float ImageWidth() const override;
    float ImageHeight() const override;
    TextureFormat GetFormat() const override;
    TextureLock Lock(const dcIntRect* rect, int32_t level) override;
    void Unlock(int32_t level) override;
    bool Upload(const dcIntRect& rect, int32_t level, const TextureLock& source, TextureFormat format) override;
    Texture* NewInstance() override;
    bool Save(const dcString& fileName) override;
    D3D9Resource* GetResource() const override { return m_resource; }
    D3D9Texture2DResource* Resource2D() const { return m_resource; }

private:
    D3D9Texture2DResource* m_resource;
};

class D3D9CubeTexture : public Texture {
public:
    explicit D3D9CubeTexture(D3D9CubeResource* resource) : Texture(TextureKind::Cube), m_resource(resource) {}
    // Only the handle goes (the resource stays with the device), but the
    // device must stop naming it as bound.
    ~D3D9CubeTexture() override;

    dcVector2 ImageSize() const override;
    TextureFormat GetFormat() const override;
    Texture* GetFace(int32_t i) override;
    D3D9Resource* GetResource() const override { return m_resource; }

private:
    D3D9CubeResource* m_resource;
};

class D3D9CubeFace : public Texture {
public:
    D3D9CubeFace(D3D9CubeResource* resource, int32_t face)
        : Texture(TextureKind::CubeFace), m_resource(resource), m_face(face)
    {
    }
    ~D3D9CubeFace() override;

    float ImageWidth() const override;
    float ImageHeight() const override;
    TextureFormat GetFormat() const override;
    TextureLock Lock(const dcIntRect* rect, int32_t level) override;
    void Unlock(int32_t level) override;
    D3D9Resource* GetResource() const override { return m_resource; }
    int32_t Face() const { return m_face; }

private:
    D3D9CubeResource* m_resource;
    int32_t m_face;
};

class D3D9VolumeTexture : public Texture {
public:
    explicit D3D9VolumeTexture(D3D9VolumeResource* resource) : Texture(TextureKind::Volume), m_resource(resource) {}
    ~D3D9VolumeTexture() override;

    float ImageWidth() const override;
    float ImageHeight() const override;
    TextureFormat GetFormat() const override;
    int32_t GetDepth() const override;
    Texture* GetSlice(int32_t i) override;
    D3D9Resource* GetResource() const override { return m_resource; }

private:
    D3D9VolumeResource* m_resource;
};

class D3D9VolumeSlice : public Texture {
public:
    D3D9VolumeSlice(D3D9VolumeResource* resource, int32_t slice)
        : Texture(TextureKind::VolumeSlice), m_resource(resource), m_slice(slice)
    {
    }
    ~D3D9VolumeSlice() override;

    float ImageWidth() const override;
    float ImageHeight() const override;
    TextureFormat GetFormat() const override;
    D3D9Resource* GetResource() const override { return m_resource; }
    int32_t Slice() const { return m_slice; }

private:
    D3D9VolumeResource* m_resource;
    int32_t m_slice;
};
