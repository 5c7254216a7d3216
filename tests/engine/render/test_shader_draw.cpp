// Shader files drawn on the headless device and checked by pixels: an HLSL
// technique with transforms, a sampler and a constant array; a technique
// that cannot run falling through to a fixed-function one; a pass drawn
// once per fragment; a mesh drawn only in the passes its shader defines.
#include "engine/render/D3D9Shader.h"
#include "engine/render/ShaderEffect.h"
#include "engine/render/ShaderVarRegistry.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcMeshData.h"
#include "os/osGpuDevice.h"
#include "tests/engine/render/RenderTestKit.h"
#include "tools/fixtures/DcmWriter.h"
#include "tools/fixtures/DcsWriter.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }

// The two sizes differ, so swapping the axes in the projection or in At would move the checked
// pixels.
constexpr int32_t kWidth = 32;
constexpr int32_t kHeight = 24;

// Multiplies in row-vector order, position first. HLSL packs a float4x4 by columns by default, so
// each constant register must hold one column; that is why the fixture hands over World, View and
// Proj transposed.
const char* kQuadVertex = R"(
float4x4 World;
float4x4 View;
float4x4 Proj;
struct Out { float4 position : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
Out main(float4 position : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0)
{
    Out o;
    o.position = mul(mul(mul(position, World), View), Proj);
    o.colour = colour;
    o.uv = uv;
    return o;
}
)";

// The array has no variable of its own name: its elements are fed by two separate ones, "Tint[0]"
// and "Tint[1]", which the fixture adds to the object block.
const char* kQuadPixel = R"(
sampler2D Tex0 : register(s0);
float4 Tint[2];
float4 main(float4 colour : COLOR0, float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(Tex0, uv) * Tint[0] + Tint[1];
}
)";

// Row-vector form, with the offset in the fourth row. It must be transposed before it goes to
// SetMatrix, as SetUp does.
dcMatrix Translation(float x, float y, float z)
{
    dcMatrix m = dcMatrixIdentity;
    m(3, 0) = x;
    m(3, 1) = y;
    m(3, 2) = z;
    return m;
}

std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", v);
    return text;
}

// Channels within 2 of each other (rounding differs between paths).
::testing::AssertionResult Near(uint32_t actual, uint32_t expected)
{
    // Visits the four bytes from blue up to alpha, so alpha has to match as well. The bytes are
    // widened to signed ints first, because an unsigned difference would wrap when the actual
    // value is the smaller one. 0x7F against 0x80 differs by 1 and passes; 0x7D against 0x80
    // differs by 3 and fails.
    for (int32_t shift = 0; shift < 32; shift += 8) {
        int32_t a = static_cast<int32_t>((actual >> shift) & 255);
        int32_t e = static_cast<int32_t>((expected >> shift) & 255);
        if (std::abs(a - e) > 2)
            return ::testing::AssertionFailure() << Hex(actual) << " is not near " << Hex(expected);
    }
    return ::testing::AssertionSuccess();
}

// Keeps variables in two linked blocks, as a scene would: the camera holds View and Proj, the
// object holds World, the texture and the tints. A test writes its shader files, loads one, then
// calls Begin, DrawQuad and reads the shot.
class ShaderDraw : public rendertest::ShaderFolderTest {
protected:
    ShaderDraw() : ShaderFolderTest(kWidth, kHeight) {}

    void SetUp() override
    {
        ShaderFolderTest::SetUp();
        // A skip raised in the base SetUp leaves just that function, so it has to be checked here
        // before anything uses the device.
        if (IsSkipped())
            return;

        // Pixels to clip space, as a row-vector projection.
        dcMatrix proj = dcMatrixIdentity;
        // x runs from 0..32 to -1..1 and y from 0..24 to 1..-1, so y points down as in the shot.
        // Pixel (16, 12) lands on clip (0, 0).
        proj(0, 0) = 2.0f / kWidth;
        proj(1, 1) = -2.0f / kHeight;
        proj(3, 0) = -1.0f;
        proj(3, 1) = 1.0f;
        m_view = dcMatrixTranspose(Translation(2, 0, 0));
        m_proj = dcMatrixTranspose(proj);
        camera.AddVar(S("View"), 3, 0);
        camera.AddVar(S("Proj"), 3, 0);
        camera.SetMatrix(ShaderVarRegistry::GetId(S("View")), &m_view);
        camera.SetMatrix(ShaderVarRegistry::GetId(S("Proj")), &m_proj);
        // Lookups climb through the parents: DrawQuad puts the shader under object, and object
        // sits under camera. A shader asking for View therefore finds it two steps up.
        object.SetParent(&camera);
        object.AddVar(S("World"), 3, 0);
        object.AddVar(S("Tex0"), 4, 0);
        object.AddVar(S("Tint[0]"), 5, 0);
        object.AddVar(S("Tint[1]"), 5, 0);
        // Together with the view's shift of 2 in x, this puts the model origin at pixel (6, 6): 4
        // + 2 across, 6 + 0 down.
        m_world = dcMatrixTranspose(Translation(4, 6, 0));
        object.SetMatrix(ShaderVarRegistry::GetId(S("World")), &m_world);
    }
    void TearDown() override
    {
        // The texture was made by the device, so it is released before the base class tears down.
        texture.reset();
        ShaderFolderTest::TearDown();
    }

    // A 2x2 texture: red, green / blue, white, with the given alphas.
    void MakeTexture(uint8_t a0 = 255, uint8_t a1 = 255, uint8_t a2 = 255, uint8_t a3 = 255)
    {
        TextureDesc desc;
        desc.width = desc.height = desc.thirdSize = desc.surfaceHeight = 2;
        texture.reset(video->CreateTexture(desc));
        ASSERT_NE(texture, nullptr);
        TextureLock lock = texture->Lock(nullptr, 0);
        ASSERT_NE(lock.bits, nullptr);
        // Texels are 0xAARRGGBB words; the colour is opaque to the alpha arguments, which fill the
        // top byte alone.
        const uint32_t texels[4] = {uint32_t(a0) << 24 | 0xFF0000u, uint32_t(a1) << 24 | 0x00FF00u,
                                    uint32_t(a2) << 24 | 0x0000FFu, uint32_t(a3) << 24 | 0xFFFFFFu};
        // Rows are stepped by the lock's pitch, which may be larger than the 8 bytes two texels
        // take. Texel 2 (blue) goes to the start of the second row.
        for (int32_t i = 0; i < 4; ++i)
            std::memcpy(static_cast<uint8_t*>(lock.bits) + (i / 2) * lock.pitch + (i % 2) * 4, &texels[i], 4);
        texture->Unlock(0);
        // Point sampling keeps the four texels as flat blocks; with linear filtering the pixels
        // near their borders would be mixtures and the expected colours would not hold.
        texture->minFilter = texture->magFilter = osGpuValue::FilterPoint;
        texture->mipFilter = osGpuValue::FilterNone;
        object.SetTexture(ShaderVarRegistry::GetId(S("Tex0")), texture.get());
    }

    // An 8x8 quad at the model origin; World and View put it at pixels 6..13.
    void DrawQuad(Shader* shader, int32_t pass, uint32_t colour = 0xFFFFFFFFu)
    {
        // Direct3D 9 has pixel centres on whole coordinates, so edges at -0.5 and 7.5 enclose
        // exactly the centres 0 to 7. The texture coordinate at centre 3 is 3.5 / 8 and at centre
        // 4 it is 4.5 / 8, so the texel changes between them, at pixels 9 and 10 on screen.
        const float l = -0.5f, t = -0.5f, r = 7.5f, b = 7.5f;
        scene->Bind({{l, t, 0.5f, colour, 0, 0}, {r, t, 0.5f, colour, 1, 0}, {l, b, 0.5f, colour, 0, 1},
                     {r, b, 0.5f, colour, 1, 1}});
        // The parent is set before the draw because the programs' constants are looked up through
        // it. One call to Draw issues a draw for each fragment of the pass, so the count in
        // video->stats can be above 1.
        shader->SetParent(&object);
        video->SetShader(shader, pass);
        video->Draw({0, 4}, PrimitiveType::TriangleStrip);
    }

    // Starts the counts in video->stats afresh too, which is why the loops below can compare them
    // with the number for a single pass.
    void Begin()
    {
        video->BeginScene();
        video->Clear(ClearFlags::Target | ClearFlags::Depth, {0, 0, 0, 1}, 1.0f, 0);
    }

    // The shot is stored row by row from the top, with no range check here: (7, 11) is element 11
    // * 32 + 7 = 359.
    uint32_t At(const std::vector<uint32_t>& shot, int32_t x, int32_t y) { return shot[y * kWidth + x]; }

    ShaderVarBlock camera;
    ShaderVarBlock object;
    std::unique_ptr<Texture> texture;
    dcMatrix m_world, m_view, m_proj;
    // The first row scales, the second is added. Halved green and a blue offset of 0.25 make each
    // texel come out different from its source, and push blue past 1 where the texel already has
    // it.
    float tint[2][4] = {{1.0f, 0.5f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.25f, 0.0f}};
};

TEST_F(ShaderDraw, HlslTechniqueDrawsTexturedTintedQuad)
{
    Write("Quad.VSH", kQuadVertex);
    Write("Quad.PSH", kQuadPixel);
    Write("Quad.DCS", fixtures::WriteDcs(fixtures::MakeDcs("Default", "Quad.VSH", "Quad.PSH", 1, {{"Culling", "None"}})));
    MakeTexture();
    object.SetVar(ShaderVarRegistry::GetId(S("Tint[0]")), tint[0], 16);
    object.SetVar(ShaderVarRegistry::GetId(S("Tint[1]")), tint[1], 16);

    std::unique_ptr<Shader> shader(video->LoadShader(S("Quad.DCS")));
    ASSERT_NE(dynamic_cast<D3D9Shader*>(shader.get()), nullptr);
    EXPECT_EQ(video->shaders.IndexOf(shader.get()), 0) << "a found file is listed";
    // The mask has one bit per pass number, so a shader with pass 1 alone gives 2.
    EXPECT_EQ(shader->GetPassMask(), 1 << 1);
    Begin();
    DrawQuad(shader.get(), 1);
    EXPECT_EQ(video->stats.drawCalls, 1);
    EXPECT_EQ(video->Gpu()->Counters().skippedDraws, 0);
    std::vector<uint32_t> shot = scene->Shot();
    // Texel * Tint[0] + Tint[1]; each texel covers 4x4 pixels from (6, 6).
    EXPECT_TRUE(Near(At(shot, 7, 7), 0xFFFF0040u));
    // Green (0, 1, 0) times (1, 0.5, 1) plus (0, 0, 0.25) is (0, 0.5, 0.25), or 00 80 40. For the
    // blue and white texels below, blue reaches 1.25 and is clamped to FF.
    EXPECT_TRUE(Near(At(shot, 11, 7), 0xFF008040u));
    EXPECT_TRUE(Near(At(shot, 7, 11), 0xFF0000FFu));
    EXPECT_TRUE(Near(At(shot, 12, 12), 0xFFFF80FFu));
    // These four pixels lie just outside the quad's 6..13 on the left, right, top and bottom, so a
    // shift or growth by one pixel fails the test.
    EXPECT_EQ(At(shot, 5, 7), 0xFF000000u);
    EXPECT_EQ(At(shot, 14, 12), 0xFF000000u);
    EXPECT_EQ(At(shot, 9, 5), 0xFF000000u);
    EXPECT_EQ(At(shot, 9, 14), 0xFF000000u);

    // Deleted by its owner, the handle leaves the device's list.
    shader.reset();
    EXPECT_EQ(video->shaders.Count(), 0);
    // The cached effect goes with the last handle that uses it.
    EXPECT_EQ(ShaderEffect::CacheCount(), 0);
}

TEST_F(ShaderDraw, FailingTechniqueFallsThroughToFixedFunction)
{
    // This source cannot compile, which makes technique 0 unusable while its pixel shader is good.
    Write("Broken.VSH", "float4 main( : POSITION { nothing here");
    Write("Quad.PSH", kQuadPixel);
    fixtures::DclsVertex vertex;
    vertex.texCoordSources = {""};
    Write("Modulate_V.DCLS", fixtures::WriteDclsVertex(vertex));
    fixtures::DclsPixel pixel;
    pixel.stages = {fixtures::ModulateStage("Tex0")};
    Write("Modulate_P.DCLS", fixtures::WriteDclsPixel(pixel));
    fixtures::DcsFile file = fixtures::MakeDcs("Default", "Broken.VSH", "Quad.PSH", 1, {{"Culling", "None"}});
    fixtures::DcsTechnique fixed;
    fixed.detailId = 1;
    fixed.passes.push_back({1, {{{{"VShader", "Modulate_V.DCLS"},
                                  {"PShader", "Modulate_P.DCLS"},
                                  {"Culling", "None"},
                                  {"AlphaTest", "GreaterEqual"},
                                  {"RefAlpha", "128"}}}}});
    // Appended after the broken technique, so it has index 1 and is reached by falling through.
    file.styles[0].techniques.push_back(fixed);
    Write("Fall.DCS", fixtures::WriteDcs(file));
    MakeTexture(255, 0, 200, 100);

    fixtures::LogCapture log(3);
    std::unique_ptr<Shader> shader(video->LoadShader(S("Fall.DCS")));
    auto* handle = dynamic_cast<D3D9Shader*>(shader.get());
    ASSERT_NE(handle, nullptr);
    // Loading leaves the first technique selected even though it is broken; the move to technique
    // 1 comes with the draw below.
    EXPECT_EQ(handle->SelectedTechnique(), 0);
    Begin();
    // Vertex colour (1, 0.5, 1) modulates the texture; alpha below 128 is cut.
    DrawQuad(shader.get(), 1, 0xFFFF80FFu);
    EXPECT_EQ(handle->SelectedTechnique(), 1);
    EXPECT_EQ(video->Gpu()->Counters().skippedDraws, 0);
    std::vector<uint32_t> shot = scene->Shot();
    EXPECT_TRUE(Near(At(shot, 7, 7), 0xFFFF0000u));
    EXPECT_EQ(At(shot, 11, 7), 0xFF000000u) << "alpha 0 fails the test";
    // The surviving pixel keeps its own alpha, 200 = 0xC8, since blending is not on and the vertex
    // alpha of 1 leaves it unchanged.
    EXPECT_TRUE(Near(At(shot, 7, 11), 0xC80000FFu)) << "alpha 200 passes";
    EXPECT_EQ(At(shot, 12, 12), 0xFF000000u) << "alpha 100 fails the test";
    EXPECT_EQ(At(shot, 5, 7), 0xFF000000u);
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("failed to validate"), std::string::npos) << line;

    // A second handle of the same effect starts at the technique the
    // validated flag names, without trying the failing one again.
    std::unique_ptr<Shader> second(video->LoadShader(S("Fall.DCS")));
    auto* other = static_cast<D3D9Shader*>(second.get());
    // Both handles were loaded from the same file name, so they share one effect, and with it what
    // the first draw found out about the techniques.
    EXPECT_EQ(other->GetEffect(), handle->GetEffect());
    other->SelectTechnique(1);
    EXPECT_EQ(other->Validate(), 1);
}

TEST_F(ShaderDraw, EveryFragmentOfThePassDraws)
{
    fixtures::DclsVertex vertex;
    Write("Flat_V.DCLS", fixtures::WriteDclsVertex(vertex));
    fixtures::DclsPixel pixel;
    pixel.stages = {{{{"ColorOp", "SelectArg1"}, {"ColorArg1", "Diffuse"}, {"AlphaOp", "SelectArg1"},
                      {"AlphaArg1", "Diffuse"}}}};
    Write("Flat_P.DCLS", fixtures::WriteDclsPixel(pixel));
    // Adding source and destination at full weight makes the number of draws visible in the
    // colour: over black, one draw of 0x40 gives 0x40 and two give 0x80. Alpha is clamped at FF.
    const fixtures::DcsFragment add = {{{"VShader", "Flat_V.DCLS"},
                                        {"PShader", "Flat_P.DCLS"},
                                        {"Culling", "None"},
                                        {"AlphaBlend", "1"},
                                        {"SrcBlend", "One"},
                                        {"DestBlend", "One"}}};
    fixtures::DcsFile file;
    // One technique with two passes: pass 1 lists the fragment twice, pass 3 once.
    file.styles.push_back({"Default", {{0, {{1, {add, add}}, {3, {add}}}}}});
    Write("Twice.DCS", fixtures::WriteDcs(file));

    std::unique_ptr<Shader> shader(video->LoadShader(S("Twice.DCS")));
    EXPECT_EQ(shader->GetPassMask(), (1 << 1) | (1 << 3));
    struct Case {
        int32_t pass;
        int32_t draws;
        uint32_t pixel;
    } cases[] = {{1, 2, 0xFF808080u}, {3, 1, 0xFF404040u}, {2, 2, 0xFF808080u}};
    // Pass 2 is absent from the file, yet setting it directly on the device draws what pass 1
    // draws, two fragments. Skipping a missing pass is the mesh's doing, as the next test shows.
    for (const Case& c : cases) {
        Begin();
        DrawQuad(shader.get(), c.pass, 0xFF404040u);
        EXPECT_EQ(video->stats.drawCalls, c.draws) << "pass " << c.pass;
        std::vector<uint32_t> shot = scene->Shot();
        EXPECT_TRUE(Near(At(shot, 9, 9), c.pixel)) << "pass " << c.pass;
    }
}

TEST_F(ShaderDraw, MeshDrawsOnlyInItsShadersPasses)
{
    fixtures::DclsVertex vertex;
    Write("Flat_V.DCLS", fixtures::WriteDclsVertex(vertex));
    fixtures::DclsPixel pixel;
    pixel.stages = {{{{"Texture", "Tex0"}, {"ColorOp", "SelectArg1"}, {"ColorArg1", "Diffuse"}}}};
    Write("Flat_P.DCLS", fixtures::WriteDclsPixel(pixel));
    fixtures::DcsFile file = fixtures::MakeDcs("Default", "Flat_V.DCLS", "Flat_P.DCLS", 2, {{"Culling", "None"}});
    file.styles[0].techniques[0].passes.push_back(file.styles[0].techniques[0].passes[0]);
    // Pass numbers wrap at 32, so 37 becomes 37 - 32 = 5 and shows up as bit 5 of the mask.
    file.styles[0].techniques[0].passes[1].index = 37;
    Write("Box.DCS", fixtures::WriteDcs(file));
    ASSERT_TRUE(dir.Write("Models\\Box.DCM", fixtures::WriteDcm(fixtures::MakeBoxModel(1.0f))));
    // Must come before the mesh is made: the material's shader is loaded on this device, and
    // without one the mesh would have an empty pass mask.
    dcMeshData::SetVideo(video);
    {
        auto mesh = std::make_unique<dcMesh>(S("Models\\Box.DCM"));
        EXPECT_EQ(mesh->GetPassMask(), (1 << 2) | (1 << 5));
        // Half size, moved right and into the depth range.
        dcMatrix world = dcMatrixIdentity;
        // The box reaches 1 either way from its centre, so this places it at x 0..1, y -0.5..0.5
        // and z 0..1. The matrix goes to Draw untransposed, unlike those given to SetMatrix above.
        world(0, 0) = world(1, 1) = world(2, 2) = 0.5f;
        world(3, 0) = 0.5f;
        world(3, 2) = 0.5f;
        // Pass 3 is not in the mask and leaves the screen black; 2 matches directly and 5 is the
        // pass written as 37.
        for (int32_t pass : {3, 2, 5}) {
            Begin();
            mesh->Draw(world, pass);
            std::vector<uint32_t> shot = scene->Shot();
            const bool drawn = pass != 3;
            EXPECT_EQ(video->stats.drawCalls, drawn ? 1 : 0) << "pass " << pass;
            // Clip (0.5, 0) is pixel (24, 12); the box is white without colours.
            EXPECT_EQ(At(shot, 24, 12), drawn ? 0xFFFFFFFFu : 0xFF000000u) << "pass " << pass;
            // Pixel (8, 12) is clip (-0.5, 0), left of the box, and stays black in each pass.
            EXPECT_EQ(At(shot, 8, 12), 0xFF000000u) << "pass " << pass;
        }
    }
    // The mesh has gone at the end of the block above, so nothing made on the device is left when
    // the pointer is cleared. The fixture does not clear it by itself.
    dcMeshData::SetVideo(nullptr);
}

} // namespace
