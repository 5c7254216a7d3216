// The triangles of a frame as the engine draws them, and a plain GL program
// that draws the same triangles, for the frame benchmarks to set the
// engine's frame against. While a frame is taken, every triangle draw the
// device sends is sent once more, before the real one, through a copy of its
// vertex program that writes the clip-space corners to a buffer (transform
// feedback with the rasteriser off), so skinned figures, sprites and
// batches give the corners they really had. The plain program draws those
// corners with one trivial shader (position in, one flat colour out), one
// draw per material (vertex program, pixel program and first texture),
// viewport and depth, blend and cull state, into targets of the sizes the
// engine drew to, then finishes the GPU as the engine's frame does.
//
// The device's GL calls are reached through the three GL entry points this
// header defines (a program's own definitions stand in front of libGL's):
// include it in one source file of a program only.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace bench {

// One frame's triangles: clip-space corners (x, y, z, w), three a triangle,
// in runs that the plain program draws with one call each.
struct PlainFrame {
    // The depth, blend, cull and colour-write states a draw had; the plain
    // program draws under the same ones, since they decide which pixels
    // are written and read.
    struct State {
        GLint depthTest;
        GLint depthFunc;
        GLint depthMask;
        GLint blend;
        GLint cull;
        GLint cullFace;
        GLint frontFace;
        GLint colourMask;
        GLfloat depthRange[2];
        bool operator<(const State& o) const { return std::memcmp(this, &o, sizeof(State)) < 0; }
        bool operator!=(const State& o) const { return std::memcmp(this, &o, sizeof(State)) != 0; }
    };
    struct Run {
        int32_t target;
        int32_t viewport[4];
        int32_t material;
        int32_t state;
        int32_t first;
        int32_t count;
    };
    struct Target {
        int32_t width;
        int32_t height;
    };
    std::vector<float> corners;
    std::vector<Run> runs;
    std::vector<Target> targets;
    std::vector<State> states;
    int32_t materials = 0;
    int32_t draws = 0;    // triangle draws of the engine taken
    int32_t untaken = 0;  // draws of other primitives, or whose program had no copy

    int64_t Triangles() const { return static_cast<int64_t>(corners.size() / 12); }
};

class PlainGlTaker {
public:
    static PlainGlTaker& Get()
    {
        static PlainGlTaker taker;
        return taker;
    }

    // The device's draws from now on are taken into a new frame.
    void Begin()
    {
        m_taking = true;
        m_frame = PlainFrame{};
        m_runCorners.clear();
        m_runKeys.clear();
        m_targetKeys.clear();
        m_materialKeys.clear();
        m_stateKeys.clear();
    }

    // The frame taken since Begin, its runs in the order their first
    // draws came, each target's together.
    PlainFrame End()
    {
        m_taking = false;
        PlainFrame frame = std::move(m_frame);
        std::vector<size_t> order(frame.runs.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return frame.runs[a].target < frame.runs[b].target; });
        std::vector<PlainFrame::Run> runs;
        for (size_t i : order) {
            PlainFrame::Run run = frame.runs[i];
            run.first = static_cast<int32_t>(frame.corners.size() / 4);
            run.count = static_cast<int32_t>(m_runCorners[i].size() / 4);
            frame.corners.insert(frame.corners.end(), m_runCorners[i].begin(), m_runCorners[i].end());
            runs.push_back(run);
        }
        frame.runs = std::move(runs);
        frame.materials = static_cast<int32_t>(m_materialKeys.size());
        m_runCorners.clear();
        return frame;
    }

    void OnProgram(GLuint name, GLenum type, GLsizei count, const GLchar* const* strings)
    {
        if (!name || type != GL_VERTEX_SHADER || count <= 0 || !strings)
            return;
        std::string source;
        for (GLsizei i = 0; i < count; ++i)
            if (strings[i])
                source += strings[i];
        m_sources[name] = std::move(source);
        m_copies.erase(name); // a name given again is a new program
    }

    // One draw of the device: taken first when a frame is being taken, then
    // drawn by `draw`.
    template <typename Draw> void OnDraw(GLenum mode, GLsizei count, const Draw& draw)
    {
        if (m_taking)
            Take(mode, count, draw);
        draw();
    }

private:
    using RunKey = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>;
    using TargetKey = std::tuple<GLint, GLint, GLint>;
    using MaterialKey = std::tuple<GLint, GLint, GLint>;

    template <typename Draw> void Take(GLenum mode, GLsizei count, const Draw& draw)
    {
        GLint monolithic = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &monolithic);
        if (monolithic)
            return; // the display's gamma pass, not the scene
        const bool triangles = mode == GL_TRIANGLES || mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN;
        const GLsizei made = mode == GL_TRIANGLES ? count / 3 : std::max(count - 2, 0);
        GLint pipeline = 0;
        GLint vertex = 0;
        GLint pixel = 0;
        glGetIntegerv(GL_PROGRAM_PIPELINE_BINDING, &pipeline);
        if (pipeline) {
            glGetProgramPipelineiv(static_cast<GLuint>(pipeline), GL_VERTEX_SHADER, &vertex);
            glGetProgramPipelineiv(static_cast<GLuint>(pipeline), GL_FRAGMENT_SHADER, &pixel);
        }
        const GLuint copy = triangles && vertex ? CopyOf(static_cast<GLuint>(vertex)) : 0;
        if (!copy || made <= 0 || !Ready()) {
            ++m_frame.untaken;
            return;
        }
        const GLsizeiptr bytes = static_cast<GLsizeiptr>(made) * 3 * 4 * sizeof(float);
        if (bytes > m_capacity) {
            m_capacity = std::max<GLsizeiptr>(bytes, m_capacity * 2);
            glNamedBufferData(m_buffer, m_capacity, nullptr, GL_STREAM_READ);
            glTransformFeedbackBufferBase(m_feedback, 0, m_buffer);
        }
        glUseProgramStages(static_cast<GLuint>(pipeline), GL_VERTEX_SHADER_BIT, copy);
        glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, m_feedback);
        glEnable(GL_RASTERIZER_DISCARD);
        glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, m_written);
        glBeginTransformFeedback(GL_TRIANGLES);
        draw();
        glEndTransformFeedback();
        glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
        glDisable(GL_RASTERIZER_DISCARD);
        glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
        glUseProgramStages(static_cast<GLuint>(pipeline), GL_VERTEX_SHADER_BIT, static_cast<GLuint>(vertex));
        GLuint written = 0;
        glGetQueryObjectuiv(m_written, GL_QUERY_RESULT, &written);
        written = std::min(written, static_cast<GLuint>(made));
        if (written == 0) {
            ++m_frame.untaken;
            return;
        }

        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        const int32_t target = TargetOfDraw(viewport);
        const int32_t material = MaterialOf(vertex, pixel, FirstTexture());
        const int32_t state = StateOfDraw();
        const RunKey key{target, viewport[0], viewport[1], viewport[2], viewport[3], material, state};
        auto [it, added] = m_runKeys.emplace(key, static_cast<int32_t>(m_frame.runs.size()));
        if (added) {
            m_frame.runs.push_back(
                {target, {viewport[0], viewport[1], viewport[2], viewport[3]}, material, state, 0, 0});
            m_runCorners.emplace_back();
        }
        std::vector<float>& corners = m_runCorners[static_cast<size_t>(it->second)];
        const size_t at = corners.size();
        corners.resize(at + static_cast<size_t>(written) * 12);
        glGetNamedBufferSubData(m_buffer, 0, static_cast<GLsizeiptr>(written) * 12 * sizeof(float), &corners[at]);
        ++m_frame.draws;
    }

    bool Ready()
    {
        if (m_buffer)
            return true;
        glCreateBuffers(1, &m_buffer);
        glCreateTransformFeedbacks(1, &m_feedback);
        glCreateQueries(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, 1, &m_written);
        return m_buffer && m_feedback && m_written;
    }

    // The device's vertex program built again with its clip-space
    // position captured; 0 when its source is unknown or it does not link.
    GLuint CopyOf(GLuint program)
    {
        auto known = m_copies.find(program);
        if (known != m_copies.end())
            return known->second;
        GLuint copy = 0;
        auto source = m_sources.find(program);
        if (source != m_sources.end()) {
            const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
            const char* text = source->second.c_str();
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            GLint compiled = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
            if (compiled) {
                copy = glCreateProgram();
                glProgramParameteri(copy, GL_PROGRAM_SEPARABLE, GL_TRUE);
                glAttachShader(copy, shader);
                const char* position = "gl_Position";
                glTransformFeedbackVaryings(copy, 1, &position, GL_INTERLEAVED_ATTRIBS);
                glLinkProgram(copy);
                glDetachShader(copy, shader);
                GLint linked = 0;
                glGetProgramiv(copy, GL_LINK_STATUS, &linked);
                if (!linked) {
                    glDeleteProgram(copy);
                    copy = 0;
                }
            }
            glDeleteShader(shader);
        }
        m_copies[program] = copy;
        return copy;
    }

    // The framebuffer's attachments name the target; its size is the
    // largest viewport drawn into it.
    int32_t TargetOfDraw(const GLint viewport[4])
    {
        GLint fbo = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
        GLint colour = 0;
        GLint face = 0;
        GLint depth = 0;
        if (fbo) {
            GLint type = GL_NONE;
            glGetNamedFramebufferAttachmentParameteriv(static_cast<GLuint>(fbo), GL_COLOR_ATTACHMENT0,
                                                       GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
            if (type != GL_NONE)
                glGetNamedFramebufferAttachmentParameteriv(static_cast<GLuint>(fbo), GL_COLOR_ATTACHMENT0,
                                                           GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &colour);
            if (type == GL_TEXTURE)
                glGetNamedFramebufferAttachmentParameteriv(static_cast<GLuint>(fbo), GL_COLOR_ATTACHMENT0,
                                                           GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE, &face);
            type = GL_NONE;
            glGetNamedFramebufferAttachmentParameteriv(static_cast<GLuint>(fbo), GL_DEPTH_ATTACHMENT,
                                                       GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
            if (type != GL_NONE)
                glGetNamedFramebufferAttachmentParameteriv(static_cast<GLuint>(fbo), GL_DEPTH_ATTACHMENT,
                                                           GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &depth);
        }
        auto [it, added] =
            m_targetKeys.emplace(TargetKey{colour, face, depth}, static_cast<int32_t>(m_frame.targets.size()));
        if (added)
            m_frame.targets.push_back({0, 0});
        PlainFrame::Target& t = m_frame.targets[static_cast<size_t>(it->second)];
        t.width = std::max(t.width, viewport[0] + viewport[2]);
        t.height = std::max(t.height, viewport[1] + viewport[3]);
        return it->second;
    }

    int32_t StateOfDraw()
    {
        PlainFrame::State st = {};
        st.depthTest = glIsEnabled(GL_DEPTH_TEST);
        glGetIntegerv(GL_DEPTH_FUNC, &st.depthFunc);
        GLboolean mask = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        st.depthMask = mask;
        st.blend = glIsEnabled(GL_BLEND);
        st.cull = glIsEnabled(GL_CULL_FACE);
        glGetIntegerv(GL_CULL_FACE_MODE, &st.cullFace);
        glGetIntegerv(GL_FRONT_FACE, &st.frontFace);
        GLboolean colour[4] = {};
        glGetBooleanv(GL_COLOR_WRITEMASK, colour);
        st.colourMask = colour[0] || colour[1] || colour[2] || colour[3];
        glGetFloatv(GL_DEPTH_RANGE, st.depthRange);
        auto [it, added] = m_stateKeys.emplace(st, static_cast<int32_t>(m_frame.states.size()));
        if (added)
            m_frame.states.push_back(st);
        return it->second;
    }

    static GLint FirstTexture()
    {
        GLint active = GL_TEXTURE0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glActiveTexture(GL_TEXTURE0);
        GLint flat = 0;
        GLint cube = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &flat);
        glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &cube);
        glActiveTexture(static_cast<GLenum>(active));
        return flat ? flat : -cube;
    }

    int32_t MaterialOf(GLint vertex, GLint pixel, GLint texture)
    {
        auto [it, added] = m_materialKeys.emplace(MaterialKey{vertex, pixel, texture},
                                                  static_cast<int32_t>(m_materialKeys.size()));
        (void)added;
        return it->second;
    }

    bool m_taking = false;
    PlainFrame m_frame;
    std::vector<std::vector<float>> m_runCorners;
    std::map<RunKey, int32_t> m_runKeys;
    std::map<TargetKey, int32_t> m_targetKeys;
    std::map<MaterialKey, int32_t> m_materialKeys;
    std::map<PlainFrame::State, int32_t> m_stateKeys;
    std::unordered_map<GLuint, std::string> m_sources;
    std::unordered_map<GLuint, GLuint> m_copies;
    GLuint m_buffer = 0;
    GLuint m_feedback = 0;
    GLuint m_written = 0;
    GLsizeiptr m_capacity = 0;
};

// The plain program: made on the GL context current when it is first used
// (the engine's device's), after the engine has drawn its last frame, since
// it leaves GL in states of its own.
class PlainGl {
public:
    ~PlainGl()
    {
        for (auto& [size, target] : m_targets) {
            glDeleteFramebuffers(1, &target.fbo);
            glDeleteRenderbuffers(2, target.buffers);
        }
        glDeleteProgram(m_program);
        glDeleteVertexArrays(1, &m_vao);
        glDeleteBuffers(1, &m_vbo);
    }

    // Milliseconds of each of `times` draws of `frame`, after one untimed.
    std::vector<double> Time(const PlainFrame& frame, int32_t times)
    {
        std::vector<double> ms;
        if (!Ready() || frame.corners.empty())
            return ms;
        glNamedBufferData(m_vbo, static_cast<GLsizeiptr>(frame.corners.size() * sizeof(float)), frame.corners.data(),
                          GL_STATIC_DRAW);
        std::vector<GLuint> fbos;
        for (const PlainFrame::Target& t : frame.targets)
            fbos.push_back(TargetOf(t.width, t.height));
        glUseProgram(m_program);
        glBindVertexArray(m_vao);
        for (GLenum off : {GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_POLYGON_OFFSET_FILL, GL_RASTERIZER_DISCARD})
            glDisable(off);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glStencilMask(0xffu);
        for (int32_t i = 0; i <= times; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            Draw(frame, fbos);
            glFinish();
            if (i > 0)
                ms.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        return ms;
    }

private:
    struct Target {
        GLuint fbo;
        GLuint buffers[2];
    };

    void Draw(const PlainFrame& frame, const std::vector<GLuint>& fbos)
    {
        const float clearColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        int32_t target = -1;
        int32_t state = -1;
        for (const PlainFrame::Run& run : frame.runs) {
            if (run.target != target) {
                target = run.target;
                const GLuint fbo = fbos[static_cast<size_t>(target)];
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
                // Clears write only where the write masks let them.
                glDepthMask(GL_TRUE);
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                glClearNamedFramebufferfv(fbo, GL_COLOR, 0, clearColour);
                glClearNamedFramebufferfi(fbo, GL_DEPTH_STENCIL, 0, 1.0f, 0);
                state = -1;
            }
            if (run.state != state) {
                state = run.state;
                Apply(frame.states[static_cast<size_t>(state)]);
            }
            glViewport(run.viewport[0], run.viewport[1], run.viewport[2], run.viewport[3]);
            const uint32_t hash = static_cast<uint32_t>(run.material + 1) * 2654435761u;
            glUniform4f(m_colour, static_cast<float>(hash >> 24) / 255.0f,
                        static_cast<float>((hash >> 16) & 255u) / 255.0f,
                        static_cast<float>((hash >> 8) & 255u) / 255.0f, 0.5f);
            glDrawArrays(GL_TRIANGLES, run.first, run.count);
        }
    }

    static void Apply(const PlainFrame::State& st)
    {
        auto set = [](GLenum cap, GLint on) { on ? glEnable(cap) : glDisable(cap); };
        set(GL_DEPTH_TEST, st.depthTest);
        glDepthFunc(static_cast<GLenum>(st.depthFunc));
        glDepthMask(st.depthMask ? GL_TRUE : GL_FALSE);
        set(GL_BLEND, st.blend);
        set(GL_CULL_FACE, st.cull);
        glCullFace(static_cast<GLenum>(st.cullFace));
        glFrontFace(static_cast<GLenum>(st.frontFace));
        const GLboolean colour = st.colourMask ? GL_TRUE : GL_FALSE;
        glColorMask(colour, colour, colour, colour);
        glDepthRangef(st.depthRange[0], st.depthRange[1]);
    }

    GLuint TargetOf(int32_t width, int32_t height)
    {
        width = std::max(width, 1);
        height = std::max(height, 1);
        auto found = m_targets.find({width, height});
        if (found != m_targets.end())
            return found->second.fbo;
        Target t = {};
        glCreateFramebuffers(1, &t.fbo);
        glCreateRenderbuffers(2, t.buffers);
        glNamedRenderbufferStorage(t.buffers[0], GL_RGBA8, width, height);
        glNamedRenderbufferStorage(t.buffers[1], GL_DEPTH24_STENCIL8, width, height);
        glNamedFramebufferRenderbuffer(t.fbo, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.buffers[0]);
        glNamedFramebufferRenderbuffer(t.fbo, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.buffers[1]);
        m_targets[{width, height}] = t;
        return t.fbo;
    }

    bool Ready()
    {
        if (m_program)
            return true;
        static const char* kVertex = "#version 450 core\n"
                                     "layout(location = 0) in vec4 corner;\n"
                                     "void main() { gl_Position = corner; }\n";
        static const char* kPixel = "#version 450 core\n"
                                    "uniform vec4 colour;\n"
                                    "out vec4 result;\n"
                                    "void main() { result = colour; }\n";
        GLuint shaders[2] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
        glShaderSource(shaders[0], 1, &kVertex, nullptr);
        glShaderSource(shaders[1], 1, &kPixel, nullptr);
        m_program = glCreateProgram();
        for (GLuint s : shaders) {
            glCompileShader(s);
            glAttachShader(m_program, s);
        }
        glLinkProgram(m_program);
        for (GLuint s : shaders) {
            glDetachShader(m_program, s);
            glDeleteShader(s);
        }
        GLint linked = 0;
        glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
        if (!linked) {
            glDeleteProgram(m_program);
            m_program = 0;
            return false;
        }
        m_colour = glGetUniformLocation(m_program, "colour");
        glCreateBuffers(1, &m_vbo);
        glCreateVertexArrays(1, &m_vao);
        glVertexArrayVertexBuffer(m_vao, 0, m_vbo, 0, 4 * sizeof(float));
        glVertexArrayAttribFormat(m_vao, 0, 4, GL_FLOAT, GL_FALSE, 0);
        glVertexArrayAttribBinding(m_vao, 0, 0);
        glEnableVertexArrayAttrib(m_vao, 0);
        return true;
    }

    GLuint m_program = 0;
    GLint m_colour = -1;
    GLuint m_vao = 0;
    GLuint m_vbo = 0;
    std::map<std::pair<int32_t, int32_t>, Target> m_targets;
};

} // namespace bench

// The device's entry points, each passed on to libGL's own.
template <typename F> F BenchRealGl(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

extern "C" GLuint APIENTRY glCreateShaderProgramv(GLenum type, GLsizei count, const GLchar* const* strings)
{
    static auto real = BenchRealGl<PFNGLCREATESHADERPROGRAMVPROC>("glCreateShaderProgramv");
    const GLuint name = real(type, count, strings);
    bench::PlainGlTaker::Get().OnProgram(name, type, count, strings);
    return name;
}

extern "C" void APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static auto real = BenchRealGl<PFNGLDRAWARRAYSPROC>("glDrawArrays");
    bench::PlainGlTaker::Get().OnDraw(mode, count, [&] { real(mode, first, count); });
}

extern "C" void APIENTRY glDrawElementsBaseVertex(GLenum mode, GLsizei count, GLenum type, const void* indices,
                                                  GLint baseVertex)
{
    static auto real = BenchRealGl<PFNGLDRAWELEMENTSBASEVERTEXPROC>("glDrawElementsBaseVertex");
    bench::PlainGlTaker::Get().OnDraw(mode, count, [&] { real(mode, count, type, indices, baseVertex); });
}
