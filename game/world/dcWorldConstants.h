// The world's shader constants: fog, world extents, the three sky lights,
// camera position, time and the shadow projection, computed once per
// rendered frame and published in the world's shader-variable block, where
// every world shader reads them. Kept by the world render.
#pragma once

#include "engine/core/dcCamera.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcVector.h"
#include "game/world/dcSkyLight.h"

#include <cstdint>
#include <vector>

class ShaderVarBlock;
class Texture;

// The shadow map's projection, program-wide: view V, projection P and far
// distance R, identity and 1000 until a shadow map is read, and the map.
struct dcShadowProjection {
    dcMatrix view = dcMatrixIdentity;
    dcMatrix projection = dcMatrixIdentity;
    float range = 1000.0f;
    Texture* map = nullptr;
};

dcShadowProjection& dcGetShadowProjection();

// How far into the fog a point lies, 0 to 1, as the world shaders fog the
// ground with "FogNear" and "InvFogRange": none up to three quarters of the
// camera's far distance, then growing with the squared distance to all fog
// at the far distance.
float dcFogAmount(const dcCamera& camera, const dcVector3& point);

class dcWorldConstants {
public:
    // Computes every value and points the block's bindings at them; the
    // names are added to a block the first time it is given.
    void Publish(ShaderVarBlock* block, const dcCamera& camera, const dcBox& worldBox, const dcSkyLighting& sky,
                 float frameTime);

    float fogNear = 0.0f;
    float fogFar = 0.0f;
    float invFogRange = 0.0f;
    float minX = 0.0f;
    float minZ = 0.0f;
    // Zero for a world without extent along the axis.
    float invExtentsX = 0.0f;
    float invExtentsZ = 0.0f;
    dcVector3 lightDir[3] = {};
    float lightAmbient[4] = {};
    float lightDiffuse[3][4] = {};
    float lightSpecular[3][4] = {};
    float half[4] = {-0.5f, -0.5f, -0.5f, -0.5f};
    // Seconds: every publication adds the frame time.
    float timer = 0.0f;
    dcVector3 camPos = {0.0f, 0.0f, 0.0f};
    dcMatrix shadowMatrix = dcMatrixIdentity;
    dcMatrix shadowAdjustment = dcMatrixIdentity;
    float rangeScale = 0.0f;
    float fogRange = 0.0f;
    float fogColour[4] = {};

private:
    void Register(ShaderVarBlock* block);

    ShaderVarBlock* m_registered = nullptr;
    std::vector<int32_t> m_ids;
};
