/*
 * Keeps the fixed-function state of one device and turns it into bound programs. The setters store
 * transforms, the material and lights and mark the vertex registers dirty. Each bind gathers the
 * device's current render and stage states into a key, looks the key up in a program cache and
 * generates GLSL when the key is new. Register values stay out of the key, so moving a light or
 * changing a matrix costs an upload, not a new program. State must be set before the bind calls,
 * which read it at that moment.
 */
#include "engine/render/FixedFunctionState.h"

#include "engine/core/dcLogger.h"
#include "engine/render/D3D9Texture.h"
#include "engine/render/Texture.h"
#include "engine/render/VertexFormat.h"
#include "os/osGpuDevice.h"

#include <cmath>
#include <cstring>

namespace {

// Starts at 1, so 0 is free to mean no device until the counter wraps.
uint32_t g_nextSerial = 1;

constexpr uint32_t kDisable = 1;

// Writes one matrix column per register, so a shader gets each component of row vector times
// matrix as a dot product with one register. The x translation m(3, 0), for example, lands in
// out[3], the w of the first register.
void ColumnsInto(float* out, const dcMatrix& m)
{
    for (int32_t k = 0; k < 4; ++k)
        for (int32_t r = 0; r < 4; ++r)
            out[k * 4 + r] = m(r, k);
}

// Alpha sits in the top byte but goes last in the register: 0x80FF0000 becomes (1, 0, 0, 0.502).
void ArgbInto(float* out, uint32_t argb)
{
    out[0] = ((argb >> 16) & 255) / 255.0f;
    out[1] = ((argb >> 8) & 255) / 255.0f;
    out[2] = (argb & 255) / 255.0f;
    out[3] = (argb >> 24) / 255.0f;
}

// Rows of the inverse of the upper 3x3 (zero when singular): the rows
// that carry normals with the row-vector convention.
void NormalRowsInto(float* out, const dcMatrix& m)
{
    float a = m(0, 0), b = m(0, 1), c = m(0, 2);
    float d = m(1, 0), e = m(1, 1), f = m(1, 2);
    float g = m(2, 0), h = m(2, 1), i = m(2, 2);
    // Cofactors of the first row, used for the determinant and again as the first column of the
    // inverse.
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float det = a * A + b * B + c * C;
    // Clears three whole registers, so the unused w components are 0 and the singular case can
    // simply return.
    std::memset(out, 0, sizeof(float) * 12);
    // Written as a negated comparison so that a NaN determinant also takes the early return.
    if (!(std::fabs(det) > 1e-20f))
        return;
    float s = 1.0f / det;
    // The adjugate divided by the determinant. Scaling x by 2 gives a first row of (0.5, 0, 0),
    // which keeps normals perpendicular under uneven scaling.
    float inv[3][3] = {{A * s, -(b * i - c * h) * s, (b * f - c * e) * s},
                       {B * s, (a * i - c * g) * s, -(a * f - c * d) * s},
                       {C * s, -(a * h - b * g) * s, (a * e - b * d) * s}};
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t k = 0; k < 3; ++k)
            out[r * 4 + k] = inv[r][k];
}

// Classifies what the pixel program will sample. A texture whose resource has no platform object
// counts as nothing bound, and a cube face or volume slice samples as its whole cube or volume.
uint8_t SamplerOf(Texture* texture)
{
    if (!texture)
        return FixedSampler::None;
    D3D9Resource* resource = texture->Resolve()->GetResource();
    if (!resource || !resource->platform)
        return FixedSampler::None;
    switch (texture->Resolve()->GetKind()) {
    case TextureKind::Plain: return FixedSampler::Plain;
    case TextureKind::Cube:
    case TextureKind::CubeFace: return FixedSampler::Cube;
    case TextureKind::Volume:
    case TextureKind::VolumeSlice: return FixedSampler::Volume;
    default: return FixedSampler::None;
    }
}

// Returns null for empty source without logging, since that means an unsupported state; only a
// failed compile is logged. The callers cache the null too, so a failing key is neither rebuilt
// nor logged on each bind.
osGpuProgram* MakeProgram(osGpuDevice* gpu, osGpuStage stage, const std::string& glsl)
{
    if (glsl.empty())
        return nullptr;
    std::string log;
    osGpuProgram* program = gpu->CreateProgram(stage, glsl, &log);
    if (!program)
        dcLogger::Error(dcGetLogger(), "D3D9Video: fixed-function program failed: %s", log.c_str());
    return program;
}

} // namespace

FixedFunctionDevice* FixedFunctionDevice::Of(D3D9Video* video)
{
    if (!video)
        return nullptr;
    if (!video->shaderState)
        video->shaderState = new FixedFunctionDevice(video);
    // The cast is unchecked: shaderState may hold nothing but a FixedFunctionDevice.
    return static_cast<FixedFunctionDevice*>(video->shaderState);
}

FixedFunctionDevice::FixedFunctionDevice(D3D9Video* video) : m_video(video), m_serial(g_nextSerial++)
{
    for (dcMatrix& m : m_transforms)
        m = dcMatrixIdentity;
}

// Uses m_video, so the video object must still be alive here.
FixedFunctionDevice::~FixedFunctionDevice()
{
    // Nothing may stay bound that goes now.
    m_video->SetVertexProgram(nullptr);
    m_video->SetPixelProgram(nullptr);
    // The maps own their programs. Entries for states without a program are null, which delete
    // accepts.
    for (auto& entry : m_vertexPrograms)
        delete entry.second;
    for (auto& entry : m_pixelPrograms)
        delete entry.second;
}

// An index outside 0..2 is dropped without being counted. Equal matrices are not filtered out, so
// each accepted call makes the next upload rebuild the registers.
void FixedFunctionDevice::SetTransform(int32_t which, const dcMatrix& matrix)
{
    if (which < 0 || which > 2)
        return;
    ++counts.transforms;
    m_transforms[which] = matrix;
    m_dirty = true;
}

void FixedFunctionDevice::SetMaterial(const FixedMaterial& material)
{
    ++counts.materials;
    m_material = material;
    m_dirty = true;
}

void FixedFunctionDevice::SetLight(int32_t index, const FixedLight& light)
{
    if (index < 0 || index >= 8)
        return;
    ++counts.lights;
    m_lights[index] = light;
    m_dirty = true;
}

void FixedFunctionDevice::LightEnable(int32_t index, bool on)
{
    if (index < 0 || index >= 8)
        return;
    uint32_t bit = 1u << index;
    uint32_t wanted = on ? (m_lightEnable | bit) : (m_lightEnable & ~bit);
    if (wanted != m_lightEnable) {
        m_lightEnable = wanted;
        m_dirty = true;
    }
}

// Rebuilds the whole register block from the stored state, or returns early when nothing changed
// and the registers still hold it.
void FixedFunctionDevice::UploadVertexRegisters()
{
    namespace R = FixedRegisters;
    osGpuDevice* gpu = m_video->Gpu();
    // Ambient is a render state set on the device directly, so m_dirty does not cover it and it is
    // compared with the last value used.
    uint32_t ambient = gpu->GetRenderState(osGpuRenderState::Ambient);
    // Unchanged state whose registers no variable has written over since.
    if (!m_dirty && ambient == m_ambient && m_video->HoldsVertexRegisters(R::VertexBase, R::VertexCount))
        return;
    m_dirty = false;
    m_ambient = ambient;

    // Zeroed because some components are never written, such as yzw of the power register. It
    // holds 17 + 4 * 8 = 49 registers, 196 floats.
    float block[R::VertexCount * 4] = {};
    // Turns an absolute register number into its place in the block: Ambient is 211, so (211 -
    // 200) * 4 = float 44.
    auto at = [&block](int32_t r) { return block + (r - R::VertexBase) * 4; };
    // Row vectors multiply from the left, so world comes before view and projection is last.
    dcMatrix worldView = m_transforms[FixedTransform::World] * m_transforms[FixedTransform::View];
    ColumnsInto(at(R::WorldViewProj), worldView * m_transforms[FixedTransform::Projection]);
    ColumnsInto(at(R::WorldView), worldView);
    NormalRowsInto(at(R::NormalMatrix), worldView);
    ArgbInto(at(R::Ambient), ambient);
    std::memcpy(at(R::MatEmissive), m_material.emissive, 16);
    std::memcpy(at(R::MatAmbient), m_material.ambient, 16);
    std::memcpy(at(R::MatDiffuse), m_material.diffuse, 16);
    std::memcpy(at(R::MatSpecular), m_material.specular, 16);
    at(R::MatPower)[0] = m_material.power;
    const dcMatrix& view = m_transforms[FixedTransform::View];
    // All eight lights are uploaded, enabled or not; the light mask in the key decides which ones
    // the program uses. Light 2 starts at register 217 + 8 = 225.
    for (int32_t i = 0; i < 8; ++i) {
        const FixedLight& light = m_lights[i];
        float* l = at(R::Lights + 4 * i);
        std::memcpy(l, light.ambient, 16);
        std::memcpy(l + 4, light.diffuse, 16);
        std::memcpy(l + 8, light.specular, 16);
        // The light shines along its direction; lighting wants the way to it.
        dcVector3 d = dcVec3TransformNormal({light.direction[0], light.direction[1], light.direction[2]}, view);
        float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // A zero direction stays (0, 0, 0) instead of dividing by zero. With an identity view, (0,
        // -2, 0) becomes (0, 1, 0).
        if (length > 0.0f) {
            l[12] = -d.x / length;
            l[13] = -d.y / length;
            l[14] = -d.z / length;
        }
    }
    // Through the device's constant cache, which HLSL constants in the same
    // registers go through too: neither side can leave the other stale.
    if (m_video->SetVertexRegisters(R::VertexBase, block, R::VertexCount))
        ++counts.registerUploads;
}

void FixedFunctionDevice::BindVertexProgram()
{
    osGpuDevice* gpu = m_video->Gpu();
    if (!gpu) {
        m_video->SetVertexProgram(nullptr);
        return;
    }
    FixedVertexKey key;
    key.lighting = gpu->GetRenderState(osGpuRenderState::Lighting) != 0;
    key.colorVertex = gpu->GetRenderState(osGpuRenderState::ColorVertex) != 0;
    key.specular = gpu->GetRenderState(osGpuRenderState::SpecularEnable) != 0;
    key.normalize = gpu->GetRenderState(osGpuRenderState::NormalizeNormals) != 0;
    if (const D3D9VertexDecl* decl = m_video->boundDecl) {
        for (const VertexElement& e : decl->elements) {
            // Stream 255 marks the end of the element list.
            if (e.stream == 255)
                break;
            if (e.usage == 10 && e.usageIndex == 0)
                key.hasColor0 = true;
            if (e.usage == 10 && e.usageIndex == 1)
                key.hasColor1 = true;
        }
    }
    // The mask stays 0 with lighting off, so light switches do not multiply programs that ignore
    // them. Directional lights 0 and 2 give 1 + 4 = 5.
    if (key.lighting)
        for (int32_t i = 0; i < 8; ++i)
            if (LightEnabled(i) && m_lights[i].type == FixedLightType::Directional)
                key.lightMask |= static_cast<uint8_t>(1u << i);
    for (int32_t i = 0; i < 8; ++i)
        key.texCoord[i] = gpu->GetTextureStageState(i, FixedStageState::TexCoordIndex);

    key.Bytes(m_key);
    auto found = m_vertexPrograms.find(m_key);
    osGpuProgram* program = nullptr;
    if (found != m_vertexPrograms.end()) {
        program = found->second;
    } else {
        program = MakeProgram(gpu, osGpuStage::Vertex, FixedVertexGlsl(key));
        // Stored even when null, so that this key is not tried again.
        m_vertexPrograms[m_key] = program;
        ++counts.programs;
    }
    // Without a program the upload is skipped and m_dirty stays set, so the change reaches the
    // registers at a later bind.
    if (program)
        UploadVertexRegisters();
    m_video->SetVertexProgram(program);
}

void FixedFunctionDevice::BindPixelProgram()
{
    osGpuDevice* gpu = m_video->Gpu();
    if (!gpu) {
        m_video->SetPixelProgram(nullptr);
        return;
    }
    FixedPixelKey key;
    key.specular = gpu->GetRenderState(osGpuRenderState::SpecularEnable) != 0;
    for (int32_t i = 0; i < 8; ++i) {
        uint32_t colorOp = gpu->GetTextureStageState(i, FixedStageState::ColorOp);
        // The first disabled stage ends the cascade; settings left in later stages do not reach
        // the key.
        if (colorOp == kDisable)
            break;
        FixedPixelStage& st = key.stages[i];
        st.colorOp = colorOp;
        st.colorArg0 = gpu->GetTextureStageState(i, FixedStageState::ColorArg0);
        st.colorArg1 = gpu->GetTextureStageState(i, FixedStageState::ColorArg1);
        st.colorArg2 = gpu->GetTextureStageState(i, FixedStageState::ColorArg2);
        st.alphaOp = gpu->GetTextureStageState(i, FixedStageState::AlphaOp);
        st.alphaArg0 = gpu->GetTextureStageState(i, FixedStageState::AlphaArg0);
        st.alphaArg1 = gpu->GetTextureStageState(i, FixedStageState::AlphaArg1);
        st.alphaArg2 = gpu->GetTextureStageState(i, FixedStageState::AlphaArg2);
        st.resultArg = gpu->GetTextureStageState(i, FixedStageState::ResultArg);
        // Read from the textures bound now, so they must be bound before this call.
        st.sampler = SamplerOf(m_video->boundTextures[i]);
        key.stageCount = i + 1;
    }
    key.Bytes(m_key);
    auto found = m_pixelPrograms.find(m_key);
    osGpuProgram* program = nullptr;
    if (found != m_pixelPrograms.end()) {
        program = found->second;
    } else {
        program = MakeProgram(gpu, osGpuStage::Pixel, FixedPixelGlsl(key));
        m_pixelPrograms[m_key] = program;
        ++counts.programs;
    }
    if (program) {
        float factor[4];
        ArgbInto(factor, gpu->GetRenderState(osGpuRenderState::TextureFactor));
        // The flag forces the first send: a factor of 0x00000000 would otherwise equal the zeroed
        // m_sentFactor and never be uploaded.
        if (!m_sentFactorValid || std::memcmp(factor, m_sentFactor, sizeof(factor)) != 0) {
            std::memcpy(m_sentFactor, factor, sizeof(factor));
            m_sentFactorValid = true;
            gpu->SetPixelConstants(FixedRegisters::TextureFactor, factor, 1);
        }
    }
    m_video->SetPixelProgram(program);
}
