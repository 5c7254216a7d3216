// HLSL programs: the constant records a program's table gives, programs
// shared between fragments, constants found by name through the handle's
// parent and uploaded only when they changed, samplers bound by register,
// and the log lines for constants nothing provides.
#include "engine/render/D3D9HlslShader.h"
#include "engine/render/D3D9Shader.h"
#include "engine/render/ShaderEffect.h"
#include "engine/render/ShaderVarRegistry.h"
#include "os/osGpuDevice.h"
#include "os/osHlsl.h"
#include "tests/engine/render/RenderTestKit.h"
#include "tools/fixtures/DcsWriter.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }
int32_t Id(const std::string& s) { return ShaderVarRegistry::GetId(S(s)); }

// Positions are already in clip space; Offset moves them.
const char* kVertex = R"(
float4 Offset;
float4 main(float4 p : POSITION) : POSITION { return p + Offset; }
)";

// Colour from a float4 whose variable may be shorter than its register.
const char* kPixel = R"(
float4 Colour;
float4 Missing;
sampler2D Tex0 : register(s1);
float4 main() : COLOR { return Colour + (Missing + tex2D(Tex0, float2(0.5, 0.5))) * 0.001; }
)";

// The matrices take registers in the order they are declared: ViewProj has 0 to 3, and element j
// of WorldArray starts at 4 + 4 * j, so the last one, 19, has 80 to 83.
const char* kSkin = R"(
float4x4 ViewProj;
float4x4 WorldArray[20];
float4 main(float4 p : POSITION, float4 i : BLENDINDICES) : POSITION
{ return mul(mul(p, WorldArray[(int)i.x]), ViewProj); }
)";

// Offers the three programs above as files, one shader that joins Move.VSH and Colour.PSH, and a
// variable block with Offset and Colour. Missing and Tex0 are left out of the block, so that a
// test can see what happens without them.
class HlslProgram : public rendertest::ShaderFolderTest {
protected:
    void SetUp() override
    {
        ShaderFolderTest::SetUp();
        if (IsSkipped())
            return;
        Write("Move.VSH", kVertex);
        Write("Colour.PSH", kPixel);
        Write("Skin.VSH", kSkin);
        Write("Plain.DCS", fixtures::WriteDcs(fixtures::MakeDcs("A", "Move.VSH", "Colour.PSH", 0,
                                                                 {{"Culling", "None"}, {"ZTest", "Always"}})));
        object.AddVar(S("Offset"), 5, 0);
        // Kind 0 is a single float, shorter than the float4 the pixel program declares.
        object.AddVar(S("Colour"), 0, 0);
        object.SetVar(Id("Offset"), offset, 16);
    }
    // A triangle over the whole picture.
    void Draw(Shader* shader)
    {
        // The long side of the triangle runs through (1, 1), so the corners of the clip square are
        // just covered. Colour and texture coordinates are 0, as the vertex program reads only the
        // position.
        scene->Bind({{-1, -1, 0.5f, 0, 0, 0}, {3, -1, 0.5f, 0, 0, 0}, {-1, 3, 0.5f, 0, 0, 0}});
        video->SetShader(shader, 0);
        video->Draw({0, 3}, PrimitiveType::TriangleList);
    }

    // A fixture member outlives the shaders the test bodies create, so it can stay their parent
    // until they are gone.
    ShaderVarBlock object;
    float offset[4] = {};
};

TEST_F(HlslProgram, ArrayConstantsBecomeOneRecordPerElement)
{
    fixtures::DcsFile file = fixtures::MakeDcs("A", "Skin.VSH", "Colour.PSH");
    // The fragment is copied, so one pass names the same two program files twice.
    file.styles[0].techniques[0].passes[0].fragments.push_back(file.styles[0].techniques[0].passes[0].fragments[0]);
    Write("Skin.DCS", fixtures::WriteDcs(file));
    auto first = Load("Skin.DCS");
    const ShaderPass& pass = first->GetEffect()->styles[0].techniques[0].passes[0];
    auto* program = dynamic_cast<D3D9VertexShader*>(pass.fragments[0].vertexProgram);
    ASSERT_NE(program, nullptr);
    // One program serves both fragments, and its use count goes up once for each fragment that
    // names it, not once per effect.
    EXPECT_EQ(pass.fragments[1].vertexProgram, program);
    EXPECT_EQ(program->useCount, 2);
    const std::vector<HlslConstantRecord>& records = program->Records();
    // One record for ViewProj and one for each of the 20 elements of the array. Each element has a
    // name of its own, such as WorldArray[3], so it can be set and sent by itself.
    ASSERT_EQ(records.size(), 21u);
    EXPECT_EQ(records[0].id, Id("ViewProj"));
    EXPECT_EQ(records[0].registerCount, 4);
    for (int32_t j = 0; j < 20; ++j) {
        EXPECT_EQ(records[1 + j].id, Id("WorldArray[" + std::to_string(j) + "]"));
        EXPECT_EQ(records[1 + j].registerIndex, 4 + 4 * j);
        EXPECT_EQ(records[1 + j].registerCount, 4);
    }

    // Another effect naming the same file shares the program; the first
    // effect going keeps it.
    Write("Skin2.DCS", fixtures::WriteDcs(fixtures::MakeDcs("A", "Skin.VSH", "Colour.PSH")));
    auto second = Load("Skin2.DCS");
    EXPECT_EQ(second->GetEffect()->styles[0].techniques[0].passes[0].fragments[0].vertexProgram, program);
    EXPECT_EQ(program->useCount, 3);
    // Frees the effect with two fragments, which takes the count from 3 to 1. The program has to
    // stay, as the second effect still uses it.
    first.reset();
    EXPECT_EQ(program->useCount, 1);
    EXPECT_EQ(second->Validate(), 0);
}

TEST_F(HlslProgram, ConstantsUploadOnlyWhenChanged)
{
    auto shader = Load("Plain.DCS");
    shader->SetParent(&object);
    // A single float bound to a float4 constant: only its 4 bytes are read
    // and the rest of the register holds 0.
    object.SetVector(Id("Colour"), 0.5f);
    // The upload and skip counts start again with each scene, so BeginScene comes right before the
    // draw that is measured.
    video->BeginScene();
    Draw(shader.get());
    const std::vector<uint32_t> shot = scene->Shot();
    const uint32_t p = shot[8 * 16 + 8];
    // 0.5 of 255 is about 128. The other term of the pixel program is scaled by 0.001, so for
    // values up to 1 it adds about a quarter of a colour step and does not show.
    EXPECT_NEAR(static_cast<int32_t>((p >> 16) & 255), 128, 1);
    EXPECT_EQ(p & 0xFFFFu, 0u) << "green and blue come from nothing but zeros";
    // One upload for Offset and one for Colour. Missing has no variable and sends nothing.
    EXPECT_EQ(video->stats.constantUploads, 2);

    // A variable that was not set is not even compared, so it counts as neither upload nor skip.
    // One set again to the same value is compared and skipped, and a new value is sent. Offset is
    // not touched and adds to no row.
    struct Step {
        const char* what;
        float set; // negative: nothing is set
        int32_t uploads;
        int32_t skips;
    } steps[] = {
        {"nothing set", -1.0f, 0, 0},
        {"same value set again", 0.5f, 0, 1},
        {"new value", 0.25f, 1, 0},
    };
    for (const Step& step : steps) {
        video->BeginScene();
        if (step.set >= 0.0f)
            object.SetVector(Id("Colour"), step.set);
        Draw(shader.get());
        EXPECT_EQ(video->stats.constantUploads, step.uploads) << step.what;
        EXPECT_EQ(video->stats.constantSkips, step.skips) << step.what;
    }
}

TEST_F(HlslProgram, LookupsRepeatOnlyAfterANewParent)
{
    auto shader = Load("Plain.DCS");
    object.SetVector(Id("Colour"), 1.0f);
    shader->SetParent(&object);
    Draw(shader.get());
    // The shader keeps this cache through every change of parent below, so one pointer is enough
    // to watch its entries.
    const ShaderVarCache* cache = shader->VertexCache(0, 0, 0);
    ASSERT_NE(cache, nullptr);
    // The vertex program has a single constant, Offset, so there is one entry.
    ASSERT_EQ(cache->Count(), 1);
    EXPECT_EQ((*cache)[0], object.FindVar(Id("Offset")));

    // The same parent keeps the cache; a new one clears it (lengths stay).
    shader->SetParent(&object);
    EXPECT_NE((*cache)[0], nullptr);
    ShaderVarBlock other;
    other.AddVar(S("Offset"), 5, 0);
    other.AddVar(S("Colour"), 0, 0);
    shader->SetParent(&other);
    EXPECT_EQ(cache->Count(), 1);
    EXPECT_EQ((*cache)[0], nullptr);
    Draw(shader.get());
    EXPECT_EQ((*cache)[0], other.FindVar(Id("Offset")));

    // A parent freed and another made (perhaps at the same address): the
    // cached records of the freed one are never used again.
    auto* gone = new ShaderVarBlock;
    gone->AddVar(S("Offset"), 5, 0);
    shader->SetParent(gone);
    Draw(shader.get());
    // The shader lets go of the block before it is deleted, so it never holds a parent that has
    // been freed.
    shader->SetParent(nullptr);
    delete gone;
    auto* next = new ShaderVarBlock;
    next->AddVar(S("Offset"), 5, 0);
    next->AddVar(S("Colour"), 0, 0);
    // By way of another parent, so that next is a change of parent even if it was given the
    // address gone had. The entry must then be looked up again and point into next.
    shader->SetParent(&other);
    shader->SetParent(next);
    Draw(shader.get());
    EXPECT_EQ((*cache)[0], next->FindVar(Id("Offset")));
    shader->SetParent(nullptr);
    delete next;
}

TEST_F(HlslProgram, SamplersAndMissingConstants)
{
    auto shader = Load("Plain.DCS");
    TextureDesc desc;
    desc.width = desc.height = desc.thirdSize = desc.surfaceHeight = 4;
    std::unique_ptr<Texture> texture(video->CreateTexture(desc));
    object.AddVar(S("Tex0"), 4, 0);
    // The variable has the sampler's name, Tex0, and that is how the texture is found. The stage
    // comes from the register in the program.
    object.SetTexture(Id("Tex0"), texture.get());
    object.SetVector(Id("Colour"), 1.0f);
    shader->SetParent(&object);
    fixtures::LogCapture log(3);
    Draw(shader.get()); // validates first, which applies too
    // The sampler at s1 takes the variable's texture on stage 1.
    EXPECT_EQ(video->boundTextures[1], texture.get());
    for (int32_t draw = 0; draw < 2; ++draw) {
        // The first draw above has validated the shader already. That applies it once more, so its
        // lines would spoil the count of one per draw.
        log.Clear();
        Draw(shader.get());
        int32_t missing = 0;
        for (const std::string& line : log.Lines())
            missing += line == "PixelShader Constant Missing not found";
        EXPECT_EQ(missing, 1) << "once per draw";
    }

    // A variable of another kind is not taken for a texture.
    ShaderVarBlock wrong;
    // Offset and Colour are still found through the parent, object. Only Tex0 is hidden by the
    // variable of the wrong kind.
    wrong.SetParent(&object);
    wrong.AddVar(S("Tex0"), 0, 0);
    wrong.SetVector(Id("Tex0"), 2.0f);
    shader->SetParent(&wrong);
    log.Clear();
    Draw(shader.get());
    // The stage is emptied. The texture bound by the earlier draws must not stay there and be
    // sampled by mistake.
    EXPECT_EQ(video->boundTextures[1], nullptr);
    EXPECT_TRUE(log.Contains("PixelShader Constant Tex0 is not a texture"));
    // wrong was declared after shader and is destroyed before it, so the shader lets go of it
    // here.
    shader->SetParent(nullptr);
    video->BindTexture(1, nullptr);
}

TEST_F(HlslProgram, ProgramThatCrashesTheCompilerFallsThroughToTheNextTechnique)
{
    // A cache of the test's own, so that the compiler really meets the source.
    osHlslSetCacheFolder(dir.Path() + "/HlslCache");
    Write("Crash.VSH", "in");
    const std::vector<fixtures::XmlAttribute> states = {{"Culling", "None"}, {"ZTest", "Always"}};
    fixtures::DcsFile file = fixtures::MakeDcs("A", "Crash.VSH", "Colour.PSH", 0, states);
    // The second technique is taken from another description made for the purpose. It differs from
    // the first only in its vertex program, which compiles.
    file.styles[0].techniques.push_back(fixtures::MakeDcs("A", "Move.VSH", "Colour.PSH", 0, states)
                                            .styles[0].techniques[0]);
    Write("Crash.DCS", fixtures::WriteDcs(file));

    fixtures::LogCapture log(3);
    const int64_t compiles = osHlslCompileCount();
    auto shader = Load("Crash.DCS");
    // The count has gone up, so the compiler did run and the result did not come from a cache.
    EXPECT_GT(osHlslCompileCount(), compiles);
    EXPECT_EQ(shader->GetEffect()->styles[0].techniques[0].passes[0].fragments[0].vertexProgram, nullptr);
    bool logged = false;
    // Only the start of the signal's name is looked for, so the test does not depend on which
    // signal ended the compiler.
    for (const std::string& line : log.Lines())
        logged |= line.find("CRASH.VSH: the HLSL compiler crashed (SIG") != std::string::npos;
    EXPECT_TRUE(logged) << ::testing::PrintToString(log.Lines());

    object.SetVector(Id("Colour"), 1.0f);
    shader->SetParent(&object);
    video->BeginScene();
    Draw(shader.get());
    // Techniques count from 0, so this is the second. The first has no vertex program and was
    // passed over without failing the draw.
    EXPECT_EQ(shader->SelectedTechnique(), 1);
    const std::vector<uint32_t> shot = scene->Shot();
    EXPECT_EQ((shot[8 * 16 + 8] >> 16) & 255, 255u) << "the second technique drew";
    shader->SetParent(nullptr);
    // The folder setting is not tied to this test object, so the test's own folder is given up
    // before the test ends.
    osHlslSetCacheFolder("");
}

TEST_F(HlslProgram, UncompilableSourceLeavesNoProgram)
{
    // Three ways to end up without a program: a name that is not declared, a source with nothing
    // in it, and an include that cannot be found.
    Write("Bad.VSH", "float4 main() : POSITION { return undefinedThing; }");
    Write("Bad.DCS", fixtures::WriteDcs(fixtures::MakeDcs("A", "Bad.VSH", "Colour.PSH")));
    Write("Empty.VSH", "");
    Write("Empty.DCS", fixtures::WriteDcs(fixtures::MakeDcs("A", "Empty.VSH", "Colour.PSH")));
    Write("Inc.VSH", "#include \"Nowhere.INC\"\nfloat4 main(float4 p : POSITION) : POSITION { return p; }");
    Write("Inc.DCS", fixtures::WriteDcs(fixtures::MakeDcs("A", "Inc.VSH", "Colour.PSH")));
    Write("Common.INC", "float4 Offset;\n");
    Write("Inc2.VSH", "#include \"Common.INC\"\nfloat4 main(float4 p : POSITION) : POSITION { return p + Offset; }");
    Write("Inc2.DCS", fixtures::WriteDcs(fixtures::MakeDcs("A", "Inc2.VSH", "Colour.PSH")));
    for (const char* name : {"Bad.DCS", "Empty.DCS", "Inc.DCS"}) {
        auto shader = Load(name);
        EXPECT_EQ(shader->GetEffect()->styles[0].techniques[0].passes[0].fragments[0].vertexProgram, nullptr)
            << name;
        // The shader itself still loads. With its only technique lacking a vertex program there is
        // nothing to fall back on, so Validate gives -1.
        EXPECT_EQ(shader->Validate(), -1) << name;
    }
    // An include found in the shader folders compiles.
    auto good = Load("Inc2.DCS");
    EXPECT_NE(good->GetEffect()->styles[0].techniques[0].passes[0].fragments[0].vertexProgram, nullptr);
}

} // namespace
