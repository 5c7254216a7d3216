// The video device: everything that draws goes through the engine's one
// Video object. Drawing is immediate (bind streams, indices, a vertex format
// and a shader pass, then draw). The device also owns the texture cache by
// name, keeps the per-frame statistics, tells its listeners about resets and
// runs the occlusion queries. D3D9Video is the implementation.
#pragma once

#include "engine/core/dcArray.h"
#include "engine/core/dcColor.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "engine/render/DynamicVBuffer.h"
#include "engine/render/Texture.h"
#include "engine/render/VideoTypes.h"

#include <cstdint>
#include <vector>

class D3D9Resource;
class DepthStencil;
class IBuffer;
class OcclusionQuery;
class Shader;
class ShaderVarBlock;
class Texture;
class VBuffer;
class VertexFormat;
class dcWindow;
struct TextureDesc;
struct VertexElement;

class Video;

// Told around every device reset, in registration order.
class DeviceListener {
public:
    virtual ~DeviceListener() = default;
    virtual void OnDeviceLost(Video* video) = 0;
    virtual void OnDeviceReset(Video* video) = 0;
};

// The per-frame counters, in this order; BeginScene zeroes them.
struct VideoStats {
    int32_t constantUploads;
    int32_t unused; // nothing counts here; the overlay adds it to the skips
    int32_t constantSkips;
    int32_t drawCalls;
    int32_t primitives;
    int32_t vertices;
    int32_t textureChanges;
    // Materials that drew: distinct shader objects (each material's shader
    // holds its textures and colours) used by a draw this frame.
    int32_t materials;
};

// One file of the texture cache and the handles on its image; the first
// handle is the one the decoder made. Every copy starts with the sampler
// settings the decoder gave it.
struct TextureCacheEntry {
    dcString name;
    std::vector<Texture*> handles;
    TextureSampler sampler;
};

class Video {
public:
    // Flag bits.
    static constexpr uint32_t HardwareVertexShaders = 1;
    static constexpr uint32_t HardwareTransform = 2;
    static constexpr uint32_t Wireframe = 4;

    Video() = default;
    virtual ~Video();
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;

    // Creates the device the first time, resets it to the new size later.
    virtual void Init(dcWindow* window, VideoSize size) = 0;
    // The display mode the menus (800 x 600) and a game (the configured
    // resolution) ask for; the platform chooses the colour depth itself.
    void Reset(dcWindow* window, int32_t width, int32_t height, int32_t bitDepth);
    // Readies a coming Reset to this size a piece a call (the device's new
    // back buffers), so that the frame of the Reset does less; true once
    // nothing is left to ready.
    virtual bool PrepareReset(int32_t width, int32_t height)
    {
        (void)width;
        (void)height;
        return true;
    }
    virtual void AddDeviceListener(DeviceListener* listener) = 0;
    virtual void RemoveDeviceListener(DeviceListener* listener) = 0;
    virtual void SetGamma(float level) = 0;
    virtual Texture* CreateTexture(const TextureDesc& desc) = 0;
    // A 2D 32-bit colour texture of one level that can be drawn into (the
    // menu pages, the car previews); the caller deletes it.
    Texture* CreateRenderTarget(int32_t width, int32_t height);
    virtual Shader* LoadShader(const dcString& name) = 0;
    virtual VBuffer* CreateVBuffer(int32_t stride, int32_t count, bool dynamic, bool hardware) = 0;
    virtual IBuffer* CreateIBuffer(int32_t indexCount, int32_t vertexCount, bool dynamic, bool hardware) = 0;
    virtual VertexFormat* CreateVertexFormat(const VertexElement* elements, int32_t count) = 0;
    virtual DepthStencil* CreateDepthStencil(VideoSize size, TextureFormat depthFormat, bool discard,
                                             Texture* match) = 0;
    virtual void SetRenderTarget(Texture* texture) = 0;
    virtual Texture* GetRenderTarget() = 0;
    virtual void SetDepthStencil(DepthStencil* depthStencil) = 0;
    virtual DepthStencil* GetDepthStencil() = 0;
    virtual void SetViewport(ShaderVarBlock* parent, const dcRect& rect, float minZ, float maxZ) = 0;
    virtual void SetStreamSource(int32_t stream, VBuffer* buffer) = 0;
    virtual void SetIndices(IBuffer* buffer) = 0;
    virtual void SetVertexFormat(VertexFormat* format) = 0;
    virtual void SetShader(Shader* shader, int32_t pass) = 0;
    virtual void BeginScene() = 0;
    virtual void Clear(uint32_t flags, const dcColor& colour, float depth, int32_t stencil) = 0;
    virtual void EndScene() = 0;
    virtual void Present() = 0;
    // The picture, viewport width x height, top row first, as ARGB.
    virtual bool GetScreenshot(dcArray<uint32_t>& pixels) = 0;
    virtual bool GetTextureData(Texture* texture, dcArray<uint32_t>& pixels) = 0;
    virtual void CreateQuery(OcclusionQuery* query) = 0;
    virtual void ReleaseQuery(OcclusionQuery* query) = 0;
    virtual void BeginQuery(OcclusionQuery* query) = 0;
    virtual void EndQuery(OcclusionQuery* query) = 0;
    virtual void PollQueries(bool flush) = 0;
    virtual void DrawIndexed(const VideoRange& indices, const VideoRange& vertices, int32_t type) = 0;
    virtual void Draw(const VideoRange& vertices, int32_t type) = 0;
    virtual void DrawPoint(const dcVector3& position, const dcColor& colour) = 0;
    virtual void DrawLine(const dcVector3& from, const dcVector3& to, const dcColor& colour) = 0;
    virtual void DrawTriangle(const dcVector3& a, const dcVector3& b, const dcVector3& c, const dcColor& colour) = 0;

    // The cached texture loader; the caller deletes the handle when done.
    Texture* GetTexture(const dcString& name);
    // Called by a 2D handle's destructor: leaves the cache, drops one use of
    // the resource and deletes it at zero.
    void ReleaseTexture(Texture* handle, D3D9Resource* resource);
    DynamicVBuffer CreateDynamicVBuffer(int32_t stride, int32_t count, bool hardware);
    DynamicIBuffer CreateDynamicIBuffer(int32_t indexCount, int32_t vertexCount, bool hardware);

    // Primitives drawn from n vertices (or indices); 0 for a type outside 1..6.
    static int32_t PrimitiveCount(int32_t type, int32_t n);
    // Each channel x 255, limited to 0..255, packed alpha, red, green, blue.
    static uint32_t ColorToARGB(const dcColor& colour);

    // Read by callers (the statistics overlay, the options screens).
    std::vector<TextureCacheEntry> textureCache;
    dcString driverName;
    dcString description;
    dcArray<DisplayMode> displayModes;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    dcRect viewport = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t viewportWidth = 0;
    int32_t viewportHeight = 0;
    VideoStats stats = {};
    uint32_t flags = 0;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
};

// Registers the ".DCT" decoder with the texture factory (once) and makes the
// device. Called once at start-up, after the window.
Video* dcCreateVideo();
