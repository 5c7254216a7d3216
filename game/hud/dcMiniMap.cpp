#include "game/hud/dcMiniMap.h"

#include "engine/core/dcMatrix.h"

#include <cstdint>

dcVector2 dcMiniMap::Centre(const dcMiniMapView& view)
{
    const auto w1 = static_cast<int32_t>(view.arrowSize.x * 0.5f);
    const auto h1 = static_cast<int32_t>(view.arrowSize.y * 0.5f);
    return {view.screenWidth - static_cast<float>(w1), view.screenHeight - static_cast<float>(h1)};
}

dcVector2 dcMiniMap::WorldToScreen(const dcMiniMapView& view, const dcVector3& p)
{
    const dcVector2 centre = Centre(view);
    const dcVector3& c = view.worldBox.centre;
    const dcVector3& e = view.worldBox.halfExtents;
    // Nothing is loaded yet: dividing by the extents would give NaN.
    if (e.x == 0.0f || e.z == 0.0f)
        return centre;
    const float u = (view.cameraPosition.x - c.x) / e.x;
    const float v = (view.cameraPosition.z - c.z) / e.z;

    // The third row of the transposed rotation: the camera's forward
    // column, flattened onto the ground.
    const dcMatrix r = dcQuatToMatrix(view.cameraOrientation);
    dcVector3 heading = {r(0, 2), 0.0f, r(2, 2)};
    // Looking straight down leaves no heading; north up then.
    heading = heading.LengthSq() > 1e-12f ? dcVec3Normalize(heading) : dcVector3{0.0f, 0.0f, 1.0f};
    dcMatrix look;
    dcMatrixLookDirection(look, heading);
    const float r00 = -look(0, 0);
    const float r02 = -look(0, 2);
    const float r20 = -look(2, 0);
    const float r22 = -look(2, 2);

    const float du = (p.x - c.x) / e.x - u;
    const float dv = -((p.z - c.z) / e.z - v);
    const float a = du * view.mapSize.x * 0.5f;
    const float b = dv * view.mapSize.y * 0.5f;
    return {centre.x + a * r00 + b * r20, centre.y + a * r02 + b * r22};
}
