/*
 * Reads a texture-stage cascade from an XML description and replays it on the device. The
 * constructor parses the file and OnStart appends one stage per element, filling it with defaults
 * and then with the attributes given. Apply writes the stages as texture-stage states, binds their
 * textures from shader variables, closes the cascade with a disabled stage and lets
 * FixedFunctionDevice choose the program. PreLoad walks the same stages and cache entries but only
 * loads the textures.
 */
#include "engine/render/FixedPixelProgram.h"

#include "engine/core/dcLogger.h"
#include "engine/render/D3D9HlslShader.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/FixedFunctionState.h"
#include "engine/render/ShaderParse.h"
#include "engine/render/ShaderVarBlock.h"
#include "engine/render/ShaderVarRegistry.h"
#include "engine/render/ShaderXml.h"
#include "engine/render/Texture.h"

namespace {

using ShaderParse::StartsWithNoCase;

constexpr uint32_t kDisable = 1;

} // namespace

// The handler and its user data must be set before Parse, which reports the elements to OnStart.
// After a parse error the stages read so far are kept.
FixedPixelProgram::FixedPixelProgram(D3D9Video* video, const dcString& name) : PixelProgram(video, name)
{
    ShaderXml xml;
    xml.Open(name);
    xml.CreateParser();
    xml.SetUserData(this);
    xml.SetHandler(&FixedPixelProgram::OnStart);
    xml.ReadFile();
    if (!xml.Parse())
        dcLogger::Error(dcGetLogger(), "%s contains errors", name.c_str());
}

void FixedPixelProgram::OnStart(void* user, const char* element, const char** attributes)
{
    auto* self = static_cast<FixedPixelProgram*>(user);
    if (!StartsWithNoCase(element, "Stage"))
        return;
    // Extra stages are dropped, with one warning per description however many there are.
    if (static_cast<int32_t>(self->m_stages.size()) >= MaxStages) {
        if (!self->m_loggedStages)
            dcLogger::Warning(dcGetLogger(), "%s: more than %d stages, the rest are ignored", self->name.c_str(),
                              MaxStages);
        self->m_loggedStages = true;
        return;
    }
    // Defaults in the member order of FixedStage: no texture variable (-1), result argument 1,
    // then operation 4 with arguments 1, 2, 0 for colour and the same for alpha. Reordering the
    // struct would silently shift them.
    self->m_stages.push_back({-1, 1, 4, 1, 2, 0, 4, 1, 2, 0});
    FixedStage& stage = self->m_stages.back();
    // Attributes come as name and value pairs, ended by a null name. The tests below run in order,
    // so a shortened name takes the first match: "ColorArg" sets colorArg0.
    for (int32_t i = 0; attributes[i * 2]; ++i) {
        const char* attribute = attributes[i * 2];
        const char* value = attributes[i * 2 + 1];
        // The first keyword the attribute's name begins: "Color" is "ColorOp".
        if (StartsWithNoCase("Texture", attribute))
            stage.texture = ShaderVarRegistry::GetId(dcString::FromChars(value));
        else if (StartsWithNoCase("ColorOp", attribute))
            stage.colorOp = ShaderParse::ParseTextureOp(value);
        else if (StartsWithNoCase("AlphaOp", attribute))
            stage.alphaOp = ShaderParse::ParseTextureOp(value);
        else if (StartsWithNoCase("ResultArg", attribute))
            stage.resultArg = ShaderParse::ParseTextureArg(value);
        else if (StartsWithNoCase("AlphaArg0", attribute))
            stage.alphaArg0 = ShaderParse::ParseTextureArg(value);
        else if (StartsWithNoCase("AlphaArg1", attribute))
            stage.alphaArg1 = ShaderParse::ParseTextureArg(value);
        else if (StartsWithNoCase("AlphaArg2", attribute))
            stage.alphaArg2 = ShaderParse::ParseTextureArg(value);
        else if (StartsWithNoCase("ColorArg0", attribute))
            stage.colorArg0 = ShaderParse::ParseTextureArg(value);
        else if (StartsWithNoCase("ColorArg1", attribute))
            stage.colorArg1 = ShaderParse::ParseTextureArg(value);
        else if (StartsWithNoCase("ColorArg2", attribute))
            stage.colorArg2 = ShaderParse::ParseTextureArg(value);
    }
}

bool FixedPixelProgram::CheckCaps() const
{
    // Seven stages pass and eight fail, because Apply needs a free stage after the last one.
    const int32_t count = static_cast<int32_t>(m_stages.size());
    if (count >= MaxTextureBlendStages)
        return false;
    int32_t last = count - 1;
    // Trailing stages without a texture need no texture unit. With no textures at all, last ends
    // at -1 and passes.
    while (last >= 0 && m_stages[static_cast<size_t>(last)].texture == -1)
        --last;
    return last < MaxSimultaneousTextures;
}

// Stage states and textures go to the device first and the program bind comes last, because its
// key is built from both.
void FixedPixelProgram::Apply(ShaderVarBlock* start, ShaderVarCache& cache)
{
    const int32_t count = static_cast<int32_t>(m_stages.size());
    // One cache entry per stage, indexed by stage number; PreLoad uses the same numbering.
    GrowShaderVarCache(cache, count);
    for (int32_t i = 0; i < count; ++i) {
        const FixedStage& s = m_stages[static_cast<size_t>(i)];
        video->SetTextureStageState(i, FixedStageState::ColorOp, static_cast<uint32_t>(s.colorOp));
        video->SetTextureStageState(i, FixedStageState::ColorArg0, static_cast<uint32_t>(s.colorArg0));
        video->SetTextureStageState(i, FixedStageState::ColorArg1, static_cast<uint32_t>(s.colorArg1));
        video->SetTextureStageState(i, FixedStageState::ColorArg2, static_cast<uint32_t>(s.colorArg2));
        video->SetTextureStageState(i, FixedStageState::AlphaOp, static_cast<uint32_t>(s.alphaOp));
        video->SetTextureStageState(i, FixedStageState::AlphaArg0, static_cast<uint32_t>(s.alphaArg0));
        video->SetTextureStageState(i, FixedStageState::AlphaArg1, static_cast<uint32_t>(s.alphaArg1));
        video->SetTextureStageState(i, FixedStageState::AlphaArg2, static_cast<uint32_t>(s.alphaArg2));
        video->SetTextureStageState(i, FixedStageState::ResultArg, static_cast<uint32_t>(s.resultArg));
        ShaderVarBinding* binding = ResolveShaderVar(start, cache, i, s.texture, "PixelShader");
        // A missing or disabled variable leaves the unit's current texture bound, whatever set it.
        if (!binding || !binding->IsEnabled())
            continue;
        Texture* texture = TextureOfBinding(binding);
        // Warns only when the variable has a value of another kind; an empty one is quietly bound
        // as no texture.
        if (!texture && binding->Data())
            dcLogger::Warning(dcGetLogger(), "PixelShader Constant %s is not a texture",
                              ShaderVarRegistry::NameOf(s.texture).c_str());
        video->BindTexture(i, texture);
    }
    // Ends the cascade, so stages left by a longer description do not run: after three stages,
    // stage 3 is disabled. With eight there is no further stage to write.
    if (count < 8) {
        video->SetTextureStageState(count, FixedStageState::ColorOp, kDisable);
        video->SetTextureStageState(count, FixedStageState::AlphaOp, kDisable);
    }
    // Must follow the loop and the disabling stage, or the key would describe the previous
    // cascade.
    if (FixedFunctionDevice* device = FixedFunctionDevice::Of(video))
        device->BindPixelProgram();
}

// Touches no device state, and unlike Apply it does not skip disabled variables.
void FixedPixelProgram::PreLoad(ShaderVarBlock* start, ShaderVarCache& cache)
{
    const int32_t count = static_cast<int32_t>(m_stages.size());
    GrowShaderVarCache(cache, count);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = m_stages[static_cast<size_t>(i)].texture;
        if (Texture* texture = TextureOfBinding(ResolveShaderVar(start, cache, i, id, "PixelShader")))
            texture->PreLoad();
    }
}
