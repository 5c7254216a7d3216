// The device's draw-time half: translating the kept states to GL (sending
// only differences), clearing, drawing and presenting.
#include "os/osGpuContext.h"
#include "os/osGpuDevice.h"
#include "os/osGpuGL.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Every GL call of the device goes through this, so the counters show what
// reached GL.
#define GLCALL(call) (CountGl(), call)

// The scoped state enums double as indices into the device's flat state arrays, so each lookup
// below converts through this or SS.
int32_t RS(osGpuRenderState s)
{
    return static_cast<int32_t>(s);
}

int32_t SS(osGpuSamplerState s)
{
    return static_cast<int32_t>(s);
}

// Some states keep a float as its raw bits in a uint32_t slot. Copying the bytes restores it
// without a numeric conversion: 0x3F800000 comes back as 1.0, where a cast would give
// 1065353216.0.
float AsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// A packed ARGB colour as GL's red, green, blue, alpha in 0..1.
void ArgbToRgba(uint32_t argb, float out[4])
{
    // For example 0x80FF0000 becomes 1, 0, 0 and 128/255, about 0.502. Alpha needs no mask because
    // the shift already leaves just eight bits.
    out[0] = ((argb >> 16) & 255) / 255.0f;
    out[1] = ((argb >> 8) & 255) / 255.0f;
    out[2] = (argb & 255) / 255.0f;
    out[3] = (argb >> 24) / 255.0f;
}

// Entry 0 of the table only pads it so that values 1 to 8 index directly, 4 giving GL_LEQUAL. A
// value outside 1 to 8 compares as GL_ALWAYS.
GLenum CompareFunc(uint32_t v)
{
    static const GLenum table[] = {GL_NEVER,   GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return v >= 1 && v <= 8 ? table[v] : GL_ALWAYS;
}

// Laid out like CompareFunc's table, with an unused entry 0. GL_INCR and GL_DECR stop at the ends
// of the stencil range, while the two WRAP forms run over. A value outside 1 to 8 keeps the
// stencil as it is.
GLenum StencilOp(uint32_t v)
{
    static const GLenum table[] = {GL_KEEP, GL_KEEP,   GL_ZERO,      GL_REPLACE, GL_INCR,
                                   GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return v >= 1 && v <= 8 ? table[v] : GL_KEEP;
}

// The caller picks the fallback because an unknown value must mean different things on each side:
// GL_ONE for the source and GL_ZERO for the destination, which together write the source
// unblended. Values 12 and 13 also land there, and ApplyRasterStates replaces both factors for
// them afterwards.
GLenum BlendFactor(uint32_t v, GLenum fallback)
{
    switch (v) {
    case 1: return GL_ZERO;
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    case 14: return GL_CONSTANT_COLOR;
    case 15: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return fallback;
    }
}

GLenum BlendEquation(uint32_t v)
{
    switch (v) {
    case 2: return GL_FUNC_SUBTRACT;
    case 3: return GL_FUNC_REVERSE_SUBTRACT;
    case 4: return GL_MIN;
    case 5: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum Address(uint32_t v)
{
    switch (v) {
    case 2: return GL_MIRRORED_REPEAT;
    case 3: return GL_CLAMP_TO_EDGE;
    case 4: return GL_CLAMP_TO_BORDER;
    case 5: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

GLenum Primitive(osGpuPrimitive type)
{
    switch (type) {
    case osGpuPrimitive::PointList: return GL_POINTS;
    case osGpuPrimitive::LineList: return GL_LINES;
    case osGpuPrimitive::LineStrip: return GL_LINE_STRIP;
    case osGpuPrimitive::TriangleList: return GL_TRIANGLES;
    case osGpuPrimitive::TriangleStrip: return GL_TRIANGLE_STRIP;
    case osGpuPrimitive::TriangleFan: return GL_TRIANGLE_FAN;
    }
    // Reached only by a value that is none of the enumerators. VertexCountOf answers 0 for the
    // same value, so such a draw has no vertices.
    return GL_TRIANGLES;
}

// Lists use fresh vertices for each primitive, while strips and fans share them: four triangles
// take 12 vertices as a list but 6 as a strip or fan. The count must be positive, since a strip of
// 0 would still give 2; the draw methods reject such counts first.
int32_t VertexCountOf(osGpuPrimitive type, int32_t primitives)
{
    switch (type) {
    case osGpuPrimitive::PointList: return primitives;
    case osGpuPrimitive::LineList: return primitives * 2;
    case osGpuPrimitive::LineStrip: return primitives + 1;
    case osGpuPrimitive::TriangleList: return primitives * 3;
    case osGpuPrimitive::TriangleStrip:
    case osGpuPrimitive::TriangleFan: return primitives + 2;
    }
    return 0;
}

// With the top-left origin GL's facing flips with the picture: its front
// faces (counter-clockwise) are the ones that wind counter-clockwise on the
// screen as it is shown, so screen-clockwise faces are GL's back faces.
constexpr GLenum kScreenClockwiseFace = GL_BACK;
// Both culling and two-sided stencil go through this pair, so the two agree about which side of a
// face is which.
constexpr GLenum kScreenCounterClockwiseFace = GL_FRONT;

} // namespace

// ------------------------------------------------------------- applying

void osGpuDevice::ApplyTarget()
{
    // Without a target of its own the device draws into the back texture. The layer is the cube
    // face, or -1 for anything else, and it is compared along with the name because two faces of
    // one cube share a name.
    uint32_t colour = m_target ? m_target->m_name : m_backTexture;
    int32_t layer = m_target && m_target->m_type == osGpuResourceType::CubeTexture ? m_targetFace : -1;
    if (colour != m_glColorName || layer != m_glColorLayer) {
        if (layer >= 0)
            GLCALL(glNamedFramebufferTextureLayer(m_drawFbo, GL_COLOR_ATTACHMENT0, colour, 0, layer));
        else
            GLCALL(glNamedFramebufferTexture(m_drawFbo, GL_COLOR_ATTACHMENT0, colour, 0));
        m_glColorName = colour;
        m_glColorLayer = layer;
    }
    uint32_t depth = m_depth ? m_depth->m_name : m_defaultDepth;
    if (depth != m_glDepthName) {
        // The default depth buffer is treated as having stencil; a depth surface has it only in
        // the D24S8 format.
        bool stencil = !m_depth || m_depth->m_format == osGpuFormat::D24S8;
        GLCALL(glNamedFramebufferRenderbuffer(m_drawFbo, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth));
        // Attaching 0 removes the stencil left by the previous depth buffer. Depth and stencil are
        // always set together, so the single name m_glDepthName describes both.
        GLCALL(glNamedFramebufferRenderbuffer(m_drawFbo, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil ? depth : 0));
        m_glDepthName = depth;
    }
}

// Sends the viewport and depth range when they differ from the copies in m_gl, then rebuilds the
// small uniform block that depends on the viewport size and the alpha-test states. Clear calls
// this too, so it must not rely on the other Apply methods having run.
void osGpuDevice::ApplyViewport()
{
    if (!m_gl.valid || std::memcmp(m_gl.viewport, m_viewport, sizeof(m_viewport)) != 0) {
        // GL rejects negative sizes, hence the clamp. The copy keeps the unclamped numbers,
        // because that is what the next comparison reads.
        GLCALL(glViewport(m_viewport[0], m_viewport[1], std::max(0, m_viewport[2]), std::max(0, m_viewport[3])));
        std::memcpy(m_gl.viewport, m_viewport, sizeof(m_viewport));
    }
    if (!m_gl.valid || m_gl.depthRange[0] != m_viewportZ[0] || m_gl.depthRange[1] != m_viewportZ[1]) {
        GLCALL(glDepthRangef(m_viewportZ[0], m_viewportZ[1]));
        m_gl.depthRange[0] = m_viewportZ[0];
        m_gl.depthRange[1] = m_viewportZ[1];
    }
    // The per-draw block: half-pixel shift and alpha test. The shift stops
    // two rasteriser sub-pixel steps (1/256 pixel each) short of half a
    // pixel, so a pixel centre never lies exactly on an edge drawn at
    // whole-pixel positions: the tie would otherwise be broken by this
    // platform's fill rule, which differs from the original's in y.
    constexpr float kShift = 1.0f - 1.0f / 64.0f;
    float block[8] = {};
    // Clip space is 2 units wide across the viewport, so half a pixel is 1 / width. At 640 pixels
    // the shift is 0.984375 / 640, about 0.00154. An empty viewport gets no shift, which also
    // avoids dividing by zero. The y shift has the opposite sign.
    block[0] = m_viewport[2] > 0 ? kShift / m_viewport[2] : 0.0f;
    block[1] = m_viewport[3] > 0 ? -kShift / m_viewport[3] : 0.0f;
    // With the alpha test off both entries stay 0. The function is capped at 8 and the reference
    // keeps its low 8 bits, on a 0 to 255 scale.
    if (m_renderStates[RS(osGpuRenderState::AlphaTestEnable)]) {
        block[4] = static_cast<float>(std::min<uint32_t>(m_renderStates[RS(osGpuRenderState::AlphaFunc)], 8u));
        block[5] = static_cast<float>(m_renderStates[RS(osGpuRenderState::AlphaRef)] & 255);
    }
    // The block lives in a buffer and has its own validity flag, separate from m_gl.valid. Unused
    // entries are zeroed above, so comparing all 32 bytes gives a dependable answer.
    if (!m_drawBlockValid || std::memcmp(block, m_drawBlockData, sizeof(block)) != 0) {
        std::memcpy(m_drawBlockData, block, sizeof(block));
        GLCALL(glNamedBufferSubData(m_drawBlock, 0, sizeof(block), block));
        m_drawBlockValid = true;
    }
}

// Each group below works the same way: derive the GL value from the kept states, compare it with
// the copy in m_gl, and send and record it only on a difference or while m_gl is not valid. Any
// new GL call here must update its copy as well, or later comparisons will skip changes that are
// needed.
void osGpuDevice::ApplyRasterStates()
{
    const uint32_t* rs = m_renderStates;
    bool valid = m_gl.valid;
    GlState& g = m_gl;

    uint32_t cull = rs[RS(osGpuRenderState::CullMode)];
    // Any other cull value, including an unknown one, turns culling off.
    bool cullEnable = cull == osGpuValue::CullClockwise || cull == osGpuValue::CullCounterClockwise;
    if (!valid || g.cullEnable != cullEnable) {
        if (cullEnable)
            GLCALL(glEnable(GL_CULL_FACE));
        else
            GLCALL(glDisable(GL_CULL_FACE));
        g.cullEnable = cullEnable;
    }
    // The face has no effect while culling is off, so it is neither sent nor recorded then.
    if (cullEnable) {
        GLenum face = cull == osGpuValue::CullClockwise ? kScreenClockwiseFace : kScreenCounterClockwiseFace;
        if (!valid || g.cullFace != face) {
            GLCALL(glCullFace(face));
            g.cullFace = face;
        }
    }
    uint32_t fill = rs[RS(osGpuRenderState::FillMode)];
    GLenum mode = fill == osGpuValue::FillPoint ? GL_POINT : fill == osGpuValue::FillWireframe ? GL_LINE : GL_FILL;
    if (!valid || g.polygonMode != mode) {
        GLCALL(glPolygonMode(GL_FRONT_AND_BACK, mode));
        g.polygonMode = mode;
    }

    bool depthTest = rs[RS(osGpuRenderState::ZEnable)] != 0;
    if (!valid || g.depthTest != depthTest) {
        if (depthTest)
            GLCALL(glEnable(GL_DEPTH_TEST));
        else
            GLCALL(glDisable(GL_DEPTH_TEST));
        g.depthTest = depthTest;
    }
    // GL writes no depth while the depth test is disabled, whatever this mask says.
    bool depthMask = rs[RS(osGpuRenderState::ZWriteEnable)] != 0;
    if (!valid || g.depthMask != depthMask) {
        GLCALL(glDepthMask(depthMask ? GL_TRUE : GL_FALSE));
        g.depthMask = depthMask;
    }
    GLenum depthFunc = CompareFunc(rs[RS(osGpuRenderState::ZFunc)]);
    if (!valid || g.depthFunc != depthFunc) {
        GLCALL(glDepthFunc(depthFunc));
        g.depthFunc = depthFunc;
    }
    // The depth bias is in depth units; GL's units are steps of the 24-bit buffer.
    float bias = AsFloat(rs[RS(osGpuRenderState::DepthBias)]) * 16777215.0f;
    // The bias above is scaled by 2^24 - 1, so a kept bias of 0.0001 becomes about 1678 units. The
    // slope factor means the same in GL and passes through unscaled.
    float slope = AsFloat(rs[RS(osGpuRenderState::SlopeScaleDepthBias)]);
    bool offset = bias != 0.0f || slope != 0.0f;
    if (!valid || g.offsetFill != offset) {
        if (offset)
            GLCALL(glEnable(GL_POLYGON_OFFSET_FILL));
        else
            GLCALL(glDisable(GL_POLYGON_OFFSET_FILL));
        g.offsetFill = offset;
    }
    // glPolygonOffset takes the slope factor first and the constant units second, and the two
    // copies are stored in that order.
    if (offset && (!valid || g.offset[0] != slope || g.offset[1] != bias)) {
        GLCALL(glPolygonOffset(slope, bias));
        g.offset[0] = slope;
        g.offset[1] = bias;
    }

    bool stencil = rs[RS(osGpuRenderState::StencilEnable)] != 0;
    if (!valid || g.stencilTest != stencil) {
        if (stencil)
            GLCALL(glEnable(GL_STENCIL_TEST));
        else
            GLCALL(glDisable(GL_STENCIL_TEST));
        g.stencilTest = stencil;
    }
    if (stencil) {
        bool twoSided = rs[RS(osGpuRenderState::TwoSidedStencilMode)] != 0;
        // Index 0: faces clockwise on screen; 1: counter-clockwise.
        const GLenum faces[2] = {kScreenClockwiseFace, kScreenCounterClockwiseFace};
        for (int32_t f = 0; f < 2; ++f) {
            // With one-sided stencil both faces take the ordinary states. Two-sided mode switches
            // only the counter-clockwise face to the CCW set. Reference, read mask and write mask
            // have no CCW variant and are shared by both.
            bool ccw = f == 1 && twoSided;
            GLenum func = CompareFunc(rs[RS(ccw ? osGpuRenderState::CCWStencilFunc : osGpuRenderState::StencilFunc)]);
            int32_t ref = static_cast<int32_t>(rs[RS(osGpuRenderState::StencilRef)] & 255);
            uint32_t mask = rs[RS(osGpuRenderState::StencilMask)] & 255;
            if (!valid || g.stencilFunc[f] != func || g.stencilRef[f] != ref || g.stencilMask[f] != mask) {
                GLCALL(glStencilFuncSeparate(faces[f], func, ref, mask));
                g.stencilFunc[f] = func;
                g.stencilRef[f] = ref;
                g.stencilMask[f] = mask;
            }
            // The order matches glStencilOpSeparate: stencil fails, stencil passes but depth
            // fails, both pass.
            GLenum ops[3] = {
                StencilOp(rs[RS(ccw ? osGpuRenderState::CCWStencilFail : osGpuRenderState::StencilFail)]),
                StencilOp(rs[RS(ccw ? osGpuRenderState::CCWStencilZFail : osGpuRenderState::StencilZFail)]),
                StencilOp(rs[RS(ccw ? osGpuRenderState::CCWStencilPass : osGpuRenderState::StencilPass)])};
            if (!valid || std::memcmp(g.stencilOp[f], ops, sizeof(ops)) != 0) {
                GLCALL(glStencilOpSeparate(faces[f], ops[0], ops[1], ops[2]));
                std::memcpy(g.stencilOp[f], ops, sizeof(ops));
            }
            // Clear opens the write mask to 0xFF and records that, so a narrower mask shows up
            // here as a difference and is sent again by the next draw that uses stencil.
            uint32_t write = rs[RS(osGpuRenderState::StencilWriteMask)] & 255;
            if (!valid || g.stencilWriteMask[f] != write) {
                GLCALL(glStencilMaskSeparate(faces[f], write));
                g.stencilWriteMask[f] = write;
            }
        }
    }

    bool blend = rs[RS(osGpuRenderState::AlphaBlendEnable)] != 0;
    if (!valid || g.blend != blend) {
        if (blend)
            GLCALL(glEnable(GL_BLEND));
        else
            GLCALL(glDisable(GL_BLEND));
        g.blend = blend;
    }
    if (blend) {
        // Values 12 and 13 fix both factors at once, so the kept DestBlend is ignored for them: 12
        // gives source alpha and one minus source alpha, and 13 swaps the two.
        uint32_t srcValue = rs[RS(osGpuRenderState::SrcBlend)];
        GLenum src = BlendFactor(srcValue, GL_ONE);
        GLenum dst = BlendFactor(rs[RS(osGpuRenderState::DestBlend)], GL_ZERO);
        // The two "both" factors set the destination from the source.
        if (srcValue == 12) {
            src = GL_SRC_ALPHA;
            dst = GL_ONE_MINUS_SRC_ALPHA;
        } else if (srcValue == 13) {
            src = GL_ONE_MINUS_SRC_ALPHA;
            dst = GL_SRC_ALPHA;
        }
        if (!valid || g.blendFunc[0] != src || g.blendFunc[1] != dst) {
            GLCALL(glBlendFunc(src, dst));
            g.blendFunc[0] = src;
            g.blendFunc[1] = dst;
        }
        GLenum equation = BlendEquation(rs[RS(osGpuRenderState::BlendOp)]);
        if (!valid || g.blendEquation != equation) {
            GLCALL(glBlendEquation(equation));
            g.blendEquation = equation;
        }
        // Only factors 14 and 15 read this constant colour, but it is kept in step whenever
        // blending is on, so changing factors needs no special case.
        float colour[4];
        ArgbToRgba(rs[RS(osGpuRenderState::BlendFactor)], colour);
        if (!valid || std::memcmp(g.blendColor, colour, sizeof(colour)) != 0) {
            GLCALL(glBlendColor(colour[0], colour[1], colour[2], colour[3]));
            std::memcpy(g.blendColor, colour, sizeof(colour));
        }
    }
    // Bits 1, 2, 4 and 8 stand for red, green, blue and alpha, so 7 writes colour and leaves the
    // alpha in the target untouched. Bits above these are ignored.
    uint32_t write = rs[RS(osGpuRenderState::ColorWriteEnable)];
    bool mask[4] = {(write & 1) != 0, (write & 2) != 0, (write & 4) != 0, (write & 8) != 0};
    if (!valid || std::memcmp(g.colorMask, mask, sizeof(mask)) != 0) {
        GLCALL(glColorMask(mask[0], mask[1], mask[2], mask[3]));
        std::memcpy(g.colorMask, mask, sizeof(mask));
    }
}

// Binds the texture of each slot to the unit of the same number and brings that unit's sampler
// object up to date. The sampler objects are not bound here: this relies on m_samplers[i] sitting
// on unit i, which is why RunGammaPass puts back the two it removes.
void osGpuDevice::ApplySamplers()
{
    for (int32_t i = 0; i < osGpuSamplerCount; ++i) {
        osGpuTexture* t = m_textures[i];
        uint32_t name = t ? t->m_name : 0;
        if (!m_gl.valid || m_gl.textures[i] != name) {
            GLCALL(glBindTextureUnit(i, name));
            m_gl.textures[i] = name;
        }
        // An empty slot has its texture unbound, but its sampler object and the recorded
        // parameters stay as they were.
        if (!t)
            continue;
        const uint32_t* ss = m_samplerStates[i];
        uint32_t minF = ss[SS(osGpuSamplerState::MinFilter)];
        uint32_t magF = ss[SS(osGpuSamplerState::MagFilter)];
        uint32_t mipF = ss[SS(osGpuSamplerState::MipFilter)];
        // Every filter value from linear upwards counts as linear, so anisotropic filtering also
        // gets a linear base filter.
        bool linearMin = minF >= osGpuValue::FilterLinear;
        GLint minFilter;
        // GL packs two choices into one minification filter: how to sample within a level and how
        // to mix levels. Linear with a point mip filter gives GL_LINEAR_MIPMAP_NEAREST. With no
        // mip filter only the base level is sampled.
        if (mipF == osGpuValue::FilterNone)
            minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
        else if (mipF == osGpuValue::FilterPoint)
            minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else
            minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        // Slots 0 to 5 follow the order of the params table below; slot 6 is the mip limit and
        // slot 7 the border colour, still packed so that one integer comparison covers it.
        // Anisotropy is 1, meaning off, unless one of the filters asks for it, and is at least 1
        // when it does.
        GLint wanted[8] = {
            static_cast<GLint>(Address(ss[SS(osGpuSamplerState::AddressU)])),
            static_cast<GLint>(Address(ss[SS(osGpuSamplerState::AddressV)])),
            static_cast<GLint>(Address(ss[SS(osGpuSamplerState::AddressW)])),
            minFilter,
            magF >= osGpuValue::FilterLinear ? GL_LINEAR : GL_NEAREST,
            (minF == osGpuValue::FilterAnisotropic || magF == osGpuValue::FilterAnisotropic)
                ? static_cast<GLint>(std::max<uint32_t>(1, ss[SS(osGpuSamplerState::MaxAnisotropy)]))
                : 1,
            static_cast<GLint>(ss[SS(osGpuSamplerState::MaxMipLevel)]),
            static_cast<GLint>(ss[SS(osGpuSamplerState::BorderColor)]),
        };
        static const GLenum params[6] = {GL_TEXTURE_WRAP_S,     GL_TEXTURE_WRAP_T,     GL_TEXTURE_WRAP_R,
                                         GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MAX_ANISOTROPY};
        for (int32_t p = 0; p < 6; ++p) {
            if (!m_gl.valid || m_gl.sampler[i][p] != wanted[p]) {
                if (p == 5)
                    GLCALL(glSamplerParameterf(m_samplers[i], params[p], static_cast<float>(wanted[p])));
                else
                    GLCALL(glSamplerParameteri(m_samplers[i], params[p], wanted[p]));
                m_gl.sampler[i][p] = wanted[p];
            }
        }
        // MaxMipLevel names the most detailed level allowed, and detail falls as level numbers
        // rise, so it becomes GL's lower limit: a value of 2 keeps levels 0 and 1 from being
        // sampled.
        if (!m_gl.valid || m_gl.sampler[i][6] != wanted[6]) {
            GLCALL(glSamplerParameterf(m_samplers[i], GL_TEXTURE_MIN_LOD, static_cast<float>(wanted[6])));
            m_gl.sampler[i][6] = wanted[6];
        }
        if (!m_gl.valid || m_gl.sampler[i][7] != wanted[7]) {
            float border[4];
            ArgbToRgba(static_cast<uint32_t>(wanted[7]), border);
            GLCALL(glSamplerParameterfv(m_samplers[i], GL_TEXTURE_BORDER_COLOR, border));
            m_gl.sampler[i][7] = wanted[7];
        }
        // The bias is kept outside the integer slots because it is a float, stored as bits in the
        // sampler state.
        float bias = AsFloat(ss[SS(osGpuSamplerState::MipLodBias)]);
        if (!m_gl.valid || m_gl.samplerBias[i] != bias) {
            GLCALL(glSamplerParameterf(m_samplers[i], GL_TEXTURE_LOD_BIAS, bias));
            m_gl.samplerBias[i] = bias;
        }
    }
}

// Uploads only the span of constants changed since the last draw. Each dirty pair is a first
// register and an end register that is not included, at 16 bytes per register: {3, 5} sends 32
// bytes to offset 48, read from element 12 of the array. Setting both to 0 makes the range empty.
void osGpuDevice::ApplyConstants()
{
    if (m_vertexDirty[1] > m_vertexDirty[0]) {
        GLCALL(glNamedBufferSubData(m_vertexBlock, m_vertexDirty[0] * 16, (m_vertexDirty[1] - m_vertexDirty[0]) * 16,
                                    m_vertexConstants.data() + static_cast<size_t>(m_vertexDirty[0]) * 4));
        m_vertexDirty[0] = m_vertexDirty[1] = 0;
    }
    if (m_pixelDirty[1] > m_pixelDirty[0]) {
        GLCALL(glNamedBufferSubData(m_pixelBlock, m_pixelDirty[0] * 16, (m_pixelDirty[1] - m_pixelDirty[0]) * 16,
                                    m_pixelConstants.data() + static_cast<size_t>(m_pixelDirty[0]) * 4));
        m_pixelDirty[0] = m_pixelDirty[1] = 0;
    }
}

// Binds the two programs, the vertex array and the streams the declaration uses. On false the
// caller must not draw. It runs after PrepareDraw, which has already marked m_gl as valid, so the
// comparisons here go by object name alone. A non-zero upBuffer takes the place of stream 0.
bool osGpuDevice::ApplyProgramsAndInputs(uint32_t upBuffer, osGpuDecl* decl)
{
    // The fixed-function path will generate programs here when none is set;
    // until then a draw without both programs has nothing to run.
    if (!m_vertexProgram || !m_pixelProgram) {
        ++m_counters.skippedDraws;
        return false;
    }
    if (m_gl.vertexProgram != m_vertexProgram->m_name) {
        GLCALL(glUseProgramStages(m_pipeline, GL_VERTEX_SHADER_BIT, m_vertexProgram->m_name));
        m_gl.vertexProgram = m_vertexProgram->m_name;
    }
    if (m_gl.pixelProgram != m_pixelProgram->m_name) {
        GLCALL(glUseProgramStages(m_pipeline, GL_FRAGMENT_SHADER_BIT, m_pixelProgram->m_name));
        m_gl.pixelProgram = m_pixelProgram->m_name;
    }
    // A draw without a declaration still needs a vertex array bound in the core profile, so the
    // empty one stands in and no streams are looked at.
    uint32_t vao = decl ? decl->m_vao : m_emptyVao;
    if (m_gl.vao != vao) {
        GLCALL(glBindVertexArray(vao));
        m_gl.vao = vao;
    }
    if (!decl)
        return true;
    for (int32_t s = 0; s < osGpuStreamCount; ++s) {
        // Only streams in the declaration's mask need a buffer: a mask of 5 checks streams 0 and 2
        // and lets the others be empty.
        if ((decl->m_streamMask & (1u << s)) == 0)
            continue;
        osGpuDecl::Binding want;
        if (s == 0 && upBuffer) {
            want = {upBuffer, 0, m_streams[0].stride};
        } else {
            const Stream& st = m_streams[s];
            // A required stream without a buffer refuses the draw, and skippedDraws does not count
            // it. Streams handled before this one are already bound and recorded, so the next
            // attempt continues from a matching state.
            if (!st.buffer || !st.buffer->m_name)
                return false;
            want = {st.buffer->m_name, st.offset, st.stride};
        }
        // Buffer bindings belong to the vertex array object, so the record of them lives in the
        // declaration and survives a switch to another one and back.
        osGpuDecl::Binding& have = decl->m_bindings[s];
        if (have.buffer != want.buffer || have.offset != want.offset || have.stride != want.stride) {
            GLCALL(glVertexArrayVertexBuffer(vao, s, want.buffer, want.offset, want.stride));
            have = want;
        }
    }
    return true;
}

// Use comes before any GL call. The valid flag is raised last because the steps before it read it
// to decide whether to send everything. Programs and inputs are left to ApplyProgramsAndInputs,
// since that step can refuse the draw.
void osGpuDevice::PrepareDraw()
{
    Use();
    ApplyTarget();
    ApplyViewport();
    ApplyRasterStates();
    ApplySamplers();
    ApplyConstants();
    m_gl.valid = true;
}

// ----------------------------------------------------------------- drawing

void osGpuDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil)
{
    // Unknown bits are dropped, and a call with none of the three known ones returns before
    // touching GL.
    flags &= osGpuClear::Target | osGpuClear::ZBuffer | osGpuClear::Stencil;
    if (!flags)
        return;
    Use();
    ApplyTarget();
    ApplyViewport();
    int32_t targetWidth = m_target ? m_target->m_width : m_backWidth;
    int32_t targetHeight = m_target ? m_target->m_height : m_backHeight;
    // GL clears ignore the viewport, so a viewport smaller than the target is imposed through the
    // scissor. On a 1024 by 768 target, a viewport of 0, 0, 512, 768 ends at 512 and counts as
    // partial; one covering the whole target needs no scissor.
    bool partial = m_viewport[0] > 0 || m_viewport[1] > 0 || m_viewport[0] + m_viewport[2] < targetWidth ||
                   m_viewport[1] + m_viewport[3] < targetHeight;
    if (partial) {
        GLCALL(glEnable(GL_SCISSOR_TEST));
        GLCALL(glScissor(m_viewport[0], m_viewport[1], std::max(0, m_viewport[2]), std::max(0, m_viewport[3])));
    }
    // Clears write whatever the write masks say.
    if (!m_gl.valid || !m_gl.colorMask[0] || !m_gl.colorMask[1] || !m_gl.colorMask[2] || !m_gl.colorMask[3]) {
        // The opened masks are recorded in m_gl, so the next ApplyRasterStates sees the difference
        // from the kept states and sends the real masks again.
        GLCALL(glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
        for (bool& b : m_gl.colorMask)
            b = true;
    }
    if ((flags & osGpuClear::ZBuffer) && (!m_gl.valid || !m_gl.depthMask)) {
        GLCALL(glDepthMask(GL_TRUE));
        m_gl.depthMask = true;
    }
    if (flags & osGpuClear::Stencil) {
        // glStencilMask sets front and back together, hence the update of both copies.
        GLCALL(glStencilMask(0xFF));
        m_gl.stencilWriteMask[0] = m_gl.stencilWriteMask[1] = 0xFF;
    }
    if (flags & osGpuClear::Target) {
        float c[4];
        ArgbToRgba(argb, c);
        GLCALL(glClearNamedFramebufferfv(m_drawFbo, GL_COLOR, 0, c));
    }
    // This is the same rule as in ApplyTarget: a stencil clear is dropped when the attached depth
    // buffer has no stencil, while a depth clear asked for in the same call still happens below.
    bool hasStencil = !m_depth || m_depth->m_format == osGpuFormat::D24S8;
    float depth = std::clamp(z, 0.0f, 1.0f);
    GLint s = static_cast<GLint>(stencil & 255);
    // One call clears both parts of a combined depth and stencil buffer; the branch below handles
    // either part alone.
    if ((flags & osGpuClear::ZBuffer) && (flags & osGpuClear::Stencil) && hasStencil) {
        GLCALL(glClearNamedFramebufferfi(m_drawFbo, GL_DEPTH_STENCIL, 0, depth, s));
    } else {
        if (flags & osGpuClear::ZBuffer)
            GLCALL(glClearNamedFramebufferfv(m_drawFbo, GL_DEPTH, 0, &depth));
        if ((flags & osGpuClear::Stencil) && hasStencil)
            GLCALL(glClearNamedFramebufferiv(m_drawFbo, GL_STENCIL, 0, &s));
    }
    // The scissor must not outlast the clear: it has no copy in m_gl, and it would also cut off
    // later draws, the gamma pass and the blit in Present.
    if (partial)
        GLCALL(glDisable(GL_SCISSOR_TEST));
}

// States are brought up to date before the programs and inputs are checked, so even a refused draw
// leaves GL matching the kept states. The draws counter rises only for calls that go on to GL.
void osGpuDevice::DrawPrimitive(osGpuPrimitive type, int32_t startVertex, int32_t primitiveCount)
{
    if (primitiveCount <= 0 || startVertex < 0)
        return;
    PrepareDraw();
    if (!ApplyProgramsAndInputs(0, m_decl))
        return;
    ++m_counters.draws;
    GLCALL(glDrawArrays(Primitive(type), startVertex, VertexCountOf(type, primitiveCount)));
}

// The two unnamed parameters are accepted but ignored. Bad counts, a missing index buffer and a
// range past its end are all turned away before any GL state changes.
void osGpuDevice::DrawIndexedPrimitive(osGpuPrimitive type, int32_t baseVertex, int32_t, int32_t,
                                       int32_t startIndex, int32_t primitiveCount)
{
    if (primitiveCount <= 0 || startIndex < 0 || !m_indices || !m_indices->m_name)
        return;
    int32_t indexSize = m_indices->m_index32 ? 4 : 2;
    // The check below works in bytes: two listed triangles from index 6 with 16-bit indices need
    // (6 + 6) * 2 = 24 bytes in the buffer.
    int32_t count = VertexCountOf(type, primitiveCount);
    // Indices past the end of the index buffer are never read; the sum is
    // taken in 64 bits so that a huge start cannot wrap below the size.
    if ((static_cast<int64_t>(startIndex) + count) * indexSize > m_indices->Size())
        return;
    PrepareDraw();
    if (!ApplyProgramsAndInputs(0, m_decl))
        return;
    // The element buffer is part of the vertex array object, so its record sits in the declaration
    // beside the stream bindings.
    if (m_decl && m_decl->m_elementBuffer != m_indices->m_name) {
        GLCALL(glVertexArrayElementBuffer(m_decl->m_vao, m_indices->m_name));
        m_decl->m_elementBuffer = m_indices->m_name;
    }
    // Without a declaration there is no vertex array of its own to hold the element buffer, so an
    // indexed draw stops here, whereas DrawPrimitive can go on with the empty one.
    if (!m_decl)
        return;
    ++m_counters.draws;
    // With an element buffer bound, the pointer argument is a byte offset into it: index 6 of a
    // 16-bit buffer becomes 12. baseVertex is added to each index after it is read.
    GLCALL(glDrawElementsBaseVertex(Primitive(type), count, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                    reinterpret_cast<const void*>(static_cast<intptr_t>(startIndex) * indexSize),
                                    baseVertex));
}

// Draws from caller memory by copying the vertices into m_upBuffer and borrowing stream 0 for the
// call. Whatever was set on stream 0 is lost.
void osGpuDevice::DrawPrimitiveUP(osGpuPrimitive type, int32_t primitiveCount, const void* vertices, int32_t stride)
{
    if (primitiveCount <= 0 || !vertices || stride <= 0)
        return;
    int32_t bytes = VertexCountOf(type, primitiveCount) * stride;
    PrepareDraw();
    GLCALL(glNamedBufferData(m_upBuffer, bytes, vertices, GL_STREAM_DRAW));
    // ApplyProgramsAndInputs takes the stride for the temporary buffer from stream 0, so this must
    // come before that call.
    m_streams[0] = Stream{nullptr, 0, stride};
    if (m_decl)
        m_decl->m_bindings[0] = {0, 0, 0}; // the orphaned store counts as new
    if (ApplyProgramsAndInputs(m_upBuffer, m_decl)) {
        ++m_counters.draws;
        GLCALL(glDrawArrays(Primitive(type), 0, VertexCountOf(type, primitiveCount)));
    }
    // Stream 0 is left empty, so a later buffer draw that needs it is refused until a new buffer
    // is set.
    m_streams[0] = Stream{nullptr, 0, 0};
}

// glFinish blocks until the GL has completed all the commands given so far, so it stalls the
// caller.
void osGpuDevice::Finish()
{
    Use();
    GLCALL(glFinish());
}

// Tests the same condition that ApplyProgramsAndInputs starts with, but changes no counter. It
// does not look at streams or indices.
bool osGpuDevice::Validate() const
{
    return m_vertexProgram && m_pixelProgram;
}

// ------------------------------------------------------------ presenting

void osGpuDevice::SetGammaRamp(const uint16_t red[256], const uint16_t green[256], const uint16_t blue[256])
{
    Use();
    std::memcpy(m_gamma[0], red, 512);
    std::memcpy(m_gamma[1], green, 512);
    std::memcpy(m_gamma[2], blue, 512);
    // A ramp entry is 255 steps per 8-bit level, so level 0 maps every
    // value onto itself.
    uint8_t lut[256 * 4];
    // Assumed true until one entry disagrees. Present uses the flag to skip the gamma pass.
    m_gammaIdentity = true;
    for (int32_t i = 0; i < 256; ++i) {
        for (int32_t c = 0; c < 3; ++c) {
            // Entry 128 of a neutral ramp is 32640, and 32640 / 255 = 128. The cap is needed
            // because 65535 / 255 is 257, which would not fit in a byte.
            int32_t v = std::min(255, m_gamma[c][i] / 255);
            lut[i * 4 + c] = static_cast<uint8_t>(v);
            if (v != i)
                m_gammaIdentity = false;
        }
        lut[i * 4 + 3] = 255;
    }
    // The table is uploaded even when it changes nothing, because ReadDisplayImage runs the pass
    // whatever the flag says.
    GLCALL(glTextureSubImage2D(m_gammaTexture, 0, 0, 0, 256, 1, GL_RGBA, GL_UNSIGNED_BYTE, lut));
}

// Draws the front texture through the ramp into the given framebuffer. It sets GL state directly,
// past the copies in m_gl, so it has to end with InvalidateGl. It covers the whole back-buffer
// size.
void osGpuDevice::RunGammaPass(uint32_t targetFbo)
{
    GLCALL(glBindFramebuffer(GL_FRAMEBUFFER, targetFbo));
    GLCALL(glViewport(0, 0, m_backWidth, m_backHeight));
    GLCALL(glDisable(GL_CULL_FACE));
    GLCALL(glDisable(GL_DEPTH_TEST));
    GLCALL(glDisable(GL_STENCIL_TEST));
    GLCALL(glDisable(GL_BLEND));
    GLCALL(glDisable(GL_POLYGON_OFFSET_FILL));
    GLCALL(glPolygonMode(GL_FRONT_AND_BACK, GL_FILL));
    GLCALL(glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
    GLCALL(glUseProgram(m_gammaProgram));
    GLCALL(glBindVertexArray(m_emptyVao));
    GLCALL(glBindTextureUnit(0, m_frontTexture));
    GLCALL(glBindTextureUnit(1, m_gammaTexture));
    // Removing the sampler objects lets the two textures' own parameters apply instead of whatever
    // the last draw chose for units 0 and 1.
    GLCALL(glBindSampler(0, 0));
    GLCALL(glBindSampler(1, 0));
    GLCALL(glDrawArrays(GL_TRIANGLES, 0, 3));
    GLCALL(glBindSampler(0, m_samplers[0]));
    GLCALL(glBindSampler(1, m_samplers[1]));
    // A program made current with glUseProgram overrides a bound program pipeline, so it must be
    // cleared before ordinary draws can use the stages set on m_pipeline.
    GLCALL(glUseProgram(0));
    GLCALL(glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo));
    InvalidateGl();
}

// glTextureStorage2D fixes the size for good, so a changed back-buffer size needs a new texture,
// which must then be attached to m_displayFbo again. If the size still matches, nothing is done.
void osGpuDevice::EnsureDisplayTexture()
{
    if (m_displayWidth == m_backWidth && m_displayHeight == m_backHeight && m_displayTexture)
        return;
    if (m_displayTexture)
        GLCALL(glDeleteTextures(1, &m_displayTexture));
    GLCALL(glCreateTextures(GL_TEXTURE_2D, 1, &m_displayTexture));
    GLCALL(glTextureStorage2D(m_displayTexture, 1, GL_RGBA8, m_backWidth, m_backHeight));
    GLCALL(glNamedFramebufferTexture(m_displayFbo, GL_COLOR_ATTACHMENT0, m_displayTexture, 0));
    m_displayWidth = m_backWidth;
    m_displayHeight = m_backHeight;
}

// Returns the last presented picture as the ramp shows it, running the pass even when the ramp is
// neutral. The vector is resized to width times height of the back buffer, one packed pixel per
// element.
bool osGpuDevice::ReadDisplayImage(std::vector<uint32_t>& argb)
{
    Use();
    EnsureDisplayTexture();
    RunGammaPass(m_displayFbo);
    argb.resize(static_cast<size_t>(m_backWidth) * m_backHeight);
    GLCALL(glGetTextureImage(m_displayTexture, 0, GL_BGRA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(argb.size() * 4),
                             argb.data()));
    return true;
}

void osGpuDevice::Present()
{
    Use();
    // Swapping names presents the frame without copying: the drawn texture becomes the front one
    // that the read methods use, and the old front is drawn into next. This happens even without a
    // window.
    std::swap(m_backTexture, m_frontTexture);
    // The draw framebuffer still has the texture that is now the front one attached. This value
    // makes the next ApplyTarget attach the new back texture.
    m_glColorName = ~0u;
    if (!m_context->HasWindow())
        return;
    int32_t w = 0;
    int32_t h = 0;
    // The window may differ in size from the back buffer; the blit below then stretches the
    // picture with linear filtering.
    m_context->DrawableSize(w, h);
    uint32_t source = m_frontTexture;
    if (!m_gammaIdentity) {
        // The ramp-corrected frame goes into the display texture first.
        EnsureDisplayTexture();
        RunGammaPass(m_displayFbo);
        source = m_displayTexture;
    }
    GLCALL(glNamedFramebufferTexture(m_readFbo, GL_COLOR_ATTACHMENT0, source, 0));
    // Our rows run top-down; the window's framebuffer runs bottom-up.
    GLCALL(glBlitNamedFramebuffer(m_readFbo, 0, 0, 0, m_backWidth, m_backHeight, 0, h, w, 0, GL_COLOR_BUFFER_BIT,
                                  GL_LINEAR));
    m_context->SwapWindow();
    GLCALL(glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo));
}

// Reads the front texture directly, so unlike ReadDisplayImage the result does not include the
// gamma ramp.
void osGpuDevice::ReadFrontBuffer(const osGpuRect& rect, std::vector<uint32_t>& argb)
{
    int32_t width = std::max(0, rect.right - rect.left);
    int32_t height = std::max(0, rect.bottom - rect.top);
    // The result has the full size of the requested rectangle, and pixels outside the picture stay
    // 0. A rectangle wholly outside returns all zeros, and an inverted one gives an empty vector.
    argb.assign(static_cast<size_t>(width) * height, 0);
    // Only the part of the rectangle that lies on the picture is read.
    int32_t x0 = std::max(rect.left, 0);
    int32_t y0 = std::max(rect.top, 0);
    int32_t x1 = std::min(rect.right, m_backWidth);
    int32_t y1 = std::min(rect.bottom, m_backHeight);
    if (x1 <= x0 || y1 <= y0)
        return;
    Use();
    // The visible part is read tightly packed first, because its rows can be shorter than those of
    // the result.
    std::vector<uint32_t> part(static_cast<size_t>(x1 - x0) * (y1 - y0));
    GLCALL(glGetTextureSubImage(m_frontTexture, 0, x0, y0, 0, x1 - x0, y1 - y0, 1, GL_BGRA, GL_UNSIGNED_BYTE,
                                static_cast<GLsizei>(part.size() * 4), part.data()));
    // For a rectangle from x = -10 to 20, width is 30 and x0 is 0, so each row copies 20 pixels
    // starting at column 10 of the result.
    for (int32_t y = y0; y < y1; ++y)
        std::memcpy(argb.data() + static_cast<size_t>(y - rect.top) * width + (x0 - rect.left),
                    part.data() + static_cast<size_t>(y - y0) * (x1 - x0), static_cast<size_t>(x1 - x0) * 4);
}
