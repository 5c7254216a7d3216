// The shader compiler of the graphics stand-in: turns the players' HLSL
// programs (vertex "vs_1_1".."vs_3_0", pixel "ps_1_1".."ps_3_0", written for
// the original 3D interface) into GLSL 4.50 for the GL device, together with
// the constant table the engine binds its shader variables by. Used by the
// engine's HLSL programs at load time.
//
// What the generated GLSL looks like to the device:
// - Constants: one register file per stage, a uniform block of 16-byte
//   registers the device fills register by register, exactly as the
//   original device's constant registers:
//       layout(std140, binding = 0) uniform VSRegisters { vec4 osVsReg[256]; };
//       layout(std140, binding = 1) uniform PSRegisters { vec4 osPsReg[224]; };
//   A constant of the table starts at register `registerIndex` and spans
//   `registerCount` registers. Matrices are column_major by default: a
//   float4x4 takes four registers, register k holding column k (so the
//   engine uploads its transposed row-vector matrices row by row and
//   mul(pos, World) transforms as the original did); row_major matrices
//   hold one row per register. Every array element and structure member
//   starts on a register of its own. int and bool constants take float
//   registers too and hold their value as a float (3.0, 1.0 / 0.0), as the
//   original's float registers did; the program converts when it reads them
//   (int: truncation toward zero; bool: non-zero is true), so the engine
//   uploads every register unchanged.
// - Samplers: `layout(binding = unit)`, unit = the sampler's register(sN),
//   or the lowest free unit in declaration order.
// - Vertex inputs: `layout(location = L) in vec4`, L from osHlslAttribLocation
//   of the input's semantic (missing components read as GL fills them,
//   0, 0, 0, 1, as the original did).
// - Varyings: `vec4` slots by semantic (osHlslVaryingLocation), with the same
//   names on both sides, so any vertex program pairs with any pixel program
//   and with the device's own fixed-function programs. Components a vertex
//   program does not write read as 0 (x, y, z) and 1 (w). COLOR outputs of
//   vertex profiles below 3.0 are clamped to 0..1 as the original hardware
//   did.
// - Pixel outputs: COLORn at `layout(location = n) out vec4`, DEPTH to
//   gl_FragDepth.
// - Hooks for the device: the vertex stage declares and calls
//   `void osGpuVertexEpilogue();` as its very last statement, after
//   gl_Position has been written (the half-pixel offset and the clip
//   conventions belong there); the pixel stage declares and calls
//   `void osGpuAlphaTest(float alpha);` with the alpha of COLOR0 after its
//   outputs are written. The definitions are not part of the generated text:
//   pass osGpuDevice::VertexEpilogue() / PixelEpilogue() as
//   osHlslSource::epilogue. Empty hook names leave the calls out.
//
// As the original compiler did, constants and samplers the program never
// reads are left out of the table and take no register; `const` globals with
// an initializer become literal values. Effect-file declarations that the
// players' programs carry (`texture` objects, `= sampler_state { ... }`
// initialisers of samplers) are ignored; the samplers keep their registers.
// Not accepted (compilation fails with a reason): cbuffer blocks, int or
// bool members in structure constants, arrays in the stage interface,
// semantics the tables below have no place for.
//
// The compile runs in a program of its own (dchlslc, see
// osHlslCompilerProcess.h), and its results are kept on disk (osHlslCache.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class osHlslStage : int32_t { Vertex, Pixel };

// Which register file a constant occupies. Every number takes Float4
// registers (see above); Bool and Int are listed for completeness and are
// never produced.
enum class osHlslRegisterSet : int32_t { Float4, Sampler, Bool, Int };

// The shape of a constant.
enum class osHlslClass : int32_t { Scalar, Vector, MatrixRows, MatrixColumns, Object, Struct };

// Parameter types, numbered as the engine's constant records store them (the
// engine binds a texture for 12, 13 and 14). Structures carry Void.
namespace osHlslType {
constexpr int32_t Void = 0;
constexpr int32_t Bool = 1;
constexpr int32_t Int = 2;
constexpr int32_t Float = 3;
constexpr int32_t Sampler1D = 11;
constexpr int32_t Sampler2D = 12;
constexpr int32_t Sampler3D = 13;
constexpr int32_t SamplerCube = 14;
} // namespace osHlslType

// One constant of a program's table.
struct osHlslConstant {
    std::string name;
    osHlslRegisterSet registerSet = osHlslRegisterSet::Float4;
    int32_t registerIndex = 0;  // first register (sampler: first unit)
    int32_t registerCount = 0;  // registers of the whole constant, all elements
    osHlslClass klass = osHlslClass::Scalar;
    int32_t type = osHlslType::Float;
    int32_t rows = 1;           // matrix rows as written (float4x3: 4)
    int32_t columns = 1;        // vector size or matrix columns (float4x3: 3)
    int32_t elements = 1;       // array length, 1 for a plain constant
    bool explicitRegister = false;
    // Arrays: one description per element, named like the array (the engine
    // appends "[j]"), each with elements = 1 and its own registers.
    std::vector<osHlslConstant> elementList;
    // Structures: one element's members, with their absolute registers.
    std::vector<osHlslConstant> members;
};

// A vertex input: its semantic ("POSITION0", "TEXCOORD1", ...), the vertex
// element usage and index it takes its data from, and its attribute location.
struct osHlslAttribute {
    std::string semantic;
    int32_t usage = 0;
    int32_t usageIndex = 0;
    int32_t location = 0;
    int32_t components = 4;  // as the program declares it
};

// A vertex output or pixel input passed between the stages.
struct osHlslVarying {
    std::string semantic;    // "COLOR0", "TEXCOORD3", "FOG0"
    int32_t location = 0;    // its vec4 slot
    int32_t components = 4;  // as the program declares it
};

struct osHlslSource {
    std::string text;
    std::string name;               // shown in messages, usually the file name
    std::string entryPoint = "main";
    std::string profile;            // "vs_1_1", "vs_2_0", "ps_1_1".."ps_2_0", ...
    // Reads an #include'd file by the name written in the source; false makes
    // the compilation fail. Unset: every #include fails.
    std::function<bool(const std::string& name, std::string& bytes)> include;
    // GLSL appended after the generated program, e.g. the hook definitions.
    std::string epilogue;
    std::string vertexHook = "osGpuVertexEpilogue";
    std::string pixelHook = "osGpuAlphaTest";
};

struct osHlslResult {
    osHlslStage stage = osHlslStage::Vertex;
    std::string glsl;                        // GLSL 4.50 of the stage
    std::vector<osHlslConstant> constants;   // used constants, in declaration order
    std::vector<osHlslAttribute> attributes; // vertex programs: their inputs
    std::vector<osHlslVarying> varyings;     // vertex outputs or pixel inputs
    int32_t colorOutputs = 0;                // pixel programs: COLORn written, as a bit set
    bool writesDepth = false;
    bool writesPointSize = false;
    int32_t registersUsed = 0;               // highest register read + 1
    std::string log;                         // why a compilation failed; warnings otherwise
};

// Compiles one program, or takes it from the on-disk cache when the same
// source, options and #include contents were compiled before (failures
// included, so a damaged program is not compiled again at every start).
// False with `out.log` filled on any failure: unknown profile, syntax or
// semantic errors, a failed #include, constants or samplers beyond the
// profile's registers, semantics the stage cannot pass, and the compiler
// crashing, passing its time limit or missing. Safe to call from any thread;
// `src.include` is called on the calling thread.
bool osCompileHlsl(const osHlslSource& src, osHlslResult& out);

// Compiles run by this process; a result taken from the cache is none.
int64_t osHlslCompileCount();

// The time one compile may take, in milliseconds of the compiler's
// processor time (20000 unless set; 0 or less: no limit); a compiler that
// works longer is stopped and the compile fails. Time it spends waiting for
// a processor on a busy machine does not count.
void osHlslSetCompileTimeout(int32_t milliseconds);

// The folder of the compile cache; empty (the start) means the default,
// $XDG_CACHE_HOME/dcengine/hlsl or else $HOME/.cache/dcengine/hlsl.
void osHlslSetCacheFolder(const std::string& folder);
std::string osHlslCacheFolder();

// For tests of the time limit: the compiler works this long (processor
// time, spinning) before it starts compiling (0, the start, means not at
// all).
void osHlslSetCompilerStall(int32_t milliseconds);

// Ends and reaps the compiler program kept for the run, if one runs; the
// next compile starts another.
void osHlslStopCompiler();

// Register files and their uniform blocks.
constexpr int32_t osHlslVertexRegisterBinding = 0;
constexpr int32_t osHlslPixelRegisterBinding = 1;
constexpr int32_t osHlslVertexRegisterCount = 256;
constexpr int32_t osHlslPixelRegisterCount = 224;

// Vertex element usages as the vertex formats carry them.
namespace osHlslUsage {
constexpr int32_t Position = 0;
constexpr int32_t BlendWeight = 1;
constexpr int32_t BlendIndices = 2;
constexpr int32_t Normal = 3;
constexpr int32_t PointSize = 4;
constexpr int32_t TexCoord = 5;
constexpr int32_t Tangent = 6;
constexpr int32_t Binormal = 7;
constexpr int32_t PositionT = 9;
constexpr int32_t Color = 10;
constexpr int32_t Fog = 11;
} // namespace osHlslUsage

// The one attribute layout of every program, HLSL or the device's own:
// position 0, blend weight 1, blend indices 2, normal 3, colours 4 and 5,
// tangent 6, binormal 7, texture coordinates 0-7 at 8-15 (the device's
// declarations take theirs from here too, through
// osGpuDevice::AttribLocation). -1 for an input with no place (point size,
// fog), which a vertex program cannot read.
int32_t osHlslAttribLocation(int32_t usage, int32_t usageIndex);

// Normalises a semantic: upper case, a missing index becomes 0, the system
// value names map to their old names. Empty for an empty semantic.
std::string osHlslNormaliseSemantic(const std::string& semantic);

// Splits a semantic into its usage and index ("TEXCOORD3" -> 5, 3; "COLOR"
// -> 10, 0); false for one that is no vertex element usage.
bool osHlslSemanticUsage(const std::string& semantic, int32_t& usage, int32_t& usageIndex);

// The vec4 slot of a varying: COLOR0-1 at 0-1, TEXCOORD0-7 at 2-9, FOG at 10;
// -1 for any other semantic. The GLSL name of slot n is osHlslVaryingName.
int32_t osHlslVaryingLocation(const std::string& semantic);
std::string osHlslVaryingName(int32_t location);
constexpr int32_t osHlslVaryingCount = 11;
