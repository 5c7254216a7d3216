// Draws the ground decals of a frame in render pass 1, each set with its
// texture (on "Tex0") and its shader, as plain textured quads. Owned by the
// world, whose shader variables are its parent block.
#pragma once

#include "engine/render/ShaderVarBlock.h"
#include "game/effects/dcEffectQuads.h"
#include "game/world/dcDecal.h"

#include <cstdint>
#include <memory>
#include <vector>

class Shader;
class Video;
class dcCamera;

class dcDecalRenderer : public ShaderVarBlock, public dcDecalService {
public:
    explicit dcDecalRenderer(Video* video);
    ~dcDecalRenderer() override;

    // Once per frame after the fixed steps: empties the frame's batch and
    // every set's list.
    void BeginFrame(dcCamera* camera, float dt) override;
    // During render pass 1: every set's submitted decals.
    void Render(dcCamera* camera) override;
    // Loads a shader through the device, parents it to this renderer and
    // keeps it; null without a device.
    Shader* LoadShader(const dcString& fileName) override;
    // The set (not owned) is drawn from now on.
    void AddDecalSet(dcDecalSet* set) override;

    // What it was asked (the stand-in's record).
    int32_t beginFrames = 0;
    int32_t renders = 0;
    int32_t quadsDrawn = 0;
    float lastDt = 0.0f;

private:
    Video* m_video;
    int32_t m_texVar;
    dcEffectQuads m_quads;
    std::vector<dcDecalSet*> m_sets;
    std::vector<std::unique_ptr<Shader>> m_shaders;
    std::vector<dcEffectVertex> m_scratch;
};
