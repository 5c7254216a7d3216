#include "os/osGpuDevice.h"

#include "os/osGpuContext.h"
#include "os/osGpuGL.h"
#include "os/osGpuSurface.h"
#include "os/osHlsl.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct AdapterOverride {
    bool enabled = false;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
};

AdapterOverride& Override()
{
    static AdapterOverride o;
    return o;
}

// Mesa's renderer query on the window's GLX context: the adapter's PCI
// vendor and device ids. Both stay 0 where the query is missing (an EGL
// context, another GL).
void QueryAdapterIds(bool windowed, uint32_t& vendorId, uint32_t& deviceId)
{
    vendorId = 0;
    deviceId = 0;
    if (Override().enabled) {
        vendorId = Override().vendorId;
        deviceId = Override().deviceId;
        return;
    }
    if (!windowed)
        return;
    // The query's attribute names (GLX_MESA_query_renderer).
    constexpr int kRendererVendorId = 0x8183;
    constexpr int kRendererDeviceId = 0x8184;
    using QueryInteger = int (*)(int attribute, unsigned int* value);
    auto query = reinterpret_cast<QueryInteger>(SDL_GL_GetProcAddress("glXQueryCurrentRendererIntegerMESA"));
    unsigned int value = 0;
    if (query && query(kRendererVendorId, &value))
        vendorId = value;
    if (query && query(kRendererDeviceId, &value))
        deviceId = value;
}

// Every GL call of the device goes through this, so the counters show what
// reached GL.
#define GLCALL(call) (CountGl(), call)

constexpr int32_t kRenderStateCount = static_cast<int32_t>(osGpuRenderState::Count);
constexpr int32_t kSamplerStateCount = static_cast<int32_t>(osGpuSamplerState::Count);

int32_t RS(osGpuRenderState s)
{
    return static_cast<int32_t>(s);
}

int32_t SS(osGpuSamplerState s)
{
    return static_cast<int32_t>(s);
}

const char* kGammaVertex = R"(#version 450 core
out gl_PerVertex { vec4 gl_Position; };
void main()
{
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* kGammaPixel = R"(#version 450 core
layout(binding = 0) uniform sampler2D frame;
layout(binding = 1) uniform sampler2D ramp;
layout(location = 0) out vec4 colour;
void main()
{
    vec4 c = texelFetch(frame, ivec2(gl_FragCoord.xy), 0);
    ivec3 i = ivec3(clamp(c.rgb * 255.0 + 0.5, 0.0, 255.0));
    colour = vec4(texelFetch(ramp, ivec2(i.r, 0), 0).r, texelFetch(ramp, ivec2(i.g, 0), 0).g,
                  texelFetch(ramp, ivec2(i.b, 0), 0).b, c.a);
}
)";

} // namespace

const char* osGpuDevice::VertexEpilogue()
{
    return R"(
layout(std140, binding = 2) uniform osGpuDrawBlock { vec4 osGpuHalfPixel; vec4 osGpuAlphaState; };
// Pixel centres lie on integer coordinates, as the original hardware had them.
void osGpuVertexEpilogue() { gl_Position.xy += osGpuHalfPixel.xy * gl_Position.w; }
)";
}

const char* osGpuDevice::PixelEpilogue()
{
    return R"(
layout(std140, binding = 2) uniform osGpuDrawBlock { vec4 osGpuHalfPixel; vec4 osGpuAlphaState; };
// The alpha test: comparison osGpuAlphaState.x (0 off, 1..8), reference .y (0..255).
void osGpuAlphaTest(float alpha)
{
    int f = int(osGpuAlphaState.x);
    if (f == 0 || f == 8) return;
    float a = floor(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);
    float r = osGpuAlphaState.y;
    bool pass = (f == 2 && a < r) || (f == 3 && a == r) || (f == 4 && a <= r) || (f == 5 && a > r) ||
                (f == 6 && a != r) || (f == 7 && a >= r);
    if (!pass) discard;
}
)";
}

int32_t osGpuDevice::AttribLocation(int32_t usage, int32_t usageIndex)
{
    // One layout for the device's declarations and every compiled program.
    return osHlslAttribLocation(usage, usageIndex);
}

// ------------------------------------------------------------ construction

void osGpuOverrideAdapterIds(bool enabled, uint32_t vendorId, uint32_t deviceId)
{
    Override() = {enabled, vendorId, deviceId};
}

osGpuDevice* osGpuDevice::Create(void* sdlWindow, int32_t width, int32_t height, std::string& error)
{
    auto* device = new osGpuDevice;
    std::string windowError;
    if (sdlWindow)
        device->m_context = osGpuContext::CreateForWindow(sdlWindow, windowError);
    if (!device->m_context)
        device->m_context = osGpuContext::CreateHeadless(error);
    if (!device->m_context) {
        if (!windowError.empty())
            error = windowError + "; " + error;
        delete device;
        return nullptr;
    }
    if (!device->Setup(width, height, error)) {
        delete device;
        return nullptr;
    }
    return device;
}

bool osGpuDevice::Setup(int32_t width, int32_t height, std::string& error)
{
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major < 4 || (major == 4 && minor < 5)) {
        error = "GL 4.5 core is not available";
        return false;
    }
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    m_driverName = version ? version : "";
    m_description = renderer ? renderer : "";
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    GLint maxBlock = 0;
    glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &maxBlock);
    m_caps.vertexShaderMajor = 3;
    m_caps.vertexShaderMinor = 0;
    m_caps.pixelShaderMajor = 3;
    m_caps.pixelShaderMinor = 0;
    m_vertexConstantCount = std::min(256, maxBlock / 16);
    m_pixelConstantCount = std::min(224, maxBlock / 16);
    m_caps.maxVertexShaderConstants = m_vertexConstantCount;
    m_caps.hardwareTransformAndLight = true;
    m_caps.maxTextureSize = maxTexture;
    QueryAdapterIds(m_context->HasWindow(), m_caps.vendorId, m_caps.deviceId);

    GLCALL(glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE));
    GLCALL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    GLCALL(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    GLCALL(glCreateProgramPipelines(1, &m_pipeline));
    GLCALL(glBindProgramPipeline(m_pipeline));
    GLCALL(glCreateSamplers(osGpuSamplerCount, m_samplers));
    for (int32_t i = 0; i < osGpuSamplerCount; ++i)
        GLCALL(glBindSampler(i, m_samplers[i]));
    m_vertexConstants.assign(static_cast<size_t>(m_vertexConstantCount) * 4, 0.0f);
    m_pixelConstants.assign(static_cast<size_t>(m_pixelConstantCount) * 4, 0.0f);
    GLCALL(glCreateBuffers(1, &m_vertexBlock));
    GLCALL(glCreateBuffers(1, &m_pixelBlock));
    GLCALL(glCreateBuffers(1, &m_drawBlock));
    GLCALL(glCreateBuffers(1, &m_upBuffer));
    GLCALL(glNamedBufferData(m_vertexBlock, m_vertexConstantCount * 16, m_vertexConstants.data(), GL_DYNAMIC_DRAW));
    GLCALL(glNamedBufferData(m_pixelBlock, m_pixelConstantCount * 16, m_pixelConstants.data(), GL_DYNAMIC_DRAW));
    GLCALL(glNamedBufferData(m_drawBlock, sizeof(m_drawBlockData), m_drawBlockData, GL_DYNAMIC_DRAW));
    GLCALL(glBindBufferBase(GL_UNIFORM_BUFFER, 0, m_vertexBlock));
    GLCALL(glBindBufferBase(GL_UNIFORM_BUFFER, 1, m_pixelBlock));
    GLCALL(glBindBufferBase(GL_UNIFORM_BUFFER, 2, m_drawBlock));
    GLCALL(glCreateVertexArrays(1, &m_emptyVao));
    GLCALL(glCreateFramebuffers(1, &m_drawFbo));
    GLCALL(glCreateFramebuffers(1, &m_readFbo));
    GLCALL(glCreateFramebuffers(1, &m_displayFbo));
    GLCALL(glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo));

    // The gamma pass: a plain linked program (not part of the pipeline).
    GLuint vs = GLCALL(glCreateShader(GL_VERTEX_SHADER));
    GLuint fs = GLCALL(glCreateShader(GL_FRAGMENT_SHADER));
    GLCALL(glShaderSource(vs, 1, &kGammaVertex, nullptr));
    GLCALL(glShaderSource(fs, 1, &kGammaPixel, nullptr));
    GLCALL(glCompileShader(vs));
    GLCALL(glCompileShader(fs));
    m_gammaProgram = GLCALL(glCreateProgram());
    GLCALL(glAttachShader(m_gammaProgram, vs));
    GLCALL(glAttachShader(m_gammaProgram, fs));
    GLCALL(glLinkProgram(m_gammaProgram));
    GLCALL(glDeleteShader(vs));
    GLCALL(glDeleteShader(fs));
    GLint linked = 0;
    GLCALL(glGetProgramiv(m_gammaProgram, GL_LINK_STATUS, &linked));
    if (!linked) {
        error = "the gamma program does not link";
        return false;
    }
    GLCALL(glCreateTextures(GL_TEXTURE_2D, 1, &m_gammaTexture));
    GLCALL(glTextureStorage2D(m_gammaTexture, 1, GL_RGBA8, 256, 1));
    uint16_t identity[256];
    for (int32_t i = 0; i < 256; ++i)
        identity[i] = static_cast<uint16_t>(i * 255);
    SetGammaRamp(identity, identity, identity);

    if (!MakeBackBuffers(width, height)) {
        error = "the back buffer cannot be made";
        return false;
    }
    ResetStates();
    InvalidateGl();
    return glGetError() == GL_NO_ERROR;
}

osGpuDevice::~osGpuDevice()
{
    if (!m_context)
        return;
    Use();
    DropBackBuffers();
    DropNextBuffers();
    GLuint buffers[] = {m_vertexBlock, m_pixelBlock, m_drawBlock, m_upBuffer};
    glDeleteBuffers(4, buffers);
    glDeleteSamplers(osGpuSamplerCount, m_samplers);
    glDeleteProgramPipelines(1, &m_pipeline);
    glDeleteVertexArrays(1, &m_emptyVao);
    GLuint fbos[] = {m_drawFbo, m_readFbo, m_displayFbo};
    glDeleteFramebuffers(3, fbos);
    glDeleteProgram(m_gammaProgram);
    glDeleteTextures(1, &m_gammaTexture);
    delete m_context;
}

void osGpuDevice::Use() const
{
    if (m_context)
        m_context->MakeCurrent();
}

bool osGpuDevice::HasWindow() const
{
    return m_context && m_context->HasWindow();
}

// A colour back buffer of the size, black, as a fresh swap chain shows.
uint32_t osGpuDevice::MakeColourBuffer(int32_t width, int32_t height)
{
    GLuint name = 0;
    GLCALL(glCreateTextures(GL_TEXTURE_2D, 1, &name));
    GLCALL(glTextureStorage2D(name, 1, GL_RGBA8, width, height));
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    GLCALL(glClearTexImage(name, 0, GL_RGBA, GL_FLOAT, black));
    return name;
}

uint32_t osGpuDevice::MakeDepthBuffer(int32_t width, int32_t height)
{
    GLuint name = 0;
    GLCALL(glCreateRenderbuffers(1, &name));
    GLCALL(glNamedRenderbufferStorage(name, GL_DEPTH24_STENCIL8, width, height));
    return name;
}

bool osGpuDevice::MakeBackBuffers(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || width > m_caps.maxTextureSize || height > m_caps.maxTextureSize)
        return false;
    DropBackBuffers();
    m_backWidth = width;
    m_backHeight = height;
    if (m_nextWidth != width || m_nextHeight != height)
        DropNextBuffers();
    m_backTexture = m_nextBack ? m_nextBack : MakeColourBuffer(width, height);
    m_frontTexture = m_nextFront ? m_nextFront : MakeColourBuffer(width, height);
    m_defaultDepth = m_nextDepth ? m_nextDepth : MakeDepthBuffer(width, height);
    m_nextBack = m_nextFront = m_nextDepth = 0;
    m_nextWidth = m_nextHeight = 0;
    m_glColorName = ~0u;
    m_glDepthName = ~0u;
    return true;
}

bool osGpuDevice::PrepareBackBuffers(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || width > m_caps.maxTextureSize || height > m_caps.maxTextureSize ||
        (width == m_backWidth && height == m_backHeight))
        return true;
    Use();
    if (m_nextWidth != width || m_nextHeight != height) {
        DropNextBuffers();
        m_nextWidth = width;
        m_nextHeight = height;
    }
    if (!m_nextBack)
        m_nextBack = MakeColourBuffer(width, height);
    else if (!m_nextFront)
        m_nextFront = MakeColourBuffer(width, height);
    else if (!m_nextDepth)
        m_nextDepth = MakeDepthBuffer(width, height);
    return m_nextBack && m_nextFront && m_nextDepth;
}

void osGpuDevice::DropNextBuffers()
{
    if (m_nextBack)
        GLCALL(glDeleteTextures(1, &m_nextBack));
    if (m_nextFront)
        GLCALL(glDeleteTextures(1, &m_nextFront));
    if (m_nextDepth)
        GLCALL(glDeleteRenderbuffers(1, &m_nextDepth));
    m_nextBack = m_nextFront = m_nextDepth = 0;
    m_nextWidth = m_nextHeight = 0;
}

void osGpuDevice::DropBackBuffers()
{
    if (m_backTexture)
        GLCALL(glDeleteTextures(1, &m_backTexture));
    if (m_frontTexture)
        GLCALL(glDeleteTextures(1, &m_frontTexture));
    if (m_defaultDepth)
        GLCALL(glDeleteRenderbuffers(1, &m_defaultDepth));
    if (m_displayTexture)
        GLCALL(glDeleteTextures(1, &m_displayTexture));
    m_backTexture = m_frontTexture = m_defaultDepth = m_displayTexture = 0;
    m_displayWidth = m_displayHeight = 0;
}

void osGpuDevice::ResetStates()
{
    uint32_t* rs = m_renderStates;
    std::fill(rs, rs + kRenderStateCount, 0u);
    rs[RS(osGpuRenderState::ZEnable)] = 1;
    rs[RS(osGpuRenderState::FillMode)] = osGpuValue::FillSolid;
    rs[RS(osGpuRenderState::ZWriteEnable)] = 1;
    rs[RS(osGpuRenderState::SrcBlend)] = osGpuValue::BlendOne;
    rs[RS(osGpuRenderState::DestBlend)] = osGpuValue::BlendZero;
    rs[RS(osGpuRenderState::CullMode)] = osGpuValue::CullCounterClockwise;
    rs[RS(osGpuRenderState::ZFunc)] = osGpuValue::CompareLessEqual;
    rs[RS(osGpuRenderState::AlphaFunc)] = osGpuValue::CompareAlways;
    rs[RS(osGpuRenderState::StencilFail)] = osGpuValue::StencilKeep;
    rs[RS(osGpuRenderState::StencilZFail)] = osGpuValue::StencilKeep;
    rs[RS(osGpuRenderState::StencilPass)] = osGpuValue::StencilKeep;
    rs[RS(osGpuRenderState::StencilFunc)] = osGpuValue::CompareAlways;
    rs[RS(osGpuRenderState::StencilMask)] = 0xFFFFFFFFu;
    rs[RS(osGpuRenderState::StencilWriteMask)] = 0xFFFFFFFFu;
    rs[RS(osGpuRenderState::CCWStencilFail)] = osGpuValue::StencilKeep;
    rs[RS(osGpuRenderState::CCWStencilZFail)] = osGpuValue::StencilKeep;
    rs[RS(osGpuRenderState::CCWStencilPass)] = osGpuValue::StencilKeep;
    rs[RS(osGpuRenderState::CCWStencilFunc)] = osGpuValue::CompareAlways;
    rs[RS(osGpuRenderState::ColorWriteEnable)] = 0xF;
    rs[RS(osGpuRenderState::BlendOp)] = osGpuValue::BlendOpAdd;
    rs[RS(osGpuRenderState::BlendFactor)] = 0xFFFFFFFFu;
    rs[RS(osGpuRenderState::Lighting)] = 1;
    rs[RS(osGpuRenderState::TextureFactor)] = 0xFFFFFFFFu;
    rs[RS(osGpuRenderState::ColorVertex)] = 1;
    for (int32_t s = 0; s < osGpuSamplerCount; ++s) {
        uint32_t* ss = m_samplerStates[s];
        std::fill(ss, ss + kSamplerStateCount, 0u);
        ss[SS(osGpuSamplerState::AddressU)] = osGpuValue::AddressWrap;
        ss[SS(osGpuSamplerState::AddressV)] = osGpuValue::AddressWrap;
        ss[SS(osGpuSamplerState::AddressW)] = osGpuValue::AddressWrap;
        ss[SS(osGpuSamplerState::MagFilter)] = osGpuValue::FilterPoint;
        ss[SS(osGpuSamplerState::MinFilter)] = osGpuValue::FilterPoint;
        ss[SS(osGpuSamplerState::MipFilter)] = osGpuValue::FilterNone;
        ss[SS(osGpuSamplerState::MaxAnisotropy)] = 1;
    }
    std::memset(m_stageStates, 0, sizeof(m_stageStates));
    m_softwareVertexProcessing = false;
    std::fill(m_textures, m_textures + osGpuSamplerCount, nullptr);
    std::fill(m_streams, m_streams + osGpuStreamCount, Stream{nullptr, 0, 0});
    m_indices = nullptr;
    m_decl = nullptr;
    m_vertexProgram = nullptr;
    m_pixelProgram = nullptr;
    m_target = nullptr;
    m_targetFace = 0;
    m_depth = nullptr;
    m_viewport[0] = 0;
    m_viewport[1] = 0;
    m_viewport[2] = m_backWidth;
    m_viewport[3] = m_backHeight;
    m_viewportZ[0] = 0.0f;
    m_viewportZ[1] = 1.0f;
}

void osGpuDevice::InvalidateGl()
{
    m_gl.valid = false;
    m_gl.vao = ~0u;
    m_gl.vertexProgram = ~0u;
    m_gl.pixelProgram = ~0u;
    m_drawBlockValid = false;
    m_glColorName = ~0u;
    m_glDepthName = ~0u;
}

bool osGpuDevice::Reset(int32_t width, int32_t height)
{
    Use();
    if (!MakeBackBuffers(width, height))
        return false;
    ResetStates();
    InvalidateGl();
    GLCALL(glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo));
    return true;
}

// ------------------------------------------------------------------ format

bool osGpuDevice::CheckFormat(uint32_t usage, osGpuResourceType type, osGpuFormat format) const
{
    int32_t f = static_cast<int32_t>(format);
    if (f <= 0 || f >= static_cast<int32_t>(osGpuFormat::Count) || m_denied[f])
        return false;
    if (usage & osGpuUsage::DepthStencil)
        return osGpuIsDepthFormat(format) && type == osGpuResourceType::Surface;
    if (osGpuIsDepthFormat(format))
        return false;
    if (usage & osGpuUsage::RenderTarget) {
        // What GL can render into; packed 24-bit and block formats cannot be
        // targets, as on the hardware of the time.
        if (format == osGpuFormat::R8G8B8 || osGpuIsCompressed(format) || format == osGpuFormat::L16 ||
            format == osGpuFormat::L8)
            return false;
    }
    // GL keeps the block formats in 2D layers only: a compressed volume
    // cannot be made, so the callers' fallback chains must move on.
    if (type == osGpuResourceType::VolumeTexture && osGpuIsCompressed(format))
        return false;
    return osGpuGlFormatOf(format) != nullptr;
}

void osGpuDevice::DenyFormat(osGpuFormat format, bool denied)
{
    int32_t f = static_cast<int32_t>(format);
    if (f > 0 && f < static_cast<int32_t>(osGpuFormat::Count))
        m_denied[f] = denied;
}

osGpuDisplayMode osGpuDevice::CurrentDisplayMode() const
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0)
            return {mode.w, mode.h, mode.refresh_rate, osGpuFormat::X8R8G8B8};
    }
    return {std::max(m_backWidth, 1024), std::max(m_backHeight, 768), 60, osGpuFormat::X8R8G8B8};
}

std::vector<osGpuDisplayMode> osGpuDevice::DisplayModes(osGpuFormat format) const
{
    std::vector<osGpuDisplayMode> modes;
    if (format != osGpuFormat::X8R8G8B8)
        return modes;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        int32_t n = SDL_GetNumDisplayModes(0);
        for (int32_t i = 0; i < n; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, i, &mode) == 0 && SDL_BITSPERPIXEL(mode.format) >= 24)
                modes.push_back({mode.w, mode.h, mode.refresh_rate, osGpuFormat::X8R8G8B8});
        }
    }
    if (modes.empty()) {
        static const int32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}};
        for (const auto& s : sizes)
            modes.push_back({s[0], s[1], 60, osGpuFormat::X8R8G8B8});
    }
    return modes;
}

// --------------------------------------------------------------- resources

osGpuTexture* osGpuDevice::CreateTexture(osGpuResourceType type, int32_t width, int32_t height, int32_t depth,
                                         int32_t levels, osGpuFormat format, uint32_t usage)
{
    if (type != osGpuResourceType::Texture && type != osGpuResourceType::CubeTexture &&
        type != osGpuResourceType::VolumeTexture)
        return nullptr;
    const osGpuGlFormat* gl = osGpuGlFormatOf(format);
    if (type == osGpuResourceType::CubeTexture)
        height = width;
    if (type != osGpuResourceType::VolumeTexture)
        depth = 1;
    if (!gl || !CheckFormat(usage & ~osGpuUsage::AutoGenMips, type, format) || width <= 0 || height <= 0 ||
        depth <= 0 || width > m_caps.maxTextureSize || height > m_caps.maxTextureSize ||
        depth > m_caps.maxTextureSize || levels < 0)
        return nullptr;
    int32_t full = 1;
    for (int32_t size = std::max(width, std::max(height, depth)); size > 1; size >>= 1)
        ++full;
    if (levels == 0 || levels > full)
        levels = full;
    Use();
    GLenum target = type == osGpuResourceType::CubeTexture     ? GL_TEXTURE_CUBE_MAP
                    : type == osGpuResourceType::VolumeTexture ? GL_TEXTURE_3D
                                                               : GL_TEXTURE_2D;
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    GLCALL(glCreateTextures(target, 1, &name));
    if (type == osGpuResourceType::VolumeTexture)
        GLCALL(glTextureStorage3D(name, levels, gl->internalFormat, width, height, depth));
    else
        GLCALL(glTextureStorage2D(name, levels, gl->internalFormat, width, height));
    GLCALL(glTextureParameteriv(name, GL_TEXTURE_SWIZZLE_RGBA, gl->swizzle));
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name);
        return nullptr;
    }
    auto* t = new osGpuTexture;
    t->m_device = this;
    t->m_name = name;
    t->m_target = target;
    t->m_type = type;
    t->m_format = format;
    t->m_usage = usage;
    t->m_width = width;
    t->m_height = height;
    t->m_depth = depth;
    t->m_levels = levels;
    t->m_written.assign(static_cast<size_t>(levels) * t->FaceCount(), 0);
    return t;
}

osGpuBuffer* osGpuDevice::CreateVertexBuffer(int32_t bytes, uint32_t usage)
{
    // A quarter of a gigabyte is far beyond any buffer the game makes.
    if (bytes <= 0 || bytes > (1 << 28))
        return nullptr;
    Use();
    auto* b = new osGpuBuffer;
    b->m_device = this;
    b->m_usage = usage;
    b->m_bytes.assign(bytes, 0);
    GLCALL(glCreateBuffers(1, &b->m_name));
    GLCALL(glNamedBufferData(b->m_name, bytes, b->m_bytes.data(),
                             (usage & osGpuUsage::Dynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW));
    return b;
}

osGpuBuffer* osGpuDevice::CreateIndexBuffer(int32_t bytes, uint32_t usage, bool index32)
{
    osGpuBuffer* b = CreateVertexBuffer(bytes, usage);
    if (b) {
        b->m_index = true;
        b->m_index32 = index32;
    }
    return b;
}

osGpuBuffer* osGpuDevice::RecreateBuffer(osGpuBuffer* old, uint32_t usage)
{
    if (!old)
        return nullptr;
    osGpuBuffer* b = CreateVertexBuffer(old->Size(), usage);
    if (!b)
        return nullptr;
    b->m_index = old->m_index;
    b->m_index32 = old->m_index32;
    b->m_bytes = old->m_bytes;
    GLCALL(glNamedBufferSubData(b->m_name, 0, b->Size(), b->m_bytes.data()));
    delete old;
    return b;
}

osGpuDecl* osGpuDevice::CreateVertexDeclaration(const osGpuVertexElement* elements, int32_t count)
{
    if (!elements || count < 0)
        return nullptr;
    Use();
    auto* d = new osGpuDecl;
    d->m_device = this;
    GLCALL(glCreateVertexArrays(1, &d->m_vao));
    for (int32_t i = 0; i < count && elements[i].stream != osGpuElementEndStream; ++i) {
        const osGpuVertexElement& e = elements[i];
        if (e.stream < 0 || e.stream >= osGpuStreamCount || e.offset < 0) {
            delete d;
            return nullptr;
        }
        d->m_elements.push_back(e);
        int32_t location = AttribLocation(e.usage, e.usageIndex);
        if (location < 0 || e.type == osGpuElementUnusedType)
            continue;
        GLint size = 4;
        GLenum type = GL_FLOAT;
        GLboolean normalized = GL_FALSE;
        switch (e.type) {
        case 0: size = 1; break;
        case 1: size = 2; break;
        case 2: size = 3; break;
        case 3: size = 4; break;
        case 4: size = GL_BGRA; type = GL_UNSIGNED_BYTE; normalized = GL_TRUE; break;
        case 5: type = GL_UNSIGNED_BYTE; break;
        case 6: size = 2; type = GL_SHORT; break;
        case 7: type = GL_SHORT; break;
        case 8: type = GL_UNSIGNED_BYTE; normalized = GL_TRUE; break;
        case 9: size = 2; type = GL_SHORT; normalized = GL_TRUE; break;
        case 10: type = GL_SHORT; normalized = GL_TRUE; break;
        case 11: size = 2; type = GL_UNSIGNED_SHORT; normalized = GL_TRUE; break;
        case 12: type = GL_UNSIGNED_SHORT; normalized = GL_TRUE; break;
        case 13: type = GL_UNSIGNED_INT_2_10_10_10_REV; break;
        case 14: type = GL_INT_2_10_10_10_REV; normalized = GL_TRUE; break;
        case 15: size = 2; type = GL_HALF_FLOAT; break;
        case 16: type = GL_HALF_FLOAT; break;
        default: continue;
        }
        GLCALL(glEnableVertexArrayAttrib(d->m_vao, location));
        GLCALL(glVertexArrayAttribFormat(d->m_vao, location, size, type, normalized, e.offset));
        GLCALL(glVertexArrayAttribBinding(d->m_vao, location, e.stream));
        d->m_streamMask |= 1u << e.stream;
    }
    return d;
}

osGpuDepthSurface* osGpuDevice::CreateDepthSurface(int32_t width, int32_t height, osGpuFormat format, bool)
{
    if (!CheckFormat(osGpuUsage::DepthStencil, osGpuResourceType::Surface, format) || width <= 0 || height <= 0 ||
        width > m_caps.maxTextureSize || height > m_caps.maxTextureSize)
        return nullptr;
    Use();
    GLenum internal = format == osGpuFormat::D32   ? GL_DEPTH_COMPONENT32F
                      : format == osGpuFormat::D16 ? GL_DEPTH_COMPONENT16
                                                   : GL_DEPTH24_STENCIL8;
    auto* s = new osGpuDepthSurface;
    s->m_device = this;
    s->m_width = width;
    s->m_height = height;
    s->m_format = format;
    GLCALL(glCreateRenderbuffers(1, &s->m_name));
    GLCALL(glNamedRenderbufferStorage(s->m_name, internal, width, height));
    return s;
}

osGpuQuery* osGpuDevice::CreateQuery()
{
    Use();
    auto* q = new osGpuQuery;
    q->m_device = this;
    GLCALL(glCreateQueries(GL_SAMPLES_PASSED, 1, &q->m_name));
    return q;
}

osGpuProgram* osGpuDevice::CreateProgram(osGpuStage stage, const std::string& source, std::string* log)
{
    Use();
    const char* text = source.c_str();
    GLuint name = GLCALL(glCreateShaderProgramv(stage == osGpuStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER,
                                                1, &text));
    GLint linked = 0;
    GLCALL(glGetProgramiv(name, GL_LINK_STATUS, &linked));
    if (log) {
        GLint length = 0;
        GLCALL(glGetProgramiv(name, GL_INFO_LOG_LENGTH, &length));
        log->assign(static_cast<size_t>(std::max(length, 0)), '\0');
        if (length > 0)
            GLCALL(glGetProgramInfoLog(name, length, nullptr, log->data()));
    }
    if (!linked) {
        GLCALL(glDeleteProgram(name));
        return nullptr;
    }
    auto* p = new osGpuProgram;
    p->m_device = this;
    p->m_name = name;
    p->m_stage = stage;
    return p;
}

void osGpuDevice::ForgetTexture(osGpuTexture* texture)
{
    for (osGpuTexture*& t : m_textures)
        if (t == texture)
            t = nullptr;
    if (m_target == texture) {
        m_target = nullptr;
        m_glColorName = ~0u;
    }
    for (int32_t i = 0; i < osGpuSamplerCount; ++i)
        if (texture && m_gl.textures[i] == texture->m_name)
            m_gl.textures[i] = ~0u;
    if (texture && m_glColorName == texture->m_name)
        m_glColorName = ~0u;
}

void osGpuDevice::ForgetBuffer(osGpuBuffer* buffer)
{
    for (Stream& s : m_streams)
        if (s.buffer == buffer)
            s = Stream{nullptr, 0, 0};
    if (m_indices == buffer)
        m_indices = nullptr;
    // Vertex arrays may still name the GL buffer; GL keeps it alive for
    // them, and a later binding replaces it.
}

void osGpuDevice::ForgetDecl(osGpuDecl* decl)
{
    if (m_decl == decl)
        m_decl = nullptr;
    if (decl && m_gl.vao == decl->m_vao)
        m_gl.vao = ~0u;
}

void osGpuDevice::ForgetDepthSurface(osGpuDepthSurface* surface)
{
    if (m_depth == surface) {
        m_depth = nullptr;
        m_glDepthName = ~0u;
    }
    if (surface && m_glDepthName == surface->m_name)
        m_glDepthName = ~0u;
}

void osGpuDevice::ForgetProgram(osGpuProgram* program)
{
    if (m_vertexProgram == program)
        m_vertexProgram = nullptr;
    if (m_pixelProgram == program)
        m_pixelProgram = nullptr;
    if (program && m_gl.vertexProgram == program->m_name)
        m_gl.vertexProgram = ~0u;
    if (program && m_gl.pixelProgram == program->m_name)
        m_gl.pixelProgram = ~0u;
}

// ------------------------------------------------------------------ states

void osGpuDevice::SetRenderState(osGpuRenderState state, uint32_t value)
{
    int32_t i = RS(state);
    if (i < 0 || i >= kRenderStateCount)
        return;
    ++m_counters.stateCalls;
    m_renderStates[i] = value;
}

uint32_t osGpuDevice::GetRenderState(osGpuRenderState state) const
{
    int32_t i = RS(state);
    return i >= 0 && i < kRenderStateCount ? m_renderStates[i] : 0;
}

void osGpuDevice::SetSamplerState(int32_t sampler, osGpuSamplerState state, uint32_t value)
{
    int32_t i = SS(state);
    if (sampler < 0 || sampler >= osGpuSamplerCount || i < 0 || i >= kSamplerStateCount)
        return;
    ++m_counters.stateCalls;
    m_samplerStates[sampler][i] = value;
}

uint32_t osGpuDevice::GetSamplerState(int32_t sampler, osGpuSamplerState state) const
{
    int32_t i = SS(state);
    if (sampler < 0 || sampler >= osGpuSamplerCount || i < 0 || i >= kSamplerStateCount)
        return 0;
    return m_samplerStates[sampler][i];
}

void osGpuDevice::SetTextureStageState(int32_t stage, int32_t type, uint32_t value)
{
    if (stage < 0 || stage >= osGpuTextureStageCount || type < 0 || type >= osGpuTextureStageStateCount)
        return;
    ++m_counters.stateCalls;
    m_stageStates[stage][type] = value;
}

uint32_t osGpuDevice::GetTextureStageState(int32_t stage, int32_t type) const
{
    if (stage < 0 || stage >= osGpuTextureStageCount || type < 0 || type >= osGpuTextureStageStateCount)
        return 0;
    return m_stageStates[stage][type];
}

void osGpuDevice::SetSoftwareVertexProcessing(bool on)
{
    ++m_counters.stateCalls;
    m_softwareVertexProcessing = on;
}

void osGpuDevice::SetTexture(int32_t sampler, osGpuTexture* texture)
{
    if (sampler < 0 || sampler >= osGpuSamplerCount)
        return;
    ++m_counters.textureCalls;
    m_textures[sampler] = texture;
}

void osGpuDevice::SetStreamSource(int32_t stream, osGpuBuffer* buffer, int32_t offset, int32_t stride)
{
    if (stream < 0 || stream >= osGpuStreamCount)
        return;
    ++m_counters.streamCalls;
    m_streams[stream] = Stream{buffer, offset, stride};
}

void osGpuDevice::SetIndices(osGpuBuffer* buffer)
{
    ++m_counters.streamCalls;
    m_indices = buffer;
}

void osGpuDevice::SetVertexDeclaration(osGpuDecl* decl)
{
    ++m_counters.streamCalls;
    m_decl = decl;
}

void osGpuDevice::SetVertexProgram(osGpuProgram* program)
{
    m_vertexProgram = program;
}

void osGpuDevice::SetPixelProgram(osGpuProgram* program)
{
    m_pixelProgram = program;
}

namespace {

void CopyConstants(std::vector<float>& store, int32_t registers, int32_t dirty[2], int32_t first, const void* data,
                   int32_t count)
{
    if (!data || first < 0 || count <= 0 || first >= registers)
        return;
    count = std::min(count, registers - first);
    std::memcpy(store.data() + static_cast<size_t>(first) * 4, data, static_cast<size_t>(count) * 16);
    if (dirty[1] <= dirty[0]) {
        dirty[0] = first;
        dirty[1] = first + count;
    } else {
        dirty[0] = std::min(dirty[0], first);
        dirty[1] = std::max(dirty[1], first + count);
    }
}

} // namespace

void osGpuDevice::SetVertexConstants(int32_t first, const void* data, int32_t count)
{
    CopyConstants(m_vertexConstants, m_vertexConstantCount, m_vertexDirty, first, data, count);
}

void osGpuDevice::SetPixelConstants(int32_t first, const void* data, int32_t count)
{
    CopyConstants(m_pixelConstants, m_pixelConstantCount, m_pixelDirty, first, data, count);
}

void osGpuDevice::SetRenderTarget(osGpuTexture* texture, int32_t face)
{
    m_target = texture;
    m_targetFace = face;
}

void osGpuDevice::SetDepthStencil(osGpuDepthSurface* surface)
{
    m_depth = surface;
}

void osGpuDevice::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float minZ, float maxZ)
{
    m_viewport[0] = x;
    m_viewport[1] = y;
    m_viewport[2] = width;
    m_viewport[3] = height;
    m_viewportZ[0] = minZ;
    m_viewportZ[1] = maxZ;
}

