/*
 * Shares parsed shader files between their users and puts a chosen fragment's programs and render
 * states on the device. Acquire looks in a program-wide list and reads the file only on a miss;
 * Release drops a use and destroys the effect at the last one. ApplyFragment finds the pass
 * through FindPass, applies both programs and then sends the states. Validate runs the same path
 * as a trial, asking the device after each fragment and moving to later techniques when one is
 * refused.
 */
#include "engine/render/ShaderEffect.h"

#include "engine/core/dcLogger.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/ShaderEffectReader.h"

#include <cstring>

namespace {

// Program-wide, told apart by device so that two devices never share
// programs.
std::vector<ShaderEffect*> g_effects;

uint32_t Bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

uint32_t U(int32_t v)
{
    return static_cast<uint32_t>(v);
}

} // namespace

// Compares names exactly as given, so callers must pass the resolved name or the same file is read
// twice. Each call must be paired with one Release.
ShaderEffect* ShaderEffect::Acquire(D3D9Video* video, const dcString& name)
{
    for (ShaderEffect* e : g_effects) {
        if (e->video == video && e->name == name) {
            ++e->useCount;
            return e;
        }
    }
    auto* effect = new ShaderEffect(video, name);
    // Read leaves useCount at 0, so the increment below makes this caller the first use.
    ShaderEffectReader::Read(*effect);
    g_effects.push_back(effect);
    ++effect->useCount;
    return effect;
}

void ShaderEffect::Release(ShaderEffect* effect)
{
    // With two handles on one effect the first Release takes the count from 2 to 1 and stops here;
    // the second reaches 0 and goes on to delete. Null is accepted and does nothing.
    if (!effect || --effect->useCount > 0)
        return;
    for (size_t i = 0; i < g_effects.size(); ++i) {
        if (g_effects[i] == effect) {
            g_effects.erase(g_effects.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    delete effect;
}

int32_t ShaderEffect::CacheCount()
{
    return static_cast<int32_t>(g_effects.size());
}

ShaderEffect::ShaderEffect(D3D9Video* video, const dcString& name) : video(video), name(name) {}

ShaderEffect::~ShaderEffect()
{
    // The fragments hold plain pointers and do not release them themselves, so copying them while
    // the vectors grow leaves the use counts alone. This is where the uses taken by the reader are
    // given back.
    for (ShaderStyle& style : styles)
        for (ShaderTechnique& technique : style.techniques)
            for (ShaderPass& pass : technique.passes)
                for (ShaderFragment& fragment : pass.fragments) {
                    ReleaseVertexProgram(fragment.vertexProgram);
                    ReleasePixelProgram(fragment.pixelProgram);
                }
}

// Returns a position in the passes vector, not an Index value. With passes of Index 0 and 2,
// asking for 2 gives position 1, while asking for 1 falls back to position 0. When two passes
// share an Index the first in file order wins.
int32_t ShaderEffect::FindPass(int32_t style, int32_t technique, int32_t pass) const
{
    if (style < 0 || style >= static_cast<int32_t>(styles.size()))
        return -1;
    const ShaderStyle& s = styles[static_cast<size_t>(style)];
    if (technique < 0 || technique >= static_cast<int32_t>(s.techniques.size()))
        return -1;
    const ShaderTechnique& t = s.techniques[static_cast<size_t>(technique)];
    if (t.passes.empty())
        return -1;
    for (size_t i = 0; i < t.passes.size(); ++i)
        if (t.passes[i].index == pass)
            return static_cast<int32_t>(i);
    return 0;
}

bool ShaderEffect::ApplyFragment(int32_t style, int32_t technique, int32_t pass, int32_t fragment,
                                 ShaderVarBlock* start, ShaderVarCache& vertexCache, ShaderVarCache& pixelCache)
{
    int32_t position = FindPass(style, technique, pass);
    if (position < 0)
        return false;
    const ShaderPass& p =
        styles[static_cast<size_t>(style)].techniques[static_cast<size_t>(technique)].passes[static_cast<size_t>(position)];
    if (fragment < 0 || fragment >= static_cast<int32_t>(p.fragments.size()))
        return false;
    const ShaderFragment& f = p.fragments[static_cast<size_t>(fragment)];
    // Checked before anything is applied, so a fragment with a program missing leaves the device
    // as it was.
    if (!f.vertexProgram || !f.pixelProgram)
        return false;
    f.vertexProgram->Apply(start, vertexCache);
    f.pixelProgram->Apply(start, pixelCache);

    D3D9Video* v = video;
    v->SetRenderState(osGpuRenderState::CullMode, U(f.cullMode));
    v->SetRenderState(osGpuRenderState::DepthBias, Bits(f.depthBias));
    v->SetRenderState(osGpuRenderState::SlopeScaleDepthBias, Bits(f.slopeBias));
    v->SetRenderState(osGpuRenderState::ZWriteEnable, f.depthWrite);
    v->SetRenderState(osGpuRenderState::ZFunc, U(f.depthTest));
    // The value 8, also the default, stands for no alpha test here: the test is switched off and
    // its function and reference are left as they were.
    if (f.alphaTest != 8) {
        v->SetRenderState(osGpuRenderState::AlphaTestEnable, 1);
        v->SetRenderState(osGpuRenderState::AlphaFunc, U(f.alphaTest));
        v->SetRenderState(osGpuRenderState::AlphaRef, f.alphaRef);
    } else {
        v->SetRenderState(osGpuRenderState::AlphaTestEnable, 0);
    }
    if (f.stencilEnable) {
        v->SetRenderState(osGpuRenderState::StencilEnable, 1);
        v->SetRenderState(osGpuRenderState::StencilFail, U(f.stencilFail));
        v->SetRenderState(osGpuRenderState::StencilZFail, U(f.stencilZFail));
        v->SetRenderState(osGpuRenderState::StencilPass, U(f.stencilPass));
        v->SetRenderState(osGpuRenderState::StencilFunc, U(f.stencilTest));
        // The mode is written in both branches, so a one-sided fragment does not inherit two-sided
        // stencil from the one drawn before it. The reference and masks below serve both faces.
        if (f.twoSidedStencil) {
            v->SetRenderState(osGpuRenderState::TwoSidedStencilMode, 1);
            v->SetRenderState(osGpuRenderState::CCWStencilFail, U(f.backStencilFail));
            v->SetRenderState(osGpuRenderState::CCWStencilZFail, U(f.backStencilZFail));
            v->SetRenderState(osGpuRenderState::CCWStencilPass, U(f.backStencilPass));
            v->SetRenderState(osGpuRenderState::CCWStencilFunc, U(f.backStencilTest));
        } else {
            v->SetRenderState(osGpuRenderState::TwoSidedStencilMode, 0);
        }
        v->SetRenderState(osGpuRenderState::StencilRef, f.stencilRef);
        v->SetRenderState(osGpuRenderState::StencilMask, f.stencilMask);
        v->SetRenderState(osGpuRenderState::StencilWriteMask, f.stencilWriteMask);
    } else {
        v->SetRenderState(osGpuRenderState::StencilEnable, 0);
    }
    if (f.alphaBlend) {
        v->SetRenderState(osGpuRenderState::AlphaBlendEnable, 1);
        v->SetRenderState(osGpuRenderState::SrcBlend, U(f.srcBlend));
        v->SetRenderState(osGpuRenderState::DestBlend, U(f.destBlend));
    } else {
        v->SetRenderState(osGpuRenderState::AlphaBlendEnable, 0);
    }
    // Sent even with blending off, unlike the blend factors.
    v->SetRenderState(osGpuRenderState::BlendOp, U(f.blendOp));
    return true;
}

// Changes the caller's technique in place. With three techniques where 0 fails and 1 passes, a
// request for 0 ends at 1; if 1 and 2 fail as well it ends at -1. A style out of range leaves the
// technique unchanged. The trial really applies the fragments, so their programs and render states
// stay on the device afterwards.
void ShaderEffect::Validate(int32_t style, int32_t& technique, int32_t pass, ShaderVarBlock* handle)
{
    if (style < 0 || style >= static_cast<int32_t>(styles.size()))
        return;
    ShaderStyle& s = styles[static_cast<size_t>(style)];
    const int32_t count = static_cast<int32_t>(s.techniques.size());
    while (technique >= 0 && technique < count) {
        ShaderTechnique& t = s.techniques[static_cast<size_t>(technique)];
        if (t.validated)
            return;
        t.validated = 1;
        // A technique without passes has no fragment that could fail: it
        // stands, and draws nothing (a detail level that shows nothing).
        bool ok = true;
        int32_t position = FindPass(style, technique, pass);
        if (position >= 0) {
            int32_t fragments = static_cast<int32_t>(t.passes[static_cast<size_t>(position)].fragments.size());
            for (int32_t i = 0; i < fragments && ok; ++i) {
                // The caches live for one trial only, apart from those the caller uses for
                // drawing.
                ShaderVarCache vertexCache;
                ShaderVarCache pixelCache;
                if (!ApplyFragment(style, technique, pass, i, handle, vertexCache, pixelCache) || !video->ValidateDevice())
                    ok = false;
            }
        }
        if (ok)
            return;
        // Cleared again so that a later request for this technique tries it anew instead of
        // accepting it.
        t.validated = 0;
        if (technique + 1 < count) {
            ++technique;
            continue;
        }
        dcLogger::Error(dcGetLogger(), "Shader '%s', style '%s' failed to validate", name.c_str(), s.name.c_str());
        technique = -1;
        return;
    }
}
