// The programs a shader fragment names: the vertex and pixel program
// interfaces shared by HLSL programs and fixed-function descriptions, and
// the two program-wide caches they live in, counted by the fragments that
// use them. Used by ShaderEffect (which loads and releases them) and by the
// program kinds (D3D9HlslShader.h, FixedVertexProgram.h,
// FixedPixelProgram.h).
#pragma once

#include "engine/core/dcArray.h"
#include "engine/core/dcString.h"

#include <cstdint>

class D3D9Video;
class ShaderVarBlock;
struct ShaderVarBinding;

// A fragment's lookup cache: one binding pointer per constant the program
// reads, null until looked up.
using ShaderVarCache = dcArray<ShaderVarBinding*>;

class VertexProgram {
public:
    VertexProgram(D3D9Video* video, const dcString& name) : name(name), video(video) {}
    virtual ~VertexProgram() = default;
    VertexProgram(const VertexProgram&) = delete;
    VertexProgram& operator=(const VertexProgram&) = delete;

    // Sets the program and feeds its constants from the variables found
    // from `start` up its parent chain.
    virtual void Apply(ShaderVarBlock* start, ShaderVarCache& cache) = 0;

    // The resolved file name (the cache key).
    dcString name;
    // Fragment uses; 0 when made.
    int32_t useCount = 0;
    D3D9Video* video;
};

class PixelProgram {
public:
    PixelProgram(D3D9Video* video, const dcString& name) : name(name), video(video) {}
    virtual ~PixelProgram() = default;
    PixelProgram(const PixelProgram&) = delete;
    PixelProgram& operator=(const PixelProgram&) = delete;

    virtual void Apply(ShaderVarBlock* start, ShaderVarCache& cache) = 0;
    // Asks the textures the program would bind to load themselves.
    virtual void PreLoad(ShaderVarBlock* start, ShaderVarCache& cache) = 0;

    dcString name;
    int32_t useCount = 0;
    D3D9Video* video;
};

// `name` is already resolved through "ShaderFactory". A name ending in
// "DCLS" is a fixed-function description, any other an HLSL source. Each
// successful call adds one use; failed loads are not cached.
VertexProgram* LoadVertexProgram(D3D9Video* video, const dcString& name);
PixelProgram* LoadPixelProgram(D3D9Video* video, const dcString& name);
// One use less; at zero the program leaves its cache and is destroyed.
void ReleaseVertexProgram(VertexProgram* program);
void ReleasePixelProgram(PixelProgram* program);

// Programs in the caches (tests).
int32_t VertexProgramCacheCount();
int32_t PixelProgramCacheCount();

// Grows a lookup cache to `count` entries; new entries are null.
void GrowShaderVarCache(ShaderVarCache& cache, int32_t count);
// Cache entry `entry` for variable `id`, looked up from `start` up its parent
// chain while the entry is empty; logs "<stage> Constant <name> not found"
// when nothing provides it. `stage` is "VertexShader" or "PixelShader".
ShaderVarBinding* ResolveShaderVar(ShaderVarBlock* start, ShaderVarCache& cache, int32_t entry, int32_t id,
                                   const char* stage);
