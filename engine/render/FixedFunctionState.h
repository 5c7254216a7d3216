// The fixed-function pipeline of the device: transforms, one material,
// eight lights and the texture stages, held per device as the original
// device held them, and the generated programs that carry them out on our
// GL layer (cached by state key). The fixed-function descriptions
// (FixedVertexProgram, FixedPixelProgram) set this state and then bind the
// programs for it; HLSL programs reset the stages' coordinate sources.
#pragma once

#include "engine/core/dcMatrix.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/FixedFunctionGlsl.h"

#include <cstdint>
#include <map>
#include <string>

class osGpuProgram;

// Texture-stage states of the fixed-function path, as our device keeps
// them (our own numbering).
namespace FixedStageState {
constexpr int32_t ColorOp = 0;
constexpr int32_t ColorArg0 = 1;
constexpr int32_t ColorArg1 = 2;
constexpr int32_t ColorArg2 = 3;
constexpr int32_t AlphaOp = 4;
constexpr int32_t AlphaArg0 = 5;
constexpr int32_t AlphaArg1 = 6;
constexpr int32_t AlphaArg2 = 7;
constexpr int32_t ResultArg = 8;
constexpr int32_t TexCoordIndex = 9;
} // namespace FixedStageState

// Which transform SetTransform sets.
namespace FixedTransform {
constexpr int32_t World = 0;
constexpr int32_t View = 1;
constexpr int32_t Projection = 2;
} // namespace FixedTransform

// The light types of a description (the values its "Type" keywords give).
namespace FixedLightType {
constexpr int32_t Point = 1;
constexpr int32_t Spot = 2;
constexpr int32_t Directional = 3;
} // namespace FixedLightType

struct FixedMaterial {
    float diffuse[4];
    float ambient[4];
    float specular[4];
    float emissive[4];
    float power;
};

struct FixedLight {
    int32_t type;
    float diffuse[4];
    float specular[4];
    float ambient[4];
    float position[3];
    float direction[3];
    float range;
    float falloff;
    float attenuation[3];
    float theta;
    float phi;
};

class FixedFunctionDevice : public D3D9VideoAttachment {
public:
    // The device's fixed-function state, made on first use.
    static FixedFunctionDevice* Of(D3D9Video* video);

    explicit FixedFunctionDevice(D3D9Video* video);
    ~FixedFunctionDevice() override;

    // Row-vector matrices, as the original device took them.
    void SetTransform(int32_t which, const dcMatrix& matrix);
    void SetMaterial(const FixedMaterial& material);
    void SetLight(int32_t index, const FixedLight& light);
    void LightEnable(int32_t index, bool on);

    const dcMatrix& Transform(int32_t which) const { return m_transforms[which]; }
    const FixedMaterial& Material() const { return m_material; }
    const FixedLight& Light(int32_t index) const { return m_lights[index]; }
    bool LightEnabled(int32_t index) const { return (m_lightEnable >> index) & 1u; }

    // Chooses (making it when new) the program for the device's current
    // vertex state and vertex format, uploads changed registers and binds
    // it; no program when the state is one the pipeline cannot run.
    void BindVertexProgram();
    // The same for the texture stages and bound textures.
    void BindPixelProgram();

    // Tells apart one device's state from the next one's, even at one
    // address.
    uint32_t Serial() const { return m_serial; }

    // What reached this state (tests).
    struct Counts {
        int32_t transforms;
        int32_t materials;
        int32_t lights;
        int32_t programs;
        int32_t registerUploads;
    };
    Counts counts = {};

private:
    void UploadVertexRegisters();

    D3D9Video* m_video;
    uint32_t m_serial;
    dcMatrix m_transforms[3];
    FixedMaterial m_material = {};
    FixedLight m_lights[8] = {};
    uint32_t m_lightEnable = 0;
    bool m_dirty = true;
    uint32_t m_ambient = 0;
    float m_sentFactor[4] = {};
    bool m_sentFactorValid = false;
    std::map<std::string, osGpuProgram*> m_vertexPrograms;
    std::map<std::string, osGpuProgram*> m_pixelPrograms;
    // The key of the current bind; kept so that binds do not allocate.
    std::string m_key;
};
