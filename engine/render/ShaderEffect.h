// A parsed shader file (.DCS): named styles, each with alternative
// techniques in file order, each technique with passes keyed by a render
// pass index, each pass with fragments that name a vertex and a pixel
// program and carry the render states to set with them. One effect per
// file name, shared by every handle (D3D9Shader) loaded with that name.
#pragma once

#include "engine/core/dcString.h"
#include "engine/render/ShaderProgram.h"

#include <cstdint>
#include <vector>

class D3D9Video;
class ShaderVarBlock;
class VertexProgram;
class PixelProgram;

struct ShaderFragment {
    VertexProgram* vertexProgram = nullptr;
    PixelProgram* pixelProgram = nullptr;
    int32_t cullMode = 3;
    float depthBias = 0.0f;
    float slopeBias = 0.0f;
    uint8_t depthWrite = 1;
    int32_t depthTest = 4;
    int32_t alphaTest = 8;
    uint8_t alphaRef = 255;
    uint8_t stencilEnable = 0;
    int32_t stencilFail = 1;
    int32_t stencilZFail = 1;
    int32_t stencilPass = 1;
    int32_t stencilTest = 8;
    uint8_t twoSidedStencil = 0;
    int32_t backStencilFail = 1;
    int32_t backStencilZFail = 1;
    int32_t backStencilPass = 1;
    int32_t backStencilTest = 8;
    uint8_t stencilRef = 255;
    uint8_t stencilMask = 255;
    uint8_t stencilWriteMask = 255;
    uint8_t alphaBlend = 0;
    int32_t srcBlend = 5;
    int32_t destBlend = 6;
    int32_t blendOp = 1;
};

struct ShaderPass {
    int32_t index = 0;
    std::vector<ShaderFragment> fragments;
};

struct ShaderTechnique {
    int32_t detailId = -1;
    // 1 once the technique passed validation on the device.
    uint8_t validated = 0;
    std::vector<ShaderPass> passes;
};

struct ShaderStyle {
    dcString name;
    std::vector<ShaderTechnique> techniques;
};

class ShaderEffect {
public:
    // The cached effect of the resolved file name on this device, read on
    // first use; one more use either way.
    static ShaderEffect* Acquire(D3D9Video* video, const dcString& name);
    // One use less; at zero the effect leaves the cache and is destroyed.
    static void Release(ShaderEffect* effect);
    // Effects in the cache (tests).
    static int32_t CacheCount();

    ShaderEffect(D3D9Video* video, const dcString& name);
    // Releases one use of every fragment's programs.
    ~ShaderEffect();
    ShaderEffect(const ShaderEffect&) = delete;
    ShaderEffect& operator=(const ShaderEffect&) = delete;

    // The position of the pass whose Index is `pass`, else 0; -1 when the
    // technique has no passes (or the style or technique does not exist).
    int32_t FindPass(int32_t style, int32_t technique, int32_t pass) const;
    // Applies fragment i of that pass: programs, then render states. False
    // (nothing set) when the fragment lacks a program or does not exist.
    bool ApplyFragment(int32_t style, int32_t technique, int32_t pass, int32_t fragment, ShaderVarBlock* start,
                       ShaderVarCache& vertexCache, ShaderVarCache& pixelCache);
    // Validates `technique` for the pass, falling through to the next
    // techniques on failure; -1 when all failed.
    void Validate(int32_t style, int32_t& technique, int32_t pass, ShaderVarBlock* handle);

    D3D9Video* video;
    dcString name;
    int32_t useCount = 0;
    std::vector<ShaderStyle> styles;
};
