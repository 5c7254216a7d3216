// The GLSL writer of the HLSL compiler: SPIRV-Cross turns the laid-out
// SPIR-V into GLSL 4.50 with the constant block flattened into registers;
// then the register file becomes the stage's uniform block, and a main() of
// our own connects the program's private inputs and outputs to the fixed
// interface slots and calls the device's hooks.
#include "os/hlslc/osHlslInternal.h"

#include <spirv_cross/spirv_cross_c.h>

#include <cctype>

namespace {

bool IsIdentChar(char c)
{
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether `name` appears in `text` as a whole identifier.
bool HasIdentifier(const std::string& text, const std::string& name)
{
    // The search resumes one character past a rejected hit. Looking for "v1" in "v10 + v1", the
    // hit at 0 fails because a 0 follows it, and the one at 6 is accepted.
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const bool startOk = at == 0 || !IsIdentChar(text[at - 1]);
        const size_t end = at + name.size();
        const bool endOk = end >= text.size() || !IsIdentChar(text[end]);
        if (startOk && endOk) {
            return true;
        }
    }
    return false;
}

std::string FloatVector(int32_t n)
{
    // GLSL has no vec1, so one component has to be spelled float; 3 gives "vec3".
    return n == 1 ? "float" : "vec" + std::to_string(n);
}

std::string Swizzle(int32_t n)
{
    // Indexed by component count. Four components need no swizzle, and callers pass 0 on purpose
    // when the value is already a scalar, which GLSL 4.50 would not let them swizzle.
    static const char* const kSwizzles[] = {"", ".x", ".xy", ".xyz", ""};
    return n >= 1 && n <= 4 ? kSwizzles[n] : "";
}

// The value of a private variable as a float vector of its own size.
std::string AsFloat(const osHlslIoVar& io)
{
    if (io.scalar == osHlslScalar::Float) {
        return io.glslName;
    }
    // Integer and bool values need an explicit constructor, so a two-component int variable
    // becomes "vec2(name)".
    return FloatVector(io.components) + "(" + io.glslName + ")";
}

// The value widened to a vec4; missing components read 0, 0, 0, 1.
std::string Widen(const osHlslIoVar& io)
{
    const std::string v = AsFloat(io);
    switch (io.components) {
    case 1:
        return "vec4(" + v + ", 0.0, 0.0, 1.0)";
    case 2:
        return "vec4(" + v + ", 0.0, 1.0)";
    case 3:
        return "vec4(" + v + ", 1.0)";
    default:
        return v;
    }
}

// A vec4 source narrowed to the private variable's own type.
std::string Narrow(const osHlslIoVar& io, const std::string& source)
{
    // The swizzle is applied before the conversion, so the constructor gets exactly as many
    // components as it makes: an Int of two components read from src becomes "ivec2(src.xy)". The
    // conversion drops the fraction.
    const std::string v = source + Swizzle(io.components);
    switch (io.scalar) {
    case osHlslScalar::Int:
        return (io.components == 1 ? std::string("int") : "ivec" + std::to_string(io.components)) + "(" + v + ")";
    case osHlslScalar::Uint:
        return (io.components == 1 ? std::string("uint") : "uvec" + std::to_string(io.components)) + "(" + v + ")";
    default:
        return v;
    }
}

// Gathers the text around the program while Vertex() or Pixel() walks the interface;
// osHlslWriteGlsl then joins the pieces. It holds references only, so the objects passed in must
// outlive it, and the brace initialiser there relies on this member order.
struct Writer {
    const osHlslProfile& profile;
    const osHlslLayout& layout;
    const osHlslSource& src;
    osHlslResult& out;
    const std::string& body; // SPIRV-Cross's text

    std::string decls;
    std::string before; // statements before the program runs
    std::string after;  // ... after it

    bool Fail(const std::string& text)
    {
        out.log += text;
        out.log += "\n";
        return false;
    }

    bool Vertex();
    bool Pixel();
};

// Each input becomes a vec4 attribute copied into its private variable beforehand, and each output
// the program mentions is copied out afterwards. Stops at the first semantic that has no slot,
// leaving `out` partly filled.
bool Writer::Vertex()
{
    int32_t usedLocations = 0;
    for (const osHlslIoVar& io : layout.inputs) {
        osHlslAttribute a;
        a.semantic = io.semantic;
        a.components = io.components;
        // The order inside the condition matters: osHlslSemanticUsage fills the usage and index
        // that osHlslAttribLocation then turns into a location. A negative location means there is
        // no slot.
        if (!osHlslSemanticUsage(io.semantic, a.usage, a.usageIndex) ||
            (a.location = osHlslAttribLocation(a.usage, a.usageIndex)) < 0) {
            return Fail("vertex input " + io.semantic + " is not supported");
        }
        // One bit per location: an input at location 3 sets bit value 8, and a second input there
        // finds it set. Inputs the program never reads take part in this test too.
        if (usedLocations & (1 << a.location)) {
            return Fail("vertex input " + io.semantic + " shares its attribute location with another input");
        }
        usedLocations |= 1 << a.location;
        // Recorded before the test for use, so the attribute list also names inputs the program
        // ignores, unlike the varyings below.
        out.attributes.push_back(a);
        if (!HasIdentifier(body, io.glslName)) {
            continue; // declared, never read
        }
        const std::string attr = "osAttr_" + io.semantic;
        // The attribute is declared vec4 whatever the program's own type is, and Narrow cuts it
        // down: a float2 TEXCOORD0 is read as "osAttr_TEXCOORD0.xy".
        decls += "layout(location = " + std::to_string(a.location) + ") in vec4 " + attr + ";\n";
        before += "    " + io.glslName + " = " + Narrow(io, attr) + ";\n";
    }

    // Colours leave the older vertex profiles saturated, as the hardware did.
    const bool clampColors = profile.major < 3;
    // Starts true when the program writes gl_Position itself; otherwise a POSITION0 output has to
    // turn up in the loop.
    bool position = layout.builtinPosition;
    out.writesPointSize = layout.builtinPointSize;
    for (const osHlslIoVar& io : layout.outputs) {
        const bool written = HasIdentifier(body, io.glslName);
        if (io.semantic == "POSITION0") {
            if (written) {
                after += "    gl_Position = " + Widen(io) + ";\n";
                position = true;
            }
            continue;
        }
        if (io.semantic == "PSIZE0") {
            if (written) {
                // gl_PointSize is a single float, so a wider output gives only its first
                // component, while a scalar is used without a swizzle.
                after += "    gl_PointSize = " + AsFloat(io) + Swizzle(io.components == 1 ? 0 : 1) + ";\n";
                out.writesPointSize = true;
            }
            continue;
        }
        const int32_t location = osHlslVaryingLocation(io.semantic);
        if (location < 0) {
            // Checked before the test for use, so an unsupported semantic fails the compile even
            // if the program never writes it.
            return Fail("vertex output " + io.semantic + " is not supported");
        }
        if (!written) {
            continue;
        }
        osHlslVarying v;
        v.semantic = io.semantic;
        v.location = location;
        v.components = io.components;
        out.varyings.push_back(v);
        const std::string name = osHlslVaryingName(location);
        decls += "layout(location = " + std::to_string(location) + ") out vec4 " + name + ";\n";
        std::string value = Widen(io);
        // Comparing five characters catches COLOR0 and COLOR1 alike. The clamp runs after
        // widening, and the filled-in 0 and 1 pass through it unchanged.
        if (clampColors && io.semantic.compare(0, 5, "COLOR") == 0) {
            value = "clamp(" + value + ", 0.0, 1.0)";
        }
        after += "    " + name + " = " + value + ";\n";
    }
    if (!position) {
        return Fail("the vertex program writes no POSITION");
    }
    // Only a prototype is emitted here, so the body may come later, for instance in src.epilogue.
    // The call is last, when the outputs already hold their final values.
    if (!src.vertexHook.empty()) {
        decls += "void " + src.vertexHook + "();\n";
        after += "    " + src.vertexHook + "();\n";
    }
    return true;
}

bool Writer::Pixel()
{
    for (const osHlslIoVar& io : layout.inputs) {
        // The vertex stage gets its slot and name from the same two functions, so a semantic
        // written there and read here meets at the same location.
        const int32_t location = osHlslVaryingLocation(io.semantic);
        if (location < 0) {
            return Fail("pixel input " + io.semantic + " is not supported");
        }
        if (!HasIdentifier(body, io.glslName)) {
            continue;
        }
        osHlslVarying v;
        v.semantic = io.semantic;
        v.location = location;
        v.components = io.components;
        out.varyings.push_back(v);
        const std::string name = osHlslVaryingName(location);
        decls += "layout(location = " + std::to_string(location) + ") in vec4 " + name + ";\n";
        before += "    " + io.glslName + " = " + Narrow(io, name) + ";\n";
    }
    out.writesDepth = layout.builtinDepth;
    for (const osHlslIoVar& io : layout.outputs) {
        const bool written = HasIdentifier(body, io.glslName);
        if (io.semantic == "DEPTH0") {
            if (written) {
                after += "    gl_FragDepth = " + AsFloat(io) + Swizzle(io.components == 1 ? 0 : 1) + ";\n";
                out.writesDepth = true;
            }
            continue;
        }
        int32_t usage = 0;
        int32_t index = 0;
        // Besides depth, only colour indices 0 to 3 are accepted, one render target each.
        if (!osHlslSemanticUsage(io.semantic, usage, index) || usage != osHlslUsage::Color || index > 3) {
            return Fail("pixel output " + io.semantic + " is not supported");
        }
        if (!written) {
            continue;
        }
        // One bit per target: a program writing COLOR0 and COLOR2 ends with 1 | 4 = 5.
        out.colorOutputs |= 1 << index;
        const std::string name = "osTarget" + std::to_string(index);
        decls += "layout(location = " + std::to_string(index) + ") out vec4 " + name + ";\n";
        after += "    " + name + " = " + Widen(io) + ";\n";
    }
    // The call reads osTarget0, which is declared only when COLOR0 is written, hence the test of
    // bit 0.
    if (!src.pixelHook.empty() && (out.colorOutputs & 1)) {
        decls += "void " + src.pixelHook + "(float alpha);\n";
        after += "    " + src.pixelHook + "(osTarget0.a);\n";
    }
    return true;
}

// Replaces the first line of `text` that starts with `prefix` by `line`.
bool ReplaceLine(std::string& text, const std::string& prefix, const std::string& line)
{
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const size_t stop = end == std::string::npos ? text.size() : end;
        // Matches only at the start of a line, so an indented occurrence is passed over. The
        // newline stays outside the replaced span, and `line` may itself hold several lines.
        if (text.compare(at, prefix.size(), prefix) == 0) {
            text.replace(at, stop - at, line);
            return true;
        }
        at = stop + 1;
    }
    return false;
}

void OnCrossError(void* userData, const char* error)
{
    // The pointer is the crossLog registered with the context, which has to stay alive until the
    // context is destroyed.
    std::string* log = static_cast<std::string*>(userData);
    *log += "SPIRV-Cross: ";
    *log += error;
    *log += "\n";
}

} // namespace

// Works in a fixed order: generate the text, rewrite its register array and entry point, let
// Writer build the interface, then join the parts. On failure `out` may already hold some
// interface entries.
bool osHlslWriteGlsl(const std::vector<uint32_t>& spirv, const osHlslProfile& profile, const osHlslLayout& layout,
                     const osHlslSource& src, osHlslResult& out)
{
    spvc_context context = nullptr;
    if (spvc_context_create(&context) != SPVC_SUCCESS) {
        out.log += "internal: SPIRV-Cross unavailable\n";
        return false;
    }
    std::string crossLog;
    spvc_context_set_error_callback(context, OnCrossError, &crossLog);
    spvc_parsed_ir ir = nullptr;
    spvc_compiler compiler = nullptr;
    spvc_compiler_options options = nullptr;
    const char* text = nullptr;
    // The chain stops at the first failing call, so no later call sees a null handle. The compiler
    // takes over the parsed program.
    bool ok = spvc_context_parse_spirv(context, spirv.data(), spirv.size(), &ir) == SPVC_SUCCESS &&
              spvc_context_create_compiler(context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                           &compiler) == SPVC_SUCCESS &&
              spvc_compiler_create_compiler_options(compiler, &options) == SPVC_SUCCESS;
    if (ok) {
        spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 450);
        spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
        spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_VULKAN_SEMANTICS, SPVC_FALSE);
        ok = spvc_compiler_install_compiler_options(compiler, options) == SPVC_SUCCESS;
    }
    if (ok) {
        // The constant block becomes one array of registers.
        spvc_resources resources = nullptr;
        const spvc_reflected_resource* list = nullptr;
        size_t count = 0;
        ok = spvc_compiler_create_shader_resources(compiler, &resources) == SPVC_SUCCESS &&
             spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count) ==
                 SPVC_SUCCESS;
        for (size_t i = 0; ok && i < count; ++i) {
            // Flattening yields a plain "uniform vec4 name[...]" line, which the replacement
            // further down searches for.
            ok = spvc_compiler_flatten_buffer_block(compiler, list[i].id) == SPVC_SUCCESS;
        }
    }
    ok = ok && spvc_compiler_compile(compiler, &text) == SPVC_SUCCESS && text;
    // The text belongs to the context, so it must be copied before the context is destroyed.
    std::string body = ok ? text : "";
    spvc_context_destroy(context);
    if (!ok) {
        out.log += crossLog.empty() ? "internal: SPIRV-Cross failed\n" : crossLog;
        return false;
    }

    // The register file as the device binds it (a block nobody reads may
    // have been optimised away).
    if (!layout.registerArray.empty() && HasIdentifier(body, layout.registerArray)) {
        const bool vertex = profile.stage == osHlslStage::Vertex;
        // The array has the stage's full register count, not the profile's smaller limit. Under
        // std140 each vec4 takes 16 bytes, so register 5 starts at byte 80.
        const std::string block = std::string("layout(std140, binding = ") +
                                  std::to_string(vertex ? osHlslVertexRegisterBinding : osHlslPixelRegisterBinding) +
                                  ") uniform " + (vertex ? "VSRegisters" : "PSRegisters") + "\n{\n    vec4 " +
                                  layout.registerArray + "[" +
                                  std::to_string(vertex ? osHlslVertexRegisterCount : osHlslPixelRegisterCount) +
                                  "];\n};";
        if (!ReplaceLine(body, "uniform vec4 " + layout.registerArray + "[", block) && layout.hasRegisterBlock) {
            out.log += "internal: register file not found in the generated code\n";
            return false;
        }
    }
    // Frees the name main for the wrapper added at the end, which calls the program as
    // osHlslMain().
    if (!ReplaceLine(body, "void main()", "void osHlslMain()")) {
        out.log += "internal: entry point not found in the generated code\n";
        return false;
    }

    // Separate programs name the built-in block they write, before any use.
    if (profile.stage == osHlslStage::Vertex && !HasIdentifier(body, "gl_PerVertex")) {
        // The block goes after the first line because #version must stay ahead of other
        // declarations.
        const size_t line = body.find('\n');
        body.insert(line == std::string::npos ? body.size() : line + 1,
                    "\nout gl_PerVertex\n{\n    vec4 gl_Position;\n    float gl_PointSize;\n};\n");
    }

    // Built only after the edits to body, since Writer searches that text by reference to see
    // which variables are in use.
    Writer w{profile, layout, src, out, body, {}, {}, {}};
    if (!(profile.stage == osHlslStage::Vertex ? w.Vertex() : w.Pixel())) {
        return false;
    }
    out.registersUsed = layout.registersUsed;
    out.constants = layout.constants;
    out.glsl = body;
    out.glsl += "\n// The stage interface by semantic.\n";
    out.glsl += w.decls;
    // Inputs are copied in, the program runs, then outputs are copied out. The interface
    // declarations precede this main because its statements use them.
    out.glsl += "\nvoid main()\n{\n" + w.before + "    osHlslMain();\n" + w.after + "}\n";
    if (!src.epilogue.empty()) {
        out.glsl += "\n" + src.epilogue;
        if (out.glsl.back() != '\n') {
            out.glsl += "\n";
        }
    }
    return true;
}
