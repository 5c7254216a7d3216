// Shared helpers of the render tests: a headless device and a minimal GLSL
// shader that draws pixel-coordinate vertices {x, y, z, colour, u, v}, with
// its screen scale fed through a shader variable and the device's constant
// path; and the fixture of the tests that load shader files.
#pragma once

#include "engine/core/dcString.h"
#include "engine/files/ResourceFactory.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/D3D9Shader.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/VBuffer.h"
#include "engine/render/VertexFormat.h"
#include "os/osGpuDevice.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rendertest {

struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

inline const VertexElement kVertexElements[3] = {
    {0, 0, 2, 0, 0, 0},  // three floats, position
    {0, 12, 4, 0, 10, 0}, // packed colour
    {0, 16, 1, 0, 5, 0},  // two floats, texture coordinate 0
};

inline const char* kVertexSource = R"(#version 450 core
layout(location = 0) in vec3 position;
layout(location = 4) in vec4 colour;
layout(location = 8) in vec2 uv;
layout(std140, binding = 0) uniform VertexConstants { vec4 c[256]; };
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec4 vColour;
layout(location = 1) out vec2 vUv;
)";

inline const char* kVertexMain = R"(
void main()
{
    gl_Position = vec4(position.x * c[0].x - 1.0, 1.0 - position.y * c[0].y, position.z, 1.0);
    vColour = colour;
    vUv = uv;
    osGpuVertexEpilogue();
}
)";

inline const char* kPixelSource = R"(#version 450 core
layout(location = 0) in vec4 vColour;
layout(location = 1) in vec2 vUv;
layout(binding = 0) uniform sampler2D tex0;
layout(std140, binding = 1) uniform PixelConstants { vec4 c[224]; };
layout(location = 0) out vec4 outColour;
)";

inline const char* kPixelMain = R"(
void main()
{
    vec4 colour = vColour;
    if (c[0].x > 0.5)
        colour = texture(tex0, vUv);
    outColour = colour;
    osGpuAlphaTest(colour.a);
}
)";

// A program of the stage from its declarations and its main(), with the
// device's epilogue for the stage between them.
inline std::unique_ptr<osGpuProgram> CompileTestProgram(osGpuDevice* gpu, osGpuStage stage, const char* head,
                                                        const char* main)
{
    const char* epilogue = stage == osGpuStage::Vertex ? osGpuDevice::VertexEpilogue() : osGpuDevice::PixelEpilogue();
    std::string log;
    std::unique_ptr<osGpuProgram> program(gpu->CreateProgram(stage, std::string(head) + epilogue + main, &log));
    EXPECT_TRUE(program) << log;
    return program;
}

// A test shader of one GLSL program pair: valid, one pass (mask 1) of one
// fragment that binds the programs; derived shaders add their constants,
// textures and states after ProgramShader::ApplyFragment.
class ProgramShader : public Shader {
public:
    ProgramShader(D3D9Video* video, const char* vertexHead, const char* vertexMain, const char* pixelHead,
                  const char* pixelMain)
        : m_video(video)
    {
        m_vertex = CompileTestProgram(video->Gpu(), osGpuStage::Vertex, vertexHead, vertexMain);
        m_pixel = CompileTestProgram(video->Gpu(), osGpuStage::Pixel, pixelHead, pixelMain);
    }
    // As the device's own handles do: a deleted handle leaves its list.
    ~ProgramShader() override
    {
        const int32_t listed = m_video->shaders.IndexOf(this);
        if (listed >= 0)
            m_video->shaders.RemoveAt(listed);
    }

    bool IsValid() override { return true; }
    bool SelectStyle(const dcString&) override { return true; }
    void SelectTechnique(int32_t) override {}
    void ApplyAll() override {}
    int32_t GetPassMask() override { return 1; }
    int32_t Validate() override { return 0; }
    void PreparePass(int32_t) override {}
    int32_t GetFragmentCount(int32_t) override { return 1; }
    bool ApplyFragment(int32_t, int32_t) override
    {
        m_video->SetVertexProgram(m_vertex.get());
        m_video->SetPixelProgram(m_pixel.get());
        return true;
    }

protected:
    D3D9Video* m_video;

private:
    std::unique_ptr<osGpuProgram> m_vertex;
    std::unique_ptr<osGpuProgram> m_pixel;
};

// Draws with the kit's program pair; `fragments` fragments per pass, each
// binding the programs, the screen-scale constant and the texture.
class GlslShader : public ProgramShader {
public:
    GlslShader(D3D9Video* video, int32_t fragments)
        : ProgramShader(video, kVertexSource, kVertexMain, kPixelSource, kPixelMain), fragments(fragments)
    {
        scaleId = AddVar(dcString::FromChars("ScreenScale"), 3, 0);
        textureSwitchId = AddVar(dcString::FromChars("UseTexture"), 3, 0);
        SetScreen(video->screenWidth, video->screenHeight);
        SetVar(textureSwitchId, m_textureSwitch, 16);
    }

    void SetScreen(int32_t width, int32_t height)
    {
        m_scale[0] = 2.0f / width;
        m_scale[1] = 2.0f / height;
        SetVar(scaleId, m_scale, 16);
    }

    void UseTexture(Texture* t)
    {
        texture = t;
        m_textureSwitch[0] = t ? 1.0f : 0.0f;
        SetVar(textureSwitchId, m_textureSwitch, 16);
    }

    void PreparePass(int32_t) override { ++prepared; }
    int32_t GetFragmentCount(int32_t) override { return fragments; }
    bool ApplyFragment(int32_t pass, int32_t fragment) override
    {
        ProgramShader::ApplyFragment(pass, fragment);
        m_video->SetVertexConstants({0, 1}, FindVar(scaleId));
        m_video->SetPixelConstants({0, 1}, FindVar(textureSwitchId));
        m_video->BindTexture(0, texture);
        return true;
    }

    int32_t fragments;
    int32_t prepared = 0;
    int32_t scaleId = -1;
    int32_t textureSwitchId = -1;
    Texture* texture = nullptr;

private:
    float m_scale[4] = {};
    float m_textureSwitch[4] = {};
};

// A headless device of the given size with the test shader, a vertex format
// and a vertex buffer ready to draw.
struct Scene {
    explicit Scene(int32_t width = 32, int32_t height = 24, int32_t fragments = 1)
    {
        video.reset(static_cast<D3D9Video*>(dcCreateVideo()));
        video->Init(nullptr, {width, height});
        EXPECT_NE(video->Gpu(), nullptr) << "no headless GL device";
        if (!video->Gpu())
            return;
        shader = std::make_unique<GlslShader>(video.get(), fragments);
        format.reset(video->CreateVertexFormat(kVertexElements, 3));
        buffer.reset(video->CreateVBuffer(sizeof(Vertex), 64, false, true));
    }
    ~Scene()
    {
        // Everything the device made goes before the device.
        buffer.reset();
        format.reset();
        shader.reset();
        video.reset();
    }

    // Writes the vertices at the start of the buffer and binds it all.
    void Bind(const std::vector<Vertex>& vertices)
    {
        auto* p = static_cast<Vertex*>(buffer->Lock({0, static_cast<int32_t>(vertices.size())}, 0));
        ASSERT_NE(p, nullptr);
        for (size_t i = 0; i < vertices.size(); ++i)
            *static_cast<Vertex*>(buffer->Element(static_cast<int32_t>(i))) = vertices[i];
        buffer->Unlock();
        video->SetStreamSource(0, buffer.get());
        video->SetVertexFormat(format.get());
        video->SetShader(shader.get(), 1);
    }

    // Presents and returns the screenshot.
    std::vector<uint32_t> Shot()
    {
        video->Present();
        dcArray<uint32_t> pixels;
        EXPECT_TRUE(video->GetScreenshot(pixels));
        return std::vector<uint32_t>(pixels.begin(), pixels.end());
    }

    std::unique_ptr<D3D9Video> video;
    std::unique_ptr<GlslShader> shader;
    std::unique_ptr<VertexFormat> format;
    std::unique_ptr<VBuffer> buffer;
};

// Tests that load shader files: a working directory of their own whose
// "Shaders" folder the shader factory reads, and a headless device of the
// given size. A derived SetUp calls this one first and returns when it
// skipped.
class ShaderFolderTest : public ::testing::Test {
protected:
    explicit ShaderFolderTest(int32_t width = 16, int32_t height = 16) : m_width(width), m_height(height) {}

    void SetUp() override
    {
        dcMountFileSystem(new dcDirectoryFileSystem);
        bool hasFolder = false;
        for (const dcString& f : dcShaderFactory().Folders())
            hasFolder |= f == "Shaders";
        if (!hasFolder)
            dcShaderFactory().AddFolder("Shaders");
        scene = std::make_unique<Scene>(m_width, m_height);
        if (!scene->video->Gpu())
            GTEST_SKIP() << "no headless GL device";
        video = scene->video.get();
    }
    void TearDown() override { scene.reset(); }

    void Write(const std::string& name, const std::string& text) { ASSERT_TRUE(dir.Write("Shaders\\" + name, text)); }

    std::unique_ptr<D3D9Shader> Load(const std::string& name)
    {
        Shader* shader = video->LoadShader(dcString::FromChars(name.c_str()));
        return std::unique_ptr<D3D9Shader>(static_cast<D3D9Shader*>(shader));
    }

    fixtures::WorkDir dir;
    std::unique_ptr<Scene> scene;
    D3D9Video* video = nullptr;

private:
    int32_t m_width;
    int32_t m_height;
};

// A picture as text, one character per pixel: '#' where `is` holds.
template <typename Pred>
std::string Picture(const std::vector<uint32_t>& pixels, int32_t width, Pred is)
{
    std::string s;
    for (size_t i = 0; i < pixels.size(); ++i) {
        s += is(pixels[i]) ? '#' : '.';
        if ((i + 1) % width == 0)
            s += '\n';
    }
    return s;
}

} // namespace rendertest
