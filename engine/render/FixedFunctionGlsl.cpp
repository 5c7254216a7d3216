/*
 * Writes GLSL vertex and pixel shaders that stand in for the fixed-function pipeline, each built
 * from a key of pipeline states. The two halves are generated separately and meet through the
 * varying locations, while matrices, lights and material values are read at run time from uniform
 * arrays indexed by FixedRegisters. States that cannot be expressed yield an empty string, which
 * callers must check for. Each key can also flatten itself to a byte string, so equal keys give
 * equal strings.
 */
#include "engine/render/FixedFunctionGlsl.h"

#include "os/osGpuDevice.h"

#include <cstring>

namespace {

std::string N(int32_t v)
{
    return std::to_string(v);
}

std::string VReg(int32_t r)
{
    return "osFx[" + N(r) + "]";
}

// Component k of a row vector times the matrix whose columns start at r.
std::string Through(const std::string& v, int32_t r)
{
    // Each register supplies one component of the result: Through("p", 4) yields dots of p with
    // osFx[4] to osFx[7]. The text of v is repeated four times, so it should be a plain name.
    return "vec4(dot(" + v + ", " + VReg(r) + "), dot(" + v + ", " + VReg(r + 1) + "), dot(" + v + ", " +
           VReg(r + 2) + "), dot(" + v + ", " + VReg(r + 3) + "))";
}

// All ten are declared and written whatever the key, so one vertex shader can feed any generated
// pixel shader. FixedPixelGlsl relies on texture coordinate i being at location 2 + i.
const char* kVaryings = R"(layout(location = 0) out vec4 osVary_COLOR0;
layout(location = 1) out vec4 osVary_COLOR1;
layout(location = 2) out vec4 osVary_TEXCOORD0;
layout(location = 3) out vec4 osVary_TEXCOORD1;
layout(location = 4) out vec4 osVary_TEXCOORD2;
layout(location = 5) out vec4 osVary_TEXCOORD3;
layout(location = 6) out vec4 osVary_TEXCOORD4;
layout(location = 7) out vec4 osVary_TEXCOORD5;
layout(location = 8) out vec4 osVary_TEXCOORD6;
layout(location = 9) out vec4 osVary_TEXCOORD7;
)";

// Texture operations and arguments, as the descriptions number them.
namespace Op {
// Numbers 12 to 23 have no name here; ArgsOf gives 0 for them, and FixedPixelGlsl then returns an
// empty string.
constexpr uint32_t Disable = 1;
constexpr uint32_t SelectArg1 = 2;
constexpr uint32_t SelectArg2 = 3;
constexpr uint32_t Modulate = 4;
constexpr uint32_t Modulate2x = 5;
constexpr uint32_t Modulate4x = 6;
constexpr uint32_t Add = 7;
constexpr uint32_t AddSigned = 8;
constexpr uint32_t AddSigned2x = 9;
constexpr uint32_t Subtract = 10;
constexpr uint32_t AddSmooth = 11;
constexpr uint32_t DotProduct3 = 24;
constexpr uint32_t Mad = 25;
constexpr uint32_t Lerp = 26;
} // namespace Op

namespace Arg {
constexpr uint32_t Diffuse = 0;
constexpr uint32_t Current = 1;
constexpr uint32_t Texture = 2;
constexpr uint32_t TFactor = 3;
constexpr uint32_t Specular = 4;
constexpr uint32_t Temp = 5;
// The low four bits choose the source, and these two flags may be combined with it: 0x32 is the
// texture's alpha in all channels, complemented.
constexpr uint32_t Complement = 0x10;
constexpr uint32_t AlphaReplicate = 0x20;
} // namespace Arg

// Which of arguments 0, 1, 2 an operation reads (bits 0..2); 0 for an
// operation the pipeline does not have.
int32_t ArgsOf(uint32_t op)
{
    // The masks read as bits: 2 is argument 1 alone, 4 is argument 2 alone, 6 is both and 7 adds
    // argument 0. Disable also falls to 0, so callers must treat it separately where it is
    // allowed.
    switch (op) {
    case Op::SelectArg1: return 2;
    case Op::SelectArg2: return 4;
    case Op::Modulate:
    case Op::Modulate2x:
    case Op::Modulate4x:
    case Op::Add:
    case Op::AddSigned:
    case Op::AddSigned2x:
    case Op::Subtract:
    case Op::AddSmooth:
    case Op::DotProduct3: return 6;
    case Op::Mad:
    case Op::Lerp: return 7;
    default: return 0;
    }
}

bool ValidArg(uint32_t arg)
{
    // Accepts a source up to Temp with either modifier: 0x12 passes, while 0x06 has no such source
    // and 0x42 has an unknown bit.
    return (arg & ~0x3Fu) == 0 && (arg & 0x0Fu) <= Arg::Temp;
}

// The argument as a vec4 expression.
std::string ArgExpr(uint32_t arg, int32_t stage)
{
    // The names match locals that FixedPixelGlsl declares. It checks only arguments an operation
    // reads, so an unread one may be invalid; it comes out as tmp and OpExpr leaves it unused.
    std::string v;
    switch (arg & 0x0Fu) {
    case Arg::Diffuse: v = "dif"; break;
    case Arg::Current: v = "cur"; break;
    case Arg::Texture: v = "tex" + N(stage); break;
    case Arg::TFactor: v = "tfc"; break;
    case Arg::Specular: v = "spe"; break;
    default: v = "tmp"; break;
    }
    // Replication is applied before the complement, so 0x32 on stage 0 becomes (vec4(1.0) -
    // vec4(tex0.a)).
    if (arg & Arg::AlphaReplicate)
        v = "vec4(" + v + ".a)";
    if (arg & Arg::Complement)
        v = "(vec4(1.0) - " + v + ")";
    return v;
}

// The operation on three expressions of one swizzle.
std::string OpExpr(uint32_t op, const std::string& a0, const std::string& a1, const std::string& a2)
{
    // The result has no outer brackets, so it is only fit for the right side of an assignment.
    // DotProduct3 mixes channels and is written by the caller instead.
    switch (op) {
    case Op::SelectArg1: return a1;
    case Op::SelectArg2: return a2;
    case Op::Modulate: return a1 + " * " + a2;
    case Op::Modulate2x: return a1 + " * " + a2 + " * 2.0";
    case Op::Modulate4x: return a1 + " * " + a2 + " * 4.0";
    case Op::Add: return a1 + " + " + a2;
    // Here 0.5 acts as zero, so an argument of 0.5 leaves the other unchanged.
    case Op::AddSigned: return a1 + " + " + a2 + " - 0.5";
    case Op::AddSigned2x: return "(" + a1 + " + " + a2 + " - 0.5) * 2.0";
    case Op::Subtract: return a1 + " - " + a2;
    // Equals a1 + a2 * (1 - a1), which cannot pass 1 for inputs from 0 to 1: 0.5 and 0.5 give
    // 0.75.
    case Op::AddSmooth: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case Op::Mad: return a1 + " * " + a2 + " + " + a0;
    // Argument 0 is the weight: 1 gives argument 1 and 0 gives argument 2.
    case Op::Lerp: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: return a1;
    }
}

bool UsesTexture(uint32_t op, const uint32_t args[3])
{
    int32_t used = ArgsOf(op);
    // Looks only at arguments the operation reads, so SelectArg2 with a texture in argument 1 does
    // not cause a sample.
    for (int32_t k = 0; k < 3; ++k)
        if ((used & (1 << k)) && (args[k] & 0x0Fu) == Arg::Texture)
            return true;
    return false;
}

} // namespace

void FixedVertexKey::Bytes(std::string& s) const
{
    s.clear();
    // Six flags share one byte: lighting with a first vertex colour gives 1 + 16 = 17.
    s += static_cast<char>((lighting ? 1 : 0) | (colorVertex ? 2 : 0) | (specular ? 4 : 0) | (normalize ? 8 : 0) |
                           (hasColor0 ? 16 : 0) | (hasColor1 ? 32 : 0));
    s += static_cast<char>(lightMask);
    // Copied in the machine's own byte order, so the string suits lookups within the process
    // rather than storage shared between machines.
    s.append(reinterpret_cast<const char*>(texCoord), sizeof(texCoord));
}

void FixedPixelKey::Bytes(std::string& s) const
{
    s.clear();
    s += static_cast<char>(stageCount);
    s += static_cast<char>(specular ? 1 : 0);
    // Stages past stageCount are left out, so stale values there cannot make equal keys differ.
    // Each stage adds 36 bytes of words and one for the sampler, so two stages make 2 + 74 = 76
    // bytes.
    for (int32_t i = 0; i < stageCount && i < 8; ++i) {
        const FixedPixelStage& st = stages[i];
        const uint32_t words[9] = {st.colorOp, st.colorArg0, st.colorArg1, st.colorArg2, st.alphaOp,
                                   st.alphaArg0, st.alphaArg1, st.alphaArg2, st.resultArg};
        s.append(reinterpret_cast<const char*>(words), sizeof(words));
        s += static_cast<char>(st.sampler);
    }
}

std::string FixedVertexGlsl(const FixedVertexKey& key)
{
    namespace R = FixedRegisters;
    bool usesNormal = key.lighting;
    uint32_t sets = 0;
    // Each entry packs the input set in its low half and the generation mode in its high half:
    // 0x00020001 is mode 2, index 1. The index is checked only for PassThrough, the one mode that
    // reads it.
    for (uint32_t source : key.texCoord) {
        uint32_t index = source & 0xFFFFu;
        uint32_t gen = source >> 16;
        if (gen > FixedTexGen::SphereMap || (gen == FixedTexGen::PassThrough && index > 7))
            return std::string();
        if (gen == FixedTexGen::PassThrough)
            sets |= 1u << index;
        else if (gen != FixedTexGen::CameraPosition)
            usesNormal = true;
    }

    std::string s = "#version 450 core\n";
    s += "layout(location = 0) in vec4 osIn_Position;\n";
    if (usesNormal)
        s += "layout(location = 3) in vec4 osIn_Normal;\n";
    if (key.hasColor0)
        s += "layout(location = 4) in vec4 osIn_Color0;\n";
    if (key.hasColor1)
        s += "layout(location = 5) in vec4 osIn_Color1;\n";
    for (int32_t k = 0; k < 8; ++k)
        if (sets & (1u << k))
            s += "layout(location = " + N(8 + k) + ") in vec4 osIn_TexCoord" + N(k) + ";\n";
    // A vec4 array has a 16-byte stride under std140, so osFx[r] lines up with one four-float
    // register.
    s += "layout(std140, binding = 0) uniform osFixedVs { vec4 osFx[256]; };\n";
    s += "out gl_PerVertex { vec4 gl_Position; float gl_PointSize; };\n";
    s += kVaryings;
    s += osGpuDevice::VertexEpilogue();
    s += "\nvoid main()\n{\n";
    s += "    vec4 p = osIn_Position;\n";
    s += "    gl_Position = " + Through("p", R::WorldViewProj) + ";\n";
    s += "    vec3 pv = " + Through("p", R::WorldView) + ".xyz;\n";
    if (usesNormal) {
        s += "    vec3 n = vec3(dot(osIn_Normal.xyz, " + VReg(R::NormalMatrix) + ".xyz), dot(osIn_Normal.xyz, " +
             VReg(R::NormalMatrix + 1) + ".xyz), dot(osIn_Normal.xyz, " + VReg(R::NormalMatrix + 2) + ".xyz));\n";
        // Reflections use nn, which is unit length unless the normal is zero. Lighting and
        // CameraNormal use n, which keeps its transformed length unless the key asks for
        // normalising. The test avoids normalising a zero vector, which GLSL leaves undefined.
        s += "    vec3 nn = dot(n, n) > 0.0 ? normalize(n) : n;\n";
        if (key.normalize)
            s += "    n = nn;\n";
    }
    // Without vertex colours the unlit path gets white for the first colour and zero for the
    // second, so neither alters a modulated or added result.
    std::string colour0 = key.hasColor0 ? "osIn_Color0" : "vec4(1.0)";
    std::string colour1 = key.hasColor1 ? "osIn_Color1" : "vec4(0.0)";
    if (key.lighting) {
        // A vertex colour replaces the material's only if the key enables it and the vertices
        // carry it.
        std::string diffuse = key.colorVertex && key.hasColor0 ? "osIn_Color0" : VReg(R::MatDiffuse);
        std::string specular = key.colorVertex && key.hasColor1 ? "osIn_Color1" : VReg(R::MatSpecular);
        s += "    vec3 amb = " + VReg(R::Ambient) + ".rgb;\n";
        s += "    vec3 dsum = vec3(0.0);\n    vec3 ssum = vec3(0.0);\n";
        // In camera space the eye is the origin, so the reversed position points to it; a vertex
        // exactly there uses a fixed direction.
        if (key.specular)
            s += "    vec3 toEye = dot(pv, pv) > 0.0 ? -normalize(pv) : vec3(0.0, 0.0, -1.0);\n";
        // The loop is unrolled into the text: mask 0x05 writes blocks for lights 0 and 2 only, and
        // the shader itself has no loop.
        for (int32_t i = 0; i < 8; ++i) {
            if (!(key.lightMask & (1u << i)))
                continue;
            // Four registers per light: ambient, diffuse, specular and direction, so light 2
            // starts at Lights + 8. The direction is used as it is, so it must already be unit
            // length and point towards the light.
            int32_t l = R::Lights + 4 * i;
            s += "    {\n";
            s += "        vec3 L = " + VReg(l + 3) + ".xyz;\n";
            s += "        float ndl = max(dot(n, L), 0.0);\n";
            s += "        amb += " + VReg(l) + ".rgb;\n";
            s += "        dsum += " + VReg(l + 1) + ".rgb * ndl;\n";
            if (key.specular) {
                s += "        vec3 h = normalize(toEye + L);\n";
                s += "        float power = " + VReg(R::MatPower) + ".x;\n";
                // No highlight is added where the surface faces away. The 1e-6 floor and the
                // separate case for power 0 keep pow away from a zero base and from 0 to the power
                // 0, which GLSL leaves undefined.
                s += "        float ndh = max(dot(n, h), 0.0);\n";
                s += "        if (ndl > 0.0) ssum += " + VReg(l + 2) +
                     ".rgb * (power > 0.0 ? pow(max(ndh, 1e-6), power) : 1.0);\n";
            }
            s += "    }\n";
        }
        s += "    vec4 dcol = " + diffuse + ";\n";
        // Alpha comes from the diffuse colour alone; lights affect only rgb.
        s += "    osVary_COLOR0 = clamp(vec4(" + VReg(R::MatEmissive) + ".rgb + " + VReg(R::MatAmbient) +
             ".rgb * amb + dcol.rgb * dsum, dcol.a), 0.0, 1.0);\n";
        s += "    osVary_COLOR1 = clamp(vec4(" + specular + ".rgb * ssum, 0.0), 0.0, 1.0);\n";
    } else {
        s += "    osVary_COLOR0 = clamp(" + colour0 + ", 0.0, 1.0);\n";
        s += "    osVary_COLOR1 = clamp(" + colour1 + ", 0.0, 1.0);\n";
    }
    for (int32_t i = 0; i < 8; ++i) {
        uint32_t index = key.texCoord[i] & 0xFFFFu;
        uint32_t gen = key.texCoord[i] >> 16;
        std::string out = "    osVary_TEXCOORD" + N(i) + " = ";
        switch (gen) {
        case FixedTexGen::PassThrough: s += out + "osIn_TexCoord" + N(static_cast<int32_t>(index)) + ";\n"; break;
        case FixedTexGen::CameraNormal: s += out + "vec4(n, 1.0);\n"; break;
        case FixedTexGen::CameraPosition: s += out + "vec4(pv, 1.0);\n"; break;
        case FixedTexGen::CameraReflection:
            s += out + "vec4(reflect(dot(pv, pv) > 0.0 ? normalize(pv) : vec3(0.0, 0.0, 1.0), nn), 1.0);\n";
            break;
        default:
            // The braces keep r and m local, so several coordinates can use this mode.
            s += "    {\n        vec3 r = reflect(dot(pv, pv) > 0.0 ? normalize(pv) : vec3(0.0, 0.0, 1.0), nn);\n";
            // A reflection straight back, (0, 0, -1), gives m = 4 and lands at the centre, (0.5,
            // 0.5). For (0, 0, 1) m is 0, so the next line replaces it to avoid dividing by zero.
            s += "        float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (1.0 - r.z) * (1.0 - r.z));\n";
            s += "        m = m > 0.0 ? m : 1.0;\n";
            s += "    " + out + "vec4(r.x / m + 0.5, 0.5 - r.y / m, 0.0, 1.0);\n    }\n";
            break;
        }
    }
    s += "    osGpuVertexEpilogue();\n}\n";
    return s;
}

std::string FixedPixelGlsl(const FixedPixelKey& key)
{
    if (key.stageCount < 0 || key.stageCount > 8)
        return std::string();
    // Declarations and body grow side by side because a stage may add to both; they are joined at
    // the end.
    std::string decls = "#version 450 core\n";
    decls += "layout(location = 0) in vec4 osVary_COLOR0;\nlayout(location = 1) in vec4 osVary_COLOR1;\n";
    decls += "layout(std140, binding = 1) uniform osFixedPs { vec4 osFxP[224]; };\n";
    decls += "layout(location = 0) out vec4 osTarget0;\n";
    std::string body = "\nvoid main()\n{\n";
    body += "    vec4 dif = osVary_COLOR0;\n    vec4 spe = osVary_COLOR1;\n";
    body += "    vec4 tfc = osFxP[" + N(FixedRegisters::TextureFactor) + "];\n";
    // With no stages the output is therefore the diffuse colour. Both variables sit outside the
    // stage blocks so that later stages can read them.
    body += "    vec4 cur = dif;\n    vec4 tmp = vec4(0.0);\n";
    for (int32_t i = 0; i < key.stageCount; ++i) {
        const FixedPixelStage& st = key.stages[i];
        const uint32_t colourArgs[3] = {st.colorArg0, st.colorArg1, st.colorArg2};
        const uint32_t alphaArgs[3] = {st.alphaArg0, st.alphaArg1, st.alphaArg2};
        int32_t colourUsed = ArgsOf(st.colorOp);
        bool alphaOff = st.alphaOp == Op::Disable;
        int32_t alphaUsed = alphaOff ? 0 : ArgsOf(st.alphaOp);
        // A disabled colour operation is refused, so stageCount must end before the first such
        // stage. Disabled alpha is allowed and keeps the current alpha.
        if (!colourUsed || (!alphaOff && !alphaUsed))
            return std::string();
        for (int32_t k = 0; k < 3; ++k) {
            if ((colourUsed & (1 << k)) && !ValidArg(colourArgs[k]))
                return std::string();
            if ((alphaUsed & (1 << k)) && !ValidArg(alphaArgs[k]))
                return std::string();
        }
        if (st.resultArg != Arg::Current && st.resultArg != Arg::Temp)
            return std::string();
        bool sampled = UsesTexture(st.colorOp, colourArgs) || (!alphaOff && UsesTexture(st.alphaOp, alphaArgs));
        body += "    // stage " + N(i) + "\n    {\n";
        if (sampled) {
            const char* samplerType = st.sampler == FixedSampler::Plain    ? "sampler2D"
                                      : st.sampler == FixedSampler::Cube   ? "samplerCube"
                                      : st.sampler == FixedSampler::Volume ? "sampler3D"
                                                                           : nullptr;
            if (samplerType) {
                const char* coords = st.sampler == FixedSampler::Plain ? ".xy" : ".xyz";
                decls += "layout(binding = " + N(i) + ") uniform " + samplerType + " osFixedTex" + N(i) + ";\n";
                body += "        vec4 tex" + N(i) + " = texture(osFixedTex" + N(i) + ", osVary_TEXCOORD" + N(i) +
                        coords + ");\n";
            } else {
                // A stage without a texture reads opaque white.
                body += "        vec4 tex" + N(i) + " = vec4(1.0);\n";
            }
            // Stage 3 reads location 5. A stage uses the coordinate of its own number; choosing
            // another input set is the vertex shader's work.
            decls += "layout(location = " + N(2 + i) + ") in vec4 osVary_TEXCOORD" + N(i) + ";\n";
        }
        body += "        vec4 r;\n";
        // Inputs are centred on 0.5, so (0.5, 0.5, 1.0) with itself gives 4 * 0.25 = 1. The result
        // fills all four channels and the alpha operation is not applied, though it was still
        // checked above.
        if (st.colorOp == Op::DotProduct3) {
            body += "        r = vec4(clamp(4.0 * dot(" + ArgExpr(colourArgs[1], i) + ".rgb - 0.5, " +
                    ArgExpr(colourArgs[2], i) + ".rgb - 0.5), 0.0, 1.0));\n";
        } else {
            body += "        r.rgb = " +
                    OpExpr(st.colorOp, ArgExpr(colourArgs[0], i) + ".rgb", ArgExpr(colourArgs[1], i) + ".rgb",
                           ArgExpr(colourArgs[2], i) + ".rgb") +
                    ";\n";
            if (alphaOff) {
                body += "        r.a = cur.a;\n";
            } else if (st.alphaOp == Op::DotProduct3) {
                body += "        r.a = clamp(4.0 * dot(" + ArgExpr(alphaArgs[1], i) + ".rgb - 0.5, " +
                        ArgExpr(alphaArgs[2], i) + ".rgb - 0.5), 0.0, 1.0);\n";
            } else {
                body += "        r.a = " +
                        OpExpr(st.alphaOp, ArgExpr(alphaArgs[0], i) + ".a", ArgExpr(alphaArgs[1], i) + ".a",
                               ArgExpr(alphaArgs[2], i) + ".a") +
                        ";\n";
            }
        }
        // Assigned after both parts of r are ready, so alpha still reads the old cur. Clamping at
        // each stage means 0.8 * 0.8 * 2.0 passes on 1.0, not 1.28.
        body += std::string("        ") + (st.resultArg == Arg::Temp ? "tmp" : "cur") + " = clamp(r, 0.0, 1.0);\n";
        body += "    }\n";
    }
    // Only cur is output, so a last stage that writes tmp has no visible effect.
    body += "    vec4 colour = cur;\n";
    if (key.specular)
        body += "    colour.rgb = clamp(colour.rgb + spe.rgb, 0.0, 1.0);\n";
    body += "    osTarget0 = colour;\n    osGpuAlphaTest(colour.a);\n}\n";
    // The epilogue text goes between declarations and body, ahead of the main that calls
    // osGpuAlphaTest.
    return decls + osGpuDevice::PixelEpilogue() + body;
}
