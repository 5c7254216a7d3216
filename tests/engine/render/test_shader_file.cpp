// Shader files (.DCS): the values and keywords their attributes carry, how
// the reader attaches elements (and ignores those with nothing to attach
// to), the render states a fragment sets, and what a handle selects,
// validates and shares.
#include "engine/render/D3D9Shader.h"
#include "engine/render/ShaderEffect.h"
#include "engine/render/ShaderParse.h"
#include "os/osGpuDevice.h"
#include "tests/engine/render/RenderTestKit.h"
#include "tools/fixtures/DcsWriter.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Checks shader files from the attribute text up to the render states on the device. The first two
// tests call the ShaderParse functions directly; the others write a .DCS file, load it through the
// fixture and compare the effect tree, the handle's selection, the log and the device states. The
// fixture writes V.DCLS and P.DCLS beforehand, so a fragment naming both gets a vertex and a pixel
// program. Where log lines from loading are checked, the LogCapture has to exist before Load is
// called.
dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }

// An unmatched compare, stencil or blend word yields this value. It is stored and passed on as it
// is: the DestBlend "Bogus" further down reads back from the device as 0x7FFFFFFF.
constexpr int32_t kNone = ShaderParse::NoKeyword;

TEST(ShaderParse, NumbersAsTheFilesWriteThem)
{
    // Parsing skips leading spaces, takes one sign and stops at the first character that is not a
    // digit, so "0x10" gives 0 and "1.9" gives 1. The sign must touch its digits: "- 4" gives 0.
    // Values out of range clamp to the int32_t limits instead of wrapping. The minimum is written
    // as -2147483647 - 1 because 2147483648 does not fit in an int.
    const struct {
        const char* text;
        int32_t value;
    } ints[] = {{"12", 12},  {"  -7x", -7}, {"+3", 3},  {"abc", 0},           {"", 0},
                {"0x10", 0}, {"1.9", 1},    {"- 4", 0}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
    for (const auto& c : ints)
        EXPECT_EQ(ShaderParse::ParseInt(c.text), c.value) << c.text;
    // An exponent counts only if digits follow it, so "3e" is 3, and it needs a number before it,
    // so "e5" is 0. The word "inf" is not taken as a number, although strtof would accept it.
    // 1e-50 is below the smallest float and becomes 0. The comparison is exact.
    const struct {
        const char* text;
        float value;
    } floats[] = {{"1.5", 1.5f}, {" -0.25z", -0.25f}, {"2e3", 2000.0f}, {".5", 0.5f}, {"e5", 0.0f}, {"3e", 3.0f},
                  {"-", 0.0f},   {"inf", 0.0f},       {"1e-50", 0.0f}};
    for (const auto& c : floats)
        EXPECT_EQ(ShaderParse::ParseFloat(c.text), c.value) << c.text;
}

TEST(ShaderParse, KeywordsIgnoreLetterCase)
{
    // The order of this array is the test: the word at position i must parse to i + 1, the
    // numbering of Direct3D 9's D3DCMPFUNC. The two arrays after it work the same way for
    // D3DSTENCILOP and D3DBLEND, so sorting or inserting words breaks the check.
    const char* compare[] = {"Never", "Less", "Equal", "LessEqual", "Greater", "NotEqual", "GreaterEqual", "Always"};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(ShaderParse::ParseCompare(compare[i]), i + 1) << compare[i];
    const char* stencil[] = {"Keep", "Zero", "Set", "IncrSat", "DecrSat", "Invert", "Incr", "Decr"};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(ShaderParse::ParseStencilOp(stencil[i]), i + 1) << stencil[i];
    const char* blend[] = {"Zero",         "One",         "SrcColor",     "InvSrcColor",     "SrcAlpha",
                           "InvSrcAlpha",  "DestAlpha",   "InvDestAlpha", "DestColor",       "InvDestColor",
                           "SrcAlphaSat",  "BothSrcAlpha", "BothInvSrcAlpha", "BlendFactor", "InvBlendFactor"};
    for (int32_t i = 0; i < 15; ++i)
        EXPECT_EQ(ShaderParse::ParseBlend(blend[i]), i + 1) << blend[i];
    EXPECT_EQ(ShaderParse::ParseCompare("lessequal"), 4);
    EXPECT_EQ(ShaderParse::ParseBlend("INVSRCALPHA"), 6);
    // The whole value must match.
    EXPECT_EQ(ShaderParse::ParseCompare("LessEqualX"), kNone);
    // "Inc" is the start of both "Incr" and "IncrSat", so a parser matching by prefix would
    // wrongly accept it.
    EXPECT_EQ(ShaderParse::ParseStencilOp("Inc"), kNone);
    EXPECT_EQ(ShaderParse::ParseBlend(""), kNone);
    EXPECT_EQ(ShaderParse::ParseCulling("ccw"), 3);
    EXPECT_EQ(ShaderParse::ParseCulling("Cw"), 2);
    EXPECT_EQ(ShaderParse::ParseCulling("NONE"), 1);
    // An unknown culling word gives 0, not NoKeyword. Since the real values are 1 to 3, the reader
    // can tell 0 apart and keep the cull mode the fragment already has.
    EXPECT_EQ(ShaderParse::ParseCulling("Back"), 0);
}

class ShaderFile : public rendertest::ShaderFolderTest {
protected:
    void SetUp() override
    {
        ShaderFolderTest::SetUp();
        // GTEST_SKIP leaves just the function it is used in, so a skip in the base SetUp still
        // returns here. Without this check the writes below would run in a fixture that is not set
        // up.
        if (IsSkipped())
            return;
        // Programs every fragment may name: fixed-function, no texture.
        Write("V.DCLS", fixtures::WriteDclsVertex({}));
        fixtures::DclsPixel pixel;
        pixel.stages = {{{{"ColorOp", "SelectArg1"}, {"ColorArg1", "Diffuse"}}}};
        Write("P.DCLS", fixtures::WriteDclsPixel(pixel));
    }
    // Reads from the device itself, so a check sees what arrived there. States come back as raw
    // 32-bit values; one that holds a float, such as DepthBias, has to be copied into a float
    // before comparing.
    uint32_t State(osGpuRenderState s) { return video->Gpu()->GetRenderState(s); }
};

TEST_F(ShaderFile, ElementsInAnyCaseWithDefaultsAndLogLines)
{
    // The root and the wrapper have names of no meaning and the known elements and attributes mix
    // upper and lower case. The tree must still come out as one style, one technique, one pass and
    // one fragment, with Unknown adding nothing.
    Write("Case.DCS", R"(<whatever><wrap>
        <STYLE name="Glass"><technique detailid="2"><PASS INDEX="4">
            <fragment vshader="V.DCLS" PSHADER="P.DCLS"/>
        </PASS></technique></STYLE>
        <Unknown Index="9"/>
    </wrap></whatever>)");
    fixtures::LogCapture log(3);
    auto shader = Load("Case.DCS");
    ShaderEffect* effect = shader->GetEffect();
    ASSERT_NE(effect, nullptr);
    int32_t loading = 0;
    // Whole lines are compared, with the file name in upper case behind its folder. Each match
    // adds 1, so the sum counts how often the same line was logged.
    for (const std::string& line : log.Lines())
        loading += line == "D3D9Video: Loading SHADERS\\CASE.DCS";
    EXPECT_EQ(loading, 6);
    EXPECT_TRUE(log.Contains("D3D9Video: SHADERS\\CASE.DCS created"));
    // The sizes are asserted rather than expected because the lines after them index into the
    // vectors; going on after a wrong size would read out of bounds.
    ASSERT_EQ(effect->styles.size(), 1u);
    EXPECT_EQ(effect->styles[0].name, "Glass");
    ASSERT_EQ(effect->styles[0].techniques.size(), 1u);
    const ShaderTechnique& t = effect->styles[0].techniques[0];
    EXPECT_EQ(t.detailId, 2);
    ASSERT_EQ(t.passes.size(), 1u);
    EXPECT_EQ(t.passes[0].index, 4);
    ASSERT_EQ(t.passes[0].fragments.size(), 1u);
    const ShaderFragment& f = t.passes[0].fragments[0];
    EXPECT_NE(f.vertexProgram, nullptr);
    EXPECT_NE(f.pixelProgram, nullptr);

    // Only the programs given: counter-clockwise culling, less-or-equal
    // depth test with writes, no alpha test, stencil or blending.
    video->SetRenderState(osGpuRenderState::AlphaTestEnable, 1);
    // These states are first put to the opposite of what the fragment must produce. Otherwise a
    // state that ApplyFragment forgot to write could still hold the right value by chance.
    video->SetRenderState(osGpuRenderState::StencilEnable, 1);
    video->SetRenderState(osGpuRenderState::AlphaBlendEnable, 1);
    video->SetRenderState(osGpuRenderState::ZWriteEnable, 0);
    // The first argument is the Index from the file, not the position in the list: this pass is
    // passes[0] but is addressed as 4. The second argument is the fragment's position within the
    // pass.
    ASSERT_TRUE(shader->ApplyFragment(4, 0));
    EXPECT_EQ(State(osGpuRenderState::CullMode), 3u);
    EXPECT_EQ(State(osGpuRenderState::ZFunc), 4u);
    EXPECT_EQ(State(osGpuRenderState::ZWriteEnable), 1u);
    EXPECT_EQ(State(osGpuRenderState::AlphaTestEnable), 0u);
    EXPECT_EQ(State(osGpuRenderState::StencilEnable), 0u);
    EXPECT_EQ(State(osGpuRenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(State(osGpuRenderState::BlendOp), 1u);
    EXPECT_TRUE(shader->SelectStyle(S("Glass")));
    EXPECT_FALSE(shader->SelectStyle(S("glass"))) << "style names match exactly";
}

TEST_F(ShaderFile, EveryFragmentAttributeReachesItsState)
{
    // The attribute list begins with the two program names, so index 3 is the second Culling
    // entry, the one that the erase below removes before the file is written.
    fixtures::DcsFile file = fixtures::MakeDcs(
        "S", "V.DCLS", "P.DCLS", 0,
        {{"Culling", "CW"},         {"Culling", "Sideways"}, {"ZBias", "0.5"},       {"ZSlopeBias", "-2"},
         {"ZWrite", "0"},           {"ZTest", "Greater"},    {"AlphaTest", "Less"},  {"RefAlpha", "300"},
         {"StencilEnable", "1"},    {"StencilFail", "Zero"}, {"StencilZFail", "Set"}, {"StencilPass", "Incr"},
         {"StencilTest", "Equal"},  {"StencilEnable2", "7"}, {"StencilFail2", "Invert"},
         {"StencilZFail2", "Decr"}, {"StencilPass2", "IncrSat"}, {"StencilTest2", "NotEqual"},
         {"RefStencil", "3"},       {"StencilMask", "-1"},   {"StencilWriteMask", "15"}, {"AlphaBlend", "1"},
         {"SrcBlend", "One"},       {"DestBlend", "Bogus"}});
    // Duplicate attributes are not XML; the second "Culling" goes on its own.
    file.styles[0].techniques[0].passes[0].fragments[0].attributes.erase(
        file.styles[0].techniques[0].passes[0].fragments[0].attributes.begin() + 3);
    Write("All.DCS", fixtures::WriteDcs(file));
    Write("Cull.DCS", R"(<S><Style><Technique><Pass><Fragment Culling="CW" VShader="V.DCLS"
        PShader="P.DCLS" culling2="x"/><Fragment Culling="Sideways" VShader="V.DCLS" PShader="P.DCLS"/></Pass>
        </Technique></Style></S>)");
    auto shader = Load("All.DCS");
    const ShaderFragment& f = shader->GetEffect()->styles[0].techniques[0].passes[0].fragments[0];
    EXPECT_EQ(f.cullMode, 2);
    EXPECT_EQ(f.depthBias, 0.5f);
    EXPECT_EQ(f.slopeBias, -2.0f);
    // The reference is cut to its low eight bits, not clamped: 300 - 256 = 44, the value expected
    // on the device below. StencilMask is cut the same way, so -1 becomes 255.
    EXPECT_EQ(f.alphaRef, 300 & 255);
    EXPECT_EQ(f.stencilMask, 255);
    EXPECT_EQ(f.destBlend, kNone);
    ASSERT_TRUE(shader->ApplyFragment(0, 0));
    float bias;
    uint32_t bits = State(osGpuRenderState::DepthBias);
    // The device holds the float's bit pattern; converting the integer to float would change the
    // number, so the bytes are copied.
    std::memcpy(&bias, &bits, 4);
    EXPECT_EQ(bias, 0.5f);
    // The numbers follow the keyword tables: Greater is 5, Less is 2, Incr is 7, NotEqual is 6.
    // Giving AlphaTest is enough to switch the alpha test on, and a StencilEnable2 of 7 arrives as
    // a plain 1.
    const struct {
        osGpuRenderState state;
        uint32_t value;
    } expected[] = {{osGpuRenderState::CullMode, 2},          {osGpuRenderState::ZWriteEnable, 0},
                    {osGpuRenderState::ZFunc, 5},             {osGpuRenderState::AlphaTestEnable, 1},
                    {osGpuRenderState::AlphaFunc, 2},         {osGpuRenderState::AlphaRef, 44},
                    {osGpuRenderState::StencilEnable, 1},     {osGpuRenderState::StencilFail, 2},
                    {osGpuRenderState::StencilZFail, 3},      {osGpuRenderState::StencilPass, 7},
                    {osGpuRenderState::StencilFunc, 3},       {osGpuRenderState::TwoSidedStencilMode, 1},
                    {osGpuRenderState::CCWStencilFail, 6},    {osGpuRenderState::CCWStencilZFail, 8},
                    {osGpuRenderState::CCWStencilPass, 4},    {osGpuRenderState::CCWStencilFunc, 6},
                    {osGpuRenderState::StencilRef, 3},        {osGpuRenderState::StencilMask, 255},
                    {osGpuRenderState::StencilWriteMask, 15}, {osGpuRenderState::AlphaBlendEnable, 1},
                    {osGpuRenderState::SrcBlend, 2},          {osGpuRenderState::DestBlend, 0x7FFFFFFFu},
                    {osGpuRenderState::BlendOp, 1}};
    // The enumeration cast to a number goes into the failure message, since a scoped enumeration
    // cannot be streamed directly.
    for (const auto& e : expected)
        EXPECT_EQ(State(e.state), e.value) << static_cast<int32_t>(e.state);

    // An unknown culling word leaves the value before it.
    auto cull = Load("Cull.DCS");
    const ShaderPass& pass = cull->GetEffect()->styles[0].techniques[0].passes[0];
    EXPECT_EQ(pass.fragments[0].cullMode, 2);
    // The second fragment has 3, the default, and not the 2 of the fragment before it: the value
    // kept is the fragment's own, so nothing carries over between neighbours.
    EXPECT_EQ(pass.fragments[1].cullMode, 3);
}

TEST_F(ShaderFile, ElementsWithNothingToAttachToAreIgnored)
{
    // The first three elements come before any Style and are dropped, each with its own message.
    // Inside style A the pass with Index -3 is dropped too and does not become the current pass,
    // so the fragment within it has nowhere to go.
    Write("Odd.DCS", R"(<S>
        <Technique DetailID="7"/>
        <Pass Index="1"/>
        <Fragment VShader="V.DCLS" PShader="P.DCLS"/>
        <Style Name="A">
          <Technique DetailID="0"><Pass Index="-3"><Fragment VShader="V.DCLS" PShader="P.DCLS"/></Pass></Technique>
          <Technique DetailID="1"/>
          <Pass Index="2"/>
          <Fragment VShader="V.DCLS" PShader="P.DCLS"/>
        </Style>
      </S>)");
    fixtures::LogCapture log(3);
    auto shader = Load("Odd.DCS");
    const char* prefix = "D3D9Video: SHADERS\\ODD.DCS: ";
    EXPECT_TRUE(log.Contains(std::string(prefix) + "Technique outside a Style ignored"));
    EXPECT_TRUE(log.Contains(std::string(prefix) + "Pass outside a Technique ignored"));
    EXPECT_TRUE(log.Contains(std::string(prefix) + "Fragment outside a Pass ignored"));
    EXPECT_TRUE(log.Contains(std::string(prefix) + "Pass with negative Index -3 ignored"));
    // at() throws on an empty list, which fails the test instead of reading a style that is not
    // there.
    const ShaderStyle& style = shader->GetEffect()->styles.at(0);
    ASSERT_EQ(style.techniques.size(), 2u);
    EXPECT_TRUE(style.techniques[0].passes.empty()) << "the negative pass and its fragment are dropped";
    // A pass after its technique's end tag still attaches to that technique.
    ASSERT_EQ(style.techniques[1].passes.size(), 1u);
    // The same holds one level down: the fragment follows a pass that is already closed and still
    // lands in it.
    EXPECT_EQ(style.techniques[1].passes[0].fragments.size(), 1u);
}

TEST_F(ShaderFile, TechniqueWithoutPassesAndStyleWithoutTechniquesDrawNothing)
{
    Write("Empty.DCS", R"(<S>
        <Style Name="A">
          <Technique DetailID="0"/>
          <Technique DetailID="1"><Pass Index="1"><Fragment VShader="V.DCLS" PShader="P.DCLS"/></Pass></Technique>
        </Style>
        <Style Name="Bare"/>
      </S>)");
    fixtures::LogCapture log(3);
    auto shader = Load("Empty.DCS");
    EXPECT_TRUE(log.Contains("D3D9Video: SHADERS\\EMPTY.DCS: Technique 0 without passes draws nothing"));
    // Three valid vertices are bound so that a draw count of 0 is due to the selected technique
    // and not to missing geometry.
    scene->Bind({{0, 0, 0.5f, 0xFFFFFFFFu, 0, 0}, {8, 0, 0.5f, 0xFFFFFFFFu, 0, 0}, {0, 8, 0.5f, 0xFFFFFFFFu, 0, 0}});

    // The technique without passes stands: it is not replaced by the next
    // one, and draws nothing in any pass.
    EXPECT_EQ(shader->GetPassMask(), 0);
    video->SetShader(shader.get(), 1);
    video->Draw({0, 3}, PrimitiveType::TriangleList);
    EXPECT_EQ(video->stats.drawCalls, 0);
    EXPECT_EQ(shader->SelectedTechnique(), 0);
    // Validate returns the position of the technique it settled on, not a success flag. The 0 here
    // means technique 0 is accepted even without passes; -1 would mean that none is usable.
    EXPECT_EQ(shader->Validate(), 0);
    // Technique 1 does have a pass with Index 1, but the count is taken from the selected
    // technique, which has none.
    EXPECT_EQ(shader->GetFragmentCount(1), 0);
    EXPECT_FALSE(shader->ApplyFragment(1, 0));
    EXPECT_FALSE(log.Contains("Shader 'SHADERS\\EMPTY.DCS', style 'A' failed to validate"));

    // A style without techniques selects none, also before any selection.
    ASSERT_TRUE(shader->SelectStyle(S("Bare")));
    EXPECT_EQ(shader->SelectedTechnique(), -1);
    EXPECT_EQ(shader->Validate(), -1);
    EXPECT_EQ(shader->GetPassMask(), 0);
    EXPECT_EQ(shader->GetFragmentCount(1), 0);
}

TEST_F(ShaderFile, ParseErrorKeepsWhatWasRead)
{
    // The markup breaks inside the start tag of style B, before that element is complete, so B is
    // never added while the finished style A stays usable.
    Write("Bad.DCS", R"(<S><Style Name="A"><Technique><Pass Index="1"><Fragment VShader="V.DCLS" PShader="P.DCLS"/>
        </Pass></Technique></Style><Style Name="B" <broken></S>)");
    fixtures::LogCapture log(3);
    auto shader = Load("Bad.DCS");
    EXPECT_TRUE(log.Contains("D3D9Video: SHADERS\\BAD.DCS contains errors"));
    EXPECT_TRUE(log.Contains("D3D9Video: SHADERS\\BAD.DCS created"));
    ASSERT_EQ(shader->GetEffect()->styles.size(), 1u);
    EXPECT_EQ(shader->GetFragmentCount(1), 1);
}

TEST_F(ShaderFile, TechniquesByDetailLevelAndPassMasks)
{
    fixtures::DcsFile file;
    fixtures::DcsPass pass{1, {{{{"VShader", "V.DCLS"}, {"PShader", "P.DCLS"}}}}};
    // This pass has no fragments; it is there for its Index, which lies beyond the 32 bits of a
    // pass mask.
    fixtures::DcsPass far{33, {}};
    file.styles.push_back({"A", {{0, {pass}}, {2, {pass, far}}, {5, {pass}}}});
    file.styles.push_back({"B", {{std::nullopt, {pass}}}});
    Write("Detail.DCS", fixtures::WriteDcs(file));
    auto shader = Load("Detail.DCS");
    // The first technique whose DetailID is at least the level is chosen, or the last one if there
    // is none. With 0, 2 and 5 in the file, level 3 takes the 5 at position 2, level 1 takes the 2
    // at position 1, and level 9 falls back to position 2. The expected values are positions, not
    // DetailIDs.
    const struct {
        int32_t level;
        int32_t chosen;
    } cases[] = {{3, 2}, {9, 2}, {0, 0}, {1, 1}, {-5, 0}};
    for (const auto& c : cases) {
        shader->SelectTechnique(c.level);
        EXPECT_EQ(shader->SelectedTechnique(), c.chosen) << c.level;
    }
    shader->SelectTechnique(2);
    // Passes 1 and 33 share bit 1, so the mask is 1 << 1 = 2 and cannot tell them apart.
    EXPECT_EQ(shader->GetPassMask(), 2) << "33 mod 32 is 1";
    // Style B: its own selection; no DetailID is -1, so level 0 takes the last.
    EXPECT_TRUE(shader->SelectStyle(S("B")));
    shader->SelectTechnique(0);
    EXPECT_EQ(shader->SelectedTechnique(), 0);
    EXPECT_FALSE(shader->SelectStyle(S("C")));
    // A failed SelectStyle leaves the current style alone, so B, at position 1, is still selected.
    EXPECT_EQ(shader->CurrentStyle(), 1);
    EXPECT_TRUE(shader->SelectStyle(S("A")));
    EXPECT_EQ(shader->SelectedTechnique(), 1) << "each style keeps its own selection";
}

TEST_F(ShaderFile, HandlesShareOneEffect)
{
    Write("One.DCS", fixtures::WriteDcs(fixtures::MakeDcs("A", "V.DCLS", "P.DCLS")));
    // Counts are compared with this starting value because the cache is shared by the whole
    // process and need not be empty here.
    const int32_t effects = ShaderEffect::CacheCount();
    auto first = Load("One.DCS");
    auto second = Load("One.DCS");
    ASSERT_EQ(first->GetEffect(), second->GetEffect());
    EXPECT_EQ(first->GetEffect()->useCount, 2);
    EXPECT_EQ(ShaderEffect::CacheCount(), effects + 1);
    const int32_t programs = VertexProgramCacheCount();
    first.reset();
    EXPECT_EQ(second->GetEffect()->useCount, 1);
    // The programs belong to the shared effect, so dropping one of two handles must not release
    // them. They go with the last handle, which is why the vertex program count falls by one
    // further down.
    EXPECT_EQ(VertexProgramCacheCount(), programs);
    EXPECT_EQ(second->GetFragmentCount(1), 1);
    second.reset();
    EXPECT_EQ(ShaderEffect::CacheCount(), effects);
    EXPECT_EQ(VertexProgramCacheCount(), programs - 1);

    // A missing file: a handle without effect that is not listed.
    fixtures::LogCapture log(3);
    auto missing = Load("Missing.DCS");
    EXPECT_EQ(missing->GetEffect(), nullptr);
    EXPECT_EQ(video->shaders.IndexOf(missing.get()), -1);
    // Without an effect each query still has a defined answer: an empty mask, -1 for no technique,
    // no fragments and no style to select.
    EXPECT_EQ(missing->GetPassMask(), 0);
    EXPECT_EQ(missing->Validate(), -1);
    EXPECT_EQ(missing->GetFragmentCount(0), 0);
    EXPECT_FALSE(missing->SelectStyle(S("")));
}

TEST_F(ShaderFile, AllTechniquesFailing)
{
    fixtures::DcsFile file;
    // Nowhere.DCLS is not written by this test, so the pass has a vertex program but no pixel
    // program. Both techniques use it, which leaves nothing to fall back on.
    fixtures::DcsPass noPixel{1, {{{{"VShader", "V.DCLS"}, {"PShader", "Nowhere.DCLS"}}}}};
    file.styles.push_back({"Shiny", {{0, {noPixel}}, {1, {noPixel}}}});
    Write("Fail.DCS", fixtures::WriteDcs(file));
    fixtures::LogCapture log(3);
    auto shader = Load("Fail.DCS");
    scene->Bind({{0, 0, 0.5f, 0xFFFFFFFFu, 0, 0}, {8, 0, 0.5f, 0xFFFFFFFFu, 0, 0}, {0, 8, 0.5f, 0xFFFFFFFFu, 0, 0}});
    video->SetShader(shader.get(), 1);
    video->Draw({0, 3}, PrimitiveType::TriangleList);
    EXPECT_EQ(video->stats.drawCalls, 0);
    EXPECT_TRUE(log.Contains("Shader 'SHADERS\\FAIL.DCS', style 'Shiny' failed to validate"));
    // Unlike a technique without passes, which is accepted as it stands, a pass lacking a program
    // makes its technique fail. With both failed the selection becomes -1.
    EXPECT_EQ(shader->SelectedTechnique(), -1);
    EXPECT_EQ(shader->GetPassMask(), 0);
    EXPECT_EQ(shader->Validate(), -1);
}

} // namespace
