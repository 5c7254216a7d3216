#include "game/world/dcFixedStep.h"

#include <cmath>

float& dcStepsPerSecond()
{
    static float stepsPerSecond = 75.0f;
    return stepsPerSecond;
}

float& dcFixedStep::Accumulator()
{
    static float accumulator = 0.0f;
    return accumulator;
}

int32_t dcFixedStep::Run(float frameTime, Stages& stages, float timeScale)
{
    // A long stall (loading, a debugger) must not make the world race to
    // catch up: the excess over a second is lost.
    if (!(frameTime <= 1.0f))
        frameTime = 1.0f;
    float& accumulator = Accumulator();
    accumulator += frameTime;
    int32_t steps = 0;
    while (accumulator > 0.0f) {
        // Read every step: SETSTEPSIZE may change it from the console. A
        // rate below 1 (refused there) would make the loop endless.
        const float rate = dcStepsPerSecond() >= 1.0f ? dcStepsPerSecond() : 1.0f;
        const float s = 1.0f / rate;
        stages.Input(s);
        stages.Collide();
        stages.Step(timeScale / rate);
        stages.Damage();
        stages.Update(s);
        accumulator -= s;
        ++steps;
    }
    return steps;
}
