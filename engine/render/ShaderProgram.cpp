/*
 * Shares compiled shader programs between the fragments that name them. Loading looks for the same
 * video and name in the cache and adds a use, or else builds a fixed-function or HLSL program and
 * caches it with one use. Releasing the last use takes the program out and deletes it, so every
 * successful load needs one matching release. The remaining functions fill the per-fragment caches
 * of variable bindings.
 */
#include "engine/render/ShaderProgram.h"

#include "engine/core/dcLogger.h"
#include "engine/render/D3D9HlslShader.h"
#include "engine/render/FixedPixelProgram.h"
#include "engine/render/FixedVertexProgram.h"
#include "engine/render/ShaderVarBlock.h"
#include "engine/render/ShaderVarRegistry.h"

#include <vector>

namespace {

// Program-wide; a device's programs are told apart by their video, so two
// devices alive at once never share a compiled program.
std::vector<VertexProgram*> g_vertexPrograms;
std::vector<PixelProgram*> g_pixelPrograms;

bool IsFixedFunction(const dcString& name)
{
    return dcString::EndsWith(name, dcString::FromChars("DCLS"));
}

template <typename T>
T* Find(const std::vector<T*>& cache, D3D9Video* video, const dcString& name)
{
    for (T* p : cache)
        if (p->video == video && p->name == name)
            return p;
    return nullptr;
}

template <typename T>
void Release(std::vector<T*>& cache, T* program)
{
    if (!program)
        return;
    if (--program->useCount > 0)
        return;
    // The entry has to go before the delete, or a later Find would read a freed program.
    for (size_t i = 0; i < cache.size(); ++i) {
        if (cache[i] == program) {
            cache.erase(cache.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    delete program;
}

} // namespace

VertexProgram* LoadVertexProgram(D3D9Video* video, const dcString& name)
{
    if (VertexProgram* cached = Find(g_vertexPrograms, video, name)) {
        ++cached->useCount;
        return cached;
    }
    VertexProgram* program = nullptr;
    if (IsFixedFunction(name))
        program = new FixedVertexProgram(video, name);
    else
        program = D3D9VertexShader::Load(video, name);
    // A failed load leaves no entry, so the next request for the same name tries again.
    if (!program)
        return nullptr;
    g_vertexPrograms.push_back(program);
    program->useCount = 1;
    return program;
}

PixelProgram* LoadPixelProgram(D3D9Video* video, const dcString& name)
{
    if (PixelProgram* cached = Find(g_pixelPrograms, video, name)) {
        ++cached->useCount;
        return cached;
    }
    PixelProgram* program = nullptr;
    if (IsFixedFunction(name)) {
        auto* fixed = new FixedPixelProgram(video, name);
        // A description the device cannot run is deleted before it reaches the cache, and the
        // caller gets null as for any failed load.
        if (!fixed->CheckCaps()) {
            delete fixed;
            return nullptr;
        }
        program = fixed;
    } else {
        program = D3D9PixelShader::Load(video, name);
    }
    if (!program)
        return nullptr;
    g_pixelPrograms.push_back(program);
    program->useCount = 1;
    return program;
}

void ReleaseVertexProgram(VertexProgram* program)
{
    Release(g_vertexPrograms, program);
}

void ReleasePixelProgram(PixelProgram* program)
{
    Release(g_pixelPrograms, program);
}

int32_t VertexProgramCacheCount()
{
    return static_cast<int32_t>(g_vertexPrograms.size());
}

int32_t PixelProgramCacheCount()
{
    return static_cast<int32_t>(g_pixelPrograms.size());
}

void GrowShaderVarCache(ShaderVarCache& cache, int32_t count)
{
    // The cache only grows, so bindings already looked up keep their entries.
    while (cache.Count() < count)
        cache.Add(nullptr);
}

ShaderVarBinding* ResolveShaderVar(ShaderVarBlock* start, ShaderVarCache& cache, int32_t entry, int32_t id,
                                   const char* stage)
{
    // A reference, so that a successful lookup is written back to the cache. The entry must
    // already exist, which is what GrowShaderVarCache provides.
    ShaderVarBinding*& binding = cache[entry];
    // A miss leaves the entry null, so the search and the warning repeat on each call until some
    // block in the chain has the variable.
    if (!binding && start)
        binding = start->FindVar(id);
    if (!binding)
        dcLogger::Warning(dcGetLogger(), "%s Constant %s not found", stage, ShaderVarRegistry::NameOf(id).c_str());
    return binding;
}
