/*
 * Fills a ShaderEffect from its XML file. Read sets up the parser, and each opening tag arrives at
 * OnStart, which passes it to the reader object given as user data. Start adds a style, technique,
 * pass or fragment to the most recently added parent, so the order of tags in the file decides the
 * nesting. ApplyAttribute then turns a fragment's attributes into programs and render state
 * values. Tags without a parent are logged and dropped, and reading goes on.
 */
#include "engine/render/ShaderEffectReader.h"

#include "engine/core/dcLogger.h"
#include "engine/files/ResourceFactory.h"
#include "engine/render/ShaderEffect.h"
#include "engine/render/ShaderParse.h"
#include "engine/render/ShaderXml.h"

namespace {

using ShaderParse::EqualsNoCase;

// The array alternates names and values and ends with a null name, so pair i sits at i * 2 and i *
// 2 + 1. Names match without regard to case and the first match wins; null means the attribute is
// absent, which callers use to choose a default.
const char* Attribute(const char** attributes, const char* name)
{
    for (int32_t i = 0; attributes[i * 2]; ++i)
        if (EqualsNoCase(attributes[i * 2], name))
            return attributes[i * 2 + 1];
    return nullptr;
}

// Keeps the low 8 bits instead of clamping: a parsed 300 becomes 44, and -1 becomes 255.
uint8_t Byte(const char* value)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(ShaderParse::ParseInt(value)) & 0xFFu);
}

// Any number other than 0 counts as on, so 2 gives 1.
uint8_t OnOff(const char* value)
{
    return ShaderParse::ParseInt(value) != 0 ? 1 : 0;
}

} // namespace

void ShaderEffectReader::Read(ShaderEffect& effect)
{
    const char* name = effect.name.c_str();
    // Lives on the stack and is handed to the parser by address, so parsing has to finish before
    // this function returns.
    ShaderEffectReader reader(effect);
    ShaderXml xml;
    dcLogger::Info(dcGetLogger(), "D3D9Video: Loading %s", name);
    xml.Open(effect.name);
    dcLogger::Info(dcGetLogger(), "D3D9Video: Loading %s", name);
    xml.CreateParser();
    dcLogger::Info(dcGetLogger(), "D3D9Video: Loading %s", name);
    xml.SetUserData(&reader);
    dcLogger::Info(dcGetLogger(), "D3D9Video: Loading %s", name);
    xml.SetHandler(&ShaderEffectReader::OnStart);
    dcLogger::Info(dcGetLogger(), "D3D9Video: Loading %s", name);
    xml.ReadFile();
    dcLogger::Info(dcGetLogger(), "D3D9Video: Loading %s", name);
    // A parse error does not discard the effect: the styles read up to that point stay in it and
    // remain usable.
    if (!xml.Parse())
        dcLogger::Error(dcGetLogger(), "D3D9Video: %s contains errors", name);
    // Done after parsing because only opening tags are handled, so a technique is known to be
    // empty only once the whole file has been read. Such a technique is kept, since it is a valid
    // way to draw nothing.
    for (const ShaderStyle& style : effect.styles) {
        for (const ShaderTechnique& technique : style.techniques) {
            if (technique.passes.empty()) {
                dcLogger::Warning(dcGetLogger(), "D3D9Video: %s: Technique %d without passes draws nothing", name,
                                  technique.detailId);
            }
        }
    }
    // The count starts at 0 because Acquire adds the first use after this returns.
    effect.useCount = 0;
    dcLogger::Info(dcGetLogger(), "D3D9Video: %s created", name);
}

void ShaderEffectReader::OnStart(void* user, const char* element, const char** attributes)
{
    static_cast<ShaderEffectReader*>(user)->Start(element, attributes);
}

void ShaderEffectReader::Start(const char* element, const char** attributes)
{
    std::vector<ShaderStyle>& styles = m_effect.styles;
    const char* file = m_effect.name.c_str();
    if (EqualsNoCase(element, "Style")) {
        ShaderStyle style;
        const char* name = Attribute(attributes, "Name");
        // A style without a Name is kept under an empty name.
        style.name = name ? dcString::FromChars(name) : dcString::MakeEmpty();
        styles.push_back(style);
        m_skippingPass = false;
        return;
    }
    if (EqualsNoCase(element, "Technique")) {
        m_skippingPass = false;
        if (styles.empty()) {
            dcLogger::Warning(dcGetLogger(), "D3D9Video: %s: Technique outside a Style ignored", file);
            return;
        }
        ShaderTechnique technique;
        const char* detail = Attribute(attributes, "DetailID");
        // Without a DetailID the technique gets -1.
        technique.detailId = detail ? ShaderParse::ParseInt(detail) : -1;
        styles.back().techniques.push_back(technique);
        return;
    }
    if (EqualsNoCase(element, "Pass")) {
        // Set before the checks, so that each early return below leaves the pass marked as
        // skipped. It is cleared only once the pass is accepted.
        m_skippingPass = true;
        if (styles.empty() || styles.back().techniques.empty()) {
            dcLogger::Warning(dcGetLogger(), "D3D9Video: %s: Pass outside a Technique ignored", file);
            return;
        }
        const char* index = Attribute(attributes, "Index");
        ShaderPass pass;
        pass.index = index ? ShaderParse::ParseInt(index) : 0;
        // Render passes count from 0: a negative one names no pass a frame
        // draws, so it is left out with its fragments.
        if (pass.index < 0) {
            dcLogger::Warning(dcGetLogger(), "D3D9Video: %s: Pass with negative Index %d ignored", file, pass.index);
            return;
        }
        m_skippingPass = false;
        styles.back().techniques.back().passes.push_back(pass);
        return;
    }
    if (EqualsNoCase(element, "Fragment")) {
        // Tests all three levels from the outside in, because calling back() on an empty vector is
        // undefined.
        if (styles.empty() || styles.back().techniques.empty() || styles.back().techniques.back().passes.empty()) {
            dcLogger::Warning(dcGetLogger(), "D3D9Video: %s: Fragment outside a Pass ignored", file);
            return;
        }
        // The fragments of an ignored pass go with it.
        if (m_skippingPass)
            return;
        std::vector<ShaderFragment>& fragments = styles.back().techniques.back().passes.back().fragments;
        // The fragment starts with the defaults of ShaderFragment, and the attributes present
        // overwrite them in file order. When one is repeated, the last value stands.
        fragments.emplace_back();
        for (int32_t i = 0; attributes[i * 2]; ++i)
            ApplyAttribute(fragments.back(), attributes[i * 2], attributes[i * 2 + 1]);
    }
}

void ShaderEffectReader::ApplyAttribute(ShaderFragment& f, const char* a, const char* value)
{
    if (EqualsNoCase(a, "VShader") || EqualsNoCase(a, "PShader")) {
        bool vertex = EqualsNoCase(a, "VShader");
        // The name in the file is resolved first, and the programs are loaded by the resolved
        // name. If nothing is found the pointer stays null, and ShaderEffect::ApplyFragment then
        // refuses the fragment, which makes its technique fail validation.
        dcString resolved = dcShaderFactory().FindFile(dcString::FromChars(value), true);
        if (vertex) {
            // A repeated attribute would otherwise overwrite the pointer and lose the use it held.
            // The use taken by the load belongs to the fragment until the effect's destructor
            // releases it.
            ReleaseVertexProgram(f.vertexProgram);
            f.vertexProgram = resolved.IsEmpty() ? nullptr : LoadVertexProgram(m_effect.video, resolved);
        } else {
            ReleasePixelProgram(f.pixelProgram);
            f.pixelProgram = resolved.IsEmpty() ? nullptr : LoadPixelProgram(m_effect.video, resolved);
        }
    } else if (EqualsNoCase(a, "Culling")) {
        // A result of 0 means no usable value, so the earlier or default mode is kept. The other
        // attributes store their parsed result directly.
        if (int32_t cull = ShaderParse::ParseCulling(value))
            f.cullMode = cull;
    } else if (EqualsNoCase(a, "ZBias")) {
        f.depthBias = ShaderParse::ParseFloat(value);
    } else if (EqualsNoCase(a, "ZSlopeBias")) {
        f.slopeBias = ShaderParse::ParseFloat(value);
    } else if (EqualsNoCase(a, "ZWrite")) {
        f.depthWrite = OnOff(value);
    } else if (EqualsNoCase(a, "ZTest")) {
        f.depthTest = ShaderParse::ParseCompare(value);
    } else if (EqualsNoCase(a, "AlphaTest")) {
        f.alphaTest = ShaderParse::ParseCompare(value);
    } else if (EqualsNoCase(a, "RefAlpha")) {
        f.alphaRef = Byte(value);
    } else if (EqualsNoCase(a, "StencilEnable")) {
        f.stencilEnable = OnOff(value);
    } else if (EqualsNoCase(a, "StencilFail")) {
        f.stencilFail = ShaderParse::ParseStencilOp(value);
    } else if (EqualsNoCase(a, "StencilZFail")) {
        f.stencilZFail = ShaderParse::ParseStencilOp(value);
    } else if (EqualsNoCase(a, "StencilPass")) {
        f.stencilPass = ShaderParse::ParseStencilOp(value);
    } else if (EqualsNoCase(a, "StencilTest")) {
        f.stencilTest = ShaderParse::ParseCompare(value);
    } else if (EqualsNoCase(a, "StencilEnable2")) {
        f.twoSidedStencil = OnOff(value);
    } else if (EqualsNoCase(a, "StencilFail2")) {
        f.backStencilFail = ShaderParse::ParseStencilOp(value);
    } else if (EqualsNoCase(a, "StencilZFail2")) {
        f.backStencilZFail = ShaderParse::ParseStencilOp(value);
    } else if (EqualsNoCase(a, "StencilPass2")) {
        f.backStencilPass = ShaderParse::ParseStencilOp(value);
    } else if (EqualsNoCase(a, "StencilTest2")) {
        f.backStencilTest = ShaderParse::ParseCompare(value);
    } else if (EqualsNoCase(a, "RefStencil")) {
        f.stencilRef = Byte(value);
    } else if (EqualsNoCase(a, "StencilMask")) {
        f.stencilMask = Byte(value);
    } else if (EqualsNoCase(a, "StencilWriteMask")) {
        f.stencilWriteMask = Byte(value);
    } else if (EqualsNoCase(a, "AlphaBlend")) {
        // Only switches blending; the factors come from SrcBlend and DestBlend, which may appear
        // before or after it. An attribute that matches no name in this chain is ignored without a
        // message.
        f.alphaBlend = OnOff(value);
    } else if (EqualsNoCase(a, "SrcBlend")) {
        f.srcBlend = ShaderParse::ParseBlend(value);
    } else if (EqualsNoCase(a, "DestBlend")) {
        f.destBlend = ShaderParse::ParseBlend(value);
    }
}
