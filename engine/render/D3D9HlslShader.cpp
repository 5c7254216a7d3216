/*
 * Compiles HLSL vertex and pixel shaders into device programs and feeds them their constants when
 * they are applied. Load compiles a file and flattens its constant table into records that pair a
 * variable id with a register range and a type. Apply makes the program current, then resolves the
 * records against a variable block and sends what is bound and enabled to the device. Records and
 * cache slots are matched by index, so Apply and PreLoad must number them alike.
 */
#include "engine/render/D3D9HlslShader.h"

#include "engine/core/dcLogger.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/FixedFunctionState.h"
#include "engine/render/ShaderInclude.h"
#include "engine/render/ShaderVarBlock.h"
#include "engine/render/ShaderVarRegistry.h"
#include "engine/render/Texture.h"
#include "os/osGpuDevice.h"
#include "os/osHlsl.h"

#include <string>
#include <utility>

namespace {

// Bounds the top-level constants taken from a table and, separately, the elements taken of an
// array; anything beyond it gets no record.
constexpr int32_t kMaxDescriptions = 1024;

// Flattens one constant by recursion, with the suffix growing at each array level. An array
// "lights" of 2 elements passes "[0]" and then "[1]" down, giving the records "lights[0]" and
// "lights[1]"; an element that is itself an array of 2 would give "lights[1][0]" and
// "lights[1][1]". A constant with an element count of 1 is recorded under its plain name, and a
// count of 0 leaves no record.
void AddConstant(const osHlslConstant& constant, const char* suffix, std::vector<HlslConstantRecord>& records)
{
    if (constant.elements == 1) {
        dcString name = dcFormat("%s%s", constant.name.c_str(), suffix);
        records.push_back({ShaderVarRegistry::GetId(name), constant.registerIndex, constant.registerCount,
                           constant.type});
        return;
    }
    // Each element carries the array's name; "[j]" makes it one variable.
    int32_t count = constant.elements;
    // The declared count may exceed the elements listed, and the loop below indexes that list.
    if (count > static_cast<int32_t>(constant.elementList.size()))
        count = static_cast<int32_t>(constant.elementList.size());
    if (count > kMaxDescriptions)
        count = kMaxDescriptions;
    for (int32_t j = 0; j < count; ++j) {
        dcString element = dcFormat("%s[%d]", suffix, j);
        AddConstant(constant.elementList[j], element.c_str(), records);
    }
}

// Compiles the file into a device program; null and no records on failure.
osGpuProgram* Compile(D3D9Video* video, const dcString& name, bool vertex, std::vector<HlslConstantRecord>& records)
{
    osGpuDevice* gpu = video ? video->Gpu() : nullptr;
    if (!gpu)
        return nullptr;
    ShaderInclude include;
    include.source = ShaderInclude::ReadWhole(name);
    if (include.source.empty())
        return nullptr;
    osHlslSource src;
    src.text = include.source;
    src.name = name.c_str();
    src.entryPoint = "main";
    src.profile = vertex ? "vs_1_1" : video->PixelShaderModel().c_str();
    // The callback refers to the local include object, which is declared before src and so
    // outlives it.
    src.include = [&include](const std::string& file, std::string& bytes) { return include.Open(file, bytes); };
    src.epilogue = vertex ? osGpuDevice::VertexEpilogue() : osGpuDevice::PixelEpilogue();
    osHlslResult result;
    if (!osCompileHlsl(src, result)) {
        // The compiler's reasons are for whoever writes shaders, not players.
        dcLogger::Info(dcGetLogger(), "%s: %s", name.c_str(), result.log.c_str());
        return nullptr;
    }
    std::string log;
    osGpuProgram* program = gpu->CreateProgram(vertex ? osGpuStage::Vertex : osGpuStage::Pixel, result.glsl, &log);
    if (!program) {
        dcLogger::Info(dcGetLogger(), "%s: %s", name.c_str(), log.c_str());
        return nullptr;
    }
    EnumerateHlslConstants(result.constants, records);
    return program;
}

// Types that the pixel shader binds as textures instead of sending as constant registers; PreLoad
// uses the same test to pick what to load.
bool IsSampler(int32_t type)
{
    return type == 12 || type == 13 || type == 14;
}

} // namespace

void EnumerateHlslConstants(const std::vector<osHlslConstant>& table, std::vector<HlslConstantRecord>& records)
{
    size_t count = table.size() < static_cast<size_t>(kMaxDescriptions) ? table.size() : kMaxDescriptions;
    for (size_t i = 0; i < count; ++i)
        AddConstant(table[i], "", records);
}

Texture* TextureOfBinding(const ShaderVarBinding* binding)
{
    // Only the texture setter marks a binding: a block of eight bytes from a
    // file has the texture's size code but must never be called through.
    return binding ? binding->GetTexture() : nullptr;
}

// ------------------------------------------------------------------ vertex

D3D9VertexShader* D3D9VertexShader::Load(D3D9Video* video, const dcString& name)
{
    std::vector<HlslConstantRecord> records;
    osGpuProgram* program = Compile(video, name, true, records);
    if (!program)
        return nullptr;
    // The shader takes over the program and deletes it in its destructor.
    return new D3D9VertexShader(video, name, program, std::move(records));
}

D3D9VertexShader::D3D9VertexShader(D3D9Video* video, const dcString& name, osGpuProgram* program,
                                   std::vector<HlslConstantRecord> records)
    : VertexProgram(video, name), m_program(program), m_records(std::move(records))
{
}

D3D9VertexShader::~D3D9VertexShader()
{
    // The device must let go of the program before it is deleted. This clears the current vertex
    // program whichever shader set it, so a shader still in use has to be applied again.
    if (video)
        video->SetVertexProgram(nullptr);
    delete m_program;
}

void D3D9VertexShader::Apply(ShaderVarBlock* start, ShaderVarCache& cache)
{
    video->SetVertexProgram(m_program);
    // The processing mode is set on both branches, so a mode left by earlier drawing does not
    // carry over.
    if (!(video->flags & Video::HardwareVertexShaders)) {
        video->SetSoftwareVertexProcessing(true);
        video->FixBuffersForSoftware();
    } else {
        video->SetSoftwareVertexProcessing(false);
    }
    // Without a block no constants are sent, but the stage reset at the end still runs.
    if (start) {
        GrowShaderVarCache(cache, static_cast<int32_t>(m_records.size()));
        for (size_t i = 0; i < m_records.size(); ++i) {
            const HlslConstantRecord& r = m_records[i];
            // The record's index is also its cache slot, which is why the cache is grown to the
            // record count first. A variable that is unresolved or disabled is skipped, and
            // nothing is sent for its registers.
            ShaderVarBinding* binding = ResolveShaderVar(start, cache, static_cast<int32_t>(i), r.id, "VertexShader");
            if (binding && binding->IsEnabled())
                video->SetVertexConstants({r.registerIndex, r.registerCount}, binding);
        }
    }
    // A fixed-function description may have pointed the stages elsewhere.
    for (int32_t stage = 0; stage < 8; ++stage)
        video->SetTextureStageState(stage, FixedStageState::TexCoordIndex, static_cast<uint32_t>(stage));
}

// ------------------------------------------------------------------- pixel

D3D9PixelShader* D3D9PixelShader::Load(D3D9Video* video, const dcString& name)
{
    std::vector<HlslConstantRecord> records;
    osGpuProgram* program = Compile(video, name, false, records);
    if (!program)
        return nullptr;
    return new D3D9PixelShader(video, name, program, std::move(records));
}

D3D9PixelShader::D3D9PixelShader(D3D9Video* video, const dcString& name, osGpuProgram* program,
                                 std::vector<HlslConstantRecord> records)
    : PixelProgram(video, name), m_program(program), m_records(std::move(records))
{
}

D3D9PixelShader::~D3D9PixelShader()
{
    // As with the vertex shader, the current program is cleared before the deletion, whichever
    // shader set it.
    if (video)
        video->SetPixelProgram(nullptr);
    delete m_program;
}

void D3D9PixelShader::Apply(ShaderVarBlock* start, ShaderVarCache& cache)
{
    video->SetPixelProgram(m_program);
    if (!start)
        return;
    GrowShaderVarCache(cache, static_cast<int32_t>(m_records.size()));
    for (size_t i = 0; i < m_records.size(); ++i) {
        const HlslConstantRecord& r = m_records[i];
        ShaderVarBinding* binding = ResolveShaderVar(start, cache, static_cast<int32_t>(i), r.id, "PixelShader");
        if (!binding || !binding->IsEnabled())
            continue;
        if (IsSampler(r.type)) {
            Texture* texture = TextureOfBinding(binding);
            // Data without a texture means that a plain value was bound to a sampler. The warning
            // does not end the step: the register is still bound, with null, so it does not keep
            // an earlier texture.
            if (!texture && binding->Data())
                dcLogger::Warning(dcGetLogger(), "PixelShader Constant %s is not a texture",
                                  ShaderVarRegistry::NameOf(r.id).c_str());
            video->BindTexture(r.registerIndex, texture);
        } else {
            video->SetPixelConstants({r.registerIndex, r.registerCount}, binding);
        }
    }
}

// Loads the sampler textures ahead of Apply. Other records are skipped but still counted: with a
// float constant first and a sampler second, the sampler resolves through slot 1, the same slot
// Apply uses. Disabled bindings are not filtered out here, so their textures are loaded too.
void D3D9PixelShader::PreLoad(ShaderVarBlock* start, ShaderVarCache& cache)
{
    if (!start)
        return;
    GrowShaderVarCache(cache, static_cast<int32_t>(m_records.size()));
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (!IsSampler(m_records[i].type))
            continue;
        ShaderVarBinding* binding =
            ResolveShaderVar(start, cache, static_cast<int32_t>(i), m_records[i].id, "PixelShader");
        if (Texture* texture = TextureOfBinding(binding))
            texture->PreLoad();
    }
}
