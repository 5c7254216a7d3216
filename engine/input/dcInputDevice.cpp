#include "engine/input/dcInputDevice.h"

#include <algorithm>

namespace {

dcInputDevice* g_device = nullptr;

// The positive half of a value for an even code, the negated negative half
// for an odd one.
float HalfOf(float value, dcInputCode code)
{
    if (code % 2 == 0)
        return value > 0.0f ? value : 0.0f;
    return value < 0.0f ? -value : 0.0f;
}

// A damaged configuration can hold any int: codes outside the input-code
// space count as none and never reach the device's tables.
bool InSpace(dcInputCode code)
{
    return code >= 0 && code < dcInputCodeEnd;
}

} // namespace

dcInputDevice* dcGetInputDevice()
{
    return g_device;
}

void dcSetInputDevice(dcInputDevice* device)
{
    g_device = device;
}

bool dcInputPressed(dcInputCode code)
{
    return InSpace(code) && g_device && g_device->WasPressed(code);
}

bool dcInputReleased(dcInputCode code)
{
    return InSpace(code) && g_device && g_device->WasReleased(code);
}

float dcInputValue(dcInputCode code)
{
    if (!InSpace(code) || !g_device)
        return 0.0f;
    if (dcIsMouseAxisCode(code)) {
        const dcMouseMovement* m = g_device->GetMouseMovement();
        const int32_t axis = (code - dcInputMouseXNeg) / 2;
        const float raw = axis == 0 ? m->x : axis == 1 ? m->y : m->wheel;
        return HalfOf(std::clamp(raw * 0.1f, -1.0f, 1.0f), code);
    }
    if (dcIsJoystickCode(code)) {
        const int32_t j = dcJoystickOf(code);
        const int32_t k = dcJoystickPart(code);
        if (j >= g_device->JoystickCount())
            return 0.0f;
        if (k >= dcInputJoystickAxisFirst) {
            const dcJoystickAxes* a = g_device->GetJoystickAxes(j);
            const int32_t axis = (k - dcInputJoystickAxisFirst) / 2;
            const float raw = axis == 0 ? a->x : axis == 1 ? a->y : a->z;
            return HalfOf(raw, code);
        }
    }
    return g_device->IsDown(code) ? 1.0f : 0.0f;
}

bool dcInputHeld(dcInputCode code)
{
    return dcInputValue(code) >= 0.5f;
}
