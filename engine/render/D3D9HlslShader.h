// HLSL programs: a source file compiled at load time into a vertex or pixel
// program of the device, with one record per constant of its table. At
// every apply each constant is matched by name id to a shader variable
// (found from the shader handle up its parent chain, cached per handle and
// fragment) and its registers are uploaded through the device's constant
// cache, which sends only changed values. Made by the program loaders of
// ShaderProgram.h.
#pragma once

#include "engine/render/ShaderProgram.h"

#include <cstdint>
#include <vector>

class Texture;
class osGpuProgram;
struct osHlslConstant;

// One constant of a program: the variable id, its registers and (pixel
// programs) its parameter type.
struct HlslConstantRecord {
    int32_t id;
    int32_t registerIndex;
    int32_t registerCount;
    int32_t type;
};

// Turns a program's constant table into records: arrays become one record
// per element named "%s[%d]", structures one record over all their
// registers. At most 1024 descriptions are read per level.
void EnumerateHlslConstants(const std::vector<osHlslConstant>& table, std::vector<HlslConstantRecord>& records);

// The texture a binding carries, or null when it holds something else (a
// value of another kind bound where a texture is expected).
Texture* TextureOfBinding(const ShaderVarBinding* binding);

class D3D9VertexShader : public VertexProgram {
public:
    // Compiles `name` with the vertex profile "vs_1_1"; null (silently) for
    // a missing, empty or uncompilable source or a refused program.
    static D3D9VertexShader* Load(D3D9Video* video, const dcString& name);
    D3D9VertexShader(D3D9Video* video, const dcString& name, osGpuProgram* program,
                     std::vector<HlslConstantRecord> records);
    ~D3D9VertexShader() override;

    void Apply(ShaderVarBlock* start, ShaderVarCache& cache) override;

    const std::vector<HlslConstantRecord>& Records() const { return m_records; }

private:
    osGpuProgram* m_program;
    std::vector<HlslConstantRecord> m_records;
};

class D3D9PixelShader : public PixelProgram {
public:
    // Compiles `name` with the device's pixel-shader profile.
    static D3D9PixelShader* Load(D3D9Video* video, const dcString& name);
    D3D9PixelShader(D3D9Video* video, const dcString& name, osGpuProgram* program,
                    std::vector<HlslConstantRecord> records);
    ~D3D9PixelShader() override;

    void Apply(ShaderVarBlock* start, ShaderVarCache& cache) override;
    void PreLoad(ShaderVarBlock* start, ShaderVarCache& cache) override;

    const std::vector<HlslConstantRecord>& Records() const { return m_records; }

private:
    osGpuProgram* m_program;
    std::vector<HlslConstantRecord> m_records;
};
