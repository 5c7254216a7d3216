// The mini-map projection: where a world point lies on the map in the
// screen's bottom-right corner, the map turning with the camera's heading.
// The HUD and the game modes place their markers with it.
#pragma once

#include "engine/core/dcQuaternion.h"
#include "engine/core/dcVector.h"
#include "engine/core/dcCamera.h"

struct dcMiniMapView {
    // Pixels.
    float screenWidth;
    float screenHeight;
    // Sizes of the game mode's "Map.DCT" and "MapArrow.DCT" (0 without).
    dcVector2 mapSize;
    dcVector2 arrowSize;
    dcVector3 cameraPosition;
    dcQuaternion cameraOrientation;
    dcBox worldBox;
};

class dcMiniMap {
public:
    // The map centre is (screen width - w1, screen height - h1), (w1, h1)
    // the arrow's half size truncated. A world box with a zero extent on x
    // or z has no map: the centre.
    static dcVector2 WorldToScreen(const dcMiniMapView& view, const dcVector3& point);
    static dcVector2 Centre(const dcMiniMapView& view);
};
