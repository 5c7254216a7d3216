// A fixed-function pixel description (.DCLS named by "PShader"): the
// texture-stage cascade, each stage with its operations, arguments and the
// shader variable of its texture. Made by LoadPixelProgram
// (ShaderProgram.h), which drops a description the device cannot run.
#pragma once

#include "engine/render/ShaderProgram.h"

#include <cstdint>
#include <vector>

struct FixedStage {
    int32_t texture;
    int32_t resultArg;
    int32_t colorOp;
    int32_t colorArg0;
    int32_t colorArg1;
    int32_t colorArg2;
    int32_t alphaOp;
    int32_t alphaArg0;
    int32_t alphaArg1;
    int32_t alphaArg2;
};

class FixedPixelProgram : public PixelProgram {
public:
    // At most this many stages are read.
    static constexpr int32_t MaxStages = 8;
    // The device's texture-stage limits.
    static constexpr int32_t MaxTextureBlendStages = 8;
    static constexpr int32_t MaxSimultaneousTextures = 8;

    FixedPixelProgram(D3D9Video* video, const dcString& name);

    // One stage stays free for the disabling stage Apply writes, and the
    // last stage with a texture must be within the texture units.
    bool CheckCaps() const;

    void Apply(ShaderVarBlock* start, ShaderVarCache& cache) override;
    void PreLoad(ShaderVarBlock* start, ShaderVarCache& cache) override;

    const std::vector<FixedStage>& Stages() const { return m_stages; }

private:
    static void OnStart(void* user, const char* element, const char** attributes);

    std::vector<FixedStage> m_stages;
    bool m_ignoringStage = false;
    bool m_loggedStages = false;
};
