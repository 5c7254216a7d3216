// The video device's one implementation, on the graphics stand-in of os/.
// It makes the device on the window (or headless when there is none),
// recreates default-pool resources around a reset, keeps caches of render
// and sampler states, bound textures, buffers and shader constants so that
// only changes reach the device, and carries out every draw once per
// fragment of the bound shader pass. Its resources (D3D9Texture.h,
// VBuffer.h, IBuffer.h, VertexFormat.h, DepthStencil.h) register here.
#pragma once

#include "engine/core/dcArray.h"
#include "engine/render/Video.h"
#include "os/osGpuTypes.h"

#include <cstdint>
#include <vector>

class D3D9IBuffer;
class D3D9VBuffer;
class D3D9VertexDecl;
class osGpuDevice;
class osGpuProgram;
class osGpuQuery;
struct ShaderVarBinding;

// What the shader code keeps per device (the generated fixed-function
// programs and their registers). The device deletes it after its shader
// handles and before the platform device.
class D3D9VideoAttachment {
public:
    virtual ~D3D9VideoAttachment() = default;
};

class D3D9Video : public Video {
public:
    // Loads a shader handle by name; `found` tells whether its file was
    // found (such handles are kept in the device's list). The shader-file
    // code's loader (D3D9Shader::Load) is the default; null restores it.
    using ShaderLoader = Shader* (*)(D3D9Video* video, const dcString& name, bool& found);
    static void SetShaderLoader(ShaderLoader loader);

    D3D9Video();
    ~D3D9Video() override;

    void Init(dcWindow* window, VideoSize size) override;
    bool PrepareReset(int32_t width, int32_t height) override;
    void AddDeviceListener(DeviceListener* listener) override;
    void RemoveDeviceListener(DeviceListener* listener) override;
    void SetGamma(float level) override;
    Texture* CreateTexture(const TextureDesc& desc) override;
    Shader* LoadShader(const dcString& name) override;
    VBuffer* CreateVBuffer(int32_t stride, int32_t count, bool dynamic, bool hardware) override;
    IBuffer* CreateIBuffer(int32_t indexCount, int32_t vertexCount, bool dynamic, bool hardware) override;
    VertexFormat* CreateVertexFormat(const VertexElement* elements, int32_t count) override;
    DepthStencil* CreateDepthStencil(VideoSize size, TextureFormat depthFormat, bool discard,
                                     Texture* match) override;
    void SetRenderTarget(Texture* texture) override;
    Texture* GetRenderTarget() override { return m_renderTarget; }
    void SetDepthStencil(DepthStencil* depthStencil) override;
    DepthStencil* GetDepthStencil() override { return m_depthStencil; }
    void SetViewport(ShaderVarBlock* parent, const dcRect& rect, float minZ, float maxZ) override;
    void SetStreamSource(int32_t stream, VBuffer* buffer) override;
    void SetIndices(IBuffer* buffer) override;
    void SetVertexFormat(VertexFormat* format) override;
    void SetShader(Shader* shader, int32_t pass) override;
    void BeginScene() override;
    void Clear(uint32_t flags, const dcColor& colour, float depth, int32_t stencil) override;
    void EndScene() override;
    void Present() override;
    bool GetScreenshot(dcArray<uint32_t>& pixels) override;
    bool GetTextureData(Texture* texture, dcArray<uint32_t>& pixels) override;
    void CreateQuery(OcclusionQuery* query) override;
    void ReleaseQuery(OcclusionQuery* query) override;
    void BeginQuery(OcclusionQuery* query) override;
    void EndQuery(OcclusionQuery* query) override;
    void PollQueries(bool flush) override;
    void DrawIndexed(const VideoRange& indices, const VideoRange& vertices, int32_t type) override;
    void Draw(const VideoRange& vertices, int32_t type) override;
    void DrawPoint(const dcVector3& position, const dcColor& colour) override;
    void DrawLine(const dcVector3& from, const dcVector3& to, const dcColor& colour) override;
    void DrawTriangle(const dcVector3& a, const dcVector3& b, const dcVector3& c, const dcColor& colour) override;

    // Used by the shader code.
    void SetRenderState(osGpuRenderState state, uint32_t value);
    void SetSamplerState(int32_t sampler, osGpuSamplerState state, uint32_t value);
    void SetTextureStageState(int32_t stage, int32_t type, uint32_t value);
    void SetSoftwareVertexProcessing(bool on);
    void BindTexture(int32_t sampler, Texture* texture);
    void SetVertexProgram(osGpuProgram* program);
    void SetPixelProgram(osGpuProgram* program);
    void SetVertexConstants(const VideoRange& registers, const ShaderVarBinding* binding);
    void SetPixelConstants(const VideoRange& registers, const ShaderVarBinding* binding);
    // Raw float4 registers from the fixed-function path, through the same
    // cache as the variables: compared with the shadow bytes and sent only
    // when they differ (counted as the variables' uploads are). No variable
    // owns them afterwards, so one uploaded there next is compared and sent
    // again. False when nothing was sent.
    bool SetVertexRegisters(int32_t first, const float* values, int32_t count);
    // Whether the registers still hold what SetVertexRegisters last wrote
    // there: no variable was uploaded over them and no reset forgot them.
    bool HoldsVertexRegisters(int32_t first, int32_t count) const;
    void FixBuffersForSoftware();
    bool ValidateDevice() const;
    // An object is being deleted: every binding and cache entry that names
    // it is dropped, so a new object at the same address is bound afresh.
    void ForgetObject(const void* object);

    // Format support, cached until the next Init.
    bool CheckFormat(uint32_t usage, osGpuResourceType type, osGpuFormat format);
    // The first format of the fallback chain of `format` the device
    // supports with `usage`, or Unknown.
    osGpuFormat ChooseTextureFormat(uint32_t usage, osGpuResourceType type, osGpuFormat format);
    // The first depth format of the fallback chain of `requested` the device
    // supports, or Unknown. GL pairs any depth format with any colour
    // target, so the target's format does not enter the choice.
    osGpuFormat ChooseDepthFormat(osGpuFormat requested);

    // The platform device (null until the first Init, or when it could not
    // be made). The program code makes its programs on it.
    osGpuDevice* Gpu() const { return m_gpu; }
    bool HasDevice() const { return (m_deviceState & 1u) != 0; }
    const dcString& PixelShaderModel() const { return m_pixelShaderModel; }
    const dcString& VertexShaderModel() const { return m_vertexShaderModel; }
    osGpuFormat BackBufferFormat() const { return m_backBufferFormat; }
    osGpuFormat DepthStencilFormat() const { return m_depthStencilFormat; }
    int32_t VertexConstantCount() const { return m_vertexConstantCount; }

    // What Init decides from the capabilities (exposed for tests).
    struct VertexProcessing {
        // 0 hardware, 1 mixed, 2 software.
        int32_t mode;
        uint32_t flags;
        int32_t constantCount;
    };
    static VertexProcessing ChooseVertexProcessing(const osGpuCaps& caps);
    // "ps_%d_%d"/"vs_%d_%d" with the major version limited to 2.
    static dcString ShaderModel(const char* prefix, int32_t major, int32_t minor);
    static osGpuFormat ToGpuFormat(TextureFormat format);
    static TextureFormat FromGpuFormat(osGpuFormat format);

    // Resource lists (the resources add and remove themselves).
    dcArray<D3D9Resource*> textureResources;
    dcArray<D3D9VBuffer*> vertexBuffers;
    dcArray<D3D9IBuffer*> indexBuffers;
    dcArray<D3D9VertexDecl*> vertexDecls;
    dcArray<Shader*> shaders;
    dcArray<DepthStencil*> depthStencils;
    dcArray<OcclusionQuery*> queries;
    dcArray<osGpuQuery*> freeQueries;
    dcArray<DeviceListener*> listeners;

    // The bound state (read by the shader code and tests).
    struct StreamBinding {
        VBuffer* buffer;
        int32_t offset;
    };
    dcArray<StreamBinding> streams;
    IBuffer* boundIndices = nullptr;
    D3D9VertexDecl* boundDecl = nullptr;
    Shader* boundShader = nullptr;
    int32_t boundPass = 0;
    Texture* boundTextures[osGpuSamplerCount] = {};
    // Owned; see D3D9VideoAttachment.
    D3D9VideoAttachment* shaderState = nullptr;

private:
    void CreateDevice(VideoSize size);
    void ResetDevice(VideoSize size);
    void AfterInit(VideoSize size);
    void UnbindAll();
    // Fills every state cache with the pattern no real value has.
    void ForgetStateCaches();
    // One primitive of `type` from memory, with the line format and shader.
    void DrawDebug(int32_t type, const void* vertices);
    void UploadConstants(bool vertex, const VideoRange& registers, const ShaderVarBinding* binding);
    // Counts the shader of a draw into stats.materials once a frame.
    void CountMaterial(Shader* shader);

    osGpuDevice* m_gpu = nullptr;
    dcWindow* m_window = nullptr;
    osGpuFormat m_backBufferFormat = osGpuFormat::Unknown;
    osGpuFormat m_depthStencilFormat = osGpuFormat::Unknown;
    VertexFormat* m_lineFormat = nullptr;
    Shader* m_lineShader = nullptr;
    // The shaders that drew this frame, and the last one counted.
    std::vector<Shader*> m_drawnShaders;
    Shader* m_lastCounted = nullptr;
    osGpuDisplayMode m_displayMode = {};
    osGpuCaps m_caps;
    Texture* m_renderTarget = nullptr;
    DepthStencil* m_depthStencil = nullptr;
    dcString m_pixelShaderModel;
    dcString m_vertexShaderModel;
    uint32_t m_deviceState = 0;

    struct FormatCheck {
        uint32_t usage;
        osGpuResourceType type;
        osGpuFormat format;
        bool result;
    };
    dcArray<FormatCheck> m_formatChecks;

    osGpuProgram* m_vertexProgram = nullptr;
    osGpuProgram* m_pixelProgram = nullptr;

    // Constant caches: 16 bytes per register, one owner per register.
    struct ConstantOwner {
        const ShaderVarBinding* binding;
        int32_t changeCount;
    };
    int32_t m_vertexConstantCount = 0;
    // The binding-record generation the owner records belong to: a freed
    // record's address may come back as a new binding whose change count
    // happens to match, so owners are forgotten when records are freed.
    uint32_t m_ownerGeneration = 0;
    std::vector<uint8_t> m_vertexConstants;
    std::vector<ConstantOwner> m_vertexOwners;
    std::vector<uint8_t> m_pixelConstants;
    std::vector<ConstantOwner> m_pixelOwners;

    // State caches, filled with a pattern no real value has after each Init.
    uint32_t m_renderStates[static_cast<int32_t>(osGpuRenderState::Count)];
    uint32_t m_samplerStates[osGpuSamplerCount * static_cast<int32_t>(osGpuSamplerState::Count)];
    uint32_t m_stageStates[osGpuTextureStageCount * osGpuTextureStageStateCount];
    uint32_t m_softwareVertexProcessing;
};
