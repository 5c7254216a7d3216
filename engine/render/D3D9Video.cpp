/*
 * Runs the device's life: creation, reset, frames, read-back and occlusion queries. Init creates
 * the platform device the first time and resets it later, and both paths end in AfterInit, which
 * brings caches, targets and viewport to a known start. Objects made for the device sit in its
 * lists; a reset walks them to let go of platform objects and make them again, and the destructor
 * empties them before it deletes the platform device. Queries are polled after each Present and
 * their results delivered by callback.
 */
#include "engine/render/D3D9Video.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcWindow.h"
#include "engine/render/D3D9Shader.h"
#include "engine/render/D3D9Texture.h"
#include "engine/render/DepthStencil.h"
#include "engine/render/FixedFunctionState.h"
#include "engine/render/IBuffer.h"
#include "engine/render/OcclusionQuery.h"
#include "engine/render/Shader.h"
#include "engine/render/VBuffer.h"
#include "engine/render/VertexFormat.h"
#include "os/osGpuDevice.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Shared by all devices. Null means that D3D9Shader::Load is used.
D3D9Video::ShaderLoader g_shaderLoader = nullptr;

// What fills every state cache after Init: no real value has it.
constexpr uint8_t kCachePattern = 0xFD;

} // namespace

void D3D9Video::SetShaderLoader(ShaderLoader loader)
{
    // Affects later LoadShader calls only. The line shader is loaded while the device is created,
    // so a loader meant for it too must be set before Init.
    g_shaderLoader = loader;
}

D3D9Video::D3D9Video()
{
    ForgetStateCaches();
}

void D3D9Video::ForgetStateCaches()
{
    // Filled byte by byte, so a 32-bit entry reads 0xFDFDFDFD. The next value set for a state then
    // differs from its cache entry and is not taken for unchanged.
    std::memset(m_renderStates, kCachePattern, sizeof(m_renderStates));
    std::memset(m_samplerStates, kCachePattern, sizeof(m_samplerStates));
    std::memset(m_stageStates, kCachePattern, sizeof(m_stageStates));
    std::memset(&m_softwareVertexProcessing, kCachePattern, sizeof(m_softwareVertexProcessing));
}

D3D9Video::~D3D9Video()
{
    // Unbinding comes first, while the bound objects and the platform device still exist. The
    // platform device itself goes last, as the objects deleted in between hold things made by it.
    UnbindAll();
    m_renderTarget = nullptr;
    if (m_gpu)
        m_gpu->SetRenderTarget(nullptr, 0);
    m_depthStencil = nullptr;
    delete m_lineFormat;
    m_lineFormat = nullptr;
    // Each object leaves its list as it goes.
    while (textureResources.Count() > 0)
        delete textureResources[textureResources.Count() - 1];
    while (vertexBuffers.Count() > 0)
        delete vertexBuffers[vertexBuffers.Count() - 1];
    while (indexBuffers.Count() > 0)
        delete indexBuffers[indexBuffers.Count() - 1];
    while (vertexDecls.Count() > 0)
        delete vertexDecls[vertexDecls.Count() - 1];
    while (shaders.Count() > 0) {
        Shader* s = shaders[shaders.Count() - 1];
        // Unlisted before the delete, so the loop ends whatever kind of shader a replaced loader
        // made, even one that does not unlist itself.
        shaders.RemoveAt(shaders.Count() - 1);
        delete s;
    }
    // CreateDevice took it off the list, so the loop above has not deleted it already.
    delete m_lineShader;
    m_lineShader = nullptr;
    delete shaderState;
    shaderState = nullptr;
    while (depthStencils.Count() > 0)
        delete depthStencils[depthStencils.Count() - 1];
    // The OcclusionQuery objects belong to their users and may outlive the device. Clearing
    // `video` keeps their destructors from calling back into it.
    for (OcclusionQuery* q : queries) {
        delete q->query;
        q->query = nullptr;
        q->video = nullptr;
    }
    queries.Clear();
    for (osGpuQuery* q : freeQueries)
        delete q;
    freeQueries.Clear();
    delete m_gpu;
}

// ------------------------------------------------------------------- Init

D3D9Video::VertexProcessing D3D9Video::ChooseVertexProcessing(const osGpuCaps& caps)
{
    // These two vendor and device pairs are refused the vertex shader path even when the caps
    // report one, and fall through to the tests below.
    bool blacklisted = (caps.vendorId == 0x1002 && caps.deviceId == 0x5157) ||
                       (caps.vendorId == 0x10DE && caps.deviceId == 0x0187);
    // From best to least: hardware vertex shaders, hardware transform only, neither. The constant
    // count also sets the size of the vertex constant cache, so 8192 registers take 8192 * 16 =
    // 131072 bytes.
    if (caps.vertexShaderMajor > 0 && !blacklisted)
        return {0, HardwareVertexShaders | HardwareTransform, caps.maxVertexShaderConstants};
    if (caps.hardwareTransformAndLight)
        return {1, HardwareTransform, 8192};
    return {2, 0, 8192};
}

dcString D3D9Video::ShaderModel(const char* prefix, int32_t major, int32_t minor)
{
    // The major version is capped at 2 and the minor is kept: 3.0 gives "ps_2_0" and 1.4 gives
    // "ps_1_4".
    return dcFormat("%s_%d_%d", prefix, std::min(major, 2), minor);
}

void D3D9Video::Init(dcWindow* window, VideoSize size)
{
    // A null window keeps the one given earlier, so a reset can pass just a size.
    if (window)
        m_window = window;
    if (!HasDevice() && !m_gpu)
        CreateDevice(size);
    else
        ResetDevice(size);
}

bool D3D9Video::PrepareReset(int32_t width, int32_t height)
{
    // With no device there is nothing to prepare, which counts as success.
    return !m_gpu || m_gpu->PrepareBackBuffers(width, height);
}

void D3D9Video::CreateDevice(VideoSize size)
{
    // Without a window the device draws headless; every test runs so.
    if (size.width <= 0 || size.height <= 0)
        return;
    std::string error;
    m_gpu = osGpuDevice::Create(m_window ? m_window->NativeHandle() : nullptr, size.width, size.height, error);
    if (!m_gpu) {
        dcLogger::Error(dcGetLogger(), "D3D9Video: Cannot create renderer.");
        return;
    }
    m_caps = m_gpu->Caps();
    driverName = dcString::FromChars(m_gpu->DriverName().c_str());
    description = dcString::FromChars(m_gpu->Description().c_str());
    vendorId = m_caps.vendorId;
    deviceId = m_caps.deviceId;
    VertexProcessing vp = ChooseVertexProcessing(m_caps);
    // Only the caller's Wireframe choice survives; the other bits are replaced by what this device
    // can do.
    flags = (flags & Wireframe) | vp.flags;
    m_vertexConstantCount = vp.constantCount;
    dcLogger::Info(dcGetLogger(), "D3D9Video: Created renderer.");

    // The platform keeps at most its own register count; the cache mirrors
    // the count the device reports.
    m_vertexConstants.assign(static_cast<size_t>(m_vertexConstantCount) * 16, kCachePattern);
    m_vertexOwners.assign(m_vertexConstantCount, {nullptr, -1});
    // 128 registers of 16 bytes, four floats each, make 2048 bytes. An owner of null and -1 marks
    // a register that no program has written yet.
    m_pixelConstants.assign(2048, kCachePattern);
    m_pixelOwners.assign(128, {nullptr, -1});

    m_pixelShaderModel = ShaderModel("ps", m_caps.pixelShaderMajor, m_caps.pixelShaderMinor);
    m_vertexShaderModel = ShaderModel("vs", m_caps.vertexShaderMajor, m_caps.vertexShaderMinor);
    dcLogger::Info(dcGetLogger(), "D3D9Video: PixelShaderVersion = %s", m_pixelShaderModel.c_str());
    dcLogger::Info(dcGetLogger(), "D3D9Video: VertexShaderVersion = %s", m_vertexShaderModel.c_str());

    screenWidth = size.width;
    screenHeight = size.height;

    const VertexElement line[2] = {{0, 0, 2, 0, 0, 0}, {0, 12, 4, 0, 10, 0}};
    m_lineFormat = CreateVertexFormat(line, 2);
    m_lineShader = LoadShader(dcString::FromChars("dcLine.DCS"));
    // The line shader lives as long as the device, whether or not its file
    // was found.
    int32_t listed = shaders.IndexOf(m_lineShader);
    if (listed >= 0)
        shaders.RemoveAt(listed);
    AfterInit(size);
}

void D3D9Video::ResetDevice(VideoSize size)
{
    // A minimised window reports an empty size: nothing changes.
    if (size.width <= 0 || size.height <= 0 || !m_gpu)
        return;
    // Listeners hear of the loss first, while everything is still bound and alive. A copy is
    // walked so that one may add or remove listeners during its call.
    for (DeviceListener* l : dcArray<DeviceListener*>(listeners))
        l->OnDeviceLost(this);
    UnbindAll();
    // Only default-pool objects are told of the loss, here and in the two loops below, and the
    // same test picks those told of the reset afterwards.
    for (D3D9Resource* r : textureResources)
        if (r->pool == osGpuPool::Default)
            r->OnDeviceLost();
    for (D3D9VBuffer* b : vertexBuffers)
        if (b->pool == osGpuPool::Default)
            b->OnDeviceLost();
    for (D3D9IBuffer* b : indexBuffers)
        if (b->pool == osGpuPool::Default)
            b->OnDeviceLost();
    for (DepthStencil* d : depthStencils)
        d->OnDeviceLost();
    for (OcclusionQuery* q : queries) {
        // Remembers who had a platform query, so that just those get a new one after the reset.
        // Clearing `issued` drops a result still under way; the user has to issue the query again.
        q->hadQuery = q->query != nullptr;
        delete q->query;
        q->query = nullptr;
        q->issued = false;
    }
    for (osGpuQuery* q : freeQueries)
        delete q;
    // Spare queries are not made again here; CreateQuery makes new ones when this list is empty.
    freeQueries.Clear();

    if (!m_gpu->Reset(size.width, size.height))
        dcLogger::Error(dcGetLogger(), "D3D9Video: Reset failed!");

    for (OcclusionQuery* q : queries) {
        // If no new query can be made the pointer stays null, and BeginQuery, EndQuery and
        // PollQueries pass over this object.
        if (q->hadQuery)
            q->query = m_gpu->CreateQuery();
        q->hadQuery = false;
    }
    screenWidth = size.width;
    screenHeight = size.height;
    for (D3D9Resource* r : textureResources)
        if (r->pool == osGpuPool::Default)
            r->OnDeviceReset();
    for (D3D9VBuffer* b : vertexBuffers)
        if (b->pool == osGpuPool::Default)
            b->OnDeviceReset();
    for (D3D9IBuffer* b : indexBuffers)
        if (b->pool == osGpuPool::Default)
            b->OnDeviceReset();
    for (DepthStencil* d : depthStencils)
        d->OnDeviceReset();
    // Told last, when the device's own resources are back and the new screen size is set, but
    // before AfterInit: state that a listener sets here is forgotten by the caches below.
    for (DeviceListener* l : dcArray<DeviceListener*>(listeners))
        l->OnDeviceReset(this);
    AfterInit(size);
}

void D3D9Video::AfterInit(VideoSize size)
{
    m_deviceState |= 1u;
    SetViewport(nullptr, {0.0f, 0.0f, static_cast<float>(size.width), static_cast<float>(size.height)}, 0.0f, 1.0f);
    m_formatChecks.Clear();
    m_backBufferFormat = m_gpu->BackBufferFormat();
    m_depthStencilFormat = m_gpu->DepthStencilFormat();
    m_displayMode = m_gpu->CurrentDisplayMode();
    // Both constant mirrors get the pattern and lose their owners, so registers are uploaded again
    // instead of being held for unchanged.
    std::fill(m_vertexConstants.begin(), m_vertexConstants.end(), kCachePattern);
    std::fill(m_vertexOwners.begin(), m_vertexOwners.end(), ConstantOwner{nullptr, -1});
    std::fill(m_pixelConstants.begin(), m_pixelConstants.end(), kCachePattern);
    std::fill(m_pixelOwners.begin(), m_pixelOwners.end(), ConstantOwner{nullptr, -1});
    m_renderTarget = nullptr;
    m_depthStencil = nullptr;
    // Sent straight to the platform device, together with the cleared members, so both sides agree
    // that the default targets are in use.
    m_gpu->SetRenderTarget(nullptr, 0);
    m_gpu->SetDepthStencil(nullptr);
    // Has to come before the stage states are set below, or their cache entries would be wiped
    // again.
    ForgetStateCaches();
    // The device's default, which a new or reset platform device lacks:
    // stage i reads texture-coordinate set i.
    for (int32_t stage = 0; stage < osGpuTextureStageCount; ++stage)
        SetTextureStageState(stage, FixedStageState::TexCoordIndex, static_cast<uint32_t>(stage));
    displayModes.Clear();
    for (const osGpuDisplayMode& mode : m_gpu->DisplayModes(osGpuFormat::X8R8G8B8)) {
        // The depth is listed by format: X8R8G8B8 counts its unused byte and gives 32, while
        // X1R5G5B5 leaves out its spare bit and gives 15. Formats not named here are listed as 4.
        int32_t bits = mode.format == osGpuFormat::R8G8B8     ? 24
                       : mode.format == osGpuFormat::X8R8G8B8 ? 32
                       : mode.format == osGpuFormat::R5G6B5   ? 16
                       : mode.format == osGpuFormat::X1R5G5B5 ? 15
                                                              : 4;
        displayModes.Add({mode.width, mode.height, bits});
    }
}

void D3D9Video::UnbindAll()
{
    for (int32_t i = 0; i < osGpuSamplerCount; ++i)
        BindTexture(i, nullptr);
    SetStreamSource(0, nullptr);
    SetIndices(nullptr);
    SetVertexFormat(nullptr);
    SetShader(nullptr, 0);
    // The destructor also comes here for a device that was never created, so the platform device
    // may be null. The members are cleared either way.
    if (m_gpu) {
        if (m_vertexProgram)
            m_gpu->SetVertexProgram(nullptr);
        if (m_pixelProgram)
            m_gpu->SetPixelProgram(nullptr);
    }
    m_vertexProgram = nullptr;
    m_pixelProgram = nullptr;
}

// ------------------------------------------------------------ listeners

void D3D9Video::AddDeviceListener(DeviceListener* listener)
{
    // Duplicates are not filtered: a listener added twice is called twice per event, and one
    // removal takes off one entry.
    listeners.Add(listener);
}

void D3D9Video::RemoveDeviceListener(DeviceListener* listener)
{
    int32_t i = listeners.IndexOf(listener);
    if (i >= 0)
        listeners.RemoveAt(i);
}

void D3D9Video::SetGamma(float level)
{
    // The ramp climbs in equal steps from `level`, the brightness given to black, towards full.
    // Level 0.5 gives base 32767 and step 32768 / 256 = 128, so the last entry is 32767 + 255 *
    // 128 = 65407. Level 1 gives step 0, a flat ramp at 65535. The clamp covers levels outside 0
    // to 1.
    int32_t base = static_cast<int32_t>(level * 65535.0f);
    int32_t step = (65535 - base) / 256;
    uint16_t ramp[256];
    for (int32_t i = 0; i < 256; ++i)
        ramp[i] = static_cast<uint16_t>(std::clamp(base + i * step, 0, 65535));
    if (m_gpu)
        m_gpu->SetGammaRamp(ramp, ramp, ramp);
}

// -------------------------------------------------------------- shaders

Shader* D3D9Video::LoadShader(const dcString& name)
{
    bool found = false;
    ShaderLoader loader = g_shaderLoader ? g_shaderLoader : &D3D9Shader::Load;
    Shader* shader = loader(this, name, found);
    // A shader whose file was not found is returned but not listed, so the device's destructor
    // will not delete it; that is left to the caller.
    if (shader && found)
        shaders.Add(shader);
    return shader;
}

// --------------------------------------------------------------- frames

void D3D9Video::BeginScene()
{
    SetRenderState(osGpuRenderState::CullMode, osGpuValue::CullNone);
    if (m_gpu)
        m_gpu->BeginScene();
    // Cleared at the start of a scene, not at its end, so the counts of the last scene can be read
    // until the next one begins.
    stats = {};
    m_drawnShaders.clear();
    m_lastCounted = nullptr;
    // Set anew for each scene, so a change of the Wireframe flag shows from the next BeginScene
    // on.
    SetRenderState(osGpuRenderState::FillMode, (flags & Wireframe) ? osGpuValue::FillWireframe : osGpuValue::FillSolid);
}

void D3D9Video::CountMaterial(Shader* shader)
{
    // Draws come in runs of one shader: only a change is looked up.
    if (shader == m_lastCounted)
        return;
    // Counts distinct shaders per scene: draws with A, A, B, A add 2, as the return to A is found
    // in the list. BeginScene resets this to null, so a null shader at the start of a scene is not
    // counted.
    m_lastCounted = shader;
    if (std::find(m_drawnShaders.begin(), m_drawnShaders.end(), shader) != m_drawnShaders.end())
        return;
    m_drawnShaders.push_back(shader);
    ++stats.materials;
}

void D3D9Video::EndScene()
{
    if (m_gpu)
        m_gpu->EndScene();
}

void D3D9Video::Clear(uint32_t clearFlags, const dcColor& colour, float depth, int32_t stencil)
{
    // Only the three lowest flag bits reach the platform device; others are dropped.
    if (m_gpu)
        m_gpu->Clear(clearFlags & 7u, ColorToARGB(colour), depth, static_cast<uint32_t>(stencil));
}

void D3D9Video::Present()
{
    // The platform device is never lost, so it is always operational.
    if (!m_gpu)
        return;
    m_gpu->Present();
    // Passing false asks for results without forcing them; a query that is not ready is tried
    // again after a later Present.
    PollQueries(false);
}

bool D3D9Video::GetScreenshot(dcArray<uint32_t>& pixels)
{
    if (!m_gpu)
        return false;
    // The front buffer is the client area itself, so the window's place on
    // the desktop does not shift it; pixels outside the picture read as 0.
    std::vector<uint32_t> read;
    // The picture is as large as the current viewport and starts at the corner of the client area,
    // so a reduced viewport gives a smaller screenshot.
    m_gpu->ReadFrontBuffer({0, 0, viewportWidth, viewportHeight}, read);
    pixels.Clear();
    for (uint32_t p : read)
        pixels.Add(p);
    return true;
}

bool D3D9Video::GetTextureData(Texture* texture, dcArray<uint32_t>& pixels)
{
    if (!texture)
        return false;
    D3D9Resource* resource = texture->GetResource();
    if (!resource || !resource->platform)
        return false;
    int32_t face = 0;
    // Only plain textures and single cube faces can be read. The kind is checked before the cast
    // because it tells which handle class this is; whole cubes, volumes and slices give false.
    if (texture->GetKind() == TextureKind::CubeFace)
        face = static_cast<D3D9CubeFace*>(texture)->Face();
    else if (texture->GetKind() != TextureKind::Plain)
        return false;
    std::vector<uint32_t> read;
    if (!resource->platform->Read(0, face, read))
        return false;
    int32_t surfaceWidth = resource->platform->LevelWidth(0);
    int32_t surfaceHeight = resource->platform->LevelHeight(0);
    // Crops to the image, as Texture2D's Save does. An image of 100 by 50 on a surface of 128 by
    // 64 gives 5000 pixels, and its second row starts at read[128].
    int32_t width = std::clamp(static_cast<int32_t>(texture->ImageWidth()), 0, surfaceWidth);
    int32_t height = std::clamp(static_cast<int32_t>(texture->ImageHeight()), 0, surfaceHeight);
    // Emptied only after the read succeeded, so a failed call leaves the caller's array as it was.
    pixels.Clear();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels.Add(read[static_cast<size_t>(y) * surfaceWidth + x]);
    return true;
}

// -------------------------------------------------------------- queries

void D3D9Video::CreateQuery(OcclusionQuery* query)
{
    if (!query)
        return;
    // The object must not hold a platform query yet: the pointer is overwritten, and the object
    // would be listed twice.
    query->video = this;
    if (freeQueries.Count() > 0) {
        query->query = freeQueries[freeQueries.Count() - 1];
        freeQueries.RemoveAt(freeQueries.Count() - 1);
    } else {
        query->query = m_gpu ? m_gpu->CreateQuery() : nullptr;
        if (!query->query) {
            // Not registered: the object must not keep naming this device,
            // which may go before it.
            query->video = nullptr;
            return;
        }
    }
    queries.Add(query);
}

void D3D9Video::ReleaseQuery(OcclusionQuery* query)
{
    if (!query)
        return;
    // The platform query is kept for the next CreateQuery instead of being deleted. With `video`
    // cleared below, the object's destructor does not release it a second time.
    if (query->query)
        freeQueries.Add(query->query);
    query->query = nullptr;
    query->video = nullptr;
    int32_t i = queries.IndexOf(query);
    if (i >= 0)
        queries.RemoveAt(i);
}

void D3D9Video::BeginQuery(OcclusionQuery* query)
{
    if (query && query->query)
        query->query->Begin();
}

void D3D9Video::EndQuery(OcclusionQuery* query)
{
    if (query && query->query) {
        // Marks a result as awaited; PollQueries asks only queries with this mark.
        query->issued = true;
        query->query->End();
    }
}

void D3D9Video::PollQueries(bool flush)
{
    // A result handler may release its own query: walk a copy.
    dcArray<OcclusionQuery*> list(queries);
    for (OcclusionQuery* q : list) {
        // Released by a handler earlier in this walk, and perhaps deleted. Only the pointer is
        // compared, so the object is not touched.
        if (queries.IndexOf(q) < 0)
            continue;
        // Falls by one per poll and stops at 0. A new result sets it to 100 when samples passed
        // and to 10 when none did.
        if (q->countdown > 0)
            --q->countdown;
        uint32_t samples = 0;
        if (q->issued && q->query && q->query->GetResult(samples, flush)) {
            q->countdown = samples > 0 ? 100 : 10;
            q->issued = false;
            // Called last, with true when no sample was drawn. The handler may delete the query,
            // so its fields are updated before the call and not used after it.
            q->OnQueryResult(samples == 0);
        }
    }
}

OcclusionQuery::~OcclusionQuery()
{
    // Null when the device went first, or when the query was released or never registered; there
    // is nothing to give back then.
    if (video)
        video->ReleaseQuery(this);
}

void OcclusionQuery::Begin()
{
    if (video)
        video->BeginQuery(this);
}

void OcclusionQuery::End()
{
    if (video)
        video->EndQuery(this);
}
