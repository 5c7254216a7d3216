// What the HLSL compiler's stages hand each other: the front end (osHlslFront.cpp),
// the register layout over SPIR-V (osHlslSpirv.cpp) and the GLSL writer
// (osHlslGlsl.cpp). Nothing outside these files includes it.
#pragma once

#include "os/osHlsl.h"

#include <cstdint>
#include <string>
#include <vector>

// What a profile string allows.
struct osHlslProfile {
    osHlslStage stage = osHlslStage::Vertex;
    int32_t major = 1;
    int32_t minor = 1;
    int32_t floatRegisters = 0; // registers of the constant file the profile may use
    int32_t samplers = 0;       // sampler units it may use
};

// Scalar kind of a declared number: the register holds a float either way,
// the kind says how the program converts it when it reads it.
enum class osHlslScalar : int32_t { Float, Int, Uint, Bool, Other };

// A global the source declares, as the front end saw it.
struct osHlslDecl {
    std::string name;
    int32_t explicitRegister = -1; // register(cN) / register(sN), else -1
    osHlslScalar scalar = osHlslScalar::Float;
    bool intInStruct = false;      // a structure with int or bool members
    int64_t order = 0;             // declaration order across constants and samplers
};

struct osHlslFrontInfo {
    std::vector<osHlslDecl> constants; // members of the global constant block
    std::vector<osHlslDecl> samplers;
};

// A stage input or output, turned into a private variable of the program
// that the GLSL writer's own main() copies from or to the real interface.
struct osHlslIoVar {
    std::string semantic;   // normalised: "POSITION0", "TEXCOORD2", "COLOR0", "DEPTH0"
    std::string glslName;   // name of the private variable
    bool input = true;
    int32_t components = 4;
    osHlslScalar scalar = osHlslScalar::Float;
};

// What the SPIR-V layout step decided.
struct osHlslLayout {
    std::vector<osHlslConstant> constants; // the table, declaration order
    std::vector<osHlslIoVar> inputs;
    std::vector<osHlslIoVar> outputs;
    bool hasRegisterBlock = false;         // the program reads constant registers
    std::string registerArray;             // name given to the flattened register array
    bool builtinPosition = false;          // the program writes gl_Position itself
    bool builtinDepth = false;             // ... gl_FragDepth
    bool builtinPointSize = false;         // ... gl_PointSize
    int32_t registersUsed = 0;
};

// Lays the program's constants out in registers, assigns sampler units and
// turns the stage interface into private variables, editing `spirv` in
// place. False with `log` filled when the program cannot be expressed.
bool osHlslLayoutSpirv(std::vector<uint32_t>& spirv, const osHlslProfile& profile, const osHlslFrontInfo& front,
                       osHlslLayout& layout, std::string& log);

// Writes the GLSL of the laid-out program into `out.glsl` (and its interface
// lists). False with `out.log` filled on failure.
bool osHlslWriteGlsl(const std::vector<uint32_t>& spirv, const osHlslProfile& profile, const osHlslLayout& layout,
                     const osHlslSource& src, osHlslResult& out);
