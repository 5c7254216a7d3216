// One car-camera slot: where the game camera sits relative to the car in one
// camera mode. Ten per car type (indexed by camera mode 0..9); the game
// camera has its own for modes 10 and 11. Stored as "Vehicles\<type>\<n>.CAM".
#pragma once

#include "engine/core/dcQuaternion.h"
#include "engine/core/dcVector.h"

#include <cstdint>

struct dcCameraSlot {
    // Kept as read; nothing reads or writes it.
    int32_t reserved = 0;
    dcVector3 offset = {0.0f, 0.0f, 0.0f};
    dcQuaternion orientation = {0.0f, 0.0f, 0.0f, 1.0f};
    float distance = 0.0f;
    float lerp = 0.0f;
    uint8_t viewCar = 0;
    uint8_t attached = 0;

    // Field by field (the padding after the two bytes is not compared).
    bool operator==(const dcCameraSlot& o) const
    {
        return reserved == o.reserved && offset.x == o.offset.x && offset.y == o.offset.y && offset.z == o.offset.z
            && orientation.x == o.orientation.x && orientation.y == o.orientation.y
            && orientation.z == o.orientation.z && orientation.w == o.orientation.w && distance == o.distance
            && lerp == o.lerp && viewCar == o.viewCar && attached == o.attached;
    }
};

// Camera modes 0..9 have a slot in the car type.
constexpr int32_t kCarCameraSlots = 10;
