// The device's resource factories and its format choices.
#include "engine/render/D3D9Texture.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/DepthStencil.h"
#include "engine/render/IBuffer.h"
#include "engine/render/VBuffer.h"
#include "engine/render/VertexFormat.h"
#include "os/osGpuDevice.h"

#include <initializer_list>
#include <iterator>

namespace {

// Usage and pool of a buffer from its creation flags.
void BufferUsage(bool dynamic, bool hardware, uint32_t& usage, osGpuPool& pool)
{
    // The software flag is added without regard to the dynamic one, so a dynamic buffer for
    // software processing carries WriteOnly, Dynamic and SoftwareProcessing together.
    usage = osGpuUsage::WriteOnly;
    if (dynamic)
        usage |= osGpuUsage::Dynamic;
    if (!hardware)
        usage |= osGpuUsage::SoftwareProcessing;
    // The hardware test comes first, so a software buffer goes to system memory even when it is
    // dynamic. Among hardware buffers, dynamic ones take the default pool, whose contents do not
    // survive a device reset, and static ones the managed pool. Direct3D 9 does not allow dynamic
    // usage in the managed pool.
    pool = !hardware ? osGpuPool::SystemMem : dynamic ? osGpuPool::Default : osGpuPool::Managed;
}

// The largest volume depth the device makes slice objects for.
constexpr int32_t kMaxVolumeDepth = 2048;

} // namespace

// A format without a case becomes Unknown, which both ChooseTextureFormat and ChooseDepthFormat
// answer with Unknown without asking the device.
osGpuFormat D3D9Video::ToGpuFormat(TextureFormat format)
{
    switch (format) {
    case TextureFormat::A8R8G8B8: return osGpuFormat::A8R8G8B8;
    case TextureFormat::X8R8G8B8: return osGpuFormat::X8R8G8B8;
    case TextureFormat::R8G8B8: return osGpuFormat::R8G8B8;
    case TextureFormat::A8: return osGpuFormat::A8;
    case TextureFormat::DXT1: return osGpuFormat::DXT1;
    case TextureFormat::DXT3: return osGpuFormat::DXT3;
    case TextureFormat::DXT5: return osGpuFormat::DXT5;
    case TextureFormat::R32F: return osGpuFormat::R32F;
    case TextureFormat::D32: return osGpuFormat::D32;
    case TextureFormat::D24S8: return osGpuFormat::D24S8;
    case TextureFormat::D16: return osGpuFormat::D16;
    default: return osGpuFormat::Unknown;
    }
}

// The inverse of ToGpuFormat for the formats both sides name. The fallback chains can also pick
// formats the engine has no name for, such as R5G6B5, A4R4G4B4 or L16; these come back as Other,
// and passing Other to ToGpuFormat gives Unknown.
TextureFormat D3D9Video::FromGpuFormat(osGpuFormat format)
{
    switch (format) {
    case osGpuFormat::A8R8G8B8: return TextureFormat::A8R8G8B8;
    case osGpuFormat::X8R8G8B8: return TextureFormat::X8R8G8B8;
    case osGpuFormat::R8G8B8: return TextureFormat::R8G8B8;
    case osGpuFormat::A8: return TextureFormat::A8;
    case osGpuFormat::DXT1: return TextureFormat::DXT1;
    case osGpuFormat::DXT3: return TextureFormat::DXT3;
    case osGpuFormat::DXT5: return TextureFormat::DXT5;
    case osGpuFormat::R32F: return TextureFormat::R32F;
    case osGpuFormat::D32: return TextureFormat::D32;
    case osGpuFormat::D24S8: return TextureFormat::D24S8;
    case osGpuFormat::D16: return TextureFormat::D16;
    default: return TextureFormat::Other;
    }
}

// The key is the whole triple of usage, type and format, so one format can be accepted for a plain
// texture and refused for a render target. Refusals are remembered as well as successes, which
// keeps a walk along a fallback chain from asking the device again.
bool D3D9Video::CheckFormat(uint32_t usage, osGpuResourceType type, osGpuFormat format)
{
    for (const FormatCheck& c : m_formatChecks)
        if (c.usage == usage && c.type == type && c.format == format)
            return c.result;
    // Without a device the answer is false, and it is stored like any other.
    bool result = m_gpu && m_gpu->CheckFormat(usage, type, format);
    m_formatChecks.Add({usage, type, format, result});
    return result;
}

// Each chain starts with the requested format itself, so a substitute is taken only when the
// device refuses the exact one. For example, if A8R8G8B8 is refused and DXT3 is supported, DXT3 is
// returned. Callers must therefore not assume that the texture has the format they asked for.
osGpuFormat D3D9Video::ChooseTextureFormat(uint32_t usage, osGpuResourceType type, osGpuFormat format)
{
    using F = osGpuFormat;
    static const F rgb[] = {F::R8G8B8, F::X8R8G8B8, F::DXT1, F::DXT3, F::DXT5, F::R5G6B5};
    static const F argb[] = {F::A8R8G8B8, F::DXT3, F::DXT5, F::A4R4G4B4, F::DXT1};
    static const F xrgb[] = {F::X8R8G8B8, F::R8G8B8, F::DXT1, F::DXT3, F::DXT5, F::R5G6B5};
    // A8 has no substitute: if it is refused, the result is Unknown.
    static const F a8[] = {F::A8};
    static const F r32f[] = {F::R32F, F::R16F, F::L16, F::L8, F::A8, F::A8R8G8B8};
    static const F dxt1[] = {F::DXT1, F::DXT3, F::DXT5, F::X8R8G8B8, F::R8G8B8, F::R5G6B5};
    static const F dxt3[] = {F::DXT3, F::DXT5, F::A8R8G8B8, F::A4R4G4B4};
    static const F dxt5[] = {F::DXT5, F::DXT3, F::A8R8G8B8, F::A4R4G4B4};
    const F* chain = nullptr;
    size_t length = 0;
    switch (format) {
    case F::R8G8B8: chain = rgb; length = std::size(rgb); break;
    case F::A8R8G8B8: chain = argb; length = std::size(argb); break;
    case F::X8R8G8B8: chain = xrgb; length = std::size(xrgb); break;
    case F::A8: chain = a8; length = std::size(a8); break;
    case F::R32F: chain = r32f; length = std::size(r32f); break;
    case F::DXT1: chain = dxt1; length = std::size(dxt1); break;
    case F::DXT3: chain = dxt3; length = std::size(dxt3); break;
    case F::DXT5: chain = dxt5; length = std::size(dxt5); break;
    // Depth formats end here too; they are chosen by ChooseDepthFormat.
    default: return F::Unknown;
    }
    for (size_t i = 0; i < length; ++i)
        if (CheckFormat(usage, type, chain[i]))
            return chain[i];
    return F::Unknown;
}

// D32 and D24S8 try each other first and then share the D16 test at the end. A colour format is
// not replaced by a depth format but gives Unknown.
osGpuFormat D3D9Video::ChooseDepthFormat(osGpuFormat requested)
{
    using F = osGpuFormat;
    auto usable = [this](F f) {
        return CheckFormat(osGpuUsage::DepthStencil, osGpuResourceType::Surface, f);
    };
    switch (requested) {
    case F::D32:
        for (F f : {F::D32, F::D24S8})
            if (usable(f))
                return f;
        break;
    case F::D24S8:
        // Falling back to D32 keeps the depth precision but gives up the stencil bits.
        for (F f : {F::D24S8, F::D32})
            if (usable(f))
                return f;
        break;
    case F::D16:
        for (F f : {F::D16, F::D24S8, F::D32})
            if (usable(f))
                return f;
        // D16 was already tried first in this chain, so the shared test at the end would only
        // repeat it.
        return F::Unknown;
    default:
        return F::Unknown;
    }
    return usable(F::D16) ? F::D16 : F::Unknown;
}

Texture* D3D9Video::CreateTexture(const TextureDesc& desc)
{
    uint32_t usage = 0;
    if (desc.dynamic)
        usage |= osGpuUsage::Dynamic;
    if (desc.renderTarget)
        usage |= osGpuUsage::RenderTarget;
    if (desc.autoMips)
        usage |= osGpuUsage::AutoGenMips;
    // Direct3D 9 requires render targets and dynamic textures to live outside the managed pool.
    osGpuPool pool = desc.renderTarget || desc.dynamic ? osGpuPool::Default : osGpuPool::Managed;
    osGpuFormat wanted = ToGpuFormat(desc.format);
    switch (desc.kind) {
    case TextureKind::Plain: {
        // The format is checked against the resource type being made, so the same request may end
        // in different formats for plain, cube and volume textures. An Unknown result is handed on
        // to the resource unchanged.
        osGpuFormat format = ChooseTextureFormat(usage, osGpuResourceType::Texture, wanted);
        auto* resource = new D3D9Texture2DResource(this, format, usage, pool, desc.width, desc.height, desc.thirdSize,
                                                   desc.surfaceHeight, desc.levels);
        resource->Create();
        return new D3D9Texture2D(resource);
    }
    case TextureKind::Cube: {
        osGpuFormat format = ChooseTextureFormat(usage, osGpuResourceType::CubeTexture, wanted);
        auto* resource = new D3D9CubeResource(this, format, usage, pool, desc.width, desc.levels);
        resource->Create();
        return new D3D9CubeTexture(resource);
    }
    case TextureKind::Volume: {
        osGpuFormat format = ChooseTextureFormat(usage, osGpuResourceType::VolumeTexture, wanted);
        // Depth is clamped to 0 through kMaxVolumeDepth: -1 becomes 0 and 3000 becomes 2048.
        int32_t depth = desc.thirdSize < 0 ? 0 : desc.thirdSize > kMaxVolumeDepth ? kMaxVolumeDepth : desc.thirdSize;
        auto* resource =
            new D3D9VolumeResource(this, format, usage, pool, desc.width, desc.height, depth, desc.levels);
        resource->Create();
        return new D3D9VolumeTexture(resource);
    }
    default:
        return nullptr;
    }
}

VBuffer* D3D9Video::CreateVBuffer(int32_t stride, int32_t count, bool dynamic, bool hardware)
{
    uint32_t usage;
    osGpuPool pool;
    BufferUsage(dynamic, hardware, usage, pool);
    return new D3D9VBuffer(this, stride, count, usage, pool);
}

// The vertex count serves only to pick the index width: 65536 vertices have 65535 as their highest
// index and get 16-bit indices, while 65537 need the 32-bit class.
IBuffer* D3D9Video::CreateIBuffer(int32_t indexCount, int32_t vertexCount, bool dynamic, bool hardware)
{
    uint32_t usage;
    osGpuPool pool;
    BufferUsage(dynamic, hardware, usage, pool);
    // 65536 vertices still fit 16-bit indices.
    if (vertexCount > 65536)
        return new D3D9IBuffer32(this, indexCount, usage, pool);
    return new D3D9IBuffer16(this, indexCount, usage, pool);
}

// Equal element lists share one declaration, while each call returns a new VertexFormat around it.
// A new declaration adds itself to vertexDecls, which is how a later call with the same elements
// finds it.
VertexFormat* D3D9Video::CreateVertexFormat(const VertexElement* elements, int32_t count)
{
    // A null list or a negative count is treated as an empty format, so a null pointer is never
    // paired with a positive count.
    if (!elements || count < 0)
        count = 0;
    for (D3D9VertexDecl* decl : vertexDecls)
        if (decl->Matches(elements, count))
            return new VertexFormat(decl);
    return new VertexFormat(new D3D9VertexDecl(this, elements, count));
}

DepthStencil* D3D9Video::CreateDepthStencil(VideoSize size, TextureFormat depthFormat, bool discard, Texture*)
{
    // Any depth format suits any target here, so the texture to match does
    // not change the choice.
    osGpuFormat format = ChooseDepthFormat(ToGpuFormat(depthFormat));
    // The format may be Unknown here, when the request was no depth format or the device refused
    // the whole chain; it is passed on as it is.
    return new DepthStencil(this, size.width, size.height, format, discard);
}
