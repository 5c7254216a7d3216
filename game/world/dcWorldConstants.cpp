/*
 * Computes the fog, extents, light, camera and shadow values for the world shaders, keeps them as
 * members and hands them to a shader-variable block under the ids it gave for their names. The
 * name table fixes the order: registration collects the ids along it and publishing spends them
 * one by one, so the two must change together. The shadow values come from one program-wide
 * projection, which must be set before publishing to count in that call. The fog test for a single
 * point repeats the published fog formula.
 */
#include "game/world/dcWorldConstants.h"

#include "engine/core/dcQuaternion.h"
#include "engine/render/ShaderVarBlock.h"

#include <algorithm>

namespace {

// Storage kinds of the bindings: the value itself for a float, else a
// pointer to it.
constexpr int32_t kFloat = 0;
constexpr int32_t kVector = 5;
constexpr int32_t kMatrix = 3;
constexpr int32_t kTexture = 4;

struct Constant {
    const char* name;
    int32_t storage;
};

// In the order Publish fills them.
constexpr Constant kConstants[] = {
    {"FogNear", kFloat},
    {"FogFar", kFloat},
    {"InvFogRange", kFloat},
    {"MinX", kFloat},
    {"MinZ", kFloat},
    {"InvExtentsX", kFloat},
    {"InvExtentsZ", kFloat},
    {"LightDir[0]", kVector},
    {"LightDir[1]", kVector},
    {"LightDir[2]", kVector},
    {"LightDir", kVector},
    {"LightAmbient", kVector},
    {"LightDiffuse[0]", kVector},
    {"LightDiffuse[1]", kVector},
    {"LightDiffuse[2]", kVector},
    {"LightDiffuse", kVector},
    {"LightSpecular", kVector},
    {"LightSpecular[1]", kVector},
    {"LightSpecular[2]", kVector},
    {"Half", kVector},
    {"Timer", kFloat},
    {"CamPos", kVector},
    {"ShadowMatrix", kMatrix},
    {"ShadowAdjustment", kMatrix},
    {"RangeScale", kFloat},
    {"ShadowMap", kTexture},
    {"FogRange", kFloat},
    {"FogColor", kVector},
};
// Catches a changed length only; two swapped rows still compile and send values to the wrong
// names.
static_assert(sizeof(kConstants) / sizeof(kConstants[0]) == 28, "Publish fills 28 constants");

// Maps clip space to shadow-map coordinates, with the half-texel offset of
// a 2048 x 2048 map.
constexpr dcMatrix kTextureSpace = {{
    0.5f, 0.0f, 0.0f, 0.0f,
    0.0f, -0.5f, 0.0f, 0.0f,
    0.0f, 0.0f, 0.0f, 0.0f,
    0.500244140625f, 0.500244140625f, 1.0f, 1.0f,
}};

// 1 / x, or 0 where x gives no finite reciprocal.
float Reciprocal(float x)
{
    const float r = 1.0f / x;
    // r - r is 0 for a finite r but NaN for an infinite one, so a tiny x whose reciprocal
    // overflows also gives 0.
    return (x != 0.0f && r - r == 0.0f) ? r : 0.0f;
}

void Scaled(float out[4], const dcColor& c, float k)
{
    out[0] = c.r * k;
    out[1] = c.g * k;
    out[2] = c.b * k;
    out[3] = c.a * k;
}

} // namespace

// Works on squared distances, which saves a root. With a far plane of 1000 the band runs from
// 562500 to 1000000, so a point 900 away gets (810000 - 562500) / 437500, about 0.57.
float dcFogAmount(const dcCamera& camera, const dcVector3& point)
{
    const float f = camera.GetFarPlane();
    const float fogNear = (0.75f * f) * (0.75f * f);
    const float invFogRange = Reciprocal(f * f - fogNear);
    const float fog = ((point - camera.GetPosition()).LengthSq() - fogNear) * invFogRange;
    // A far distance without a fog band (0) fogs nothing.
    return invFogRange == 0.0f ? 0.0f : std::clamp(fog, 0.0f, 1.0f);
}

dcShadowProjection& dcGetShadowProjection()
{
    static dcShadowProjection shadow;
    return shadow;
}

void dcWorldConstants::Register(ShaderVarBlock* block)
{
    // Ids belong to the block that gave them, so those of an earlier block are dropped.
    m_ids.clear();
    for (const Constant& c : kConstants)
        m_ids.push_back(block->AddVar(dcString::FromChars(c.name), c.storage, 0));
    m_registered = block;
}

void dcWorldConstants::Publish(ShaderVarBlock* block, const dcCamera& camera, const dcBox& worldBox,
                               const dcSkyLighting& sky, float frameTime)
{
    const float f = camera.GetFarPlane();
    fogNear = (0.75f * f) * (0.75f * f);
    fogFar = f * f;
    invFogRange = Reciprocal(fogFar - fogNear);

    const dcVector3& c = worldBox.centre;
    const dcVector3& e = worldBox.halfExtents;
    minX = c.x - e.x;
    minZ = c.z - e.z;
    // Negative on purpose of the formula: a box from -500 to 500 gives minX = -500 and invExtentsX
    // = -0.001.
    invExtentsX = -Reciprocal((c.x + e.x) - (c.x - e.x));
    invExtentsZ = -Reciprocal((c.z + e.z) - (c.z - e.z));

    // The ambient terms of all three lights add up in this member, so it restarts on each call;
    // alpha starts at 1, not 0.
    lightAmbient[0] = lightAmbient[1] = lightAmbient[2] = 0.0f;
    lightAmbient[3] = 1.0f;
    for (int32_t i = 0; i < 3; ++i) {
        const dcSkyLight& light = sky.lights[i];
        const dcQuaternion& q = light.orientation;
        // Negating x, y and z turns a unit quaternion into its inverse rotation. The result then
        // keeps the length 2 of the input vector and is not normalised.
        lightDir[i] = dcVec3TransformNormal({0.0f, 0.0f, 2.0f}, dcQuatToMatrix({-q.x, -q.y, -q.z, q.w}));
        // Bright lights are not amplified.
        const float k = std::min(light.intensity, 1.0f);
        lightAmbient[0] += k * light.ambient.r;
        lightAmbient[1] += k * light.ambient.g;
        lightAmbient[2] += k * light.ambient.b;
        lightAmbient[3] += k * light.ambient.a;
        Scaled(lightDiffuse[i], light.diffuse, k);
        Scaled(lightSpecular[i], light.specular, k);
    }

    timer += frameTime;
    camPos = camera.GetPosition();
    const dcShadowProjection& shadow = dcGetShadowProjection();
    const dcMatrix vp = shadow.view * shadow.projection;
    shadowMatrix = dcMatrixTranspose(vp);
    // For clip position (-1, 1) with w = 1 the map gives 0.000244 in both coordinates, half a
    // texel of 2048. Its z output equals w, so depth is not carried here.
    shadowAdjustment = dcMatrixTranspose(vp * kTextureSpace);
    rangeScale = Reciprocal(shadow.range);
    fogRange = Reciprocal(sky.fogRange * f);
    Scaled(fogColour, sky.fogColour, sky.fogIntensity);

    // Without a block the members are still up to date for direct readers.
    if (!block)
        return;
    if (block != m_registered)
        Register(block);
    int32_t n = 0;
    auto floatVar = [&](float v) { block->SetVector(m_ids[static_cast<size_t>(n++)], v); };
    auto vectorVar = [&](const void* v, int32_t size) { block->SetVar(m_ids[static_cast<size_t>(n++)], v, size); };
    floatVar(fogNear);
    floatVar(fogFar);
    floatVar(invFogRange);
    floatVar(minX);
    floatVar(minZ);
    floatVar(invExtentsX);
    floatVar(invExtentsZ);
    for (const dcVector3& d : lightDir)
        vectorVar(&d, 12);
    // The name without an index repeats light 0.
    vectorVar(&lightDir[0], 12);
    vectorVar(lightAmbient, 16);
    for (const float* d : lightDiffuse)
        vectorVar(d, 16);
    vectorVar(lightDiffuse[0], 16);
    // Light 0 goes to the plain "LightSpecular" here, as the table has no "[0]" name for it.
    for (const float* s : lightSpecular)
        vectorVar(s, 16);
    vectorVar(half, 16);
    floatVar(timer);
    vectorVar(&camPos, 12);
    block->SetMatrix(m_ids[static_cast<size_t>(n++)], &shadowMatrix);
    block->SetMatrix(m_ids[static_cast<size_t>(n++)], &shadowAdjustment);
    floatVar(rangeScale);
    block->SetTexture(m_ids[static_cast<size_t>(n++)], shadow.map);
    floatVar(fogRange);
    vectorVar(fogColour, 16);
}
