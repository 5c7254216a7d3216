// "dcCarInput" (28 bytes): what a driver wants of its car in one world
// step. The simulating car applies it; a client's car forwards it to the
// host.
#pragma once

#include <cstdint>

struct dcCarInput {
    float throttle;
    float reverse;
    float steer; // -1 left .. 1 right
    float handbrake;
    uint8_t hornDown;
    uint8_t hornPressed;
    uint8_t boostDown;
    uint8_t fireDown;
    uint8_t firePressed;
    uint8_t fireReleased;
    uint8_t secondFireDown;
    uint8_t actionPressed;
    uint8_t togglePressed;
    uint8_t padding[3];

    // Every field 0.
    static void Clear(dcCarInput& record);
};
static_assert(sizeof(dcCarInput) == 28, "a car input record is 28 bytes");

extern const int32_t dcMsgCarInput; // "dcCarInput"
