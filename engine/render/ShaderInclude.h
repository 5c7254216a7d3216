// The include handler of HLSL compilation: included files are found through
// "ShaderFactory" (the shader folders), not relative to the including file.
// It also holds the main source while a program is being compiled. Used by
// the HLSL program loaders (D3D9HlslShader.h).
#pragma once

#include "engine/core/dcString.h"

#include <string>

class ShaderInclude {
public:
    // Reads the whole file `name` into `bytes`; false (and no bytes) when
    // the factory does not find it.
    bool Open(const std::string& name, std::string& bytes);
    // Nothing to free: the bytes belong to the caller.
    void Close(std::string& bytes) { bytes.clear(); }

    // Reads the main source of a program; empty when missing.
    static std::string ReadWhole(const dcString& name);

    std::string source;
};
