/*
 * Holds the device-independent part of the video layer: primitive counts, colour packing, the
 * texture cache and thin creation helpers over the virtual calls. GetTexture fills the cache with
 * one entry per file or missing name, each listing its live handles, and ReleaseTexture takes
 * handles out again.
 */
#include "engine/render/Video.h"

#include "engine/files/ResourceFactory.h"
#include "engine/render/D3D9Texture.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/TextureDecoder.h"

#include <algorithm>

Video::~Video() = default;

int32_t Video::PrimitiveCount(int32_t type, int32_t n)
{
    // Leftover vertices are dropped: 7 vertices make 2 listed triangles, while 1 vertex in a strip
    // makes none.
    if (n <= 0)
        return 0;
    switch (type) {
    case PrimitiveType::PointList: return n;
    case PrimitiveType::LineList: return n / 2;
    case PrimitiveType::LineStrip: return n - 1;
    case PrimitiveType::TriangleList: return n / 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return std::max(0, n - 2);
    default: return 0;
    }
}

uint32_t Video::ColorToARGB(const dcColor& colour)
{
    auto channel = [](float v) -> uint32_t {
        float scaled = v * 255.0f;
        // Written as a negation so that NaN also gives 0; the conversion below truncates, so 0.5
        // becomes 127.
        if (!(scaled > 0.0f))
            return 0;
        return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
    };
    return (channel(colour.a) << 24) | (channel(colour.r) << 16) | (channel(colour.g) << 8) | channel(colour.b);
}

Texture* Video::GetTexture(const dcString& name)
{
    // A new handle on the cached image of `key`, or null when none is cached.
    auto cachedInstance = [this](const dcString& key) -> Texture* {
        for (TextureCacheEntry& e : textureCache) {
            if (dcString::Equals(e.name, key) && !e.handles.empty()) {
                Texture* t = e.handles.front()->NewInstance();
                // NewInstance may return the handle itself, whose current settings must then stay.
                // It is still added to the list, once for every request.
                if (t != e.handles.front())
                    e.sampler.ApplyTo(*t);
                e.handles.push_back(t);
                return t;
            }
        }
        return nullptr;
    };
    dcString file = dcTextureFactory().FindFile(name, true);
    if (!file.IsEmpty()) {
        if (Texture* cached = cachedInstance(file))
            return cached;
        // The entry has no handles while decoding runs, so a lookup skips it until then.
        textureCache.push_back({file, {}, {}});
        // An index survives a reallocation of the cache vector, where a reference would not.
        size_t entry = textureCache.size() - 1;
        Texture* t = nullptr;
        auto* decoder = dynamic_cast<TextureDecoder*>(dcTextureFactory().FindDecoder(name));
        if (decoder)
            t = decoder->Decode(file, this);
        // No decoder, one of another type, or a failed decode all end in the checkerboard, cached
        // under the file's name so that the decode is not retried while a handle lives.
        if (!t)
            t = CheckerDecoder().Decode(file, this);
        if (t) {
            textureCache[entry].handles.push_back(t);
            // Taken after decoding, so the bias and address modes the decoder set reach later
            // handles.
            textureCache[entry].sampler = TextureSampler::Of(*t);
        } else
            textureCache.erase(textureCache.begin() + static_cast<std::ptrdiff_t>(entry));
        return t;
    }
    // A name without a file is cached under the name itself, so repeated requests share one entry.
    if (Texture* cached = cachedInstance(name))
        return cached;
    Texture* t = CheckerDecoder().Decode(name, this);
    if (t)
        textureCache.push_back({name, {t}, TextureSampler::Of(*t)});
    return t;
}

void Video::ReleaseTexture(Texture* handle, D3D9Resource* resource)
{
    for (size_t i = 0; i < textureCache.size(); ++i) {
        std::vector<Texture*>& list = textureCache[i].handles;
        auto it = std::find(list.begin(), list.end(), handle);
        if (it == list.end())
            continue;
        // Removes a single occurrence, matching one request; the entry goes with its last handle.
        list.erase(it);
        if (list.empty())
            textureCache.erase(textureCache.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    // Runs for handles outside the cache too; the resource is deleted when its last use ends.
    if (resource && --resource->useCount <= 0)
        delete resource;
}

DynamicVBuffer Video::CreateDynamicVBuffer(int32_t stride, int32_t count, bool hardware)
{
    DynamicVBuffer ring;
    ring.buffer = CreateVBuffer(stride, count, true, hardware);
    return ring;
}

DynamicIBuffer Video::CreateDynamicIBuffer(int32_t indexCount, int32_t vertexCount, bool hardware)
{
    DynamicIBuffer ring;
    ring.buffer = CreateIBuffer(indexCount, vertexCount, true, hardware);
    return ring;
}

Video* dcCreateVideo()
{
    // One decoder for the program; the factory does not own it.
    static DCTDecoder* decoder = nullptr;
    // Keeps a second call from registering the decoder twice.
    if (!decoder) {
        decoder = new DCTDecoder;
        dcTextureFactory().AddDecoder(decoder);
    }
    return new D3D9Video;
}

void Video::Reset(dcWindow* window, int32_t width, int32_t height, int32_t)
{
    Init(window, {width, height});
}

Texture* Video::CreateRenderTarget(int32_t width, int32_t height)
{
    TextureDesc desc;
    // Image and surface size are equal here, and the format stays at the A8R8G8B8 default.
    desc.width = desc.thirdSize = width;
    desc.height = desc.surfaceHeight = height;
    desc.levels = 1;
    desc.renderTarget = true;
    return CreateTexture(desc);
}
