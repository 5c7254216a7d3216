// The HLSL front end: profile, includes, the effect-file declarations taken
// out (osHlslEffectSyntax.cpp), glslang's HLSL parser in its compatibility
// mode for the old shader models, SPIR-V; then the register layout
// (osHlslSpirv.cpp) and the GLSL writer (osHlslGlsl.cpp).
#ifndef ENABLE_HLSL
#define ENABLE_HLSL 1
#endif

#include "os/hlslc/osHlslCompiler.h"
#include "os/hlslc/osHlslInternal.h"

#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <cctype>
#include <climits>
#include <map>
#include <mutex>

namespace {

// Deepest #include nesting; deeper means a file includes itself.
constexpr size_t kMaxIncludeDepth = 32;

// Prepended to every source. glslang's lit() multiplies where the original
// raised to a power; this one follows the original's lit instruction:
// diffuse max(n.l, 0), specular (n.h)^m only where both n.l and n.h are
// positive, the exponent clamped to the instruction's range.
const char* const kPreamble =
    "#define lit(n_dot_l, n_dot_h, m) osHlslLit(n_dot_l, n_dot_h, m)\n"
    "float4 osHlslLit(float n_dot_l, float n_dot_h, float m)\n"
    "{\n"
    "    float s = pow(max(n_dot_h, 1e-30), clamp(m, -127.9961, 127.9961));\n"
    "    return float4(1.0, max(n_dot_l, 0.0), (n_dot_l > 0.0 && n_dot_h > 0.0) ? s : 0.0, 1.0);\n"
    "}\n";

std::mutex& CompileLock()
{
    static std::mutex lock;
    return lock;
}

bool ParseProfile(const std::string& text, osHlslProfile& p)
{
    std::string s;
    for (char c : text) {
        s.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    static const struct {
        const char* name;
        osHlslStage stage;
        int32_t major;
        int32_t minor;
        int32_t registers;
        int32_t samplers;
    } kProfiles[] = {
        {"vs_1_1", osHlslStage::Vertex, 1, 1, osHlslVertexRegisterCount, 0},
        {"vs_2_0", osHlslStage::Vertex, 2, 0, osHlslVertexRegisterCount, 0},
        {"vs_2_a", osHlslStage::Vertex, 2, 1, osHlslVertexRegisterCount, 0},
        {"vs_3_0", osHlslStage::Vertex, 3, 0, osHlslVertexRegisterCount, 4},
        {"ps_1_1", osHlslStage::Pixel, 1, 1, 8, 4},
        {"ps_1_2", osHlslStage::Pixel, 1, 2, 8, 4},
        {"ps_1_3", osHlslStage::Pixel, 1, 3, 8, 4},
        {"ps_1_4", osHlslStage::Pixel, 1, 4, 8, 6},
        {"ps_2_0", osHlslStage::Pixel, 2, 0, 32, 16},
        {"ps_2_a", osHlslStage::Pixel, 2, 1, 32, 16},
        {"ps_2_b", osHlslStage::Pixel, 2, 1, 32, 16},
        {"ps_3_0", osHlslStage::Pixel, 3, 0, osHlslPixelRegisterCount, 16},
    };
    for (const auto& k : kProfiles) {
        if (s == k.name) {
            p.stage = k.stage;
            p.major = k.major;
            p.minor = k.minor;
            p.floatRegisters = k.registers;
            p.samplers = k.samplers;
            return true;
        }
    }
    return false;
}

// Hands #include requests to the caller's callback. Every request goes
// through includeSystem: glslang asks there after includeLocal declines, so
// a quoted name reaches the callback once.
class Includer : public glslang::TShader::Includer {
public:
    Includer(const osHlslSource& src, std::string& log) : m_src(src), m_log(log) {}

    IncludeResult* includeSystem(const char* headerName, const char*, size_t depth) override
    {
        if (depth > kMaxIncludeDepth) {
            m_log += std::string("#include \"") + headerName + "\" nests too deep\n";
            return nullptr;
        }
        std::string* bytes = new std::string;
        if (!m_src.include || !m_src.include(headerName, *bytes)) {
            delete bytes;
            m_log += std::string("#include \"") + headerName + "\" could not be read\n";
            return nullptr;
        }
        osHlslStripEffectSyntax(*bytes);
        return new IncludeResult(headerName, bytes->data(), bytes->size(), bytes);
    }

    void releaseInclude(IncludeResult* result) override
    {
        if (result) {
            delete static_cast<std::string*>(result->userData);
            delete result;
        }
    }

private:
    const osHlslSource& m_src;
    std::string& m_log;
};

osHlslScalar ScalarOf(const glslang::TType& type)
{
    switch (type.getBasicType()) {
    case glslang::EbtFloat:
    case glslang::EbtFloat16:
        return osHlslScalar::Float;
    case glslang::EbtInt:
        return osHlslScalar::Int;
    case glslang::EbtUint:
        return osHlslScalar::Uint;
    case glslang::EbtBool:
        return osHlslScalar::Bool;
    case glslang::EbtStruct:
    case glslang::EbtBlock:
        return osHlslScalar::Float;
    default:
        return osHlslScalar::Other;
    }
}

// Whether a structure holds anything but floats.
bool HoldsNonFloat(const glslang::TType& type)
{
    if (!type.isStruct()) {
        return ScalarOf(type) != osHlslScalar::Float;
    }
    for (const glslang::TTypeLoc& m : *type.getStruct()) {
        if (HoldsNonFloat(*m.type)) {
            return true;
        }
    }
    return false;
}

// Declaration order of the constants from their source positions: the file
// a declaration sits in (ranked by first appearance), then line and column.
class Orderer {
public:
    int64_t Order(const glslang::TSourceLoc& loc)
    {
        const std::string file = loc.getFilenameStr();
        auto it = m_ranks.find(file);
        if (it == m_ranks.end()) {
            it = m_ranks.emplace(file, static_cast<int64_t>(m_ranks.size())).first;
        }
        return (it->second << 40) + (static_cast<int64_t>(loc.line) << 16) + loc.column;
    }

private:
    std::map<std::string, int64_t> m_ranks;
};

// What the parsed program declares: the members of its constant block with
// their explicit registers, and its samplers. Samplers carry no source
// position; the block stands where the first number constant was declared,
// so a sampler sorts before all numbers or after them.
void CollectDecls(const glslang::TIntermediate& im, osHlslFrontInfo& info)
{
    TIntermNode* rootNode = im.getTreeRoot();
    glslang::TIntermAggregate* root = rootNode ? rootNode->getAsAggregate() : nullptr;
    if (!root || root->getSequence().empty()) {
        return;
    }
    glslang::TIntermAggregate* linker = root->getSequence().back()->getAsAggregate();
    if (!linker || linker->getOp() != glslang::EOpLinkerObjects) {
        return;
    }
    Orderer orderer;
    constexpr int64_t kAfterNumbers = int64_t(1) << 60;
    bool blockSeen = false;
    int64_t index = 0;
    for (TIntermNode* node : linker->getSequence()) {
        glslang::TIntermSymbol* sym = node->getAsSymbolNode();
        if (!sym) {
            continue;
        }
        const glslang::TType& type = sym->getType();
        if (type.getQualifier().storage != glslang::EvqUniform) {
            continue;
        }
        ++index;
        if (type.getBasicType() == glslang::EbtBlock) {
            blockSeen = true;
            for (const glslang::TTypeLoc& m : *type.getStruct()) {
                osHlslDecl d;
                d.name = m.type->getFieldName().c_str();
                const glslang::TQualifier& q = m.type->getQualifier();
                if (q.hasOffset()) {
                    d.explicitRegister = q.layoutOffset / 16;
                }
                d.scalar = ScalarOf(*m.type);
                d.intInStruct = m.type->isStruct() && HoldsNonFloat(*m.type);
                d.order = orderer.Order(m.loc);
                info.constants.push_back(d);
            }
        } else if (type.getBasicType() == glslang::EbtSampler) {
            osHlslDecl d;
            d.name = sym->getName().c_str();
            const glslang::TQualifier& q = type.getQualifier();
            if (q.hasBinding()) {
                d.explicitRegister = static_cast<int32_t>(q.layoutBinding);
            }
            d.order = blockSeen ? kAfterNumbers + index : index - kAfterNumbers;
            info.samplers.push_back(d);
        }
    }
}

bool Fail(osHlslResult& out, const std::string& text)
{
    out.log += text;
    out.log += "\n";
    return false;
}

bool Compile(const osHlslSource& src, const osHlslProfile& profile, osHlslResult& out)
{
    if (src.text.empty() || src.text.size() > static_cast<size_t>(INT_MAX)) {
        return Fail(out, "empty source");
    }
    if (src.entryPoint.empty()) {
        return Fail(out, "no entry point");
    }

    std::lock_guard<std::mutex> lock(CompileLock());
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });

    const EShLanguage language = profile.stage == osHlslStage::Vertex ? EShLangVertex : EShLangFragment;
    const std::string name = src.name.empty() ? "source" : src.name;
    std::string text = src.text;
    osHlslStripEffectSyntax(text);
    const char* strings[] = {text.data()};
    const int lengths[] = {static_cast<int>(text.size())};
    const char* names[] = {name.c_str()};

    glslang::TShader shader(language);
    shader.setStringsWithLengthsAndNames(strings, lengths, names, 1);
    shader.setPreamble(kPreamble);
    shader.setEntryPoint(src.entryPoint.c_str());
    shader.setSourceEntryPoint(src.entryPoint.c_str());
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Semantics stay on the variables as decorations, so the interface can
    // be matched by semantic.
    shader.setEnvTargetHlslFunctionality1();
    // Without the compatibility flag sampler2D/tex2D produce code that uses
    // an undeclared sampler, and nothing reports it.
    const EShMessages messages = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgSpvRules | EShMsgVulkanRules |
                                                          EShMsgHlslDX9Compatible);
    Includer includer(src, out.log);
    if (!shader.parse(GetDefaultResources(), 100, false, messages, includer)) {
        out.log += shader.getInfoLog();
        return false;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(messages)) {
        out.log += program.getInfoLog();
        return false;
    }
    glslang::TIntermediate* intermediate = program.getIntermediate(language);
    if (!intermediate) {
        return Fail(out, "internal: no intermediate code");
    }
    if (intermediate->getNumEntryPoints() < 1) {
        return Fail(out, name + ": entry point \"" + src.entryPoint + "\" not found");
    }
    osHlslFrontInfo front;
    CollectDecls(*intermediate, front);

    std::vector<uint32_t> spirv;
    spv::SpvBuildLogger logger;
    glslang::SpvOptions options;
    options.disableOptimizer = false; // also legalises what HLSL allows and SPIR-V does not
    glslang::GlslangToSpv(*intermediate, spirv, &logger, &options);
    if (spirv.empty()) {
        out.log += logger.getAllMessages();
        return Fail(out, "internal: no SPIR-V");
    }

    osHlslLayout layout;
    if (!osHlslLayoutSpirv(spirv, profile, front, layout, out.log)) {
        return false;
    }
    return osHlslWriteGlsl(spirv, profile, layout, src, out);
}

} // namespace

bool osCompileHlslInProcess(const osHlslSource& src, osHlslResult& out)
{
    out = osHlslResult();
    osHlslProfile profile;
    if (!ParseProfile(src.profile, profile)) {
        return Fail(out, "unknown profile \"" + src.profile + "\"");
    }
    out.stage = profile.stage;
    if (Compile(src, profile, out)) {
        return true;
    }
    // A failure leaves nothing but the reason.
    std::string log = std::move(out.log);
    out = osHlslResult();
    out.stage = profile.stage;
    out.log = log.empty() ? "compilation failed\n" : std::move(log);
    return false;
}
