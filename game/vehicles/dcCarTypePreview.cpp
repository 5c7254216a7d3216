/*
 * Draws a whole car from a dcCarType alone, without a car object. DrawPreview puts the first
 * chassis mesh and the wheels under the given shader block and then calls DrawPreviewPass for each
 * pass number; each pass places the parts anew from the type's positions.
 */
#include "engine/render/dcMesh.h"
#include "game/vehicles/dcCarDraw.h"
#include "game/vehicles/dcCarType.h"

#include <cmath>
#include <numbers>

namespace {

constexpr int32_t kPreviewPasses = 32;

} // namespace

void dcCarType::DrawPreview(ShaderVarBlock* parent, const dcMatrix& world)
{
    // Null entries, as after a Load that stopped early, are skipped. The new parent stays set
    // after the drawing.
    for (dcMesh* mesh : {chassisMeshes.empty() ? nullptr : chassisMeshes[0].get(), frontWheelMesh.get(),
                         backWheelMesh.get()}) {
        if (mesh)
            mesh->SetParent(parent);
    }
    for (int32_t pass = 0; pass < kPreviewPasses; ++pass)
        DrawPreviewPass(world, pass);
}

void dcCarType::DrawPreviewPass(const dcMatrix& world, int32_t pass)
{
    // The damage is not shown: chassis and door are always their first mesh,
    // and the car stands with its wheels on the matrix's origin.
    const float lift = std::fabs(wheelPos[0].y) + std::fabs(collisionBox.centre.y) + wheelRadius[0];
    dcMatrix lifted = dcMatrixIdentity;
    dcMatrixTranslate(lifted, {0.0f, lift, 0.0f});
    lifted = lifted * world;
    if (!chassisMeshes.empty())
        dcDrawCarMesh(chassisMeshes[0].get(), lifted, pass);
    for (int32_t i = 0; i < 4; ++i) {
        dcMatrix m = dcMatrixIdentity;
        // One mesh serves both sides of an axle, so wheels 1 and 3 are given a half turn.
        if (i % 2 == 1)
            dcMatrixRotateAxis(m, {0.0f, 1.0f, 0.0f}, std::numbers::pi_v<float>);
        dcMatrixTranslate(m, wheelPos[i]);
        dcDrawCarMesh(i < 2 ? frontWheelMesh.get() : backWheelMesh.get(), m * lifted, pass);
    }
    if (!doorMeshes.empty())
        dcDrawCarMesh(doorMeshes[0].get(), lifted, pass);
}
