// Plain value types of the graphics stand-in: formats, usages, state names
// and records. Shared by the os/osGpu* classes and the engine's video device.
#pragma once

#include <cstdint>

// Pixel and surface formats the device knows, under our own names. Values
// are our own; the engine maps its texture formats onto them.
enum class osGpuFormat : int32_t {
    Unknown = 0,
    A8R8G8B8,
    X8R8G8B8,
    R8G8B8,
    A8,
    DXT1,
    DXT3,
    DXT5,
    R32F,
    R16F,
    L16,
    L8,
    A4R4G4B4,
    R5G6B5,
    X1R5G5B5,
    D32,
    D24S8,
    D16,
    Count
};

enum class osGpuResourceType : int32_t { Texture, CubeTexture, VolumeTexture, Surface, VertexBuffer, IndexBuffer };

// Usage bits of resources.
namespace osGpuUsage {
constexpr uint32_t RenderTarget = 1u << 0;
constexpr uint32_t DepthStencil = 1u << 1;
constexpr uint32_t Dynamic = 1u << 2;
constexpr uint32_t WriteOnly = 1u << 3;
constexpr uint32_t SoftwareProcessing = 1u << 4;
constexpr uint32_t AutoGenMips = 1u << 5;
} // namespace osGpuUsage

// Where a resource lives; decides what a device reset drops.
enum class osGpuPool : int32_t { Default, Managed, SystemMem };

// Lock modes of buffers (the engine passes its own mode bits unchanged).
namespace osGpuLock {
constexpr uint32_t Discard = 1u << 0;
constexpr uint32_t NoOverwrite = 1u << 1;
constexpr uint32_t ReadOnly = 1u << 2;
} // namespace osGpuLock

// Clear flags: colour target, depth, stencil.
namespace osGpuClear {
constexpr uint32_t Target = 1u << 0;
constexpr uint32_t ZBuffer = 1u << 1;
constexpr uint32_t Stencil = 1u << 2;
} // namespace osGpuClear

// Primitive types, numbered as the engine's draw calls number them.
enum class osGpuPrimitive : int32_t {
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6
};

// Render states, kept in the terms the shader files use and translated to
// GL when a draw needs them. The values the states take (comparisons 1..8,
// stencil operations 1..8, blend factors 1..15, cull modes 1..3, blend
// operations 1..5) are the numbers the shader files carry.
enum class osGpuRenderState : int32_t {
    ZEnable,
    FillMode,
    ZWriteEnable,
    AlphaTestEnable,
    SrcBlend,
    DestBlend,
    CullMode,
    ZFunc,
    AlphaRef,
    AlphaFunc,
    AlphaBlendEnable,
    StencilEnable,
    StencilFail,
    StencilZFail,
    StencilPass,
    StencilFunc,
    StencilRef,
    StencilMask,
    StencilWriteMask,
    TwoSidedStencilMode,
    CCWStencilFail,
    CCWStencilZFail,
    CCWStencilPass,
    CCWStencilFunc,
    ColorWriteEnable,
    BlendOp,
    BlendFactor,
    DepthBias,
    SlopeScaleDepthBias,
    // Read by the generated fixed-function programs.
    Lighting,
    Ambient,
    TextureFactor,
    SpecularEnable,
    NormalizeNormals,
    ColorVertex,
    FogEnable,
    FogColor,
    Count
};

// Values of the states that are not shader-file numbers.
namespace osGpuValue {
constexpr uint32_t FillPoint = 1;
constexpr uint32_t FillWireframe = 2;
constexpr uint32_t FillSolid = 3;
constexpr uint32_t CullNone = 1;
constexpr uint32_t CullClockwise = 2;
constexpr uint32_t CullCounterClockwise = 3;
constexpr uint32_t CompareNever = 1;
constexpr uint32_t CompareLessEqual = 4;
constexpr uint32_t CompareAlways = 8;
constexpr uint32_t StencilKeep = 1;
constexpr uint32_t BlendZero = 1;
constexpr uint32_t BlendOne = 2;
constexpr uint32_t BlendOpAdd = 1;
// Texture addressing and filtering as the texture handles store them.
constexpr uint32_t AddressWrap = 1;
constexpr uint32_t AddressMirror = 2;
constexpr uint32_t AddressClamp = 3;
constexpr uint32_t AddressBorder = 4;
constexpr uint32_t AddressMirrorOnce = 5;
constexpr uint32_t FilterNone = 0;
constexpr uint32_t FilterPoint = 1;
constexpr uint32_t FilterLinear = 2;
constexpr uint32_t FilterAnisotropic = 3;
} // namespace osGpuValue

// Per-sampler states (13 per sampler).
enum class osGpuSamplerState : int32_t {
    AddressU,
    AddressV,
    AddressW,
    BorderColor,
    MagFilter,
    MinFilter,
    MipFilter,
    MipLodBias,
    MaxMipLevel,
    MaxAnisotropy,
    SRGBTexture,
    ElementIndex,
    DMapOffset,
    Count
};

constexpr int32_t osGpuSamplerCount = 16;
constexpr int32_t osGpuStreamCount = 16;
constexpr int32_t osGpuTextureStageCount = 8;
// Texture-stage states per stage the cache keeps (the fixed-function path).
constexpr int32_t osGpuTextureStageStateCount = 32;

// One vertex element, 8 bytes, as mesh files carry it: stream, byte offset,
// type, method, usage, usage index. Type and usage numbers are the ones the
// files use (type 1 two floats, 2 three floats, 4 packed colour; usage 0
// position, 5 texture coordinate, 10 colour, ...). Stream 255 ends a list.
struct osGpuVertexElement {
    int16_t stream;
    int16_t offset;
    uint8_t type;
    uint8_t method;
    uint8_t usage;
    uint8_t usageIndex;
};
static_assert(sizeof(osGpuVertexElement) == 8, "vertex elements are 8 bytes");

constexpr int16_t osGpuElementEndStream = 255;
constexpr uint8_t osGpuElementUnusedType = 17;

struct osGpuRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// A locked area: its first byte and the distance between rows (for the
// block-compressed formats, between rows of 4x4 blocks).
struct osGpuLockedRect {
    void* bits;
    int32_t pitch;
};

struct osGpuDisplayMode {
    int32_t width;
    int32_t height;
    int32_t refreshRate;
    osGpuFormat format;
};

// What the device can do, as the video device asks it at creation.
struct osGpuCaps {
    int32_t vertexShaderMajor = 0;
    int32_t vertexShaderMinor = 0;
    int32_t pixelShaderMajor = 0;
    int32_t pixelShaderMinor = 0;
    int32_t maxVertexShaderConstants = 0;
    bool hardwareTransformAndLight = false;
    int32_t maxTextureSize = 0;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
};

// Program stages.
enum class osGpuStage : int32_t { Vertex, Pixel };

// Counters that show what reached the layer and what reached GL.
struct osGpuCounters {
    int64_t glCalls = 0;       // every GL call the layer made
    int64_t stateCalls = 0;    // render, sampler and texture-stage state sets received
    int64_t textureCalls = 0;  // texture bindings received
    int64_t streamCalls = 0;   // stream, index and declaration bindings received
    int64_t draws = 0;         // primitive calls that reached GL
    int64_t skippedDraws = 0;  // draws without both programs (nothing to run)
};

// Bytes per pixel of an uncompressed format, or per 4x4 block of a
// compressed one; 0 for depth formats and Unknown.
int32_t osGpuFormatBytes(osGpuFormat format);
bool osGpuIsCompressed(osGpuFormat format);
bool osGpuIsDepthFormat(osGpuFormat format);
// Row pitch of a level of the format: bytes per row of pixels, or per row of
// 4x4 blocks for the compressed formats.
int32_t osGpuRowPitch(osGpuFormat format, int32_t width);
// Rows of a level: pixel rows, or block rows for the compressed formats.
int32_t osGpuRowCount(osGpuFormat format, int32_t height);
