// The device's state caches, bindings, shader constants and draws.
#include "engine/core/dcLogger.h"
#include "engine/render/D3D9Texture.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/DepthStencil.h"
#include "engine/render/IBuffer.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderVarBlock.h"
#include "engine/render/VBuffer.h"
#include "engine/render/VertexFormat.h"
#include "os/osGpuDevice.h"

#include <algorithm>
#include <cstring>

namespace {

// Width of one sampler's row in the flat m_samplerStates table, so the table has to hold
// osGpuSamplerCount rows of this size.
constexpr int32_t kSamplerStates = static_cast<int32_t>(osGpuSamplerState::Count);

uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Owns the registers the fixed-function path wrote; no variable is it.
const ShaderVarBinding g_registerOwner = {};

// One vertex of the debug draws: position and packed colour, 16 bytes.
struct LineVertex {
    float x, y, z;
    uint32_t colour;
};

} // namespace

// ------------------------------------------------------------ state caches

void D3D9Video::SetRenderState(osGpuRenderState state, uint32_t value)
{
    int32_t i = static_cast<int32_t>(state);
    // The range tests come first so that a bad index stops the expression before m_renderStates is
    // read.
    if (i < 0 || i >= static_cast<int32_t>(osGpuRenderState::Count) || m_renderStates[i] == value)
        return;
    // Recorded even without a device, so the cache holds the last value asked for and not proof
    // that a device received it.
    m_renderStates[i] = value;
    if (m_gpu)
        m_gpu->SetRenderState(state, value);
}

void D3D9Video::SetSamplerState(int32_t sampler, osGpuSamplerState state, uint32_t value)
{
    int32_t s = static_cast<int32_t>(state);
    if (sampler < 0 || sampler >= osGpuSamplerCount || s < 0 || s >= kSamplerStates)
        return;
    uint32_t& cached = m_samplerStates[sampler * kSamplerStates + s];
    if (cached == value)
        return;
    cached = value;
    if (m_gpu)
        m_gpu->SetSamplerState(sampler, state, value);
}

void D3D9Video::SetTextureStageState(int32_t stage, int32_t type, uint32_t value)
{
    if (stage < 0 || stage >= osGpuTextureStageCount || type < 0 || type >= osGpuTextureStageStateCount)
        return;
    uint32_t& cached = m_stageStates[stage * osGpuTextureStageStateCount + type];
    if (cached == value)
        return;
    cached = value;
    if (m_gpu)
        m_gpu->SetTextureStageState(stage, type, value);
}

void D3D9Video::SetSoftwareVertexProcessing(bool on)
{
    uint32_t value = on ? 1u : 0u;
    if (m_softwareVertexProcessing == value)
        return;
    m_softwareVertexProcessing = value;
    if (m_gpu)
        m_gpu->SetSoftwareVertexProcessing(on);
}

void D3D9Video::BindTexture(int32_t sampler, Texture* texture)
{
    // A texture already bound here is skipped whole. A change to its filters or resource while it
    // stays bound does not reach the device through this call until the sampler has held something
    // else.
    if (sampler < 0 || sampler >= osGpuSamplerCount || boundTextures[sampler] == texture)
        return;
    ++stats.textureChanges;
    // The cache keeps the pointer as it was passed, not the resolved one, because the test above
    // and ForgetObject both compare against the caller's object.
    boundTextures[sampler] = texture;
    if (!texture) {
        if (m_gpu)
            m_gpu->SetTexture(sampler, nullptr);
        return;
    }
    Texture* resolved = texture->Resolve();
    // The resource and the sampler states are both read from the resolved texture. Without a
    // resource the sampler is given null, yet the states below are still set.
    D3D9Resource* resource = resolved->GetResource();
    if (m_gpu)
        m_gpu->SetTexture(sampler, resource ? resource->platform : nullptr);
    // These go through the sampler cache, so two textures with equal settings cost one SetTexture
    // between them and no state calls.
    SetSamplerState(sampler, osGpuSamplerState::AddressU, resolved->addressU);
    SetSamplerState(sampler, osGpuSamplerState::AddressV, resolved->addressV);
    SetSamplerState(sampler, osGpuSamplerState::AddressW, resolved->addressW);
    SetSamplerState(sampler, osGpuSamplerState::MinFilter, resolved->minFilter);
    SetSamplerState(sampler, osGpuSamplerState::MagFilter, resolved->magFilter);
    SetSamplerState(sampler, osGpuSamplerState::MipFilter, resolved->mipFilter);
    SetSamplerState(sampler, osGpuSamplerState::MipLodBias, FloatBits(resolved->mipLodBias));
    SetSamplerState(sampler, osGpuSamplerState::MaxAnisotropy, resolved->maxAnisotropy);
}

// Drops each binding that matches a dying object's address. Otherwise a pointer would dangle, and
// a new object placed at the same address would look already bound and be skipped.
void D3D9Video::ForgetObject(const void* object)
{
    if (!object)
        return;
    for (int32_t i = 0; i < osGpuSamplerCount; ++i)
        if (boundTextures[i] == object)
            boundTextures[i] = nullptr;
    // Targets are also detached on the device, unlike the texture, buffer and shader entries,
    // which are only cleared in the cache. The viewport keeps the old target's size here.
    if (m_renderTarget == object) {
        m_renderTarget = nullptr;
        if (m_gpu)
            m_gpu->SetRenderTarget(nullptr, 0);
    }
    if (m_depthStencil == object) {
        m_depthStencil = nullptr;
        if (m_gpu)
            m_gpu->SetDepthStencil(nullptr);
    }
    // A matching stream is emptied in place rather than removed, since removal would shift the
    // streams above it to other numbers.
    for (StreamBinding& s : streams)
        if (s.buffer == object)
            s = {nullptr, 0};
    if (boundIndices == object)
        boundIndices = nullptr;
    // The cached object is the declaration, so its owner must pass the D3D9VertexDecl; the address
    // of a VertexFormat matches nothing here.
    if (boundDecl == object)
        boundDecl = nullptr;
    if (boundShader == object)
        boundShader = nullptr;
}

// ---------------------------------------------------------------- targets

void D3D9Video::SetRenderTarget(Texture* texture)
{
    // Only 2D textures and cube faces are targets.
    if (texture && texture->GetKind() != TextureKind::Plain && texture->GetKind() != TextureKind::CubeFace)
        return;
    // Every sampler is emptied first because Direct3D 9 does not allow a texture to be sampled
    // while it is the render target. Callers therefore bind their textures after choosing the
    // target.
    for (int32_t i = 0; i < osGpuSamplerCount; ++i)
        BindTexture(i, nullptr);
    float width = static_cast<float>(screenWidth);
    float height = static_cast<float>(screenHeight);
    if (m_gpu) {
        if (!texture) {
            m_gpu->SetRenderTarget(nullptr, 0);
        } else {
            D3D9Resource* resource = texture->GetResource();
            // Only a cube face has a face number to select; a plain texture uses 0.
            int32_t face = texture->GetKind() == TextureKind::CubeFace ? static_cast<D3D9CubeFace*>(texture)->Face() : 0;
            m_gpu->SetRenderTarget(resource ? resource->platform : nullptr, face);
        }
    }
    if (texture) {
        width = texture->ImageWidth();
        height = texture->ImageHeight();
    }
    // The viewport is reset to the whole target, so a 256 by 128 texture gets {0, 0, 256, 128} and
    // a null texture gets the screen size. A smaller viewport has to be set after this call.
    SetViewport(nullptr, {0.0f, 0.0f, width, height}, 0.0f, 1.0f);
    m_renderTarget = texture;
}

void D3D9Video::SetDepthStencil(DepthStencil* depthStencil)
{
    if (m_gpu)
        m_gpu->SetDepthStencil(depthStencil ? depthStencil->platform : nullptr);
    // Kept so that ForgetObject can recognise the surface when its DepthStencil is destroyed. No
    // comparison is made first, so setting the same one again is sent again.
    m_depthStencil = depthStencil;
}

void D3D9Video::SetViewport(ShaderVarBlock* parent, const dcRect& rect, float minZ, float maxZ)
{
    // Debug draws use m_lineShader, so the parent given here applies to them as well; null leaves
    // the earlier parent in place.
    if (parent && m_lineShader)
        m_lineShader->SetParent(parent);
    int32_t x = static_cast<int32_t>(rect.minX);
    int32_t y = static_cast<int32_t>(rect.minY);
    // The size is truncated from the float difference, not from the truncated corners: minX 10.6
    // and maxX 20.4 give x 10 and width 9, although the whole parts are 10 apart.
    int32_t w = static_cast<int32_t>(rect.maxX - rect.minX);
    int32_t h = static_cast<int32_t>(rect.maxY - rect.minY);
    if (m_gpu)
        m_gpu->SetViewport(x, y, w, h, minZ, maxZ);
    viewport = rect;
    viewportWidth = w;
    viewportHeight = h;
}

// --------------------------------------------------------------- bindings

void D3D9Video::SetStreamSource(int32_t stream, VBuffer* buffer)
{
    if (stream < 0 || stream >= osGpuStreamCount)
        return;
    if (buffer) {
        // Empty entries fill the gap so that the index exists: setting stream 2 on an empty list
        // adds three entries.
        while (streams.Count() < stream + 1)
            streams.Add({nullptr, 0});
        StreamBinding& entry = streams[stream];
        // This call binds at offset 0, so the same buffer is sent again if its entry holds another
        // offset.
        if (entry.buffer != buffer || entry.offset != 0) {
            if (m_gpu)
                m_gpu->SetStreamSource(stream, static_cast<D3D9VBuffer*>(buffer)->platform, 0, buffer->stride);
        }
        entry = {buffer, 0};
        return;
    }
    // Null unbinds this stream and every one above it.
    for (int32_t i = streams.Count() - 1; i >= stream; --i) {
        if (streams[i].buffer && m_gpu)
            m_gpu->SetStreamSource(i, nullptr, 0, 0);
        streams.RemoveAt(i);
    }
}

void D3D9Video::SetIndices(IBuffer* buffer)
{
    // A bound buffer whose platform object is replaced cannot be sent again through here, because
    // the pointer is unchanged. FixBuffersForSoftware calls the device directly for that reason.
    if (buffer == boundIndices)
        return;
    boundIndices = buffer;
    if (m_gpu)
        m_gpu->SetIndices(buffer ? buffer->platform : nullptr);
}

void D3D9Video::SetVertexFormat(VertexFormat* format)
{
    D3D9VertexDecl* decl = format ? format->GetDecl() : nullptr;
    // Declarations are compared rather than formats, so two formats sharing one declaration need a
    // single device call.
    if (decl == boundDecl)
        return;
    boundDecl = decl;
    if (m_gpu)
        m_gpu->SetVertexDeclaration(decl ? decl->platform : nullptr);
}

void D3D9Video::SetShader(Shader* shader, int32_t pass)
{
    // Nothing reaches the device here; Draw and DrawIndexed read the pair and apply the shader's
    // fragments themselves.
    boundShader = shader;
    boundPass = pass;
}

void D3D9Video::SetVertexProgram(osGpuProgram* program)
{
    if (program == m_vertexProgram)
        return;
    m_vertexProgram = program;
    if (m_gpu)
        m_gpu->SetVertexProgram(program);
}

void D3D9Video::SetPixelProgram(osGpuProgram* program)
{
    if (program == m_pixelProgram)
        return;
    m_pixelProgram = program;
    if (m_gpu)
        m_gpu->SetPixelProgram(program);
}

bool D3D9Video::ValidateDevice() const
{
    return m_gpu && m_gpu->Validate();
}

// -------------------------------------------------------------- constants

void D3D9Video::SetVertexConstants(const VideoRange& registers, const ShaderVarBinding* binding)
{
    UploadConstants(true, registers, binding);
}

void D3D9Video::SetPixelConstants(const VideoRange& registers, const ShaderVarBinding* binding)
{
    UploadConstants(false, registers, binding);
}

// Filters an upload in two steps. The owner records show whether this binding, at this change
// count, was the last one here; if not, its bytes are compared with the cached registers, and only
// a difference is sent.
void D3D9Video::UploadConstants(bool vertex, const VideoRange& registers, const ShaderVarBinding* binding)
{
    if (!binding)
        return;
    const void* value = binding->Data();
    if (!value)
        return;
    uint32_t generation = ShaderVarBlock::FreeGeneration();
    // Owners are bare addresses of bindings. Once some have been freed a new binding may reuse an
    // address, so both tables are cleared together; the cached bytes stay, as they do not depend
    // on owners.
    if (generation != m_ownerGeneration) {
        std::fill(m_vertexOwners.begin(), m_vertexOwners.end(), ConstantOwner{nullptr, -1});
        std::fill(m_pixelOwners.begin(), m_pixelOwners.end(), ConstantOwner{nullptr, -1});
        m_ownerGeneration = generation;
    }
    std::vector<uint8_t>& cache = vertex ? m_vertexConstants : m_pixelConstants;
    std::vector<ConstantOwner>& owners = vertex ? m_vertexOwners : m_pixelOwners;
    int32_t first = registers.first;
    int32_t count = registers.count;
    // A range outside the register file is dropped rather than written past it.
    if (first < 0 || count <= 0 || first + count > static_cast<int32_t>(owners.size()))
        return;
    int32_t last = first + count - 1;
    // Ownership is judged by the two end registers. If A holds 4 to 7 and B then takes 7 to 8,
    // register 7 names B, so A's next call falls to the other branch and claims its ends again.
    if (owners[first].binding == binding && owners[last].binding == binding) {
        // Only the first register's change count is compared and refreshed; the one stored at the
        // last register is not consulted.
        if (owners[first].changeCount == binding->changeCount)
            return;
        owners[first].changeCount = binding->changeCount;
    } else {
        owners[first] = {binding, binding->changeCount};
        // Clearing the middle takes away the claim of a variable whose end lay there: when A takes
        // 4 to 7, a former owner of 5 to 6 must compare its bytes again.
        for (int32_t r = first + 1; r < last; ++r)
            owners[r] = {nullptr, -1};
        owners[last] = {binding, binding->changeCount};
    }
    // Only the value's own bytes are read; registers past them read as 0.
    size_t bytes = std::min<size_t>(static_cast<size_t>(binding->Size()), static_cast<size_t>(count) * 16);
    // A register is four floats, 16 bytes, so register 5 starts at byte 80.
    uint8_t* cached = cache.data() + static_cast<size_t>(first) * 16;
    if (std::memcmp(cached, value, bytes) == 0) {
        // The owner records were already updated above, so a repeat call with the same change
        // count returns before comparing bytes.
        ++stats.constantSkips;
        return;
    }
    std::memcpy(cached, value, bytes);
    // A 12-byte value sent to one register has its last 4 bytes cleared, so no remnant of an
    // earlier value goes out with it.
    std::memset(cached + bytes, 0, static_cast<size_t>(count) * 16 - bytes);
    ++stats.constantUploads;
    if (m_gpu) {
        if (vertex)
            m_gpu->SetVertexConstants(first, cached, count);
        else
            m_gpu->SetPixelConstants(first, cached, count);
    }
}

// Writes raw registers past the variable system, with four floats in values for each register. The
// result is false when the cache already held the same bytes or count is not positive, and true
// otherwise.
bool D3D9Video::SetVertexRegisters(int32_t first, const float* values, int32_t count)
{
    if (count <= 0)
        return false;
    if (first < 0 || first + count > static_cast<int32_t>(m_vertexOwners.size())) {
        // Beyond the cache (a device with fewer registers): sent as it is.
        if (m_gpu)
            m_gpu->SetVertexConstants(first, values, count);
        return true;
    }
    // A variable whose range spans these from below is recorded only at its
    // two ends: forget it at its first, so its next upload is compared again.
    for (int32_t r = first - 1; r >= 0; --r) {
        const ShaderVarBinding* owner = m_vertexOwners[r].binding;
        if (!owner)
            continue;
        if (owner != &g_registerOwner)
            m_vertexOwners[r] = {nullptr, -1};
        break;
    }
    // Every register is marked, not just the ends, because HoldsVertexRegisters tests each one.
    // Marking comes before the comparison so that a skipped upload still claims the range.
    for (int32_t r = first; r < first + count; ++r)
        m_vertexOwners[r] = {&g_registerOwner, 0};
    const size_t bytes = static_cast<size_t>(count) * 16;
    uint8_t* cached = m_vertexConstants.data() + static_cast<size_t>(first) * 16;
    if (std::memcmp(cached, values, bytes) == 0) {
        ++stats.constantSkips;
        return false;
    }
    std::memcpy(cached, values, bytes);
    ++stats.constantUploads;
    if (m_gpu)
        m_gpu->SetVertexConstants(first, cached, count);
    return true;
}

// A single variable upload overlapping the range makes this false, since UploadConstants replaces
// the mark on each register it claims.
bool D3D9Video::HoldsVertexRegisters(int32_t first, int32_t count) const
{
    if (count <= 0 || first < 0 || first + count > static_cast<int32_t>(m_vertexOwners.size()))
        return false;
    // Also false once the owners were forgotten (a reset, or binding
    // records freed).
    for (int32_t r = first; r < first + count; ++r)
        if (m_vertexOwners[r].binding != &g_registerOwner)
            return false;
    return true;
}

void D3D9Video::FixBuffersForSoftware()
{
    for (int32_t i = 0; i < streams.Count(); ++i) {
        auto* buffer = static_cast<D3D9VBuffer*>(streams[i].buffer);
        // The usage flag also serves as the record that a buffer was converted, so repeated calls
        // leave it alone.
        if (!buffer || (buffer->usage & osGpuUsage::SoftwareProcessing))
            continue;
        dcLogger::Print(dcGetLogger(), "Fixing VBuffer");
        buffer->usage |= osGpuUsage::SoftwareProcessing;
        buffer->pool = osGpuPool::SystemMem;
        buffer->ConvertForSoftware();
        // Sent directly, as SetStreamSource would see the same buffer and skip it. The platform
        // pointer is read after the conversion, and the stream keeps its offset.
        if (m_gpu)
            m_gpu->SetStreamSource(i, buffer->platform, streams[i].offset, buffer->stride);
    }
    if (boundIndices && !(boundIndices->usage & osGpuUsage::SoftwareProcessing)) {
        dcLogger::Print(dcGetLogger(), "Fixing IBuffer");
        boundIndices->usage |= osGpuUsage::SoftwareProcessing;
        boundIndices->pool = osGpuPool::SystemMem;
        boundIndices->ConvertForSoftware();
        if (m_gpu)
            m_gpu->SetIndices(boundIndices->platform);
    }
}

// ------------------------------------------------------------------ draws

void D3D9Video::Draw(const VideoRange& vertices, int32_t type)
{
    int32_t primitives = PrimitiveCount(type, vertices.count);
    if (primitives <= 0)
        return;
    // Vertices and primitives count once per call, even without a shader, while drawCalls counts
    // per fragment: three fragments over 6 vertices add 6 and 3.
    stats.vertices += vertices.count;
    stats.primitives += primitives;
    if (!boundShader)
        return;
    // The ring buffers move a buffer's base at each lock, so ranges are relative to it: base 100
    // and first 4 start at vertex 104.
    int32_t base = streams.Count() > 0 && streams[0].buffer ? streams[0].buffer->base : 0;
    Shader* shader = boundShader;
    CountMaterial(shader);
    // Shader and pass are held in locals, so the loop stays on them even if boundShader or
    // boundPass changes while fragments are applied.
    int32_t pass = boundPass;
    shader->PreparePass(pass);
    int32_t fragments = shader->GetFragmentCount(pass);
    for (int32_t i = 0; i < fragments; ++i) {
        shader->ApplyFragment(pass, i);
        ++stats.drawCalls;
        if (m_gpu)
            m_gpu->DrawPrimitive(static_cast<osGpuPrimitive>(type), base + vertices.first, primitives);
    }
}

void D3D9Video::DrawIndexed(const VideoRange& indices, const VideoRange& vertices, int32_t type)
{
    int32_t primitives = PrimitiveCount(type, indices.count);
    if (primitives <= 0)
        return;
    stats.vertices += vertices.count;
    stats.primitives += primitives;
    if (!boundShader)
        return;
    // The vertex base is passed separately for the device to add to each index, so vertices.first
    // stays relative to it. The index base is added here: 30 and first 6 start at index 36.
    int32_t base = streams.Count() > 0 && streams[0].buffer ? streams[0].buffer->base : 0;
    int32_t indexBase = boundIndices ? boundIndices->base : 0;
    Shader* shader = boundShader;
    CountMaterial(shader);
    int32_t pass = boundPass;
    shader->PreparePass(pass);
    int32_t fragments = shader->GetFragmentCount(pass);
    for (int32_t i = 0; i < fragments; ++i) {
        shader->ApplyFragment(pass, i);
        ++stats.drawCalls;
        if (m_gpu)
            m_gpu->DrawIndexedPrimitive(static_cast<osGpuPrimitive>(type), base, vertices.first, vertices.count,
                                        indexBase + indices.first, primitives);
    }
}

void D3D9Video::DrawDebug(int32_t type, const void* vertices)
{
    // Clearing stream 0 also clears the streams above it. Direct3D 9 itself unsets stream 0 after
    // a DrawPrimitiveUP, so the cache stays in step. Callers must bind streams, format and shader
    // again afterwards.
    SetStreamSource(0, nullptr);
    SetVertexFormat(m_lineFormat);
    SetShader(m_lineShader, 0);
    if (!m_lineShader)
        return;
    m_lineShader->PreparePass(0);
    int32_t fragments = m_lineShader->GetFragmentCount(0);
    for (int32_t i = 0; i < fragments; ++i) {
        m_lineShader->ApplyFragment(0, i);
        // The count is one primitive, so the type decides how many vertices are read: one for a
        // point, two for a line, three for a triangle.
        if (m_gpu)
            m_gpu->DrawPrimitiveUP(static_cast<osGpuPrimitive>(type), 1, vertices, sizeof(LineVertex));
    }
}

void D3D9Video::DrawPoint(const dcVector3& position, const dcColor& colour)
{
    // The vertices are a local array, as in the two calls below, so the device must be done with
    // them when DrawDebug returns.
    LineVertex v[1] = {{position.x, position.y, position.z, ColorToARGB(colour)}};
    DrawDebug(PrimitiveType::PointList, v);
}

void D3D9Video::DrawLine(const dcVector3& from, const dcVector3& to, const dcColor& colour)
{
    uint32_t c = ColorToARGB(colour);
    LineVertex v[2] = {{from.x, from.y, from.z, c}, {to.x, to.y, to.z, c}};
    DrawDebug(PrimitiveType::LineList, v);
}

void D3D9Video::DrawTriangle(const dcVector3& a, const dcVector3& b, const dcVector3& c, const dcColor& colour)
{
    uint32_t argb = ColorToARGB(colour);
    LineVertex v[3] = {{a.x, a.y, a.z, argb}, {b.x, b.y, b.z, argb}, {c.x, c.y, c.z, argb}};
    DrawDebug(PrimitiveType::TriangleList, v);
}
