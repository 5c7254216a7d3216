// A fixed-function vertex description (.DCLS named by "VShader"): whether
// lighting is on, up to eight lights whose colours and direction come from
// shader variables, and the texture-coordinate source of each stage. At
// every apply the transforms ("World", "View", "Proj"), the material
// ("MatEmissive" ... "MatShininess") and the lights are taken from the
// variables found from the shader handle and reach the device only when
// they changed. Made by LoadVertexProgram (ShaderProgram.h).
#pragma once

#include "engine/render/ShaderProgram.h"

#include <cstdint>
#include <vector>

struct FixedLightDesc {
    // A light type (FixedLightType) or the no-keyword value.
    int32_t type;
    int32_t ambient;
    int32_t diffuse;
    int32_t specular;
    int32_t direction;
};

class FixedVertexProgram : public VertexProgram {
public:
    // At most this many lights and stages are read.
    static constexpr int32_t MaxLights = 8;
    static constexpr int32_t MaxStages = 8;

    // Reads and parses the file; "%s contains errors" on a parse error,
    // keeping what was read.
    FixedVertexProgram(D3D9Video* video, const dcString& name);

    void Apply(ShaderVarBlock* start, ShaderVarCache& cache) override;

    const std::vector<FixedLightDesc>& Lights() const { return m_lights; }
    const std::vector<int32_t>& TexCoordSources() const { return m_texCoords; }
    bool Lighting() const { return m_lighting != 0; }

    // Forgets what the fixed-function path last sent (tests).
    static void ResetMirror();

private:
    static void OnStart(void* user, const char* element, const char** attributes);

    std::vector<FixedLightDesc> m_lights;
    std::vector<int32_t> m_texCoords;
    uint8_t m_lighting = 0;
    bool m_ignoringLight = false;
    bool m_ignoringStage = false;
    bool m_loggedLights = false;
    bool m_loggedStages = false;
};
