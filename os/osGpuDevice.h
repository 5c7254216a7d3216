// The graphics device that stands in for the original 3D interface: OpenGL
// 4.5 core, on a window's GL context or, without a window, on EGL's
// surfaceless platform. It draws into its own framebuffers with a top-left
// origin and a 0..1 depth range, keeps render and sampler states in the
// shader files' terms and translates them to GL when a draw needs them, and
// sends GL only what differs from what GL already has. Used by the engine's
// video device (engine/render/D3D9Video) and its resources.
#pragma once

#include "os/osGpuResources.h"
#include "os/osGpuTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class osGpuContext;

// Makes every device made from now on report these PCI ids as its adapter's
// in place of what the driver says (tests of the start-up's old-card rule);
// `enabled` false asks the driver again.
void osGpuOverrideAdapterIds(bool enabled, uint32_t vendorId, uint32_t deviceId);

class osGpuDevice {
public:
    // Makes the device with a back buffer of width x height. `sdlWindow` is
    // an SDL_Window made for GL; null (or a window GL cannot use) gives a
    // device without a window. Null with `error` filled when no GL 4.5 core
    // context can be had.
    static osGpuDevice* Create(void* sdlWindow, int32_t width, int32_t height, std::string& error);
    ~osGpuDevice();
    osGpuDevice(const osGpuDevice&) = delete;
    osGpuDevice& operator=(const osGpuDevice&) = delete;

    const osGpuCaps& Caps() const { return m_caps; }
    const std::string& DriverName() const { return m_driverName; }
    const std::string& Description() const { return m_description; }
    bool HasWindow() const;

    // The display: the desktop mode when a window system is up, else a
    // fixed list of common sizes.
    osGpuDisplayMode CurrentDisplayMode() const;
    std::vector<osGpuDisplayMode> DisplayModes(osGpuFormat format) const;

    // Whether `format` can be made as `type` with `usage`.
    bool CheckFormat(uint32_t usage, osGpuResourceType type, osGpuFormat format) const;
    // Tests: pretend the hardware lacks a format.
    void DenyFormat(osGpuFormat format, bool denied);

    // New back buffer size; every state back to its default and every
    // binding dropped. Resources survive.
    bool Reset(int32_t width, int32_t height);
    // Makes one of the back buffers of a coming Reset to this size ahead,
    // one a call, so that no single frame finds the memory for them all;
    // true once all are made (at once for the size the device has). Reset
    // takes them.
    bool PrepareBackBuffers(int32_t width, int32_t height);
    int32_t BackBufferWidth() const { return m_backWidth; }
    int32_t BackBufferHeight() const { return m_backHeight; }
    osGpuFormat BackBufferFormat() const { return osGpuFormat::A8R8G8B8; }
    osGpuFormat DepthStencilFormat() const { return osGpuFormat::D24S8; }

    // Resources; null on failure.
    osGpuTexture* CreateTexture(osGpuResourceType type, int32_t width, int32_t height, int32_t depth, int32_t levels,
                                osGpuFormat format, uint32_t usage);
    osGpuBuffer* CreateVertexBuffer(int32_t bytes, uint32_t usage);
    osGpuBuffer* CreateIndexBuffer(int32_t bytes, uint32_t usage, bool index32);
    // Elements up to the one with stream 255 (or `count`, whichever first).
    osGpuDecl* CreateVertexDeclaration(const osGpuVertexElement* elements, int32_t count);
    osGpuDepthSurface* CreateDepthSurface(int32_t width, int32_t height, osGpuFormat format, bool discard);
    osGpuQuery* CreateQuery();
    // A separable program of one stage from GLSL 4.50 source; the compile
    // and link log goes to `log` when given.
    osGpuProgram* CreateProgram(osGpuStage stage, const std::string& source, std::string* log);
    // A new buffer of the same size with `usage`, holding a copy of `old`'s
    // contents; the old one is deleted.
    osGpuBuffer* RecreateBuffer(osGpuBuffer* old, uint32_t usage);

    // States, kept until a draw or clear needs them.
    void SetRenderState(osGpuRenderState state, uint32_t value);
    uint32_t GetRenderState(osGpuRenderState state) const;
    void SetSamplerState(int32_t sampler, osGpuSamplerState state, uint32_t value);
    uint32_t GetSamplerState(int32_t sampler, osGpuSamplerState state) const;
    void SetTextureStageState(int32_t stage, int32_t type, uint32_t value);
    uint32_t GetTextureStageState(int32_t stage, int32_t type) const;
    void SetSoftwareVertexProcessing(bool on);
    bool GetSoftwareVertexProcessing() const { return m_softwareVertexProcessing; }

    void SetTexture(int32_t sampler, osGpuTexture* texture);
    void SetStreamSource(int32_t stream, osGpuBuffer* buffer, int32_t offset, int32_t stride);
    void SetIndices(osGpuBuffer* buffer);
    void SetVertexDeclaration(osGpuDecl* decl);
    void SetVertexProgram(osGpuProgram* program);
    void SetPixelProgram(osGpuProgram* program);
    osGpuProgram* GetVertexProgram() const { return m_vertexProgram; }
    osGpuProgram* GetPixelProgram() const { return m_pixelProgram; }
    // Copies `count` 16-byte registers from `data`; registers past the
    // stage's block are dropped.
    void SetVertexConstants(int32_t first, const void* data, int32_t count);
    void SetPixelConstants(int32_t first, const void* data, int32_t count);
    int32_t VertexConstantCount() const { return m_vertexConstantCount; }
    int32_t PixelConstantCount() const { return m_pixelConstantCount; }

    // Null: the back buffer. `face` picks a cube face.
    void SetRenderTarget(osGpuTexture* texture, int32_t face);
    // Null: the default depth-stencil surface.
    void SetDepthStencil(osGpuDepthSurface* surface);
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float minZ, float maxZ);

    void BeginScene() {}
    void EndScene() {}
    // Clears the viewport's area of the current targets.
    void Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil);
    void DrawPrimitive(osGpuPrimitive type, int32_t startVertex, int32_t primitiveCount);
    void DrawIndexedPrimitive(osGpuPrimitive type, int32_t baseVertex, int32_t minIndex, int32_t vertexCount,
                              int32_t startIndex, int32_t primitiveCount);
    // Draws vertices from memory through stream 0; stream 0 is unbound after.
    void DrawPrimitiveUP(osGpuPrimitive type, int32_t primitiveCount, const void* vertices, int32_t stride);
    // Whether the bound states and programs can draw.
    bool Validate() const;
    // Waits until GL has carried out everything queued (tests read query
    // results after it).
    void Finish();

    // Shows the frame: the back buffer becomes the front buffer (what
    // screenshots read), the window, if any, gets it through the gamma
    // ramp, and the old front buffer is the next back buffer.
    void Present();
    void SetGammaRamp(const uint16_t red[256], const uint16_t green[256], const uint16_t blue[256]);
    const uint16_t* GammaRamp(int32_t channel) const { return m_gamma[channel]; }
    // Reads the rectangle of the front buffer as ARGB pixels, top row first;
    // pixels outside the picture read as 0.
    void ReadFrontBuffer(const osGpuRect& rect, std::vector<uint32_t>& argb);
    // The front buffer as the window shows it (through the gamma ramp).
    bool ReadDisplayImage(std::vector<uint32_t>& argb);

    const osGpuCounters& Counters() const { return m_counters; }

    // GLSL that programs made for this device append: the vertex stage calls
    // osGpuVertexEpilogue() after writing gl_Position (the half-pixel
    // placement of pixel centres on integer coordinates), the pixel stage
    // calls osGpuAlphaTest(alpha) (the alpha-test states).
    static const char* VertexEpilogue();
    static const char* PixelEpilogue();
    // Vertex attribute location of a usage and usage index, -1 for none.
    static int32_t AttribLocation(int32_t usage, int32_t usageIndex);

    // For the layer's own classes: makes this device's context current.
    void Use() const;
    void CountGl(int32_t n = 1) { m_counters.glCalls += n; }
    void ForgetTexture(osGpuTexture* texture);
    void ForgetBuffer(osGpuBuffer* buffer);
    void ForgetDecl(osGpuDecl* decl);
    void ForgetDepthSurface(osGpuDepthSurface* surface);
    void ForgetProgram(osGpuProgram* program);

private:
    osGpuDevice() = default;
    bool Setup(int32_t width, int32_t height, std::string& error);
    bool MakeBackBuffers(int32_t width, int32_t height);
    void DropBackBuffers();
    void DropNextBuffers();
    uint32_t MakeColourBuffer(int32_t width, int32_t height);
    uint32_t MakeDepthBuffer(int32_t width, int32_t height);
    void ResetStates();
    void InvalidateGl();
    void ApplyTarget();
    void ApplyViewport();
    void ApplyRasterStates();
    void ApplySamplers();
    void ApplyConstants();
    // Binds the programs and the declaration's streams; `upBuffer`, when not
    // 0, stands in for stream 0. False when the draw cannot run.
    bool ApplyProgramsAndInputs(uint32_t upBuffer, osGpuDecl* decl);
    // Sends every state a draw depends on.
    void PrepareDraw();
    void RunGammaPass(uint32_t targetFbo);
    void EnsureDisplayTexture();

    osGpuContext* m_context = nullptr;
    osGpuCaps m_caps;
    std::string m_driverName;
    std::string m_description;
    bool m_denied[static_cast<int32_t>(osGpuFormat::Count)] = {};
    osGpuCounters m_counters;

    // Back and front colour textures (swapped at present), the default
    // depth-stencil renderbuffer, the drawing framebuffer and its current
    // attachments.
    int32_t m_backWidth = 0;
    int32_t m_backHeight = 0;
    uint32_t m_backTexture = 0;
    uint32_t m_frontTexture = 0;
    uint32_t m_defaultDepth = 0;
    // The back buffers PrepareBackBuffers made for the next Reset.
    int32_t m_nextWidth = 0;
    int32_t m_nextHeight = 0;
    uint32_t m_nextBack = 0;
    uint32_t m_nextFront = 0;
    uint32_t m_nextDepth = 0;
    uint32_t m_drawFbo = 0;
    uint32_t m_readFbo = 0;
    uint32_t m_displayTexture = 0;
    uint32_t m_displayFbo = 0;
    int32_t m_displayWidth = 0;
    int32_t m_displayHeight = 0;
    osGpuTexture* m_target = nullptr;
    int32_t m_targetFace = 0;
    osGpuDepthSurface* m_depth = nullptr;
    uint32_t m_glColorName = ~0u;
    int32_t m_glColorLayer = -2;
    uint32_t m_glDepthName = ~0u;

    // States as the engine set them.
    uint32_t m_renderStates[static_cast<int32_t>(osGpuRenderState::Count)] = {};
    uint32_t m_samplerStates[osGpuSamplerCount][static_cast<int32_t>(osGpuSamplerState::Count)] = {};
    uint32_t m_stageStates[osGpuTextureStageCount][osGpuTextureStageStateCount] = {};
    bool m_softwareVertexProcessing = false;
    osGpuTexture* m_textures[osGpuSamplerCount] = {};
    struct Stream {
        osGpuBuffer* buffer;
        int32_t offset;
        int32_t stride;
    };
    Stream m_streams[osGpuStreamCount] = {};
    osGpuBuffer* m_indices = nullptr;
    osGpuDecl* m_decl = nullptr;
    osGpuProgram* m_vertexProgram = nullptr;
    osGpuProgram* m_pixelProgram = nullptr;
    int32_t m_viewport[4] = {};
    float m_viewportZ[2] = {0.0f, 1.0f};

    // Constant registers: memory copies, GL blocks and the dirty ranges.
    int32_t m_vertexConstantCount = 256;
    int32_t m_pixelConstantCount = 224;
    std::vector<float> m_vertexConstants;
    std::vector<float> m_pixelConstants;
    int32_t m_vertexDirty[2] = {0, 0};
    int32_t m_pixelDirty[2] = {0, 0};
    uint32_t m_vertexBlock = 0;
    uint32_t m_pixelBlock = 0;
    uint32_t m_drawBlock = 0;
    float m_drawBlockData[8] = {};
    bool m_drawBlockValid = false;

    // What GL has now (so only differences are sent).
    struct GlState {
        bool valid;
        int32_t viewport[4];
        float depthRange[2];
        bool cullEnable;
        uint32_t cullFace;
        uint32_t polygonMode;
        bool depthTest;
        bool depthMask;
        uint32_t depthFunc;
        bool offsetFill;
        float offset[2];
        bool stencilTest;
        uint32_t stencilFunc[2];
        int32_t stencilRef[2];
        uint32_t stencilMask[2];
        uint32_t stencilOp[2][3];
        uint32_t stencilWriteMask[2];
        bool blend;
        uint32_t blendFunc[2];
        uint32_t blendEquation;
        float blendColor[4];
        bool colorMask[4];
        uint32_t vao;
        uint32_t vertexProgram;
        uint32_t pixelProgram;
        uint32_t textures[osGpuSamplerCount];
        int32_t sampler[osGpuSamplerCount][8];
        float samplerBias[osGpuSamplerCount];
    };
    GlState m_gl = {};
    uint32_t m_pipeline = 0;
    uint32_t m_samplers[osGpuSamplerCount] = {};
    uint32_t m_upBuffer = 0;
    uint32_t m_gammaProgram = 0;
    uint32_t m_gammaTexture = 0;
    uint32_t m_emptyVao = 0;
    bool m_gammaIdentity = true;
    uint16_t m_gamma[3][256] = {};
};
