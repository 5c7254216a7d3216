// Effect-file declarations in HLSL programs: texture objects and
// sampler_state initialisers are blanked before glslang sees the text, the
// rest (and every line break) stays; a program carrying them compiles with
// its samplers at their registers.
#include "os/hlslc/osHlslCompiler.h"
#include "os/osHlsl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The text with runs of blanks squeezed to one, for readable expectations.
std::string Squeezed(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '\n'))
            continue;
        out.push_back(c);
    }
    return out;
}

TEST(HlslEffectSyntax, BlanksTexturesAndSamplerStatesOnly)
{
    const struct {
        const char* what;
        const char* text;
        const char* expected; // squeezed
    } cases[] = {
        {"texture object", "texture DiffuseMap;\nfloat4 C;", "\nfloat4 C;"},
        {"qualifiers, semantic and annotations", "uniform Texture T : DIFFUSE < string name = \"a;b.dds\"; >;\nfloat4 C;",
         "\nfloat4 C;"},
        {"old typed textures", "texture2D A; textureCUBE B;\ntexture3D C;", "\n"},
        {"sampler_state initialiser",
         "sampler Tex0 : register(s0) = sampler_state\n{\n    Texture = <DiffuseMap>;\n    MinFilter = Linear;\n};",
         "sampler Tex0 : register(s0) \n\n\n\n;"},
        {"nested braces and comments in a sampler state",
         "sampler2D S = sampler_state { Texture = (T); /* } */ AddressU = Wrap; };",
         "sampler2D S /* } */ ;"},
        {"later objects stay", "Texture2D T : register(t0); SamplerState S;", "Texture2D T : register(t0); SamplerState S;"},
        {"inside a function stays", "float4 f() { texture t; return 0; }", "float4 f() { texture t; return 0; }"},
        {"a parameter stays", "float4 f(texture t) { return 0; }", "float4 f(texture t) { return 0; }"},
        {"comments and directives stay", "// texture A;\n#define T texture\n/* sampler_state */",
         "// texture A;\n#define T texture\n/* sampler_state */"},
        {"unterminated declaration", "texture T", ""},
        {"unterminated sampler state", "sampler S = sampler_state { A = B;", "sampler S "},
        {"stray closer ends a declaration", "texture T }\nfloat4 C;", "}\nfloat4 C;"},
        {"unterminated literal", "texture T < string s = \"abc\n>; float4 C;", "\nfloat4 C;"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        osHlslStripEffectSyntax(text);
        EXPECT_EQ(Squeezed(text), c.expected) << c.what;
        EXPECT_EQ(text.size(), std::string(c.text).size()) << c.what;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(c.text, c.text + text.size(), '\n'))
            << c.what;
    }
}

TEST(HlslEffectSyntax, ProgramWithEffectDeclarationsCompiles)
{
    // Detail takes the lowest free unit; Tex0 keeps the s0 it asks for.
    osHlslSource src;
    src.name = "effect.hlsl";
    src.profile = "ps_2_0";
    src.text = R"(
texture DiffuseMap;
sampler2D Detail;
sampler Tex0 : register(s0) = sampler_state { Texture = <DiffuseMap>; MinFilter = Linear; };
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(Tex0, uv) * tex2D(Detail, uv);
}
)";
    for (bool inProcess : {true, false}) {
        osHlslResult r;
        ASSERT_TRUE(inProcess ? osCompileHlslInProcess(src, r) : osCompileHlsl(src, r)) << r.log;
        ASSERT_EQ(r.constants.size(), 2u);
        for (const osHlslConstant& c : r.constants) {
            EXPECT_EQ(c.registerSet, osHlslRegisterSet::Sampler) << c.name;
            EXPECT_EQ(c.registerIndex, c.name == "Tex0" ? 0 : 1) << c.name;
        }
        EXPECT_NE(r.glsl.find("layout(binding = 0) uniform sampler2D Tex0;"), std::string::npos) << r.glsl;
    }

    // A mistake after the blanked lines is reported at its own line.
    src.text = "texture T <\n string a = \"x\";\n>;\nfloat4 main() : COLOR { return nothing; }\n";
    osHlslResult r;
    EXPECT_FALSE(osCompileHlslInProcess(src, r));
    EXPECT_NE(r.log.find("effect.hlsl:4"), std::string::npos) << r.log;
}

} // namespace
