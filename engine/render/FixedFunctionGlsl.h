// The fixed-function pipeline as generated GLSL: a vertex program for a
// state key (transforms, lighting with up to eight directional lights,
// texture-coordinate sources) and a pixel program for a texture-stage
// cascade. The values (matrices, material, lights, texture factor) live in
// registers of the device's constant files that HLSL profiles cannot reach.
// Used by FixedFunctionDevice, which caches the programs by key.
#pragma once

#include <cstdint>
#include <string>

namespace FixedRegisters {
// Vertex registers: combined transforms, the normal matrix, the global
// ambient, the material and eight lights of four registers each.
constexpr int32_t VertexBase = 200;
constexpr int32_t WorldViewProj = VertexBase;     // 4, columns of the row-vector matrix
constexpr int32_t WorldView = VertexBase + 4;     // 4
constexpr int32_t NormalMatrix = VertexBase + 8;  // 3
constexpr int32_t Ambient = VertexBase + 11;      // 1
constexpr int32_t MatEmissive = VertexBase + 12;
constexpr int32_t MatAmbient = VertexBase + 13;
constexpr int32_t MatDiffuse = VertexBase + 14;
constexpr int32_t MatSpecular = VertexBase + 15;
constexpr int32_t MatPower = VertexBase + 16;     // x
constexpr int32_t Lights = VertexBase + 17;       // ambient, diffuse, specular, direction to the light
constexpr int32_t VertexCount = 17 + 4 * 8;
// Pixel registers: the texture factor.
constexpr int32_t TextureFactor = 223;
} // namespace FixedRegisters

// Texture-coordinate generation, in the high half of a source word.
namespace FixedTexGen {
constexpr uint32_t PassThrough = 0;
constexpr uint32_t CameraNormal = 1;
constexpr uint32_t CameraPosition = 2;
constexpr uint32_t CameraReflection = 3;
constexpr uint32_t SphereMap = 4;
} // namespace FixedTexGen

struct FixedVertexKey {
    bool lighting = false;
    bool colorVertex = true;
    bool specular = false;
    bool normalize = false;
    bool hasColor0 = false;
    bool hasColor1 = false;
    // Enabled directional lights.
    uint8_t lightMask = 0;
    // Per stage: the source set in bits 0..15, the generation above them.
    uint32_t texCoord[8] = {};

    // The key as bytes for the program cache, written over `out` (whose
    // storage a caller may keep from bind to bind).
    void Bytes(std::string& out) const;
};

// What a stage samples: nothing bound, a 2D, a cube or a volume texture.
namespace FixedSampler {
constexpr uint8_t None = 0;
constexpr uint8_t Plain = 1;
constexpr uint8_t Cube = 2;
constexpr uint8_t Volume = 3;
} // namespace FixedSampler

struct FixedPixelStage {
    uint32_t colorOp, colorArg0, colorArg1, colorArg2;
    uint32_t alphaOp, alphaArg0, alphaArg1, alphaArg2;
    uint32_t resultArg;
    uint8_t sampler;
};

struct FixedPixelKey {
    // Stages up to the first whose colour operation is "disable".
    int32_t stageCount = 0;
    FixedPixelStage stages[8] = {};
    bool specular = false;

    // As FixedVertexKey::Bytes; only the stages in use count.
    void Bytes(std::string& out) const;
};

// Empty when the state has something the pipeline cannot do (an unknown
// source, operation or argument): the device then has no program and the
// state does not validate, as the original device refused it.
std::string FixedVertexGlsl(const FixedVertexKey& key);
std::string FixedPixelGlsl(const FixedPixelKey& key);
