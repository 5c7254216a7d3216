// The HLSL compiler itself, run in the calling process: glslang's HLSL
// front end, the register layout and SPIRV-Cross (see os/osHlsl.h for what
// it produces). glslang crashes on some damaged sources, so the game never
// calls this: osCompileHlsl runs it in the compiler program dchlslc
// (main.cpp beside this file). Tests and fuzz targets that want the
// compiler in their own process link dc_hlslc and call it here.
#pragma once

#include "os/osHlsl.h"

#include <string>

// Compiles one program. False with `out.log` filled on any failure.
bool osCompileHlslInProcess(const osHlslSource& src, osHlslResult& out);

// Blanks the effect-file declarations glslang does not take: global
// `texture` objects (texture, texture1D/2D/3D, textureCUBE, in any letter
// case, with their qualifiers, annotations and initialisers) and
// `= sampler_state { ... }` initialisers. Blanked bytes become spaces and
// line breaks stay, so messages keep their line numbers; comments,
// preprocessor lines and everything else are left as they are.
void osHlslStripEffectSyntax(std::string& text);
