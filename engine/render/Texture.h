// A texture handle: what every image the game draws is (menu pictures,
// fonts, materials, render targets). A handle carries its own sampler
// settings; the image lives in a resource the device owns and handles share.
// This base answers every operation neutrally; the device's handles
// (D3D9Texture.h) do the work.
#pragma once

#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "engine/render/VideoTypes.h"

#include <cstdint>

class D3D9Resource;

// What Video::CreateTexture makes.
struct TextureDesc {
    TextureFormat format = TextureFormat::A8R8G8B8;
    // 0 two-dimensional, 1 cube, 2 volume.
    int32_t kind = 0;
    // 2D: image width; cube: edge length; volume: width.
    int32_t width = 0;
    // 2D: image height; volume: height.
    int32_t height = 0;
    // 2D: surface width (the size the platform texture is made with);
    // volume: depth.
    int32_t thirdSize = 0;
    // 2D: surface height.
    int32_t surfaceHeight = 0;
    int32_t levels = 1;
    bool dynamic = false;
    bool renderTarget = false;
    bool autoMips = false;
};

// A locked area: first byte and row pitch (block rows for DXT).
struct TextureLock {
    void* bits;
    int32_t pitch;
};

// Kinds as a handle reports them.
namespace TextureKind {
constexpr int32_t Plain = 0;
constexpr int32_t Cube = 1;
constexpr int32_t Volume = 2;
constexpr int32_t CubeFace = 3;
constexpr int32_t VolumeSlice = 4;
} // namespace TextureKind

class Texture {
public:
    explicit Texture(int32_t kind) : kind(kind) {}
    virtual ~Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    virtual Texture* Resolve() { return this; }
    virtual float SurfaceWidth() const { return 0.0f; }
    virtual float SurfaceHeight() const { return 0.0f; }
    virtual dcVector2 SurfaceSize() const { return {SurfaceWidth(), SurfaceHeight()}; }
    virtual float ImageWidth() const { return 0.0f; }
    virtual float ImageHeight() const { return 0.0f; }
    virtual dcVector2 ImageSize() const { return {ImageWidth(), ImageHeight()}; }
    virtual void SetAddressU(uint32_t mode) { addressU = mode; }
    virtual void SetAddressV(uint32_t mode) { addressV = mode; }
    virtual void SetAddressW(uint32_t mode) { addressW = mode; }
    // Linear mip filtering on, or none.
    virtual void SetMipFilter(bool on) { mipFilter = on ? 2 : 0; }
    // Stores b - 1.5: the files' bias is relative to that.
    virtual void SetMipLodBias(float b) { mipLodBias = b - 1.5f; }
    virtual void PreLoad() {}
    virtual TextureFormat GetFormat() const = 0;
    virtual TextureLock Lock(const dcIntRect* rect, int32_t level);
    virtual void Unlock(int32_t level);
    // Loads `rect` of the source picture into the whole level, converting
    // from `format`; false when nothing was loaded.
    virtual bool Upload(const dcIntRect& rect, int32_t level, const TextureLock& source, TextureFormat format);
    virtual Texture* NewInstance() { return this; }
    // 2D: writes the image as a BMP file.
    virtual bool Save(const dcString& fileName);
    // Cube: face object i (0..5).
    virtual Texture* GetFace(int32_t i);
    // Volume: the depth and slice object i.
    virtual int32_t GetDepth() const { return 0; }
    virtual Texture* GetSlice(int32_t i);

    // {0, 0, image width, image height} of the texture (its ImageSize), the
    // area a sprite or screen quad takes it from; all zero for none.
    static dcRect GetRect(const Texture* texture);
    // Whether binding one draws as binding the other: the same handle, or
    // two plain handles on one resource with the same sampler settings
    // (each car keeps its own handles on the shared light textures).
    static bool DrawAlike(Texture* a, Texture* b);

    // The resource whose platform texture the device binds (the cube's for
    // a face, the volume's for a slice); null for none.
    virtual D3D9Resource* GetResource() const { return nullptr; }
    int32_t GetKind() const { return kind; }

    // Sampler settings in the device's terms.
    int32_t kind;
    uint32_t addressU = 1;
    uint32_t addressV = 1;
    uint32_t addressW = 1;
    uint32_t minFilter = 2;
    uint32_t magFilter = 2;
    uint32_t mipFilter = 2;
    float mipLodBias = 0.0f;
    uint32_t maxAnisotropy = 1;
};

// A handle's sampler settings taken as one value: the texture cache keeps
// the settings a file gave its first handle, so that every later copy starts
// from them rather than from the defaults or from what a user changed since.
struct TextureSampler {
    uint32_t addressU;
    uint32_t addressV;
    uint32_t addressW;
    uint32_t minFilter;
    uint32_t magFilter;
    uint32_t mipFilter;
    float mipLodBias;
    uint32_t maxAnisotropy;

    static TextureSampler Of(const Texture& t)
    {
        return {t.addressU, t.addressV, t.addressW, t.minFilter, t.magFilter, t.mipFilter, t.mipLodBias,
                t.maxAnisotropy};
    }
    void ApplyTo(Texture& t) const
    {
        t.addressU = addressU;
        t.addressV = addressV;
        t.addressW = addressW;
        t.minFilter = minFilter;
        t.magFilter = magFilter;
        t.mipFilter = mipFilter;
        t.mipLodBias = mipLodBias;
        t.maxAnisotropy = maxAnisotropy;
    }
};
