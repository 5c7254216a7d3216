#include "game/world/dcFixedStep.h"

float& dcStepsPerSecond()
{
    static float stepsPerSecond = 75.0f;
    return stepsPerSecond;
}
