// The HLSL compiler: constant tables, registers, samplers, the interface by
// semantic, includes and failures. Without a GL context the generated GLSL
// is checked by compiling it again with glslang's GLSL front end, vertex and
// pixel stages linked together.
#include "os/osHlsl.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// What the device appends: the hook definitions.
const char* const kVertexHook = "void osGpuVertexEpilogue() { gl_Position.xy += vec2(-0.001, 0.001) * gl_Position.w; }\n";
// The generated pixel main calls this function with the alpha of its first target, so the stage
// would not link without a definition.
const char* const kPixelHook = "void osGpuAlphaTest(float alpha) { if (alpha < 0.5) discard; }\n";

// Three matrices of four registers and an array of four vectors fill registers 0 to 15 without a
// gap. The index into Tint is computed at run time, so the whole array has to stay in the table; a
// uv.x from 0 to 1 picks elements 0 to 3.
const char* const kVertexProgram = R"(
float4x4 World;
float4x4 View;
float4x4 Proj;
float4 Tint[4];
struct VSIn { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 col : COLOR0; };
struct VSOut { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 col : COLOR0; };
VSOut main(VSIn i)
{
    VSOut o;
    o.pos = mul(mul(mul(i.pos, World), View), Proj);
    o.uv = i.uv;
    o.col = i.col * Tint[(int)(i.uv.x * 3)];
    return o;
}
)";

// The sampler sits at s1 although it is the sole one, so numbering samplers from zero would show.
// The inputs are a coordinate and a colour, which must meet the vertex outputs by semantic, not by
// position in the list.
const char* const kPixelProgram = R"(
sampler2D Tex0 : register(s1);
float4 Color;
float4 main(float2 uv : TEXCOORD0, float4 diffuse : COLOR0) : COLOR
{
    return tex2D(Tex0, uv) * diffuse * Color;
}
)";

// Keeps the result next to the success flag, because the log in it is read after a failure too.
struct Compiled {
    bool ok = false;
    osHlslResult r;
};

// Runs one source through the compiler with a fixed name, which the error messages repeat, and
// with the files map standing in for a directory of includes.
Compiled Compile(const std::string& text, const std::string& profile,
                 const std::map<std::string, std::string>& files = {})
{
    osHlslSource src;
    src.text = text;
    src.name = "test.hlsl";
    src.profile = profile;
    // The handler captures the map by value, so it stays usable for as long as the source holds
    // it. A name that is not in the map is reported as a failure and leaves bytes untouched.
    src.include = [files](const std::string& name, std::string& bytes) {
        auto it = files.find(name);
        if (it == files.end()) {
            return false;
        }
        bytes = it->second;
        return true;
    };
    // The first letter of the profile picks the hook. An empty profile, which one of the failure
    // cases passes, is fine here: index 0 of an empty std::string reads the terminator, and the
    // pixel hook is taken.
    src.epilogue = profile[0] == 'v' ? kVertexHook : kPixelHook;
    Compiled c;
    c.ok = osCompileHlsl(src, c.r);
    return c;
}

// The pointer leads into the result's own table, so the result must outlive it. Null means the
// constant is not in the table, which is the expected answer for one the program never reads.
const osHlslConstant* Find(const osHlslResult& r, const std::string& name)
{
    for (const osHlslConstant& c : r.constants) {
        if (c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

// glslang needs its process-wide setup before the first shader object is made. As a test
// environment it runs once, ahead of the tests.
class GlslangProcess : public ::testing::Environment {
public:
    void SetUp() override { glslang::InitializeProcess(); }
};
// The variable exists for its initializer, which registers the environment before main runs.
// GoogleTest takes ownership of the object and deletes it.
const auto* const kGlslang = ::testing::AddGlobalTestEnvironment(new GlslangProcess);

// Compiles both stages as GLSL 4.50 for OpenGL and links them into one program.
bool LinkGlsl(const std::string& vertex, const std::string& pixel, std::string& log)
{
    glslang::TShader vs(EShLangVertex);
    glslang::TShader ps(EShLangFragment);
    glslang::TShader* shaders[] = {&vs, &ps};
    const std::string* texts[] = {&vertex, &pixel};
    for (int i = 0; i < 2; ++i) {
        const char* s = texts[i]->c_str();
        const EShLanguage stage = i == 0 ? EShLangVertex : EShLangFragment;
        // glslang keeps the pointer to this array of strings instead of copying the text, so s and
        // the string behind it must live until parse has returned, as they do within one turn of
        // the loop.
        shaders[i]->setStrings(&s, 1);
        shaders[i]->setEnvInput(glslang::EShSourceGlsl, stage, glslang::EShClientOpenGL, 450);
        shaders[i]->setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
        if (!shaders[i]->parse(GetDefaultResources(), 450, ECoreProfile, false, false, EShMsgDefault)) {
            // The first stage that fails ends the check, so the log is about that stage: a bad
            // vertex text means the pixel text is not parsed at all.
            log = shaders[i]->getInfoLog();
            return false;
        }
    }
    // Declared after the shaders so that it is destroyed before them, the order glslang asks for
    // once shaders have been linked into a program.
    glslang::TProgram program;
    program.addShader(&vs);
    program.addShader(&ps);
    if (!program.link(EShMsgDefault)) {
        log = program.getInfoLog();
        return false;
    }
    return true;
}

// "layout(location = N) in|out vec4 NAME;" declarations of a stage.
std::map<int, std::string> Interface(const std::string& glsl, const std::string& direction)
{
    std::map<int, std::string> slots;
    const std::string head = "layout(location = ";
    const std::string middle = ") " + direction + " vec4 ";
    // Reads the declarations out of the text: "layout(location = 2) out vec4 osVary_TEXCOORD0;"
    // asked for "out" becomes slot 2 with the name osVary_TEXCOORD0.
    for (size_t at = glsl.find(head); at != std::string::npos; at = glsl.find(head, at + 1)) {
        const size_t number = at + head.size();
        const size_t close = glsl.find(middle, number);
        const size_t end = glsl.find(';', number);
        // A declaration of the other direction or another type has no matching middle before its
        // own semicolon. The one found then belongs to a later declaration, past end, and taking
        // it would join this slot's number to that one's name.
        if (close == std::string::npos || end == std::string::npos || close > end) {
            continue;
        }
        const size_t name = close + middle.size();
        slots[std::stoi(glsl.substr(number, close - number))] = glsl.substr(name, end - name);
    }
    return slots;
}

// Every pixel input has the vertex output of the same slot and name.
void ExpectPair(const osHlslResult& vs, const osHlslResult& ps)
{
    // Goes from the pixel inputs to the vertex outputs and not back, because a vertex program may
    // write slots the pixel program does not read.
    const std::map<int, std::string> outs = Interface(vs.glsl, "out");
    for (const auto& [location, name] : Interface(ps.glsl, "in")) {
        // Must be fatal, since the lookup below throws on a missing slot. ASSERT leaves just this
        // function, which is why it returns void.
        ASSERT_TRUE(outs.count(location)) << name;
        EXPECT_EQ(outs.at(location), name);
    }
    std::string log;
    // Matching names are not enough: the two texts must also parse and link as one program. On
    // failure both are printed with the log.
    EXPECT_TRUE(LinkGlsl(vs.glsl, ps.glsl, log)) << log << "\n" << vs.glsl << "\n" << ps.glsl;
}

TEST(Hlsl, VertexProgramTableInterfaceAndGlsl)
{
    const Compiled vs = Compile(kVertexProgram, "vs_1_1");
    ASSERT_TRUE(vs.ok) << vs.r.log;
    EXPECT_EQ(vs.r.stage, osHlslStage::Vertex);

    // Declaration order, packed registers, column_major matrices.
    ASSERT_EQ(vs.r.constants.size(), 4u);
    const char* names[] = {"World", "View", "Proj", "Tint"};
    // Every entry happens to take four registers, the matrices for their columns and Tint for its
    // elements, so entry i starts at 4 * i: 0, 4, 8 and 12.
    for (size_t i = 0; i < 4; ++i) {
        const osHlslConstant& c = vs.r.constants[i];
        EXPECT_EQ(c.name, names[i]);
        EXPECT_EQ(c.registerSet, osHlslRegisterSet::Float4);
        EXPECT_EQ(c.registerIndex, static_cast<int32_t>(4 * i));
        EXPECT_EQ(c.registerCount, 4);
        EXPECT_EQ(c.type, osHlslType::Float);
        EXPECT_FALSE(c.explicitRegister);
    }
    const osHlslConstant& world = vs.r.constants[0];
    EXPECT_EQ(world.klass, osHlslClass::MatrixColumns);
    EXPECT_EQ(world.rows, 4);
    EXPECT_EQ(world.columns, 4);
    EXPECT_EQ(world.elements, 1);
    // The per-element list is for arrays; a single matrix has one element and leaves it empty.
    EXPECT_TRUE(world.elementList.empty());
    const osHlslConstant& tint = vs.r.constants[3];
    EXPECT_EQ(tint.klass, osHlslClass::Vector);
    EXPECT_EQ(tint.elements, 4);
    ASSERT_EQ(tint.elementList.size(), 4u);
    for (int32_t j = 0; j < 4; ++j) {
        EXPECT_EQ(tint.elementList[j].name, "Tint");
        // The elements follow each other from the array's own start, so element 3 of Tint is
        // register 15, the last one in use.
        EXPECT_EQ(tint.elementList[j].registerIndex, 12 + j);
        EXPECT_EQ(tint.elementList[j].registerCount, 1);
        EXPECT_EQ(tint.elementList[j].elements, 1);
    }
    EXPECT_EQ(vs.r.registersUsed, 16);

    // mul(pos, World) reads the four registers as the matrix's columns.
    EXPECT_NE(vs.r.glsl.find("mat4(osVsReg[0], osVsReg[1], osVsReg[2], osVsReg[3])"), std::string::npos) << vs.r.glsl;
    EXPECT_NE(vs.r.glsl.find("layout(std140, binding = 0) uniform VSRegisters"), std::string::npos);
    // The block has its full 256 registers although this program uses 16.
    EXPECT_NE(vs.r.glsl.find("vec4 osVsReg[256];"), std::string::npos);

    // Inputs by semantic at the fixed attribute locations.
    std::map<std::string, int32_t> attributes;
    // Collected into a map so that the order in which the compiler lists the inputs does not
    // matter. A semantic written without a number, like POSITION, comes back with index 0.
    for (const osHlslAttribute& a : vs.r.attributes) {
        attributes[a.semantic] = a.location;
    }
    EXPECT_EQ(attributes, (std::map<std::string, int32_t>{{"POSITION0", 0}, {"TEXCOORD0", 8}, {"COLOR0", 4}}));
    EXPECT_EQ(Interface(vs.r.glsl, "in"),
              (std::map<int, std::string>{{0, "osAttr_POSITION0"}, {4, "osAttr_COLOR0"}, {8, "osAttr_TEXCOORD0"}}));
    // Outputs as vec4 slots; POSITION is the built-in position.
    EXPECT_EQ(Interface(vs.r.glsl, "out"),
              (std::map<int, std::string>{{0, "osVary_COLOR0"}, {2, "osVary_TEXCOORD0"}}));
    // Two and not three: the position goes to gl_Position and takes no slot.
    ASSERT_EQ(vs.r.varyings.size(), 2u);
    // Slots are whole vec4s, so a float2 is filled up with 0 and 1.
    EXPECT_NE(vs.r.glsl.find("osVary_TEXCOORD0 = vec4(osOut_TEXCOORD0, 0.0, 1.0);"), std::string::npos);

    // The hook runs last, after gl_Position is written.
    const size_t position = vs.r.glsl.find("gl_Position = osOut_POSITION0;");
    // The indent and the semicolon make this find the call inside main and not the hook's
    // definition, which is in the same text.
    const size_t hook = vs.r.glsl.find("    osGpuVertexEpilogue();");
    ASSERT_NE(position, std::string::npos);
    ASSERT_NE(hook, std::string::npos);
    EXPECT_LT(position, hook);
    EXPECT_NE(vs.r.glsl.find("    osGpuVertexEpilogue();\n}\n"), std::string::npos) << "the last statement";

    const Compiled ps = Compile(kPixelProgram, "ps_2_0");
    ASSERT_TRUE(ps.ok) << ps.r.log;
    ExpectPair(vs.r, ps.r);
}

TEST(Hlsl, PixelProgramSamplerAtItsRegister)
{
    const Compiled ps = Compile(kPixelProgram, "ps_2_0");
    ASSERT_TRUE(ps.ok) << ps.r.log;
    EXPECT_EQ(ps.r.stage, osHlslStage::Pixel);
    const osHlslConstant* tex = Find(ps.r, "Tex0");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->registerSet, osHlslRegisterSet::Sampler);
    EXPECT_EQ(tex->registerIndex, 1);
    EXPECT_EQ(tex->registerCount, 1);
    EXPECT_EQ(tex->type, osHlslType::Sampler2D);
    EXPECT_TRUE(tex->explicitRegister);
    const osHlslConstant* color = Find(ps.r, "Color");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->registerSet, osHlslRegisterSet::Float4);
    // Register 0 next to a sampler at 1: constants and samplers are numbered in separate sets, so
    // the sampler's s1 takes nothing from the constants.
    EXPECT_EQ(color->registerIndex, 0);
    EXPECT_EQ(ps.r.constants.front().name, "Tex0") << "declaration order";

    // The sampler the code samples is declared, at its unit: without the
    // compatibility mode tex2D samples a sampler nobody declared.
    EXPECT_NE(ps.r.glsl.find("layout(binding = 1) uniform sampler2D Tex0;"), std::string::npos) << ps.r.glsl;
    EXPECT_NE(ps.r.glsl.find("texture(Tex0"), std::string::npos);
    // The same binding number as the sampler is no clash, because OpenGL counts uniform block
    // bindings and texture units separately.
    EXPECT_NE(ps.r.glsl.find("layout(std140, binding = 1) uniform PSRegisters"), std::string::npos);
    EXPECT_EQ(Interface(ps.r.glsl, "out"), (std::map<int, std::string>{{0, "osTarget0"}}));
    EXPECT_EQ(ps.r.colorOutputs, 1);
    EXPECT_NE(ps.r.glsl.find("osGpuAlphaTest(osTarget0.a);"), std::string::npos);

    // Other samplers take the free units in declaration order.
    const Compiled many = Compile(R"(
        sampler2D A; sampler2D B : register(s0); samplerCUBE C; sampler3D D;
        float4 main(float3 t : TEXCOORD0) : COLOR
        { return tex2D(A, t.xy) + tex2D(B, t.xy) + texCUBE(C, t) + tex3D(D, t); })",
                                  "ps_2_0");
    ASSERT_TRUE(many.ok) << many.r.log;
    // B claims unit 0 first although A is declared before it. The others then take what is left in
    // order: A 1, C 2, D 3.
    const struct {
        const char* name;
        int32_t unit;
        int32_t type;
    } expected[] = {{"A", 1, osHlslType::Sampler2D},
                    {"B", 0, osHlslType::Sampler2D},
                    {"C", 2, osHlslType::SamplerCube},
                    {"D", 3, osHlslType::Sampler3D}};
    for (const auto& e : expected) {
        const osHlslConstant* c = Find(many.r, e.name);
        ASSERT_NE(c, nullptr) << e.name;
        EXPECT_EQ(c->registerIndex, e.unit) << e.name;
        EXPECT_EQ(c->type, e.type) << e.name;
    }
}

TEST(Hlsl, MatrixArrayExpandsPerElement)
{
    const Compiled vs = Compile(R"(
        float4x4 ViewProj;
        float4x4 WorldArray[20];
        float4 main(float4 p : POSITION, float4 bi : BLENDINDICES, float w : BLENDWEIGHT) : POSITION
        { return mul(mul(p, WorldArray[(int)bi.x]) * w + mul(p, WorldArray[(int)bi.y]) * (1 - w), ViewProj); })",
                                "vs_1_1");
    ASSERT_TRUE(vs.ok) << vs.r.log;
    const osHlslConstant* array = Find(vs.r, "WorldArray");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->elements, 20);
    // ViewProj has registers 0 to 3, so the array starts at 4 and its 20 matrices need 80, up to
    // register 83. That makes 84 in use.
    EXPECT_EQ(array->registerIndex, 4);
    EXPECT_EQ(array->registerCount, 80);
    EXPECT_EQ(array->rows, 4);
    EXPECT_EQ(array->columns, 4);
    ASSERT_EQ(array->elementList.size(), 20u);
    for (int32_t j = 0; j < 20; ++j) {
        const osHlslConstant& e = array->elementList[j];
        EXPECT_EQ(e.name, "WorldArray");
        // Element 19 starts at 4 + 4 * 19 = 80.
        EXPECT_EQ(e.registerIndex, 4 + 4 * j);
        EXPECT_EQ(e.registerCount, 4);
        EXPECT_EQ(e.elements, 1);
        EXPECT_EQ(e.klass, osHlslClass::MatrixColumns);
    }
    EXPECT_EQ(vs.r.registersUsed, 84);
    // A dynamic index steps four registers per matrix.
    EXPECT_NE(vs.r.glsl.find("* 4 + 4]"), std::string::npos) << vs.r.glsl;
    std::map<std::string, int32_t> attributes;
    for (const osHlslAttribute& a : vs.r.attributes) {
        attributes[a.semantic] = a.location;
    }
    EXPECT_EQ(attributes, (std::map<std::string, int32_t>{{"POSITION0", 0}, {"BLENDINDICES0", 2}, {"BLENDWEIGHT0", 1}}));

    const Compiled ps = Compile("float4 main() : COLOR { return 1; }", "ps_2_0");
    ASSERT_TRUE(ps.ok) << ps.r.log;
    // This pixel program has no inputs, so there are no slots to compare and the link is what gets
    // tested.
    ExpectPair(vs.r, ps.r);
}

TEST(Hlsl, RegisterAllocation)
{
    // Explicit registers are honoured, the rest fill the gaps in order;
    // constants the program never reads are not in the table.
    const Compiled vs = Compile(R"(
        float4 A;
        float4x4 M : register(c2);
        float4 B : register(c10);
        float4 Unused;
        float4 C;
        float4x3 N;
        row_major float4x3 R;
        float4 main(float4 p : POSITION) : POSITION
        { return A + mul(p, M) + B + C + float4(mul(p, N), 1) + float4(mul(p, R), 1); })",
                                "vs_2_0");
    ASSERT_TRUE(vs.ok) << vs.r.log;
    // M and B are placed first, at 2 to 5 and at 10. A takes 0 and C takes 1, since Unused gets no
    // register. N needs three and fits at 6 to 8. R needs four, the single free register 9 is too
    // small, and it goes after B, to 11.
    const struct {
        const char* name;
        int32_t reg;
        int32_t count;
        bool explicitRegister;
    } expected[] = {{"A", 0, 1, false}, {"M", 2, 4, true},  {"B", 10, 1, true},
                    {"C", 1, 1, false}, {"N", 6, 3, false}, {"R", 11, 4, false}};
    for (const auto& e : expected) {
        const osHlslConstant* c = Find(vs.r, e.name);
        ASSERT_NE(c, nullptr) << e.name;
        EXPECT_EQ(c->registerIndex, e.reg) << e.name;
        EXPECT_EQ(c->registerCount, e.count) << e.name;
        EXPECT_EQ(c->explicitRegister, e.explicitRegister) << e.name;
    }
    EXPECT_EQ(Find(vs.r, "Unused"), nullptr);
    const osHlslConstant* n = Find(vs.r, "N");
    // Both are four by three, but N is stored by columns and needs three registers, while the
    // row_major R is stored by rows and needs four.
    EXPECT_EQ(n->rows, 4);
    EXPECT_EQ(n->columns, 3);
    EXPECT_EQ(n->klass, osHlslClass::MatrixColumns);
    EXPECT_EQ(Find(vs.r, "R")->klass, osHlslClass::MatrixRows);

    // What does not fit fails, with the reason.
    const struct {
        const char* text;
        const char* profile;
        const char* why;
    } failures[] = {
        {"float4 A : register(c3); float4x4 M : register(c0); "
         "float4 main(float4 p : POSITION) : POSITION { return A + mul(p, M); }",
         "vs_1_1", "overlaps"},
        {"float4 K : register(c40); float4 main() : COLOR { return K; }", "ps_2_0", "K at c40"},
        {"float4 K : register(c8); float4 main() : COLOR { return K; }", "ps_1_1", "K at c8"},
        {"float4 K[9]; float4 main(float2 t : TEXCOORD0) : COLOR { return K[(int)t.x]; }", "ps_1_4", "does not fit"},
        {"sampler2D S : register(s4); float4 main(float2 t : TEXCOORD0) : COLOR { return tex2D(S, t); }", "ps_1_1",
         "beyond"},
    };
    for (const auto& f : failures) {
        const Compiled c = Compile(f.text, f.profile);
        EXPECT_FALSE(c.ok) << f.text;
        EXPECT_NE(c.r.log.find(f.why), std::string::npos) << c.r.log;
    }
    // The same texts compile under a profile with more registers, so it was the profile's limit
    // that failed them. The indices refer to the table above and must follow if its rows move.
    EXPECT_TRUE(Compile(failures[1].text, "ps_3_0").ok);
    EXPECT_TRUE(Compile(failures[2].text, "ps_2_0").ok);
}

TEST(Hlsl, NumbersStructuresAndLit)
{
    const Compiled vs = Compile(R"(
        int Count;
        bool Flag;
        float Scale[3];
        struct Light { float range; float3 dir; float4 color; };
        Light Sun;
        float4 main(float4 p : POSITION, float3 n : NORMAL, out float4 c : COLOR0) : POSITION
        {
            float4 l = lit(dot(n, Sun.dir), dot(n, normalize(Sun.dir + float3(0, 0, 1))), Sun.range);
            c = Sun.color * l.y + l.z + (Flag ? Count : Scale[2]);
            return p * Scale[(int)p.w];
        })",
                                "vs_1_1");
    ASSERT_TRUE(vs.ok) << vs.r.log;
    // A float in an array still takes a whole register, so Scale fills 2 to 4 and Sun starts at 5.
    // A structure has no number type of its own and reports Void.
    const struct {
        const char* name;
        int32_t reg;
        int32_t count;
        int32_t type;
        osHlslClass klass;
        int32_t elements;
    } expected[] = {{"Count", 0, 1, osHlslType::Int, osHlslClass::Scalar, 1},
                    {"Flag", 1, 1, osHlslType::Bool, osHlslClass::Scalar, 1},
                    {"Scale", 2, 3, osHlslType::Float, osHlslClass::Scalar, 3},
                    {"Sun", 5, 3, osHlslType::Void, osHlslClass::Struct, 1}};
    for (const auto& e : expected) {
        const osHlslConstant* c = Find(vs.r, e.name);
        ASSERT_NE(c, nullptr) << e.name;
        EXPECT_EQ(c->registerSet, osHlslRegisterSet::Float4) << e.name;
        EXPECT_EQ(c->registerIndex, e.reg) << e.name;
        EXPECT_EQ(c->registerCount, e.count) << e.name;
        EXPECT_EQ(c->type, e.type) << e.name;
        EXPECT_EQ(c->klass, e.klass) << e.name;
        EXPECT_EQ(c->elements, e.elements) << e.name;
    }
    // Every structure member starts a register of its own.
    const osHlslConstant* sun = Find(vs.r, "Sun");
    // Asserted before the members are indexed. They take registers 5, 6 and 7, even though range
    // is a single float that dir could have shared a register with.
    ASSERT_EQ(sun->members.size(), 3u);
    EXPECT_EQ(sun->members[0].name, "range");
    EXPECT_EQ(sun->members[1].registerIndex, 6);
    EXPECT_EQ(sun->members[2].registerIndex, 7);
    EXPECT_NE(vs.r.glsl.find("osVsReg[5].x"), std::string::npos) << vs.r.glsl;
    // Numbers are floats in their registers, converted where they are read.
    EXPECT_NE(vs.r.glsl.find("int(osVsReg[0].x)"), std::string::npos);
    EXPECT_NE(vs.r.glsl.find("osVsReg[1].x != 0.0"), std::string::npos);
    // lit() raises to the power (the front end's own multiplies) and clamps
    // the exponent as the original instruction did.
    EXPECT_NE(vs.r.glsl.find("pow("), std::string::npos);
    EXPECT_NE(vs.r.glsl.find("127.9961"), std::string::npos);

    const Compiled ps = Compile("float4 main(float4 c : COLOR0) : COLOR { return c; }", "ps_1_1");
    ASSERT_TRUE(ps.ok) << ps.r.log;
    ExpectPair(vs.r, ps.r);
}

TEST(Hlsl, Includes)
{
    // Common.hlsl includes Lighting.hlsl itself, so the program, which names just the first,
    // reaches Ambient and Shade through two levels.
    const std::map<std::string, std::string> files = {
        {"Common.hlsl", "#include \"Lighting.hlsl\"\nfloat4x4 WorldViewProj;\n"},
        {"Lighting.hlsl", "float4 Ambient;\nfloat4 Shade(float4 c) { return c * Ambient; }\n"},
        {"Self.hlsl", "#include \"Self.hlsl\"\n"},
    };
    const char* program = "#include \"Common.hlsl\"\n"
                          "float4 main(float4 p : POSITION, inout float4 c : COLOR0) : POSITION\n"
                          "{ c = Shade(c); return mul(p, WorldViewProj); }\n";
    const Compiled ok = Compile(program, "vs_1_1", files);
    ASSERT_TRUE(ok.ok) << ok.r.log;
    EXPECT_NE(Find(ok.r, "Ambient"), nullptr);
    EXPECT_NE(Find(ok.r, "WorldViewProj"), nullptr);

    std::map<std::string, std::string> missing = files;
    // Common.hlsl is still found, so the failure happens one level down and the log must name the
    // inner file.
    missing.erase("Lighting.hlsl");
    const Compiled noFile = Compile(program, "vs_1_1", missing);
    EXPECT_FALSE(noFile.ok);
    EXPECT_NE(noFile.r.log.find("Lighting.hlsl"), std::string::npos) << noFile.r.log;

    // The handler finds Self.hlsl however often it is asked, so it is up to the compiler to stop
    // the recursion and fail.
    const Compiled loop = Compile("#include \"Self.hlsl\"\nfloat4 main() : POSITION { return 0; }", "vs_1_1", files);
    EXPECT_FALSE(loop.ok);

    // Built without Compile, because that helper sets an include handler and here there must be
    // none. The include then has to end in an ordinary failure.
    osHlslSource noHandler;
    noHandler.text = program;
    noHandler.profile = "vs_1_1";
    osHlslResult r;
    EXPECT_FALSE(osCompileHlsl(noHandler, r));
}

TEST(Hlsl, Failures)
{
    const struct {
        const char* text;
        const char* profile;
        const char* why;
    } cases[] = {
        {"float4 main(float4 p : POSITION) : POSITION\n{\n    return p +;\n}\n", "vs_1_1", "test.hlsl:3"},
        {"float4 main(float4 p : POSITION) : POSITION { return p; }", "vs_4_0", "unknown profile"},
        {"float4 main(float4 p : POSITION) : POSITION { return p; }", "", "unknown profile"},
        {"float4 main(float4 p : POSITION) : COLOR0 { return p; }", "vs_1_1", "no POSITION"},
        {"float4 notmain(float4 p : POSITION) : POSITION { return p; }", "vs_1_1", "entry point \"main\" not found"},
        {"float4 main(float4 p : POSITION, float f : FOG) : POSITION { return p * f; }", "vs_1_1",
         "vertex input FOG0 is not supported"},
        {"float4 main(float4 p : POSITION, float4 c : COLOR, float4 d : COLOR0) : POSITION { return p + c + d; }",
         "vs_1_1", "COLOR0 is used twice"},
        {"", "ps_2_0", "empty"},
    };
    for (const auto& c : cases) {
        const Compiled r = Compile(c.text, c.profile);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_NE(r.r.log.find(c.why), std::string::npos) << c.text << "\n" << r.r.log;
        // A failed compile leaves its reason in the log and nothing else, so a caller cannot pick
        // up half a program or half a table.
        EXPECT_TRUE(r.r.glsl.empty());
        EXPECT_TRUE(r.r.constants.empty());
        EXPECT_TRUE(r.r.attributes.empty());
        EXPECT_TRUE(r.r.varyings.empty());
    }
}

TEST(Hlsl, PixelShaderModelOneStyle)
{
    // Half precision, saturate, implicit sampler units, two colours and two
    // coordinate sets, as the oldest pixel profile takes them.
    const Compiled ps = Compile(R"(
        sampler2D Base;
        sampler2D Detail;
        float4 Factor : register(c2);
        float4 main(float4 diffuse : COLOR0, float4 specular : COLOR1,
                    float2 uv0 : TEXCOORD0, float2 uv1 : TEXCOORD1) : COLOR
        {
            half4 b = tex2D(Base, uv0);
            half4 d = tex2D(Detail, uv1);
            return saturate(b * d * diffuse * 2 + specular * Factor);
        })",
                                "ps_1_1");
    ASSERT_TRUE(ps.ok) << ps.r.log;
    // The samplers have no register of their own and are numbered in declaration order. Factor
    // keeps the c2 it asks for although c0 and c1 stay free.
    EXPECT_EQ(Find(ps.r, "Base")->registerIndex, 0);
    EXPECT_EQ(Find(ps.r, "Detail")->registerIndex, 1);
    EXPECT_EQ(Find(ps.r, "Factor")->registerIndex, 2);
    EXPECT_NE(ps.r.glsl.find("layout(binding = 0) uniform sampler2D Base;"), std::string::npos) << ps.r.glsl;
    EXPECT_NE(ps.r.glsl.find("layout(binding = 1) uniform sampler2D Detail;"), std::string::npos);
    // The two colours have slots 0 and 1, and the coordinate sets follow from 2 on.
    EXPECT_EQ(Interface(ps.r.glsl, "in"), (std::map<int, std::string>{{0, "osVary_COLOR0"},
                                                                      {1, "osVary_COLOR1"},
                                                                      {2, "osVary_TEXCOORD0"},
                                                                      {3, "osVary_TEXCOORD1"}}));

    // A vertex program that writes the coordinates with fewer components
    // still pairs with it.
    const Compiled vs = Compile(R"(
        float4x4 WorldViewProj;
        void main(float4 p : POSITION, float3 n : NORMAL, float2 t : TEXCOORD0,
                  out float4 o : POSITION, out float4 d : COLOR0, out float3 s : COLOR1,
                  out float2 t0 : TEXCOORD0, out float t1 : TEXCOORD1)
        { o = mul(p, WorldViewProj); d = float4(n, 1); s = n * 2; t0 = t; t1 = t.x; })",
                                "vs_1_1");
    ASSERT_TRUE(vs.ok) << vs.r.log;
    // A single float is filled up with 0, 0 and 1, so the pixel program can read it as the float2
    // it declares.
    EXPECT_NE(vs.r.glsl.find("osVary_TEXCOORD1 = vec4(osOut_TEXCOORD1, 0.0, 0.0, 1.0);"), std::string::npos)
        << vs.r.glsl;
    // Colours are limited to 0 to 1 on their way between the stages, coordinates are not. Here s
    // is n * 2, so a normal component of 0.8 would give 1.6 and arrives as 1, and -0.5 arrives as
    // 0.
    EXPECT_NE(vs.r.glsl.find("osVary_COLOR1 = clamp(vec4(osOut_COLOR1, 1.0), 0.0, 1.0);"), std::string::npos);
    ExpectPair(vs.r, ps.r);
}

TEST(Hlsl, InterfaceTables)
{
    // Starting from -1, which neither expected answer equals, shows that the call really wrote
    // both values.
    int32_t usage = -1;
    int32_t index = -1;
    // Lower case is accepted, and the digits at the end are the index.
    EXPECT_TRUE(osHlslSemanticUsage("texcoord3", usage, index));
    EXPECT_EQ(usage, osHlslUsage::TexCoord);
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(osHlslSemanticUsage("COLOR", usage, index));
    EXPECT_EQ(usage, osHlslUsage::Color);
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(osHlslSemanticUsage("VPOS", usage, index));

    // Sixteen distinct locations for the usual inputs.
    std::vector<bool> taken(16, false);
    const int32_t inputs[][2] = {{osHlslUsage::Position, 0}, {osHlslUsage::BlendWeight, 0},
                                 {osHlslUsage::BlendIndices, 0}, {osHlslUsage::Normal, 0},
                                 {osHlslUsage::Color, 0},    {osHlslUsage::Color, 1},
                                 {osHlslUsage::Tangent, 0},  {osHlslUsage::Binormal, 0},
                                 {osHlslUsage::TexCoord, 0}, {osHlslUsage::TexCoord, 1},
                                 {osHlslUsage::TexCoord, 2}, {osHlslUsage::TexCoord, 3},
                                 {osHlslUsage::TexCoord, 4}, {osHlslUsage::TexCoord, 5},
                                 {osHlslUsage::TexCoord, 6}, {osHlslUsage::TexCoord, 7}};
    // Sixteen inputs, none outside 0 to 15 and none sharing a location, means every location is
    // taken exactly once.
    for (const auto& in : inputs) {
        const int32_t l = osHlslAttribLocation(in[0], in[1]);
        ASSERT_GE(l, 0);
        ASSERT_LT(l, 16);
        EXPECT_FALSE(taken[l]) << l;
        taken[l] = true;
    }
    // Shares location 0 with Position, which is why it is checked outside the loop above.
    EXPECT_EQ(osHlslAttribLocation(osHlslUsage::PositionT, 0), 0);
    // One past the eight coordinate sets, as the next line is one past the two colours: there is
    // no location left, and the answer is -1.
    EXPECT_EQ(osHlslAttribLocation(osHlslUsage::TexCoord, 8), -1);
    EXPECT_EQ(osHlslAttribLocation(osHlslUsage::Color, 2), -1);

    EXPECT_EQ(osHlslVaryingLocation("COLOR1"), 1);
    // Coordinates start after the two colour slots, so TEXCOORD7 is 2 + 7 = 9. The name lookup
    // below goes the other way, from slot 2 back to TEXCOORD0.
    EXPECT_EQ(osHlslVaryingLocation("TEXCOORD7"), 9);
    EXPECT_EQ(osHlslVaryingLocation("NORMAL"), -1);
    EXPECT_EQ(osHlslVaryingName(2), "osVary_TEXCOORD0");
}

} // namespace
