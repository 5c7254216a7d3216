// Fixed-function descriptions (.DCLS): their keywords and prefix matching,
// the limits on lights and stages, the values that reach the device's
// fixed-function state (transposed transforms, doubled material colours,
// negated light directions, only when changed) and the pixels a lit quad
// and the stage cascade give.
#include "engine/render/D3D9Shader.h"
#include "engine/render/FixedFunctionState.h"
#include "engine/render/FixedPixelProgram.h"
#include "engine/render/FixedVertexProgram.h"
#include "engine/render/ShaderEffect.h"
#include "engine/render/ShaderParse.h"
#include "engine/render/ShaderVarRegistry.h"
#include "os/osGpuDevice.h"
#include "tests/engine/render/RenderTestKit.h"
#include "tools/fixtures/DcsWriter.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Names go in as std::string so that the tests can build them. Id goes through the registry, so it
// gives the same number a description gets for that variable name, which lets the tests compare
// ids and not texts.
dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }
int32_t Id(const std::string& s) { return ShaderVarRegistry::GetId(S(s)); }

constexpr int32_t kNone = ShaderParse::NoKeyword;

TEST(FixedKeywords, ValuesOfTheDescriptions)
{
    // The number before the dot is the low half of the value and the name after it sets the high
    // half, whatever its case. "1.CamSpaceReflection" gives 3 * 65536 + 1. A bare number leaves
    // the high half 0, and text that starts with no number gives 0, not NoKeyword.
    const struct {
        const char* text;
        int32_t value;
    } sources[] = {{"1.CamSpaceReflection", 3 * 65536 + 1}, {"0", 0}, {"2.camspacenormal", 65536 + 2},
                   {"0.CamSpacePosition", 2 * 65536},       {"3.SphereMap", 4 * 65536 + 3}, {"x", 0}};
    for (const auto& c : sources)
        EXPECT_EQ(ShaderParse::ParseTexCoordSource(c.text), c.value) << c.text;
    // A light type may be cut short or run on, but only within limits: "Directiona" and
    // "directionalX" both give 3, while "Direction", one letter shorter, is no keyword. "Point" is
    // not taken for Positional either.
    const struct {
        const char* text;
        int32_t value;
    } lights[] = {{"Directional", 3}, {"Directiona", 3}, {"directionalX", 3}, {"Point", kNone},
                  {"Positional", 1},  {"Spot", 2},       {"Direction", kNone}};
    for (const auto& c : lights)
        EXPECT_EQ(ShaderParse::ParseLightType(c.text), c.value) << c.text;
    // Several keywords begin with another one, so the longer must win: "AddSmooth" has to give 11
    // and "AddSigned2x" 9, not the 7 of Add. Letters after a whole keyword do no harm, as
    // "Modulate4xYZ" still gives 6.
    const struct {
        const char* text;
        int32_t value;
    } ops[] = {{"Modulate2x", 5}, {"AddSmooth", 11}, {"Add", 7},        {"Modulate", 4}, {"AddSigned2x", 9},
               {"addsigned", 8},  {"Lerp", 26},      {"DotProduct3", 24}, {"Mad", 25},   {"Disable", 1},
               {"Modulate4xYZ", 6}, {"Nothing", kNone}};
    for (const auto& c : ops)
        EXPECT_EQ(ShaderParse::ParseTextureOp(c.text), c.value) << c.text;
    // An argument is a source in the low bits with flags added: 0x10 for Complement and 0x20 for
    // Alpha. "Texture.Alpha.Complement" is 2 + 0x20 + 0x10 = 0x32. The source has to come first,
    // so "Alpha.Texture" is no keyword.
    const struct {
        const char* text;
        int32_t value;
    } args[] = {{"Texture.Alpha.Complement", 0x32}, {"Diffuse.Alpha", 0x20}, {"Texture.Alpha", 0x22},
                {"TFactor", 3},                     {"temp.COMPLEMENT", 0x15}, {"Specular", 4},
                {"Current", 1},                     {"Alpha.Texture", kNone}};
    for (const auto& c : args)
        EXPECT_EQ(ShaderParse::ParseTextureArg(c.text), c.value) << c.text;
}

class FixedFunction : public rendertest::ShaderFolderTest {
protected:
    void SetUp() override
    {
        ShaderFolderTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to look for it
        // before it goes on to write files.
        if (IsSkipped())
            return;
        // The plainest pixel side: one stage that passes the diffuse colour through, so the
        // picture shows what the vertex side put out.
        fixtures::DclsPixel flat;
        flat.stages = {{{{"ColorOp", "SelectArg1"}, {"ColorArg1", "Diffuse"}}}};
        Write("Flat_P.DCLS", fixtures::WriteDclsPixel(flat));
    }

    // A shader file named after its pixel program, with one fragment.
    std::unique_ptr<D3D9Shader> LoadPair(const std::string& vertex, const std::string& pixel)
    {
        // The file takes its name from the pixel program alone. Two pairs with the same pixel
        // program in one test would be written to the same .DCS file.
        const std::string name = pixel + ".DCS";
        Write(name, fixtures::WriteDcs(fixtures::MakeDcs("A", vertex, pixel, 0,
                                                          {{"Culling", "None"}, {"ZTest", "Always"}})));
        return Load(name);
    }

    // Gives null when the first fragment has no vertex program or one of another kind, so callers
    // check the result before they use it.
    FixedVertexProgram* VertexOf(D3D9Shader* shader)
    {
        return dynamic_cast<FixedVertexProgram*>(
            shader->GetEffect()->styles[0].techniques[0].passes[0].fragments[0].vertexProgram);
    }

    FixedFunctionDevice* Device() { return FixedFunctionDevice::Of(video); }
};

TEST_F(FixedFunction, DescriptionsMatchByPrefixAndStopAtEight)
{
    // Attribute names in this text are cut short on purpose: Light, Diff, D, Dir and Am must each
    // find the full keyword they begin.
    std::string vertex = "<Root Light=\"1\">\n";
    vertex += "<Light Type=\"Directional\" Diff=\"SunColour\" D=\"SunTint\" Dir=\"SunWay\" Am=\"Sky\"/>\n";
    // An element name may run on past its keyword, so LightX is read as Light. With the sun above
    // there are ten lights, two more than the limit.
    for (int32_t i = 0; i < 9; ++i)
        vertex += "<LightX Type=\"Spot\"/>\n";
    // StageA counts as a stage in the same way, and Tex stands for TexCoordSource. These three and
    // the six below make nine stages, one more than the limit.
    vertex += "<StageA TexCoordSource=\"1.CamSpaceReflection\"/><Stage/><Stage Tex=\"2\"/>\n";
    for (int32_t i = 0; i < 6; ++i)
        vertex += "<Stage/>\n";
    vertex += "</Root>";
    Write("Many_V.DCLS", vertex);
    // The capture has to be there before the load, because the lines about too many lights and
    // stages are logged while the description is read.
    fixtures::LogCapture log(3);
    auto shader = LoadPair("Many_V.DCLS", "Flat_P.DCLS");
    FixedVertexProgram* program = VertexOf(shader.get());
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->Lighting()) << "an attribute named Light is Lighting";
    ASSERT_EQ(program->Lights().size(), 8u);
    const FixedLightDesc& sun = program->Lights()[0];
    EXPECT_EQ(sun.type, 3);
    EXPECT_EQ(sun.diffuse, Id("SunTint")) << "D selects Diffuse, tried before Direction; the last one wins";
    EXPECT_EQ(sun.direction, Id("SunWay"));
    EXPECT_EQ(sun.ambient, Id("Sky"));
    // An attribute the description leaves out keeps the id -1, which stands for no variable.
    EXPECT_EQ(sun.specular, -1);
    // The last light kept is the seventh Spot after the sun, so the first eight stay and the later
    // ones are dropped.
    EXPECT_EQ(program->Lights()[7].type, 2);
    EXPECT_TRUE(log.Contains("SHADERS\\MANY_V.DCLS: more than 8 lights, the rest are ignored"));
    ASSERT_EQ(program->TexCoordSources().size(), 8u);
    EXPECT_EQ(program->TexCoordSources()[0], 3 * 65536 + 1);
    EXPECT_EQ(program->TexCoordSources()[1], 1) << "a stage without a source takes its own index";
    EXPECT_EQ(program->TexCoordSources()[2], 2);
    EXPECT_TRUE(log.Contains("SHADERS\\MANY_V.DCLS: more than 8 stages, the rest are ignored"));

    // Pixel side: "Color" is ColorOp, "A" AlphaOp, "ColorArg" ColorArg0.
    Write("Stages_P.DCLS", R"(<Root><Stage Tex="Detail" Color="Add" A="Lerp" ColorArg="TFactor" Result="Temp"/>
        <Stage/><Stage/></Root>)");
    // Loaded without a shader to hold it, so the test has to give the program back itself with
    // ReleasePixelProgram at the end.
    PixelProgram* pixel = LoadPixelProgram(video, S("SHADERS\\STAGES_P.DCLS"));
    auto* fixed = dynamic_cast<FixedPixelProgram*>(pixel);
    ASSERT_NE(fixed, nullptr);
    ASSERT_EQ(fixed->Stages().size(), 3u);
    const FixedStage& s = fixed->Stages()[0];
    EXPECT_EQ(s.texture, Id("Detail"));
    // The numbers are those of the keyword tables: Add is 7, Lerp 26, TFactor 3 and Temp 5.
    EXPECT_EQ(s.colorOp, 7);
    EXPECT_EQ(s.alphaOp, 26);
    EXPECT_EQ(s.colorArg0, 3);
    EXPECT_EQ(s.resultArg, 5);
    // An empty stage is not a disabled one. Its defaults multiply (4) the texture (2) by the
    // diffuse colour (0) and write to Current (1), with no texture variable named.
    const FixedStage& d = fixed->Stages()[1];
    EXPECT_EQ(d.texture, -1);
    EXPECT_EQ(d.resultArg, 1);
    EXPECT_EQ(d.colorOp, 4);
    EXPECT_EQ(d.colorArg1, 2);
    EXPECT_EQ(d.colorArg2, 0);
    EXPECT_EQ(d.alphaArg0, 1);
    ReleasePixelProgram(pixel);
}

TEST_F(FixedFunction, StageLimitsAndTheDisablingStage)
{
    fixtures::DclsPixel three;
    three.stages.assign(3, {{{"ColorOp", "SelectArg1"}, {"ColorArg1", "Diffuse"}}});
    Write("Three_P.DCLS", fixtures::WriteDclsPixel(three));
    // Made from the three-stage description, so that only the number of stages differs between the
    // one that loads and the one that does not.
    fixtures::DclsPixel eight = three;
    eight.stages.assign(8, three.stages[0]);
    Write("Eight_P.DCLS", fixtures::WriteDclsPixel(eight));
    Write("V.DCLS", fixtures::WriteDclsVertex({}));

    // One stage must stay free for the disabling one: 8 is too many.
    EXPECT_EQ(LoadPixelProgram(video, S("SHADERS\\EIGHT_P.DCLS")), nullptr);
    // Loading the shader does not fail along with its pixel program. The fault shows in Validate,
    // which gives -1 as no technique can be used.
    auto eightShader = LoadPair("V.DCLS", "Eight_P.DCLS");
    EXPECT_EQ(eightShader->Validate(), -1);

    auto shader = LoadPair("V.DCLS", "Three_P.DCLS");
    ASSERT_TRUE(shader->ApplyFragment(0, 0));
    osGpuDevice* gpu = video->Gpu();
    // Stage 2 is the last one described and holds SelectArg1 (2). Stage 3 is not in the
    // description: applying it sets both operations there to Disable (1), which ends the cascade.
    // Without that, stages left over from a longer description would go on working.
    EXPECT_EQ(gpu->GetTextureStageState(2, FixedStageState::ColorOp), 2u);
    EXPECT_EQ(gpu->GetTextureStageState(3, FixedStageState::ColorOp), 1u);
    EXPECT_EQ(gpu->GetTextureStageState(3, FixedStageState::AlphaOp), 1u);
    EXPECT_TRUE(video->ValidateDevice());

    // A stage without a texture variable logs on every apply.
    fixtures::LogCapture log(3);
    // The stages name no variable, so the line has nothing between its two blanks. Three stages
    // give three such lines for one apply.
    shader->ApplyFragment(0, 0);
    int32_t lines = 0;
    for (const std::string& line : log.Lines())
        lines += line == "PixelShader Constant  not found";
    EXPECT_EQ(lines, 3);
}

TEST_F(FixedFunction, VariablesReachTheDeviceOnlyWhenChanged)
{
    // One directional light whose colour and direction come from variables, so each kind of state
    // the device counts (transforms, material, lights) has a source that can change.
    fixtures::DclsVertex lit;
    lit.lighting = true;
    fixtures::DclsLight sun;
    sun.diffuse = "SunColour";
    sun.direction = "SunDirection";
    lit.lights = {sun};
    Write("Lit_V.DCLS", fixtures::WriteDclsVertex(lit));
    auto shader = LoadPair("Lit_V.DCLS", "Flat_P.DCLS");
    ShaderVarBlock object;
    // Kind 3 takes a matrix and kind 5 a run of floats whose length in bytes is given when it is
    // set.
    object.AddVar(S("World"), 3, 0);
    object.AddVar(S("MatDiffuse"), 5, 0);
    object.AddVar(S("SunColour"), 5, 0);
    object.AddVar(S("SunDirection"), 5, 0);
    dcMatrix world = dcMatrixIdentity;
    world(0, 3) = 7.0f; // stored transposed: the translation x of the row-vector matrix
    const float diffuse[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const float colour[4] = {1.0f, 0.75f, 0.5f, 1.0f};
    // Only three floats are set for the direction, 12 bytes and not 16.
    const float direction[3] = {0.0f, -1.0f, 0.0f};
    object.SetMatrix(Id("World"), &world);
    object.SetVar(Id("MatDiffuse"), diffuse, 16);
    object.SetVar(Id("SunColour"), colour, 16);
    object.SetVar(Id("SunDirection"), direction, 12);
    // From here on the shader finds its variables by id in object. Values set later reach the
    // device at the next apply, without another SetParent.
    shader->SetParent(&object);
    ASSERT_TRUE(shader->ApplyFragment(0, 0));
    FixedFunctionDevice* device = Device();
    // The seven has to change places: written at (0, 3) in the variable, it arrives at (3, 0), and
    // (0, 3) is 0 again.
    EXPECT_EQ(device->Transform(FixedTransform::World)(3, 0), 7.0f);
    EXPECT_EQ(device->Transform(FixedTransform::World)(0, 3), 0.0f);
    // All four parts of the colour are doubled, alpha too, so 0.5 becomes 1 and 1 becomes 2. These
    // values are exact in binary, which is why the bytes can be compared.
    const float doubled[4] = {1.0f, 1.0f, 1.0f, 2.0f};
    EXPECT_EQ(std::memcmp(device->Material().diffuse, doubled, 16), 0);
    // The variable holds the way to the light and the device wants the way the light travels, so y
    // goes from -1 to 1. The light's colour, unlike the material's, is not doubled: 0.75 stays
    // 0.75.
    EXPECT_EQ(device->Light(0).direction[1], 1.0f);
    EXPECT_EQ(device->Light(0).diffuse[1], 0.75f);
    EXPECT_EQ(device->Light(0).type, FixedLightType::Directional);
    EXPECT_TRUE(device->LightEnabled(0));
    EXPECT_EQ(video->Gpu()->GetRenderState(osGpuRenderState::Lighting), 1u);
    // Taken after the first apply has sent everything, so the checks below count only what the
    // later applies add.
    const FixedFunctionDevice::Counts first = device->counts;

    // Nothing set: nothing sent. Set again with the same bytes: compared,
    // not sent. New bytes: sent.
    shader->ApplyFragment(0, 0);
    object.SetMatrix(Id("World"), &world);
    object.SetVar(Id("MatDiffuse"), diffuse, 16);
    shader->ApplyFragment(0, 0);
    EXPECT_EQ(device->counts.transforms, first.transforms);
    EXPECT_EQ(device->counts.materials, first.materials);
    EXPECT_EQ(device->counts.lights, first.lights);
    // One changed element is enough to send the matrix again, and it is sent once: the count goes
    // up by exactly 1.
    world(1, 3) = 2.0f;
    object.SetMatrix(Id("World"), &world);
    shader->ApplyFragment(0, 0);
    EXPECT_EQ(device->counts.transforms, first.transforms + 1);
    EXPECT_EQ(device->Transform(FixedTransform::World)(3, 1), 2.0f);

    // A material variable that went missing becomes (0, 0, 0, 1).
    ShaderVarBlock bare;
    bare.AddVar(S("World"), 3, 0);
    bare.SetMatrix(Id("World"), &world);
    shader->SetParent(&bare);
    shader->ApplyFragment(0, 0);
    // The default goes through the same doubling as a set value, so its alpha of 1 arrives as 2.
    const float missing[4] = {0.0f, 0.0f, 0.0f, 2.0f};
    EXPECT_EQ(std::memcmp(device->Material().diffuse, missing, 16), 0);
    // object and bare are declared after shader and so destroyed before it; the shader lets go of
    // them here.
    shader->SetParent(nullptr);

    // A lit description without lights does not shine the earlier one's.
    fixtures::DclsVertex dark;
    dark.lighting = true;
    Write("Dark_V.DCLS", fixtures::WriteDclsVertex(dark));
    // LoadPair would name this file Flat_P.DCS, the name the first shader was loaded from, so this
    // pair is written under a name of its own.
    Write("Dark.DCS", fixtures::WriteDcs(fixtures::MakeDcs("A", "Dark_V.DCLS", "Flat_P.DCLS", 0)));
    std::unique_ptr<Shader> other(video->LoadShader(S("Dark.DCS")));
    ASSERT_TRUE(other->ApplyFragment(0, 0));
    EXPECT_FALSE(device->LightEnabled(0));
    // The first shader has no parent now and finds none of its variables, yet its light comes on
    // again. The description alone decides which lights are enabled.
    ASSERT_TRUE(shader->ApplyFragment(0, 0));
    EXPECT_TRUE(device->LightEnabled(0));
}

TEST_F(FixedFunction, LitQuadAndStageCascadeByPixels)
{
    // Position, normal and colour; the normal faces the viewer.
    const VertexElement elements[3] = {{0, 0, 2, 0, 0, 0}, {0, 12, 2, 0, 3, 0}, {0, 24, 4, 0, 10, 0}};
    // Has to match the elements above byte for byte: position at 0, normal at 12, colour at 24.
    // Its size of 28 bytes is also the size of one vertex in the buffer.
    struct V {
        float x, y, z, nx, ny, nz;
        uint32_t colour;
    };
    std::unique_ptr<VertexFormat> format(video->CreateVertexFormat(elements, 3));
    std::unique_ptr<VBuffer> buffer(video->CreateVBuffer(sizeof(V), 4, false, true));
    const uint32_t c = 0xFF00FF00u; // green: the diffuse source while colour vertex is on
    const V quad[4] = {{-1, 1, 0.5f, 0, 0, -1, c}, {1, 1, 0.5f, 0, 0, -1, c}, {-1, -1, 0.5f, 0, 0, -1, c},
                       {1, -1, 0.5f, 0, 0, -1, c}};
    auto* p = static_cast<V*>(buffer->Lock({0, 4}, 0));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, quad, sizeof(quad));
    buffer->Unlock();

    // The same light as in the test above, but judged by the picture it gives and not by the
    // values sent to the device.
    fixtures::DclsVertex lit;
    lit.lighting = true;
    fixtures::DclsLight sun;
    sun.diffuse = "SunColour";
    sun.direction = "SunDirection";
    lit.lights = {sun};
    Write("Lit_V.DCLS", fixtures::WriteDclsVertex(lit));
    // Stage 0: the texture factor's complement into temp; stage 1: the
    // lit colour times temp.
    fixtures::DclsPixel cascade;
    // Since stage 0 writes to Temp, Current is untouched when stage 1 reads it and still holds the
    // lit diffuse colour. With the result in Current, stage 1 would multiply the complement by an
    // unset Temp.
    cascade.stages = {{{{"ColorOp", "SelectArg1"}, {"ColorArg1", "TFactor.Complement"}, {"ResultArg", "Temp"},
                        {"AlphaOp", "SelectArg1"}, {"AlphaArg1", "Diffuse"}}},
                      {{{"ColorOp", "Modulate"}, {"ColorArg1", "Current"}, {"ColorArg2", "Temp"},
                        {"AlphaOp", "SelectArg1"}, {"AlphaArg1", "Current"}}}};
    Write("Cascade_P.DCLS", fixtures::WriteDclsPixel(cascade));
    auto shader = LoadPair("Lit_V.DCLS", "Cascade_P.DCLS");

    ShaderVarBlock object;
    object.AddVar(S("MatDiffuse"), 5, 0);
    object.AddVar(S("MatAmbient"), 5, 0);
    object.AddVar(S("SunColour"), 5, 0);
    object.AddVar(S("SunDirection"), 5, 0);
    const float diffuse[4] = {0.25f, 0.5f, 0.5f, 0.5f}; // doubled: (0.5, 1, 1, 1)
    // With no ambient part, the directional light is all that brightens the quad, which the last
    // check below needs to find it black.
    const float ambient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float colour[4] = {1.0f, 1.0f, 0.5f, 1.0f};
    const float towardViewer[3] = {0.0f, 0.0f, -1.0f}; // the way to the light
    object.SetVar(Id("MatDiffuse"), diffuse, 16);
    object.SetVar(Id("MatAmbient"), ambient, 16);
    object.SetVar(Id("SunColour"), colour, 16);
    object.SetVar(Id("SunDirection"), towardViewer, 12);
    shader->SetParent(&object);

    // The factor is (0x80, 0x40, 0x00), about (0.5, 0.25, 0), so its complement is about (0.5,
    // 0.75, 1).
    video->SetRenderState(osGpuRenderState::TextureFactor, 0xFF000000u | 0x00804000u);
    // With colour vertex off the material gives the diffuse colour, and the green in the vertices
    // must not show.
    video->SetRenderState(osGpuRenderState::ColorVertex, 0);
    video->BeginScene();
    video->Clear(ClearFlags::Target | ClearFlags::Depth, {0, 0, 0, 1}, 1.0f, 0);
    video->SetStreamSource(0, buffer.get());
    video->SetVertexFormat(format.get());
    video->SetShader(shader.get(), 0);
    video->Draw({0, 4}, PrimitiveType::TriangleStrip);
    // A draw that was skipped would leave the clear colour in the picture, so this tells a missing
    // draw from a wrong colour.
    EXPECT_EQ(video->Gpu()->Counters().skippedDraws, 0);
    std::vector<uint32_t> shot = scene->Shot();
    // Lit: material (0.5, 1, 1) x light (1, 1, 0.5) = (0.5, 1, 0.5); the
    // factor's complement (0.5, 0.75, 1) modulates it to (0.25, 0.75, 0.5).
    const uint32_t pixel = shot[8 * 16 + 8];
    // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. 0.25, 0.75 and 0.5 of 255 are
    // about 64, 191 and 128, with two steps left for rounding.
    EXPECT_NEAR(static_cast<int32_t>((pixel >> 16) & 255), 64, 2);
    EXPECT_NEAR(static_cast<int32_t>((pixel >> 8) & 255), 191, 2);
    EXPECT_NEAR(static_cast<int32_t>(pixel & 255), 128, 2);

    // With colour vertex on, the vertex colour is the diffuse source.
    video->SetRenderState(osGpuRenderState::ColorVertex, 1);
    // Drawn over the first quad at the same depth and without a clear; ZTest Always in the
    // fragment lets it through.
    video->Draw({0, 4}, PrimitiveType::TriangleStrip);
    shot = scene->Shot();
    // Green (0, 1, 0) times the light (1, 1, 0.5) stays (0, 1, 0), and the complement takes it to
    // (0, 0.75, 0): no red, no blue, and green at 191.
    EXPECT_EQ(shot[8 * 16 + 8] & 0xFF00FFu, 0u);
    EXPECT_NEAR(static_cast<int32_t>((shot[8 * 16 + 8] >> 8) & 255), 191, 2);

    // The light turned away leaves the quad dark.
    const float away[3] = {0.0f, 0.0f, 1.0f};
    object.SetVar(Id("SunDirection"), away, 12);
    // Cleared to blue, so that a quad that was not drawn cannot pass for a dark one.
    video->Clear(ClearFlags::Target | ClearFlags::Depth, {0, 0, 1, 1}, 1.0f, 0);
    video->Draw({0, 4}, PrimitiveType::TriangleStrip);
    shot = scene->Shot();
    EXPECT_EQ(shot[8 * 16 + 8] & 0xFFFFFFu, 0u);
    shader->SetParent(nullptr);
    // The buffer is freed when the test ends, so the device must not keep it as its stream.
    video->SetStreamSource(0, nullptr);
}

TEST_F(FixedFunction, StagesReadTheirOwnCoordinateSetAfterCreationAndReset)
{
    // Checks the stages from the given one up to 7. Each should read the coordinate set with its
    // own number.
    auto expectOwnSets = [&](int32_t from) {
        for (int32_t stage = from; stage < 8; ++stage)
            EXPECT_EQ(video->Gpu()->GetTextureStageState(stage, FixedStageState::TexCoordIndex),
                      static_cast<uint32_t>(stage))
                << "stage " << stage;
    };
    expectOwnSets(0);

    // A description that names sources for two stages leaves the others at
    // the device's default.
    fixtures::DclsVertex sources;
    sources.texCoordSources = {"1", "0.CamSpaceNormal"};
    Write("Sources_V.DCLS", fixtures::WriteDclsVertex(sources));
    auto shader = LoadPair("Sources_V.DCLS", "Flat_P.DCLS");
    ASSERT_TRUE(shader->ApplyFragment(0, 0));
    EXPECT_EQ(video->Gpu()->GetTextureStageState(0, FixedStageState::TexCoordIndex), 1u);
    // "0.CamSpaceNormal" is 1 * 65536 + 0, the high half for the source and the low half for set
    // 0.
    EXPECT_EQ(video->Gpu()->GetTextureStageState(1, FixedStageState::TexCoordIndex), 0x10000u);
    expectOwnSets(2);

    // A reset brings every stage back to its own set, and the next apply
    // sets the description's again.
    video->Init(nullptr, {24, 16});
    expectOwnSets(0);
    // The description is the same as at its last apply, so this fails if its sources are still
    // remembered as sent after the reset has undone them.
    ASSERT_TRUE(shader->ApplyFragment(0, 0));
    EXPECT_EQ(video->Gpu()->GetTextureStageState(0, FixedStageState::TexCoordIndex), 1u);
    expectOwnSets(2);
}

// Colours every vertex with register 200, the first the fixed-function
// path writes, as an HLSL constant there would.
const char* kRegisterPaintMain = R"(
void main()
{
    gl_Position = vec4(position, 1.0);
    vColour = c[200];
    vUv = uv;
    osGpuVertexEpilogue();
}
)";

// Stands in for an HLSL shader that has a constant at the registers the fixed-function path uses.
// The test picks the registers and the variable, and each apply offers them to the device.
class RegisterShader : public rendertest::ProgramShader {
public:
    explicit RegisterShader(D3D9Video* video)
        : ProgramShader(video, rendertest::kVertexSource, kRegisterPaintMain, rendertest::kPixelSource,
                        rendertest::kPixelMain)
    {
    }
    bool ApplyFragment(int32_t pass, int32_t fragment) override
    {
        // The base applies the program first, then the constants are offered. Whether they are
        // really sent is up to the device's cache, which is what the test measures.
        ProgramShader::ApplyFragment(pass, fragment);
        m_video->SetVertexConstants(range, binding);
        return true;
    }

    VideoRange range = {200, 1};
    // Not owned: it points into the variable block of the test and may be used only while that
    // block lives.
    const ShaderVarBinding* binding = nullptr;
};

TEST_F(FixedFunction, FixedAndHlslRegistersShareOneCache)
{
    Write("Flat_V.DCLS", fixtures::WriteDclsVertex({}));
    auto fixed = LoadPair("Flat_V.DCLS", "Flat_P.DCLS");
    RegisterShader hlsl(video);
    constexpr uint32_t kBlue = 0xFF0000FFu;
    constexpr uint32_t kGreen = 0xFF00FF00u;
    // A triangle over the whole picture, green where the vertex colour shows.
    scene->Bind({{-1, -1, 0.5f, kGreen, 0, 0}, {3, -1, 0.5f, kGreen, 0, 0}, {-1, 3, 0.5f, kGreen, 0, 0}});
    video->SetRenderState(osGpuRenderState::CullMode, 1);
    // With the depth test off, the repeated draws at one depth all land without a clear between
    // them.
    video->SetRenderState(osGpuRenderState::ZEnable, 0);
    // Draws the triangle and gives back the pixel at row 8, column 8, in a picture whose rows are
    // 16 pixels long. Its colour tells whose values were in the registers at the draw.
    auto drawWith = [&](Shader* shader) {
        video->SetShader(shader, 0);
        video->Draw({0, 3}, PrimitiveType::TriangleList);
        const std::vector<uint32_t> shot = scene->Shot();
        return shot[8 * 16 + 8];
    };

    // Blue at register 200, alone or inside a range that spans every
    // fixed-function register.
    const struct {
        const char* what;
        VideoRange range;
    } cases[] = {{"one register", {200, 1}}, {"a range around them", {190, 60}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> value(static_cast<size_t>(c.range.count) * 4, 0.0f);
        // Register 200 sits four floats per register into the range: at float 0 when the range
        // starts at 200, at float 40 when it starts at 190. The rest stays 0.
        float* blue = value.data() + (200 - c.range.first) * 4;
        // Blue and alpha at 1 make the register (0, 0, 1, 1), which is kBlue in the picture.
        blue[2] = blue[3] = 1.0f;
        ShaderVarBlock object;
        const int32_t id = object.AddVar(S("RegisterPaint"), 5, 0);
        object.SetVar(id, value.data(), static_cast<int32_t>(value.size() * sizeof(float)));
        hlsl.range = c.range;
        // The binding belongs to object, which lasts for one round of the loop, so it is looked up
        // again in each round.
        hlsl.binding = object.FindVar(id);

        EXPECT_EQ(drawWith(&hlsl), kBlue);
        // The fixed-function transforms take the registers; the variable,
        // unchanged, is sent again rather than skipped as already there.
        EXPECT_EQ(drawWith(fixed.get()), kGreen);
        // Read after the fixed-function draw, so the difference below is the one upload of the
        // HLSL draw that follows.
        const int32_t uploads = video->stats.constantUploads;
        EXPECT_EQ(drawWith(&hlsl), kBlue);
        EXPECT_EQ(video->stats.constantUploads, uploads + 1);
        // And the fixed-function state, unchanged, goes back over it.
        const int32_t registerUploads = Device()->counts.registerUploads;
        EXPECT_EQ(drawWith(fixed.get()), kGreen);
        EXPECT_EQ(Device()->counts.registerUploads, registerUploads + 1);
        // Nothing written over them: neither side sends again.
        EXPECT_EQ(drawWith(fixed.get()), kGreen);
        EXPECT_EQ(Device()->counts.registerUploads, registerUploads + 1);
    }
    // Both shaders are destroyed when the test ends, so the device must not keep either as the
    // current one.
    video->SetShader(nullptr, 0);
    video->SetStreamSource(0, nullptr);
}

} // namespace
